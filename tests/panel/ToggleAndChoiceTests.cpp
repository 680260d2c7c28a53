/*
 * Checks the boolean, switch and choice controls. Each one maps the parameter's normalised value
 * or reported text to its state, and the tests check that mapping both when a control is built and
 * when it is refreshed. They also check that each user change reaches the host as one gesture. The
 * state tests use TestParameter set up as boolean, two-step or five-step, while the click tests
 * use AudioParameterBool and AudioParameterChoice with a HostRecorder attached.
 */
#include "PanelTestSupport.h"

#include "panel/BooleanParameterComponent.h"
#include "panel/ChoiceParameterComponent.h"
#include "panel/SwitchParameterComponent.h"

namespace kestrova::test
{
namespace
{
struct StateCase
{
    // The normalised value put on the parameter and the toggle state it must give.
    float value;
    bool on;
};

void PrintTo (const StateCase& c, std::ostream* os) { *os << "value " << c.value; }

//==============================================================================
class BooleanState : public ::testing::TestWithParam<StateCase>
{
};

TEST_P (BooleanState, IsOnFromOneHalfUp)
{
    TestProcessor processor;
    TestParameter::Setup setup;
    setup.boolean = true;
    auto& parameter = processor.add (std::make_unique<TestParameter> (setup));
    TestEditor editor (processor);

    // The value is set before construction, so the first control must show it from its constructor
    // alone.
    parameter.setValue (GetParam().value);
    BooleanParameterComponent built (editor, processor, parameter);
    EXPECT_EQ (findChild<juce::ToggleButton> (built)->getToggleState(), GetParam().on);

    // The second control is built at the opposite state and then refreshed to the case's value, so
    // the refresh must actually flip the toggle.
    parameter.setValue (GetParam().on ? 0.0f : 1.0f);
    BooleanParameterComponent refreshed (editor, processor, parameter);
    parameter.setValue (GetParam().value);
    refreshed.refreshFromParameter();
    EXPECT_EQ (findChild<juce::ToggleButton> (refreshed)->getToggleState(), GetParam().on);
}

// 0.5 is the threshold: 0.49 is off and 0.5 is on.
INSTANTIATE_TEST_SUITE_P (Values, BooleanState,
                          ::testing::Values (StateCase { 0.0f, false }, StateCase { 0.49f, false },
                                             StateCase { 0.5f, true }, StateCase { 1.0f, true }));

TEST (BooleanControl, AClickSetsTheParameterInOneGesture)
{
    TestProcessor processor;
    juce::AudioProcessorParameter& parameter = processor.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "b", 1 }, "B", false));
    TestEditor editor (processor);
    BooleanParameterComponent control (editor, processor, parameter);
    // The recorder attaches after the control is built, so construction is not counted.
    HostRecorder host (parameter);
    auto* toggle = findChild<juce::ToggleButton> (control);

    // Each toggle adds its own B, V, E gesture after the last.
    toggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (host.events, "BVE");
    EXPECT_EQ (parameter.getValue(), 1.0f);

    toggle->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (host.events, "BVEBVE");
    EXPECT_EQ (parameter.getValue(), 0.0f);
}

//==============================================================================
struct SwitchCase
{
    // Case name for printing, the parameter's value strings, the text it reports for its current
    // value, the normalised value, and whether the right-hand button should be on.
    const char* name;
    juce::StringArray valueStrings;
    juce::String fixedText;
    float value;
    bool on;
};

