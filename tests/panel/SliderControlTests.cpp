/*
 * Checks the slider control and its row. The tests cover the rule that tints the value text and
 * track by value for some parameter IDs, the slider's step interval, and how drags, direct value
 * changes, alt-clicks and the wheel reach the host as gestures. They also check the timer that
 * brings host-thread changes to the control, which polls every 20 ms after a change and backs off
 * by 10 ms per quiet tick up to 250 ms. The plug-in's Bass Dynamics row is tested through the
 * SliderRow fixture, which shows the row in a window and records host notifications with
 * HostRecorder.
 */
#include "PanelTestSupport.h"

#include "panel/ParameterDisplayComponent.h"
#include "panel/SliderParameterComponent.h"
#include "processor/ParameterLayout.h"
#include "processor/VexalProcessor.h"

#include <optional>
#include <thread>

namespace kestrova::test
{
namespace
{
const auto white = juce::Colour (255, 255, 255);
const auto red = juce::Colour (255, 0, 0);

// Sets a parameter from another thread, as a host's automation does, and waits for it to finish.
void setFromHostThread (juce::AudioProcessorParameter& parameter, float normalised)
{
    // Joining means the parameter has changed by the time the caller checks, while any reaction
    // from the control must still come through the message thread.
    std::thread host ([&] { parameter.setValueNotifyingHost (normalised); });
    host.join();
}

//==============================================================================
struct ColourCase
{
    // The ID picks the colour rule, the value is the parameter's default in its own units, and an
    // empty expected means no colour may be set at all.
    const char* id;
    float value;
    std::optional<juce::Colour> expected;
};

void PrintTo (const ColourCase& c, std::ostream* os) { *os << c.id << " at " << c.value; }

class SliderValueColour : public ::testing::TestWithParam<ColourCase>
{
};

// The colour rule reads the value in the parameter's own units, so a continuous range lets the
// cases sit between the plug-in's steps.
TEST_P (SliderValueColour, ColoursTextAndTrackByValue)
{
    const auto& c = GetParam();
    TestProcessor processor;
    // The case value is the parameter's default, so the control sees it from construction without
    // a refresh.
    auto& parameter = processor.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { c.id, 0 }, "P",
                                                                                  juce::NormalisableRange<float> (0.0f, 5000.0f),
                                                                                  c.value));
    TestEditor editor (processor);
    SliderParameterComponent control (editor, processor, parameter);

    auto* text = findChild<juce::Label> (control);
    auto* slider = findChild<juce::Slider> (control);

    // An expected colour must land on both the label's text and the slider's track; without one,
    // neither colour may be specified, leaving the look-and-feel's.
    if (c.expected.has_value())
    {
        EXPECT_EQ (text->findColour (juce::Label::textColourId), *c.expected);
        EXPECT_EQ (slider->findColour (juce::Slider::trackColourId), *c.expected);
    }
    else
    {
        EXPECT_FALSE (text->isColourSpecified (juce::Label::textColourId));
        EXPECT_FALSE (slider->isColourSpecified (juce::Slider::trackColourId));
    }
}

