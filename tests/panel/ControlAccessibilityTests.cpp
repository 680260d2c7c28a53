/*
 * Checks, for each kind of control a parameter row can hold, what a screen reader sees and what
 * the keys do, with the row placed in a real window that stands in for a host's. The ControlKinds
 * fixture builds a processor holding the case's parameter, a row for it inside a HostWindow shown
 * through OnScreen, and a HostRecorder that logs gestures as B, V and E. Each test drives the
 * control through its accessibility handler or through key presses sent by the X server, then
 * compares the parameter's text and the recorder's log. Keys the control does not use end up in
 * HostWindow's list, which is how the tests tell used keys from passed ones. The subclasses at the
 * end reuse the fixture for checks that hold for only some kinds.
 */
#include "PanelTestSupport.h"

#include "panel/ParameterComponent.h"
#include "panel/ParameterDisplayComponent.h"
#include "support/XInput.h"

#include <functional>

namespace kestrova::test
{
namespace
{
using Role = juce::AccessibilityRole;

// A key and the parameter's text after it.
struct KeyStep
{
    // The key as pressKey takes it, such as "Page_Up" or "shift+Right".
    const char* key;
    // The text once this key is handled, counted from the value the step before left, not from the
    // default.
    const char* text;
};

// One kind of control: the parameter that gets it and what a screen reader and the keys do.
struct AccessibleKindCase
{
    const char* name;
    // Adds the parameter to the fixture's processor and returns it; the fixture calls it while
    // being constructed.
    std::function<juce::AudioProcessorParameter& (TestProcessor&)> addParameter;
    Role role;
    const char* title;
    // The parameter's text at its default, the value every test starts from.
    const char* text;
    // Set through the value interface as text.
    const char* otherText;
    // Applied in order, so each entry's text depends on the entries above it.
    std::vector<KeyStep> keys;
    // Keys the control leaves to the window and the host.
    std::vector<const char*> keysLeftAlone;
};

// Lets googletest name a case by its name in failure messages.
void PrintTo (const AccessibleKindCase& c, std::ostream* os) { *os << c.name; }

// A stepped float from 0 to 20 in steps of 1, starting at 5, whose text is the value followed by "
// dB".
juce::AudioProcessorParameter& addGain (TestProcessor& processor)
{
    return processor.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (0.0f, 20.0f, 1.0f), 5.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) { return juce::String (v) + " dB"; })));
}

// Off by default, so the toggle starts unchecked.
juce::AudioProcessorParameter& addBypass (TestProcessor& processor)
{
    return processor.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));
}

// A choice of two entries, which the table expects to appear as a toggle button like the bool.
juce::AudioProcessorParameter& addMode (TestProcessor& processor)
{
    return processor.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Mono", "Stereo" }, 0));
}

// Starts on the second of four entries, Saw, so that it can be stepped in both directions from the
// start.
juce::AudioProcessorParameter& addShape (TestProcessor& processor)
{
    return processor.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "shape", 1 }, "Shape", juce::StringArray { "Sine", "Saw", "Square", "Noise" }, 1));
}

// The keys of a two-state control, from off.
std::vector<KeyStep> twoStateKeys (const char* off, const char* on)
{
    // From off, the first key turns it on and each later key flips it back, so Space and Enter are
    // checked as flipping the value too.
    return { { "Right", on }, { "Left", off }, { "Up", on }, { "Down", off }, { "Page_Up", on },
             { "Page_Down", off }, { "End", on }, { "Home", off }, { "space", on }, { "Return", off } };
}

// The subclasses at the end pick their cases by index, so the order here matters to them.
const AccessibleKindCase kinds[] {
    { "Slider", addGain, Role::slider, "Gain", "5 dB", "12 dB",
      // 20 steps: a page is 2.
      { { "Right", "6 dB" }, { "Up", "7 dB" }, { "Left", "6 dB" }, { "Down", "5 dB" }, { "Page_Up", "7 dB" },
        { "Page_Down", "5 dB" }, { "End", "20 dB" }, { "Home", "0 dB" } },
      // Space and Enter are the host's while a slider has the focus (its transport, for one).
      { "space", "Return", "shift+Right", "ctrl+z", "a" } },
    { "Toggle", addBypass, Role::toggleButton, "Bypass", "Off", "On", twoStateKeys ("Off", "On"), { "shift+Right", "ctrl+z" } },
    { "Switch", addMode, Role::toggleButton, "Mode", "Mono", "Stereo", twoStateKeys ("Mono", "Stereo"), { "shift+Right", "ctrl+z" } },
    { "List", addShape, Role::comboBox, "Shape", "Saw", "Noise",
      // Three steps: a page is 1.
      { { "Right", "Square" }, { "Left", "Saw" }, { "Down", "Sine" }, { "Up", "Saw" }, { "End", "Noise" },
        { "Home", "Sine" }, { "Page_Up", "Saw" }, { "Page_Down", "Sine" } },
      { "shift+Right", "ctrl+z" } },
};

