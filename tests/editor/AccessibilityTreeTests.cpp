#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <set>

using kestrova::VexalProcessor;
using kestrova::test::findControl;
using kestrova::test::HostListener;
using kestrova::test::OpenEditor;
using kestrova::test::waitUntil;

namespace
{
juce::String roleName (juce::AccessibilityRole role)
{
    using Role = juce::AccessibilityRole;

    switch (role)
    {
        case Role::button:       return "button";
        case Role::toggleButton: return "toggle";
        case Role::comboBox:     return "combo box";
        case Role::slider:       return "slider";
        case Role::label:        return "label";
        case Role::menuItem:     return "menu item";
        case Role::popupMenu:    return "menu";
        case Role::tree:         return "tree";
        case Role::group:        return "group";
        default:                 return "role " + juce::String ((int) role);
    }
}

// One element a line as a screen reader meets it, walking JUCE's accessibility tree from `handler`
// down: role, "title", = "value" where it differs from the title, (description). Lines within a
// text are joined with " / ".
juce::String describe (const juce::AccessibilityHandler& handler, int depth = 0)
{
    const auto quoted = [] (const juce::String& text) { return "\"" + text.replace ("\n", " / ") + "\""; };

    auto line = juce::String::repeatedString ("  ", depth) + roleName (handler.getRole());

    if (handler.getTitle().isNotEmpty())
        line << " " << quoted (handler.getTitle());

    if (auto* value = handler.getValueInterface(); value != nullptr && value->getCurrentValueAsString() != handler.getTitle())
        line << " = " << quoted (value->getCurrentValueAsString());

    if (handler.getDescription().isNotEmpty())
        line << " (" << handler.getDescription() << ")";

    line << "\n";

    for (auto* child : handler.getChildren())
        line << describe (*child, depth + 1);

    return line;
}

void collect (const juce::AccessibilityHandler& handler, std::set<const juce::AccessibilityHandler*>& found)
{
    found.insert (&handler);

    for (auto* child : handler.getChildren())
        collect (*child, found);
}

class AccessibilityTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tree view makes its rows a moment after it is shown.
        ASSERT_TRUE (waitUntil ([this] { return findControl (*editor, 5) != nullptr; }));
    }

    juce::AccessibilityHandler& root() { return *editor->getAccessibilityHandler(); }

    VexalProcessor processor;
    OpenEditor editor { processor };
};

TEST_F (AccessibilityTree, NamesEveryControlWithItsRoleValueAndDescription)
{
    EXPECT_EQ (describe (root()),
               "group \"KESTROVA V1 BETA\" (Three-band transient shaper)\n"
               "  button \"Show Menu\" (Opens the menu with the About entry)\n"
               "  tree \"Parameters\"\n"
               "    slider \"Bass Dynamics\" = \"0 dB\" (How much the low band's attacks are lifted)\n"
               "    slider \"Crossover, Bass to Mids\" = \"200 Hz\" (Where the low band ends and the mid band begins)\n"
               "    slider \"Mids Dynamics\" = \"0 dB\" (How much the mid band's attacks are lifted)\n"
               "    slider \"Crossover, Mids to Treble\" = \"3000 Hz\" (Where the mid band ends and the high band begins)\n"
               "    slider \"Treble Dynamics\" = \"0 dB\" (How much the high band's attacks are lifted)\n"
               "    slider \"Sensitivity\" = \"5\" (How small an attack can be and still be lifted)\n");
}

