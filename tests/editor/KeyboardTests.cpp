#include "EditorHarness.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;
using kestrova::test::clickAt;
using kestrova::test::findControl;
using kestrova::test::findMenuWindow;
using kestrova::test::HostListener;
using kestrova::test::OpenEditor;
using kestrova::test::pressKey;
using kestrova::test::waitUntil;

namespace
{
juce::Component* focused()
{
    return juce::Component::getCurrentlyFocusedComponent();
}

// A description of the focused component for failure messages: what a screen reader would name.
std::string focusName()
{
    auto* component = focused();

    if (component == nullptr)
        return "nothing";

    if (auto* handler = component->getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
        return handler->getTitle().toStdString();

    return typeid (*component).name();
}

class EditorKeyboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (waitUntil ([this] { return findControl (*editor, 5) != nullptr; }));
    }

    // The keyboard stops in the order Tab visits them.
    std::vector<juce::Component*> stops()
    {
        std::vector<juce::Component*> result { &editor->showMenuButton };

        for (int row = 0; row < 6; ++row)
            result.push_back (findControl (*editor, row));

        return result;
    }

    void press (const char* key, juce::Component* expectedFocus)
    {
        pressKey (key);
        EXPECT_TRUE (waitUntil ([&] { return focused() == expectedFocus; })) << key << " left the focus on " << focusName();
    }

    juce::String bassText() const { return processor.parameters.getParameter ("10b_companddBIn")->getCurrentValueAsText(); }

    VexalProcessor processor;
    OpenEditor editor { processor };
};

TEST_F (EditorKeyboard, TabVisitsTheControlsInVisualOrderAndGoesRound)
{
    const auto order = stops();
    ASSERT_EQ (focused(), &*editor);

    // From the editor, which has the focus when it opens, Shift+Tab goes to the last control.
    press ("shift+Tab", order.back());

    for (size_t i = 0; i <= order.size(); ++i)
        press ("Tab", order[i % order.size()]);

    for (size_t i = order.size(); i-- > 0;)
        press ("shift+Tab", order[i]);
}

TEST_F (EditorKeyboard, ArrowsPagesHomeAndEndStepTheFocusedSlider)
{
    struct Step
    {
        const char* key;
        const char* text;
    };

    const auto check = [this] (int row, const char* id, std::initializer_list<Step> steps)
    {
        HostListener host (processor, row);
        juce::String gestures;
        auto& parameter = *processor.parameters.getParameter (id);
        auto* valueText = dynamic_cast<juce::Label*> (findControl (*editor, row)->getChildComponent (1));

        for (const auto& step : steps)
        {
            pressKey (step.key);
            gestures << "BVE";
            EXPECT_TRUE (waitUntil ([&] { return parameter.getCurrentValueAsText() == step.text; }))
                << id << " " << step.key << " gave " << parameter.getCurrentValueAsText();
            EXPECT_EQ (host.events, gestures) << step.key;
            EXPECT_TRUE (waitUntil ([&] { return valueText->getText() == step.text; })) << "shown: " << valueText->getText();
        }
    };

    press ("Tab", &editor->showMenuButton);
    press ("Tab", findControl (*editor, 0));
    check (0, "10b_companddBIn",
           { { "Up", "1 dB" }, { "Right", "2 dB" }, { "Page_Up", "4 dB" }, { "Down", "3 dB" }, { "Left", "2 dB" },
             { "Page_Down", "0 dB" }, { "End", "16 dB" }, { "Home", "0 dB" } });
    EXPECT_EQ (processor.bassAmount.load(), 0.0f);

    // 47 steps of 10 Hz: a page is 5 of them.
    press ("Tab", findControl (*editor, 1));
    check (1, "xo_freqSplit1",
           { { "Page_Up", "250 Hz" }, { "Right", "260 Hz" }, { "Page_Down", "210 Hz" }, { "End", "500 Hz" }, { "Home", "30 Hz" } });
    EXPECT_EQ (processor.lowCrossover.load(), 30.0f);
}

TEST_F (EditorKeyboard, EnterAndSpaceOpenTheMenuAndChooseAboutAndEscapeClosesBoth)
{
    const auto menuIsOpen = [this] { return findMenuWindow (*editor) != nullptr; };
    press ("Tab", &editor->showMenuButton);

    pressKey ("Return");
    ASSERT_TRUE (waitUntil (menuIsOpen));
    pressKey ("Escape");
    ASSERT_TRUE (waitUntil ([&] { return ! menuIsOpen(); }));
    EXPECT_FALSE (editor->aboutPanel.isVisible());
    EXPECT_EQ (focused(), &editor->showMenuButton);

    // Each of Enter and Space opens the menu and chooses its entry.
    for (const auto* key : { "space", "Return" })
    {
        pressKey (key);
        ASSERT_TRUE (waitUntil (menuIsOpen)) << key;
        pressKey ("Down");
        pressKey (key);
        ASSERT_TRUE (waitUntil ([this] { return editor->aboutPanel.isVisible(); })) << key;
        EXPECT_FALSE (menuIsOpen());

        // The panel takes the focus, so that a screen reader announces it.
        EXPECT_TRUE (waitUntil ([this] { return focused() == &editor->aboutPanel; })) << focusName();

        press ("Escape", &editor->showMenuButton);
        EXPECT_FALSE (editor->aboutPanel.isVisible());
        EXPECT_TRUE (editor->parameterTreeView.isVisible());
    }

    // The close button, reached with Tab, closes the panel on Enter and on Space.
    for (const auto* key : { "Return", "space" })
    {
        editor->showMenu();
        ASSERT_TRUE (waitUntil (menuIsOpen));
        pressKey ("Down");
        pressKey ("Return");
        ASSERT_TRUE (waitUntil ([this] { return focused() == &editor->aboutPanel; }));

        press ("Tab", &editor->aboutPanel.closeButton);
        press (key, &editor->showMenuButton);
        EXPECT_FALSE (editor->aboutPanel.isVisible()) << key;
    }
}

