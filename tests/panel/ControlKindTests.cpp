/*
 * Checks which control a parameter row builds, judged only by what the parameter reports: whether
 * it is boolean, how many steps it has and its value strings. Each case builds its parameter
 * inside a TestProcessor, makes a ParameterDisplayComponent for it, and names the control found in
 * the row with kindOf. The expectations show the rule: a choice when the string count is within
 * one of the step count, a switch for two steps, otherwise a slider, with boolean before all. A
 * last test expects every parameter of VexalProcessor to get a slider.
 */
#include "PanelTestSupport.h"

#include "panel/BooleanParameterComponent.h"
#include "panel/ChoiceParameterComponent.h"
#include "panel/ParameterDisplayComponent.h"
#include "panel/SliderParameterComponent.h"
#include "panel/SwitchParameterComponent.h"
#include "processor/VexalProcessor.h"

namespace kestrova::test
{
namespace
{
// The first cast that succeeds names the kind, so the order of the checks decides a control that
// would match more than one; with no ParameterComponent in the row every cast of the null pointer
// fails and the result is "none".
const char* kindOf (juce::Component& row)
{
    auto* control = findChild<ParameterComponent> (row);

    if (dynamic_cast<BooleanParameterComponent*> (control) != nullptr)
        return "boolean";
    if (dynamic_cast<SwitchParameterComponent*> (control) != nullptr)
        return "switch";
    if (dynamic_cast<ChoiceParameterComponent*> (control) != nullptr)
        return "choice";
    if (dynamic_cast<SliderParameterComponent*> (control) != nullptr)
        return "slider";
    return "none";
}

// A TestParameter with numSteps steps and numStrings value strings "v0", "v1" and on, so that the
// gap between the two counts can be varied.
std::unique_ptr<juce::AudioProcessorParameter> withStrings (int numSteps, int numStrings)
{
    TestParameter::Setup setup;
    setup.numSteps = numSteps;

    for (int i = 0; i < numStrings; ++i)
        setup.valueStrings.add ("v" + juce::String (i));

    return std::make_unique<TestParameter> (setup);
}

struct KindCase
{
    const char* name;
    // Builds a fresh parameter for each run, since the processor takes ownership of it.
    std::function<std::unique_ptr<juce::AudioProcessorParameter>()> make;
    const char* expected;
};

void PrintTo (const KindCase& c, std::ostream* os) { *os << c.name; }

class ControlKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P (ControlKind, FollowsWhatTheParameterReports)
{
    TestProcessor processor;
    auto& parameter = processor.add (GetParam().make());
    TestEditor editor (processor);

    ParameterDisplayComponent row (editor, parameter);

    EXPECT_STREQ (kindOf (row), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Kinds, ControlKind,
    ::testing::Values (
        KindCase { "Bool", [] { return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "b", 1 }, "B", false); }, "boolean" },
        KindCase { "BooleanWinsOverTwoSteps", []
                   {
                       // Reports boolean as well as two steps with two strings, which a two-step
                       // choice turns into a switch, so boolean has to take precedence.
                       TestParameter::Setup setup;
                       setup.boolean = true;
                       setup.numSteps = 2;
                       setup.valueStrings = { "no", "yes" };
                       return std::make_unique<TestParameter> (setup);
                   },
                   "boolean" },
        KindCase { "TwoStepChoice", [] { return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "c", 1 }, "C", juce::StringArray { "Off", "On" }, 0); }, "switch" },
        KindCase { "TwoStepsWithoutStrings", [] { return withStrings (2, 0); }, "switch" },
        KindCase { "Choice", [] { return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "c", 1 }, "C", juce::StringArray { "Sine", "Saw", "Square", "Noise" }, 0); }, "choice" },
        // JUCE's int parameter reports its steps but no value strings.
        KindCase { "Int", [] { return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "i", 1 }, "I", 0, 5, 0); }, "slider" },
        KindCase { "OneStringFewerThanSteps", [] { return withStrings (6, 5); }, "choice" },
        KindCase { "OneStringMoreThanSteps", [] { return withStrings (4, 5); }, "choice" },
        KindCase { "TwoStringsFewerThanSteps", [] { return withStrings (7, 5); }, "slider" },
        KindCase { "DefaultStepsWithoutStrings", [] { return withStrings (juce::AudioProcessor::getDefaultNumParameterSteps(), 0); }, "slider" },
        KindCase { "SteppedFloat", [] { return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "f", 1 }, "F", juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f); }, "slider" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The plug-in's own parameters all get sliders; getName (128) names any parameter that fails.
TEST (ControlKind, EveryParameterOfThePlugInGetsASlider)
{
    VexalProcessor processor;
    TestEditor editor (processor);

    for (auto* parameter : processor.getParameters())
    {
        ParameterDisplayComponent row (editor, *parameter);
        EXPECT_STREQ (kindOf (row), "slider") << parameter->getName (128);
    }
}
} // namespace
} // namespace kestrova::test