// The rows pin the rule down: 10b, 11m and 12t go from white at 8 to red at 9, 13floor from white
// at 5 to red at 6, with green and blue falling 255 per unit in between, e.g. 8.5 gives 127.5,
// kept as 127. Above the top it stays red, and xo_ IDs are never coloured.
INSTANTIATE_TEST_SUITE_P (
    Rows, SliderValueColour,
    ::testing::Values (
        ColourCase { "10b_companddBIn", 0.0f, white },
        ColourCase { "10b_companddBIn", 8.0f, white },
        ColourCase { "10b_companddBIn", 8.5f, juce::Colour (255, 127, 127) },
        // 63.75 truncates to 63.
        ColourCase { "10b_companddBIn", 8.75f, juce::Colour (255, 63, 63) },
        ColourCase { "10b_companddBIn", 9.0f, red },
        ColourCase { "10b_companddBIn", 16.0f, red },
        ColourCase { "11m_companddBIn", 8.0f, white },
        ColourCase { "11m_companddBIn", 8.5f, juce::Colour (255, 127, 127) },
        ColourCase { "11m_companddBIn", 9.0f, red },
        ColourCase { "12t_companddBIn", 8.0f, white },
        ColourCase { "12t_companddBIn", 8.5f, juce::Colour (255, 127, 127) },
        ColourCase { "12t_companddBIn", 12.0f, red },
        ColourCase { "13floor", 5.0f, white },
        ColourCase { "13floor", 5.5f, juce::Colour (255, 127, 127) },
        ColourCase { "13floor", 6.0f, red },
        ColourCase { "13floor", 11.0f, red },
        ColourCase { "xo_freqSplit1", 30.0f, std::nullopt },
        ColourCase { "xo_freqSplit1", 500.0f, std::nullopt },
        ColourCase { "xo_freqSplit2", 5000.0f, std::nullopt },
        // IDs whose leading number selects no row.
        ColourCase { "14x", 16.0f, std::nullopt },
        ColourCase { "2x0abc", 16.0f, std::nullopt },
        ColourCase { "0abc", 16.0f, std::nullopt },
        ColourCase { "3", 16.0f, std::nullopt }));

TEST (SliderValueColour, PlugInRowsFollowTheirValues)
{
    VexalProcessor processor;
    TestEditor editor (processor);

    for (auto* parameter : processor.getParameters())
    {
        SliderParameterComponent control (editor, processor, *parameter);
        auto* text = findChild<juce::Label> (control);
        auto* slider = findChild<juce::Slider> (control);
        // The result is dereferenced unchecked, so every plug-in parameter must be an
        // AudioParameterFloat.
        const juce::String id = dynamic_cast<juce::AudioParameterFloat*> (parameter)->getParameterID();
        // Only IDs starting with "xo_" are expected to be left uncoloured.
        const auto coloured = ! id.startsWith ("xo_");

        // At the defaults (0 dB and a Sensitivity of 5) every coloured row is white.
        EXPECT_EQ (text->isColourSpecified (juce::Label::textColourId), coloured) << id;
        if (coloured)
        {
            EXPECT_EQ (text->findColour (juce::Label::textColourId), white) << id;
        }

        // 1.0 puts each parameter at the top of its range, red for every coloured row;
        // refreshFromParameter is called directly since no timer tick is waited for.
        parameter->setValueNotifyingHost (1.0f);
        control.refreshFromParameter();

        EXPECT_EQ (text->isColourSpecified (juce::Label::textColourId), coloured) << id;
        EXPECT_EQ (slider->isColourSpecified (juce::Slider::trackColourId), coloured) << id;
        if (coloured)
        {
            EXPECT_EQ (text->findColour (juce::Label::textColourId), red) << id;
            EXPECT_EQ (slider->findColour (juce::Slider::trackColourId), red) << id;
        }
    }
}

//==============================================================================
struct StepCase
{
    // The parameter's step count and the slider interval it should give.
    int numSteps;
    double interval;
};

void PrintTo (const StepCase& c, std::ostream* os) { *os << c.numSteps << " steps"; }

class SliderSteps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (SliderSteps, StepOnlyForParametersWithTheirOwnStepCount)
{
    TestProcessor processor;
    TestParameter::Setup setup;
    setup.numSteps = GetParam().numSteps;
    auto& parameter = processor.add (std::make_unique<TestParameter> (setup));
    TestEditor editor (processor);
    SliderParameterComponent control (editor, processor, parameter);