// The host's window around the plug-in's: it sees every key that reaches it and leaves it to the
// window system, as a host's wrapper does.
class HostWindow : public juce::Component
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        keysSeen.add (key.getTextDescription());
        return false;
    }

    juce::StringArray keysSeen;
};

TEST (EditorKeys, KeysTheEditorDoesNotUseGoOnToTheHost)
{
    VexalProcessor processor;
    HostWindow host;
    host.setBounds (60, 60, 600, 560);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& vexal = dynamic_cast<kestrova::VexalEditor&> (*editor);
    editor->setTopLeftPosition (20, 30);
    host.addAndMakeVisible (*editor);
    host.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    host.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return editor->hasKeyboardFocus (false) && findControl (vexal, 0) != nullptr; }));

    const auto reachesHost = [&] (const char* key)
    {
        const auto before = host.keysSeen.size();
        pressKey (key);
        return waitUntil ([&] { return host.keysSeen.size() > before; });
    };

    // The transport's Space, undo, arrows and Escape with nothing of the editor's to close.
    for (const auto* key : { "space", "ctrl+z", "Left", "Escape", "Return", "F5" })
        EXPECT_TRUE (reachesHost (key)) << key << " on the editor";

    pressKey ("Tab");
    pressKey ("Tab");
    ASSERT_TRUE (waitUntil ([&] { return focused() == findControl (vexal, 0); })) << focusName();

    for (const auto* key : { "space", "ctrl+z", "shift+Up", "Return", "Escape" })
        EXPECT_TRUE (reachesHost (key)) << key << " on a slider";

    EXPECT_EQ (processor.bassAmount.load(), 0.0f);

    // A key the slider uses stays with it: after Up, the next key the host sees is F5.
    const auto seen = host.keysSeen.size();
    pressKey ("Up");
    ASSERT_TRUE (waitUntil ([&] { return processor.bassAmount.load() == 1.0f; }));
    EXPECT_TRUE (reachesHost ("F5"));
    EXPECT_EQ (host.keysSeen.size(), seen + 1) << host.keysSeen.joinIntoString (", ");

    editor.reset();
}

TEST_F (EditorKeyboard, TheFocusIsMarkedWhileTheKeyboardMovesItAndNotAfterTheMouse)
{
    const auto snapshot = [this] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };
    // A point on the left edge of the ring around a component: two pixels out, three below its top.
    const auto ringPoint = [this] (juce::Component& component)
    {
        const auto bounds = editor->getLocalArea (&component, component.getLocalBounds());
        return juce::Point<int> { bounds.getX() - 2, bounds.getY() + 3 };
    };
    const auto white = juce::Colours::white.getARGB();

    auto& showMenu = editor->showMenuButton;
    auto& bass = *findControl (*editor, 0);
    auto& crossover = *findControl (*editor, 1);
    const auto before = snapshot();

    press ("Tab", &showMenu);
    EXPECT_TRUE (waitUntil ([&] { return snapshot().getPixelAt (ringPoint (showMenu).x, ringPoint (showMenu).y).getARGB() == white; }));

    press ("Tab", &bass);
    EXPECT_TRUE (waitUntil ([&] { return snapshot().getPixelAt (ringPoint (bass).x, ringPoint (bass).y).getARGB() == white; }));
    EXPECT_EQ (snapshot().getPixelAt (ringPoint (showMenu).x, ringPoint (showMenu).y), before.getPixelAt (ringPoint (showMenu).x, ringPoint (showMenu).y));

    // A click on the next row's name gives its control the focus, unmarked, as it looked before.
    auto* crossoverRow = crossover.getParentComponent();
    clickAt (*crossoverRow, { 20, 20 });
    ASSERT_TRUE (waitUntil ([&] { return focused() == &crossover; })) << focusName();
    EXPECT_TRUE (waitUntil ([&] { return snapshot().getPixelAt (ringPoint (bass).x, ringPoint (bass).y) == before.getPixelAt (ringPoint (bass).x, ringPoint (bass).y); }));
    EXPECT_EQ (snapshot().getPixelAt (ringPoint (crossover).x, ringPoint (crossover).y), before.getPixelAt (ringPoint (crossover).x, ringPoint (crossover).y));

    // On the About panel's light background the ring is black.
    press ("shift+Tab", &bass);
    press ("shift+Tab", &showMenu);
    pressKey ("Return");
    ASSERT_TRUE (waitUntil ([this] { return findMenuWindow (*editor) != nullptr; }));
    pressKey ("Down");
    pressKey ("Return");
    ASSERT_TRUE (waitUntil ([this] { return focused() == &editor->aboutPanel; }));
    auto& close = editor->aboutPanel.closeButton;
    press ("Tab", &close);
    EXPECT_TRUE (waitUntil ([&] { return snapshot().getPixelAt (ringPoint (close).x, ringPoint (close).y).getARGB() == juce::Colours::black.getARGB(); }));
}
} // namespace