// Stands in for the host's window around the plug-in's: it takes every key that reaches it.
class HostWindow : public juce::Component
{
public:
    // Returning true stops the key here; a key only arrives when the control and every component
    // between them left it unused.
    bool keyPressed (const juce::KeyPress& key) override
    {
        keysSeen.add (key.getTextDescription());
        return true;
    }

    juce::StringArray keysSeen;
};

// A row for the case's parameter in a host's window on the screen.
class ControlKinds : public ::testing::TestWithParam<AccessibleKindCase>
{
protected:
    void SetUp() override
    {
        requireDisplay();
        host.setSize (400, 40);
        // The row is the host window's child, so keys the control does not use travel up to
        // HostWindow.
        host.addAndMakeVisible (row);
        screen = std::make_unique<OnScreen> (host);
        ASSERT_TRUE (screen->isReady());
        ASSERT_NE (control.getAccessibilityHandler(), nullptr);
    }

    void TearDown() override
    {
        // Closes any list a test left open and lets the messages run, so the closing is handled
        // before the windows go.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (50);
    }

    // Members are built in declaration order: the parameter needs the processor, the row needs the
    // editor and the parameter, and the control is looked up in the row once that exists.
    TestProcessor processor;
    juce::AudioProcessorParameter& parameter = GetParam().addParameter (processor);
    TestEditor editor { processor };
    ParameterDisplayComponent row { editor, parameter };
    HostWindow host;
    std::unique_ptr<OnScreen> screen;
    ParameterComponent& control = *findChild<ParameterComponent> (row);
    // Attached before any test step, so its log holds exactly what the test itself caused.
    HostRecorder recorder { parameter };

    juce::String text() const { return parameter.getCurrentValueAsText(); }

    // JUCE makes it on demand once the control is on the screen.
    juce::AccessibilityHandler& accessibility() { return *control.getAccessibilityHandler(); }
};

// The control must be the only element a screen reader reaches below the row: named after the
// parameter, reporting its text, and the only descendant that takes the keyboard focus.
TEST_P (ControlKinds, IsOneElementNamedByItsParameterAndTheOnlyKeyboardStop)
{
    const auto& c = GetParam();
    auto& a11y = accessibility();

    EXPECT_EQ (a11y.getRole(), c.role);
    EXPECT_EQ (a11y.getTitle(), c.title);
    EXPECT_FALSE (a11y.isIgnored());
    ASSERT_NE (a11y.getValueInterface(), nullptr);
    EXPECT_EQ (a11y.getValueInterface()->getCurrentValueAsString(), c.text);
    // Only the plug-in's own parameters have descriptions.
    EXPECT_EQ (a11y.getDescription(), "");

    // Both two-state cases start off, so the toggle must be checkable but not checked.
    if (c.role == Role::toggleButton)
    {
        EXPECT_TRUE (a11y.getCurrentState().isCheckable());
        EXPECT_FALSE (a11y.getCurrentState().isChecked());
    }

    if (c.role == Role::comboBox)
    {
        EXPECT_TRUE (a11y.getCurrentState().isCollapsed());
    }

    // The row stands back for its control, and the widgets inside are the control's drawing.
    ASSERT_NE (row.getAccessibilityHandler(), nullptr);
    EXPECT_TRUE (row.getAccessibilityHandler()->isIgnored());
    EXPECT_TRUE (control.getWantsKeyboardFocus());

    // A std::function so that the lambda can call itself; it walks every descendant, the control's
    // own children included, and exempts only the control.
    std::function<void (juce::Component&)> expectInner = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (child != &control)
            {
                EXPECT_EQ (child->getAccessibilityHandler(), nullptr) << typeid (*child).name();
                EXPECT_FALSE (child->getWantsKeyboardFocus()) << typeid (*child).name();
            }

            expectInner (*child);
        }
    };
    expectInner (row);
}

// One edit through the value interface must reach the host as exactly one begin, one value and one
// end.
TEST_P (ControlKinds, TheValueInterfaceEditsLikeTheMouseInOneGesture)
{
    const auto& c = GetParam();
    auto* value = accessibility().getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_FALSE (value->isReadOnly());

    value->setValueAsString (c.otherText);
    EXPECT_EQ (recorder.events, "BVE");
    EXPECT_EQ (text(), c.otherText);
    EXPECT_EQ (value->getCurrentValueAsString(), c.otherText);

    // The same value again is no edit.
    value->setValueAsString (c.otherText);
    EXPECT_EQ (recorder.events, "BVE");
}

