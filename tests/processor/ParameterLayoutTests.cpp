/*
 * Checks the six float parameters the processor shows a host against a fixed table: order, ids,
 * names, ranges, defaults and flags. Further tests show how typed text and normalised values snap
 * to each range's interval and are clamped to its ends. Each test builds a fresh VexalProcessor.
 * hostView routes calls through the base interface a host uses.
 */
#include "processor/ParameterLayout.h"
#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;

namespace
{
// One expected parameter: range bounds, step and default in the parameter's own units, and the
// text shown for the default.
struct ParameterRow
{
    const char* id;
    const char* name;
    float minimum, maximum, interval, defaultValue;
    const char* defaultText;
};

// Listed in host order, which interleaves bands and crossovers; the processor's tree stores the
// same ids sorted instead.
const ParameterRow parameterTable[] {
    { "10b_companddBIn", "Bass Dynamics", 0, 16, 1, 0, "0 dB" },
    { "xo_freqSplit1", "Crossover", 30, 500, 10, 200, "200 Hz" },
    { "11m_companddBIn", "Mids Dynamics", 0, 16, 1, 0, "0 dB" },
    { "xo_freqSplit2", "Crossover", 1000, 5000, 50, 3000, "3000 Hz" },
    { "12t_companddBIn", "Treble Dynamics", 0, 16, 1, 0, "0 dB" },
    { "13floor", "Sensitivity", 0, 11, 1, 5, "5" },
};

// Looks the id up in the processor's parameter container and casts it, recording a failure when it
// is not a float parameter.
juce::AudioParameterFloat& floatParameter (VexalProcessor& processor, const char* id)
{
    auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (id));
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// The interface a host calls; AudioParameterFloat hides these overrides.
juce::AudioProcessorParameter& hostView (juce::AudioParameterFloat& parameter)
{
    return parameter;
}

TEST (ParameterLayout, MatchesTheTableInHostOrder)
{
    VexalProcessor processor;
    const auto& hostParameters = processor.getParameters();
    ASSERT_EQ (hostParameters.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (hostParameters[i]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_EQ (parameter->getName (100), row.name);
        // The label repeats the name rather than a unit; units appear only in the value text, as
        // the default texts show.
        EXPECT_EQ (parameter->getLabel(), row.name);
        EXPECT_EQ (parameter->range.start, row.minimum);
        EXPECT_EQ (parameter->range.end, row.maximum);
        EXPECT_EQ (parameter->range.interval, row.interval);
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        EXPECT_EQ (parameter->get(), row.defaultValue);
        // The host-facing default is normalised, so it is converted back to plain units before
        // comparing with the table.
        EXPECT_EQ (parameter->convertFrom0to1 (hostView (*parameter).getDefaultValue()), row.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // No parameter sets its own step count; each reports the processor-wide default.
        EXPECT_EQ (hostView (*parameter).getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
    }

    // All parameters sit directly in the tree, with no groups.
    EXPECT_TRUE (processor.getParameterTree().getSubgroups (false).isEmpty());
}

struct TextCase
{
    const char* id;
    const char* typed;
    float expectedPlain;
    const char* expectedText;
};

class TypedText : public ::testing::TestWithParam<TextCase> {};

TEST_P (TypedText, SnapsAndLimitsLikeAHostWould)
{
    const auto& c = GetParam();
    VexalProcessor processor;
    auto& parameter = floatParameter (processor, c.id);

    // Parses the text as a host would and sets the resulting normalised value, so the stored value
    // goes through the range's snapping and clamping.
    parameter.setValueNotifyingHost (hostView (parameter).getValueForText (c.typed));

    EXPECT_EQ (parameter.get(), c.expectedPlain);
    EXPECT_EQ (parameter.getCurrentValueAsText(), c.expectedText);
}

// From start 30 in steps of 10, "253" is 22.3 steps and rounds to 250, while "255" is 22.5 steps
// and rounds to 260. "abc" ends at the range start, a unit suffix is accepted, and values past
// either end are clamped, as "1e4" is to 5000.
INSTANTIATE_TEST_SUITE_P (Edges, TypedText, ::testing::Values (
    TextCase { "xo_freqSplit1", "253", 250.0f, "250 Hz" },
    TextCase { "xo_freqSplit1", "255", 260.0f, "260 Hz" },
    TextCase { "xo_freqSplit1", "abc", 30.0f, "30 Hz" },
    TextCase { "xo_freqSplit1", "250 Hz", 250.0f, "250 Hz" },
    TextCase { "10b_companddBIn", "-5", 0.0f, "0 dB" },
    TextCase { "11m_companddBIn", "99", 16.0f, "16 dB" },
    TextCase { "12t_companddBIn", "-5", 0.0f, "0 dB" },
    TextCase { "12t_companddBIn", "99", 16.0f, "16 dB" },
    TextCase { "13floor", "5.6", 6.0f, "6" },
    TextCase { "xo_freqSplit2", "1e4", 5000.0f, "5000 Hz" }));

TEST (ParameterText, NormalisedValuesAndLengthLimit)
{
    VexalProcessor processor;
    auto& bass = floatParameter (processor, "10b_companddBIn");
    auto& high = floatParameter (processor, "xo_freqSplit2");

    // Half of the 0 to 16 range is 8 dB.
    bass.setValueNotifyingHost (0.5f);
    EXPECT_EQ (bass.get(), 8.0f);
    EXPECT_EQ (bass.getCurrentValueAsText(), "8 dB");

    // 0.53 of the range is 8.48 dB, which snaps to the 1 dB step.
    bass.setValueNotifyingHost (0.53f);
    EXPECT_EQ (bass.get(), 8.0f);

    EXPECT_EQ (hostView (high).getText (1.0f, 100), "5000 Hz");
    EXPECT_EQ (hostView (high).getText (0.0f, 100), "1000 Hz");
    // A maximum length of 2 still gives the full text.
    EXPECT_EQ (hostView (high).getText (0.5f, 2), "3000 Hz");
}
} // namespace