    auto* slider = findChild<juce::Slider> (control);
    EXPECT_EQ (slider->getMinimum(), 0.0);
    EXPECT_EQ (slider->getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (slider->getInterval(), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P (Steps, SliderSteps,
                          ::testing::Values (StepCase { juce::AudioProcessor::getDefaultNumParameterSteps(), 0.0 },
                                             StepCase { 5, 0.25 },
                                             StepCase { 101, 0.01 },
                                             // One step has no interval to step by.
                                             StepCase { 1, 0.0 }));

//==============================================================================
// A "Bass Dynamics" row in a window, with a host listening on the parameter.
class SliderRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        requireDisplay();
        ASSERT_TRUE (screen.isReady());
    }

    VexalProcessor processor;
    // Member order matters: the row needs the editor and the parameter, the control, slider and
    // value text are found inside the finished row, and the recorder attaches to bass last.
    juce::AudioProcessorParameter& bass = *processor.parameters.getParameter (parameterIds::bassAmount);
    TestEditor editor { processor };
    ParameterDisplayComponent row { editor, bass };
    OnScreen screen { row };
    // These lookups are dereferenced at once, so the row must hold a control with a slider and a
    // label inside.
    ParameterComponent& control = *findChild<ParameterComponent> (row);
    juce::Slider& slider = *findChild<juce::Slider> (control);
    juce::Label& valueText = *findChild<juce::Label> (control);
    HostRecorder host { bass };

    juce::Point<float> sliderPoint (float proportion) const
    {
        // Maps a proportion of the slider's width to a point at its vertical middle, e.g. 0.25 of
        // a 200-pixel slider is x 50.
        return { (float) slider.getWidth() * proportion, (float) slider.getHeight() * 0.5f };
    }

    void press (float proportion, juce::ModifierKeys extra = {})
    {
        // The left button is added to any extra modifiers, so an alt press is still a left press.
        screen.mouse (slider, sliderPoint (proportion), extra.withFlags (juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo (float proportion) { screen.mouse (slider, sliderPoint (proportion), juce::ModifierKeys::leftButtonModifier); }
    void release (float proportion) { screen.mouse (slider, sliderPoint (proportion), {}); }

    // Lets the control's timer take up pending changes until it is back to quiet ticks.
    void settle()
    {
        // A tick with nothing new backs the interval off past 20 ms, so waiting for more than 20
        // means pending changes have been taken up.
        ASSERT_TRUE (waitUntil ([this] { return control.getTimerInterval() > 20; }));
    }
};

TEST_F (SliderRow, ADragIsOneGestureAroundAllItsValues)
{
    press (0.0f);

    // Forty steps across the whole width; at least 10 must reach the host as values, all inside
    // one begin and one end.
    for (int i = 1; i <= 40; ++i)
        dragTo ((float) i / 40.0f);

    release (1.0f);

    ASSERT_GE (host.values.size(), 10u);
    // B, then one V per recorded value, then E: a single gesture however many values the drag
    // sends.
    EXPECT_EQ (host.events, "B" + juce::String::repeatedString ("V", (int) host.values.size()) + "E");
    EXPECT_EQ (bass.getValue(), 1.0f);
    // The top of the range reads 16 dB.
    EXPECT_EQ (valueText.getText(), "16 dB");
    EXPECT_EQ (slider.getValue(), 1.0);
}

TEST_F (SliderRow, AValueChangeWithoutADragIsAGestureOfItsOwn)
{
    // 0.53 of the range is 8.48 dB, which the parameter snaps to 8; the slider follows it.
    slider.setValue (0.53, juce::sendNotificationSync);

    // A programmatic change opens and closes its own gesture around its one value.
    EXPECT_EQ (host.events, "BVE");
    EXPECT_EQ (bass.getValue(), 0.5f);
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_EQ (valueText.getText(), "8 dB");
}

TEST_F (SliderRow, ValuesEqualToTheParametersSendNothing)
{
    // The host learns of 0.5 at once, but the slider only follows on a timer tick, so it still
    // stands at 0.
    bass.setValueNotifyingHost (0.5f);
    host.events.clear();

    // The slider still stands at 0: moving it to the parameter's own value changes nothing.
    slider.setValue (0.5, juce::sendNotificationSync);
    // Below float resolution.
    slider.setValue (0.5 + 1.0e-9, juce::sendNotificationSync);

    // Neither a value equal to the parameter nor one within float resolution of it, as 0.5 + 1e-9
    // becomes 0.5 as a float, may reach the host.
    EXPECT_EQ (host.events, "");
}

TEST_F (SliderRow, AltClickResetsToTheDefaultInOneGesture)
{
    slider.setValue (0.75, juce::sendNotificationSync);
    host.events.clear();

    // An alt press mid-way resets to the default instead of jumping to that point.
    press (0.5f, juce::ModifierKeys::altModifier);
    release (0.5f);

    EXPECT_EQ (host.events, "BVE");
    // The default shows as 0 dB.
    EXPECT_EQ (bass.getValue(), bass.getDefaultValue());
    EXPECT_EQ (valueText.getText(), "0 dB");
}

TEST_F (SliderRow, TheMouseWheelChangesNothing)
{
    // A wheel event over the slider's middle; 50 ms of message loop gives any asynchronous change
    // time to show before checking that none did.
    screen.wheel (slider, sliderPoint (0.5f));
    runMessageLoopFor (50);

    EXPECT_EQ (host.events, "");
    EXPECT_EQ (bass.getValue(), 0.0f);
}

TEST_F (SliderRow, AHostChangeReachesTheControlByTheTimer)
{
    // Settling first makes the tick that sees the change the one that drops the interval to 20.
    settle();

    // 9/16 of the 0 to 16 dB range is 9 dB, which the checks below expect to show full red.
    setFromHostThread (bass, 9.0f / 16.0f);

    // Nothing happens on the host's thread; the control learns of it on its next tick.
    EXPECT_EQ (valueText.getText(), "0 dB");
    ASSERT_TRUE (waitUntil ([this] { return valueText.getText() == "9 dB"; }));
    // The tick that found a change sets the interval to 20 ms.
    EXPECT_EQ (control.getTimerInterval(), 20);
    EXPECT_EQ (slider.getValue(), (double) (9.0f / 16.0f));
    EXPECT_EQ (valueText.findColour (juce::Label::textColourId), red);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), red);
}

TEST_F (SliderRow, DuringADragATickLeavesTheSliderAloneAndCountsTheChangeAsHandled)
{
    // A press at 0.25 and a drag to 0.5 leave a drag open at a value below the top.
    press (0.25f);
    dragTo (0.5f);
    const auto draggedValue = slider.getValue();
    const auto draggedText = valueText.getText();
    ASSERT_NE (draggedText, "16 dB");
    settle();

    // The host moves the parameter to its top mid-drag.
    setFromHostThread (bass, 1.0f);

    // The change is seen, as the interval dropping to 20 shows, yet the slider and text keep the
    // dragged value.
    ASSERT_TRUE (waitUntil ([this] { return control.getTimerInterval() == 20; }));
    EXPECT_EQ (slider.getValue(), draggedValue);
    EXPECT_EQ (valueText.getText(), draggedText);

    // The next tick is a quiet one: the change was taken, not kept for after the drag.
    ASSERT_TRUE (waitUntil ([this] { return control.getTimerInterval() == 30; }));
    release (0.5f);
    runMessageLoopFor (100);

    EXPECT_EQ (slider.getValue(), draggedValue);
    EXPECT_EQ (valueText.getText(), draggedText);
    EXPECT_TRUE (host.events.startsWith ("B"));
    EXPECT_TRUE (host.events.endsWith ("E"));
    // With the Vs removed only B and E remain: one gesture, with no begin or end from the
    // host-thread change.
    EXPECT_EQ (host.events.removeCharacters ("V"), "BE");
}

TEST_F (SliderRow, TheTimerPollsFastAfterAChangeAndBacksOffWhenQuiet)
{
    // A control starts polling at 100 ms. The fixture's own may have ticked already while its
    // window came up, so a new one shows the start.
    EXPECT_EQ (SliderParameterComponent (editor, processor, bass).getTimerInterval(), 100);

    setFromHostThread (bass, 0.25f);
    ASSERT_TRUE (waitUntil ([this] { return control.getTimerInterval() == 20; }));
    EXPECT_EQ (valueText.getText(), "4 dB");

    // Twenty-three quiet ticks follow, each 10 ms longer than the last: 30, 40, … 250.
    for (int expected = 30; expected <= 250; expected += 10)
    {
        const auto previous = control.getTimerInterval();
        ASSERT_TRUE (waitUntil ([&] { return control.getTimerInterval() != previous; }));
        EXPECT_EQ (control.getTimerInterval(), expected);
    }

    // Two more quiet ticks leave it at 250 ms.
    runMessageLoopFor (600);
    EXPECT_EQ (control.getTimerInterval(), 250);
}
} // namespace
} // namespace kestrova::test