void PrintTo (const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchState : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P (SwitchState, ShowsTheParametersState)
{
    const auto& c = GetParam();
    TestProcessor processor;
    TestParameter::Setup setup;
    // Two steps make a two-state parameter; child 0 is the left (off) button and child 1 the right
    // (on) one.
    setup.numSteps = 2;
    setup.valueStrings = c.valueStrings;
    setup.fixedText = c.fixedText;
    auto& parameter = processor.add (std::make_unique<TestParameter> (setup));
    TestEditor editor (processor);

    parameter.setValue (c.value);
    SwitchParameterComponent control (editor, processor, parameter);
    auto* left = dynamic_cast<juce::TextButton*> (control.getChildComponent (0));
    auto* right = dynamic_cast<juce::TextButton*> (control.getChildComponent (1));

    EXPECT_EQ (right->getToggleState(), c.on);
    EXPECT_EQ (left->getToggleState(), ! c.on);

    // As with the toggle, a refresh to the opposite value comes first, so the second refresh must
    // flip both buttons.
    parameter.setValue (c.on ? 0.0f : 1.0f);
    control.refreshFromParameter();
    parameter.setValue (c.value);
    control.refreshFromParameter();

    EXPECT_EQ (right->getToggleState(), c.on);
    EXPECT_EQ (left->getToggleState(), ! c.on);
}

// Without strings the switch is on only above a half: 0.5 is off, 0.51 on. A text found among the
// strings decides regardless of value, e.g. "On" at 0.0 is on.
INSTANTIATE_TEST_SUITE_P (
    Values, SwitchState,
    ::testing::Values (SwitchCase { "NoStringsOff", {}, {}, 0.0f, false },
                       SwitchCase { "NoStringsHalfIsOff", {}, {}, 0.5f, false },
                       SwitchCase { "NoStringsJustAboveHalf", {}, {}, 0.51f, true },
                       SwitchCase { "NoStringsOn", {}, {}, 1.0f, true },
                       SwitchCase { "TextFoundOff", { "Off", "On" }, "Off", 1.0f, false },
                       SwitchCase { "TextFoundOn", { "Off", "On" }, "On", 0.0f, true },
                       // A text that is not among the strings falls back to the nearest step, a
                       // half going to the even one.
                       SwitchCase { "TextMissingHalf", { "Off", "On" }, "?", 0.5f, false },
                       SwitchCase { "TextMissingHigh", { "Off", "On" }, "?", 0.7f, true },
                       SwitchCase { "TextMissingLow", { "Off", "On" }, "?", 0.3f, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

class SwitchClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        requireDisplay();
        // Sized before its window exists: the window manager's answer to the first size can
        // otherwise arrive after a later resize and shrink the control again for a while.
        control.setSize (300, 40);
        screen = std::make_unique<OnScreen> (control);
        ASSERT_TRUE (screen->isReady());
    }

    void click (juce::Component& button)
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        screen->mouse (button, centre, juce::ModifierKeys::leftButtonModifier);
        screen->mouse (button, centre, {});
    }

    TestProcessor processor;
    // The two strings become the button labels; index 0, Mono, starts on.
    juce::AudioParameterChoice& parameter = processor.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Mono", "Stereo" }, 0));
    TestEditor editor { processor };
    SwitchParameterComponent control { editor, processor, parameter };
    std::unique_ptr<OnScreen> screen;
    // Children 0 and 1 are taken as the two buttons; these references are set after control, which
    // is declared earlier.
    juce::TextButton& left = *dynamic_cast<juce::TextButton*> (control.getChildComponent (0));
    juce::TextButton& right = *dynamic_cast<juce::TextButton*> (control.getChildComponent (1));
    HostRecorder host { parameter };
};

TEST_F (SwitchClicks, EachButtonSetsItsValueInOneGesture)
{
    EXPECT_EQ (left.getButtonText(), "Mono");
    EXPECT_EQ (right.getButtonText(), "Stereo");
    // The buttons are 80 by 24, inset 8 pixels from the control's corner and side by side, so the
    // right one starts at 8 + 80 = 88.
    EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (8, 8, 80, 24));
    EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (88, 8, 80, 24));

    click (right);
    EXPECT_EQ (host.events, "BVE");
    EXPECT_EQ (parameter.getIndex(), 1);
    EXPECT_TRUE (right.getToggleState());
    EXPECT_FALSE (left.getToggleState());

    // A click on the button that is already on changes nothing.
    click (right);
    EXPECT_EQ (host.events, "BVE");

    click (left);
    EXPECT_EQ (host.events, "BVEBVE");
    EXPECT_EQ (parameter.getIndex(), 0);
    EXPECT_FALSE (right.getToggleState());
    EXPECT_TRUE (left.getToggleState());
}

//==============================================================================
struct ChoiceCase
{
    const char* name;
    // The text the parameter reports, its normalised value, and the combo index expected.
    juce::String fixedText;
    float value;
    int selected;
};

void PrintTo (const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChoiceSelection : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P (ChoiceSelection, SelectsTheItemOfTheCurrentText)
{
    const auto& c = GetParam();
    TestProcessor processor;
    TestParameter::Setup setup;
    setup.numSteps = 5;
    // Five strings: A at index 0 through E at index 4.
    setup.valueStrings = { "A", "B", "C", "D", "E" };
    setup.fixedText = c.fixedText;
    setup.value = c.value;
    auto& parameter = processor.add (std::make_unique<TestParameter> (setup));
    TestEditor editor (processor);
    ChoiceParameterComponent control (editor, processor, parameter);

    EXPECT_EQ (findChild<juce::ComboBox> (control)->getSelectedItemIndex(), c.selected);
}

// Worked: 0.6 × 4 = 2.4 gives 2, 0.625 × 4 = 2.5 gives 2, 0.875 × 4 = 3.5 gives 4, and 1.0 × 4
// gives 4; a text found among the strings wins over the value, so "D" at 0.0 selects 3.
INSTANTIATE_TEST_SUITE_P (
    Values, ChoiceSelection,
    ::testing::Values (ChoiceCase { "TextFound", "D", 0.0f, 3 },
                       // Not among the strings: nearest to value × 4, a half going to the even one.
                       ChoiceCase { "MissingLow", "?", 0.1f, 0 },
                       ChoiceCase { "MissingNearest", "?", 0.6f, 2 },
                       ChoiceCase { "MissingHalfDown", "?", 0.625f, 2 },
                       ChoiceCase { "MissingHalfUp", "?", 0.875f, 4 },
                       ChoiceCase { "MissingTop", "?", 1.0f, 4 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (ChoiceControl, ListsTheStringsAndSetsTheChosenOneInOneGesture)
{
    TestProcessor processor;
    auto& parameter = processor.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "shape", 1 }, "Shape", juce::StringArray { "Sine", "Saw", "Square", "Noise" }, 1));
    TestEditor editor (processor);
    ChoiceParameterComponent control (editor, processor, parameter);
    HostRecorder host (parameter);
    auto* box = findChild<juce::ComboBox> (control);

    ASSERT_EQ (box->getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Item IDs start at 1, as a ComboBox keeps 0 for no selection, so index i has ID i + 1.
        EXPECT_EQ (box->getItemId (i), i + 1);
        EXPECT_EQ (box->getItemText (i), parameter.choices[i]);
    }
    // The box starts at the choice's default index 1, Saw.
    EXPECT_EQ (box->getText(), "Saw");

    box->setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (host.events, "BVE");
    EXPECT_EQ (parameter.getIndex(), 3);

    // Showing the parameter's own value sends nothing back.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (2.0f));
    host.events.clear();
    control.refreshFromParameter();
    EXPECT_EQ (box->getText(), "Square");
    EXPECT_EQ (host.events, "");
}
} // namespace
} // namespace kestrova::test