TEST_P (ControlKinds, KeysChangeTheValueOneGestureEach)
{
    control.grabKeyboardFocus();
    // The focus moves through the window system, so it is awaited, not assumed.
    ASSERT_TRUE (waitUntil ([&] { return control.hasKeyboardFocus (false); }));

    juce::String gestures;

    for (const auto& step : GetParam().keys)
    {
        // Sent through the X server, so the key arrives later and the new text has to be awaited.
        pressKey (step.key);
        // Each key adds one whole gesture, so after n keys the log is n copies of BVE.
        gestures << "BVE";
        EXPECT_TRUE (waitUntil ([&] { return text() == step.text; })) << step.key << " gave " << text();
        EXPECT_EQ (recorder.events, gestures) << step.key;
    }

    // Every key in the case must be used by the control; none may reach the host.
    EXPECT_TRUE (host.keysSeen.isEmpty()) << host.keysSeen.joinIntoString (", ");
}

TEST_P (ControlKinds, KeysTheControlDoesNotUseGoOnToTheHost)
{
    control.grabKeyboardFocus();
    ASSERT_TRUE (waitUntil ([&] { return control.hasKeyboardFocus (false); }));
    const auto before = text();

    for (const auto* key : GetParam().keysLeftAlone)
    {
        // Counted before the press, so the wait sees this key arrive and not an earlier one.
        const auto seen = host.keysSeen.size();
        pressKey (key);
        EXPECT_TRUE (waitUntil ([&] { return host.keysSeen.size() > seen; })) << key;
    }

    EXPECT_EQ (text(), before);
    EXPECT_EQ (recorder.events, "");
    EXPECT_TRUE (control.hasKeyboardFocus (false));
}

// Tests are named after the cases, as in
// Kinds/ControlKinds.KeysChangeTheValueOneGestureEach/Slider.
INSTANTIATE_TEST_SUITE_P (Kinds, ControlKinds, ::testing::ValuesIn (kinds),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class SliderAccessibility : public ControlKinds
{
};

// The slider reports the parameter's own units and step, 0 to 20 by 1 and starting at 5, not a
// normalised 0 to 1.
TEST_P (SliderAccessibility, IsANumberInTheParametersUnitsWithTheArrowKeysStep)
{
    auto* value = accessibility().getValueInterface();
    const auto range = value->getRange();

    ASSERT_TRUE (range.isValid());
    EXPECT_EQ (range.getMinimumValue(), 0.0);
    EXPECT_EQ (range.getMaximumValue(), 20.0);
    EXPECT_EQ (range.getInterval(), 1.0);
    EXPECT_EQ (value->getCurrentValue(), 5.0);

    // Snapped to the step, as a mouse edit is.
    value->setValue (12.3);
    EXPECT_EQ (recorder.events, "BVE");
    EXPECT_EQ (text(), "12 dB");
    EXPECT_EQ (value->getCurrentValue(), 12.0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, SliderAccessibility, ::testing::Values (kinds[0]),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

class TwoStateAccessibility : public ControlKinds
{
};

// Starting off, press turns the value to otherText and checks the toggle, toggle turns it back,
// and each action is one gesture.
TEST_P (TwoStateAccessibility, PressAndToggleFlipItInOneGestureEach)
{
    auto& a11y = accessibility();

    ASSERT_TRUE (a11y.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (text(), GetParam().otherText);
    EXPECT_TRUE (a11y.getCurrentState().isChecked());

    ASSERT_TRUE (a11y.getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_EQ (text(), GetParam().text);
    EXPECT_FALSE (a11y.getCurrentState().isChecked());
    EXPECT_EQ (recorder.events, "BVEBVE");
}

INSTANTIATE_TEST_SUITE_P (Kinds, TwoStateAccessibility, ::testing::Values (kinds[1], kinds[2]),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

class ListAccessibility : public ControlKinds
{
};

// Each of four ways to open the list must open its popup and mark the control expanded, and Escape
// must close it again, all without changing the value.
TEST_P (ListAccessibility, EnterSpaceAndPressOpenTheListAndEscapeClosesIt)
{
    auto& a11y = accessibility();
    auto* box = findChild<juce::ComboBox> (control);
    control.grabKeyboardFocus();
    ASSERT_TRUE (waitUntil ([&] { return control.hasKeyboardFocus (false); }));

    // The key openers go through the X server; the action openers call the handler directly.
    const std::function<void()> openers[] {
        [] { pressKey ("Return"); },
        [] { pressKey ("space"); },
        [&] { a11y.getActions().invoke (juce::AccessibilityActionType::press); },
        [&] { a11y.getActions().invoke (juce::AccessibilityActionType::showMenu); },
    };

    for (const auto& open : openers)
    {
        open();
        ASSERT_TRUE (waitUntil ([&] { return box->isPopupActive(); }));
        EXPECT_TRUE (a11y.getCurrentState().isExpanded());

        pressKey ("Escape");
        ASSERT_TRUE (waitUntil ([&] { return ! box->isPopupActive(); }));
        EXPECT_TRUE (a11y.getCurrentState().isCollapsed());
    }

    // Opening and closing choose nothing, so the default Saw stays and the host hears no gesture.
    EXPECT_EQ (text(), "Saw");
    EXPECT_EQ (recorder.events, "");
}

INSTANTIATE_TEST_SUITE_P (Kinds, ListAccessibility, ::testing::Values (kinds[3]),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace kestrova::test