TEST_F (AccessibilityTree, TheMenuAndTheAboutPanelAreReachableAndNamed)
{
    editor->showMenu();
    ASSERT_TRUE (waitUntil ([this] { return kestrova::test::findMenuWindow (*editor) != nullptr; }));

    // The open menu holds the window to itself.
    EXPECT_EQ (describe (root()),
               "group \"KESTROVA V1 BETA\" (Three-band transient shaper)\n"
               "  menu\n"
               "    menu item \"About\"\n");

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitUntil ([this] { return kestrova::test::findMenuWindow (*editor) == nullptr; }));

    editor->aboutPanel.setVisible (true);
    ASSERT_TRUE (waitUntil ([this] { return ! editor->showMenuButton.isVisible(); }));

    EXPECT_EQ (describe (root()),
               "group \"KESTROVA V1 BETA\" (Three-band transient shaper)\n"
               "  group \"About This Application\"\n"
               "    button \"Close\" (Closes the About panel)\n"
               "    label \"KESTROVA V1 BETA / Version:" KESTROVA_PROJECT_VERSION " / Developed by the Kestrova team / "
               "(c) 2026 Kestrova Audio. All rights reserved. / Build ID: 2837F996\"\n");

    // Its close action is the button's press.
    auto* close = editor->aboutPanel.closeButton.getAccessibilityHandler();
    ASSERT_NE (close, nullptr);
    ASSERT_TRUE (close->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (waitUntil ([this] { return ! editor->aboutPanel.isVisible(); }));
}

// Whatever a screen reader is not led to is ignored or has no element at all: the logo (painted,
// not a component), the labels whose words are already the window's or a control's, the rows
// and the tree view's own parts.
TEST_F (AccessibilityTree, EverythingElseIsIgnored)
{
    std::set<const juce::AccessibilityHandler*> reachable;
    collect (root(), reachable);

    // Hidden components (the About panel, the tree's scroll bars) are nobody's to read.
    std::function<void (juce::Component&)> check = [&] (juce::Component& component)
    {
        if (! component.isVisible())
            return;

        if (auto* handler = component.getAccessibilityHandler(); handler != nullptr && ! handler->isIgnored())
        {
            EXPECT_EQ (reachable.count (handler), 1u) << typeid (component).name() << " \"" << handler->getTitle() << "\"";
        }

        for (auto* child : component.getChildren())
            check (*child);
    };
    check (*editor);

    for (auto* label : { &editor->titleLabel, &editor->taglineLabel, &editor->aboutPanel.headingLabel })
        EXPECT_EQ (label->getAccessibilityHandler(), nullptr) << label->getText();

    for (int row = 0; row < 6; ++row)
    {
        auto* rowComponent = findControl (*editor, row)->getParentComponent();
        ASSERT_NE (rowComponent->getAccessibilityHandler(), nullptr);
        EXPECT_TRUE (rowComponent->getAccessibilityHandler()->isIgnored());
        EXPECT_EQ (rowComponent->getChildComponent (0)->getAccessibilityHandler(), nullptr) << "the name";
    }
}

TEST_F (AccessibilityTree, AValueSetByAScreenReaderIsOneGestureTheProcessorFollows)
{
    auto* bass = findControl (*editor, 0)->getAccessibilityHandler();
    auto* crossover = findControl (*editor, 1)->getAccessibilityHandler();
    ASSERT_NE (bass, nullptr);
    ASSERT_NE (crossover, nullptr);

    HostListener bassHost (processor, 0), crossoverHost (processor, 1);

    bass->getValueInterface()->setValueAsString ("8 dB");
    EXPECT_EQ (bassHost.events, "BVE");
    EXPECT_EQ (processor.bassAmount.load(), 8.0f);

    // In the parameter's own units, snapped to its step as a mouse edit is.
    crossover->getValueInterface()->setValue (253.0);
    EXPECT_EQ (crossoverHost.events, "BVE");
    EXPECT_EQ (processor.lowCrossover.load(), 250.0f);
    EXPECT_EQ (crossover->getValueInterface()->getCurrentValueAsString(), "250 Hz");
    EXPECT_EQ (crossover->getValueInterface()->getCurrentValue(), 250.0);

    // The row shows it as after a mouse edit.
    auto* valueText = dynamic_cast<juce::Label*> (findControl (*editor, 0)->getChildComponent (1));
    ASSERT_NE (valueText, nullptr);
    EXPECT_EQ (valueText->getText(), "8 dB");
}
} // namespace
