#include "EditorHarness.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;
using kestrova::test::clickAt;
using kestrova::test::findMenuWindow;
using kestrova::test::OpenEditor;
using kestrova::test::pressKey;
using kestrova::test::pumpMessages;
using kestrova::test::waitUntil;

namespace
{
// A menu ignores the release of a click that comes sooner than this after it opened.
constexpr int menuSettleMs = 400;

class MainMenu : public ::testing::Test
{
protected:
    // Clicks "Show Menu" like a user and waits for the menu to appear.
    juce::Component* openMenu()
    {
        clickAt (editor->showMenuButton, editor->showMenuButton.getLocalBounds().getCentre());

        juce::Component* menu = nullptr;
        EXPECT_TRUE (waitUntil ([&] { return (menu = findMenuWindow (*editor)) != nullptr; }));
        pumpMessages (menuSettleMs);
        return menu;
    }

    // The window as it is with the About panel hidden and no menu open.
    void expectUntouched()
    {
        EXPECT_TRUE (waitUntil ([&] { return editor->getNumChildComponents() == 5; })) << "the menu stayed";
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        pumpMessages (100);
        EXPECT_FALSE (editor->aboutPanel.isVisible());
        EXPECT_TRUE (editor->showMenuButton.isVisible());
        EXPECT_TRUE (editor->parameterTreeView.isVisible());
    }

    VexalProcessor processor;
    OpenEditor editor { processor };
};

TEST_F (MainMenu, OpensBelowTheButtonWithTheSingleEntryAbout)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // Drawn inside the plug-in window, attached to the button's lower edge.
    EXPECT_EQ (menu->getParentComponent(), &*editor);
    EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds())) << menu->getBounds().toString();
    EXPECT_EQ (menu->getX(), editor->showMenuButton.getX());
    EXPECT_EQ (menu->getY(), editor->showMenuButton.getBottom());

    ASSERT_EQ (menu->getNumChildComponents(), 1);
    auto* item = menu->getChildComponent (0);
    ASSERT_NE (item->getAccessibilityHandler(), nullptr);
    EXPECT_EQ (item->getAccessibilityHandler()->getTitle(), "About");
    EXPECT_EQ (item->getHeight(), editor->showMenuButton.getHeight());

    // One column: the entry spans the menu's width less its border.
    EXPECT_GE (item->getWidth(), menu->getWidth() - 8);

    // Asked for the button's 544 pixels, but JUCE keeps a menu inside a parent component 24
    // pixels plus its two borders narrower than the parent: 550 - 24 - 2 * 2. An "About"
    // entry on its own would be far narrower.
    const auto border = editor->getLookAndFeel().getPopupMenuBorderSize();
    EXPECT_EQ (menu->getWidth(), editor->getWidth() - 24 - 2 * border);

    pressKey ("Escape");
    expectUntouched();
}

TEST_F (MainMenu, AboutShowsThePanelAndXBringsTheWindowBack)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    auto* item = menu->getChildComponent (0);
    clickAt (*item, item->getLocalBounds().getCentre());

    ASSERT_TRUE (waitUntil ([&] { return editor->aboutPanel.isVisible(); }));
    EXPECT_EQ (findMenuWindow (*editor), nullptr);

    // The panel hides the button and the tree once it has painted.
    EXPECT_TRUE (waitUntil ([&] { return ! editor->showMenuButton.isVisible() && ! editor->parameterTreeView.isVisible(); }));
    for (auto point : { editor->showMenuButton.getBounds().getCentre(), juce::Point<int> { 300, 400 } })
    {
        auto* hit = editor->getComponentAt (point);
        EXPECT_TRUE (hit == &editor->aboutPanel || editor->aboutPanel.isParentOf (hit)) << point.toString();
    }

    auto& close = editor->aboutPanel.closeButton;
    clickAt (close, close.getLocalBounds().getCentre());

    ASSERT_TRUE (waitUntil ([&] { return ! editor->aboutPanel.isVisible(); }));
    expectUntouched();
}

TEST_F (MainMenu, DismissingChangesNothing)
{
    const std::function<void()> dismissals[] {
        [] { pressKey ("Escape"); },
        [this] { clickAt (*editor, { 546, 450 }); },
        [this] { clickAt (*editor, { 5, 5 }); },
    };

    for (const auto& dismiss : dismissals)
    {
        ASSERT_NE (openMenu(), nullptr);
        dismiss();
        expectUntouched();
    }

    // Opening and dismissing leaves nothing behind for the next time.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE (openMenu(), nullptr);
        pressKey ("Escape");
        expectUntouched();
    }
}

TEST_F (MainMenu, ClosingTheEditorDismissesTheOpenMenuWithoutItsAction)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    kestrova::test::moveMouseTo (*menu->getChildComponent (0), { 10, 10 });
    pumpMessages (100);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    editor.close();

    // Closed by the time the editor is gone, not left for a later message.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    pumpMessages (200);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (processor.getActiveEditor(), nullptr);

    // The processor opens a fresh editor as before.
    OpenEditor reopened (processor);
    EXPECT_FALSE (reopened->aboutPanel.isVisible());
    EXPECT_TRUE (reopened->showMenuButton.isVisible());
}

TEST_F (MainMenu, AnActionStillQueuedWhenTheEditorClosesDoesNothing)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    // Choose "About" from the keyboard: the menu closes and queues the action.
    ASSERT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    ASSERT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    editor.close();
    pumpMessages (200);

    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

} // namespace
