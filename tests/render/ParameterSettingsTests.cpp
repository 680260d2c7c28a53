/*
 * Checks applyParameterSetting and describeParameters, using a fresh VexalProcessor for each case
 * so no setting carries over. A setting is found by parameter ID or by display name in any letter
 * case. Its value is clamped to the range and snapped to the step, with a warning that says which
 * value was used. Each accepted case checks the plain value in the parameter tree and also the
 * processor's own atomic copy, so the listener that feeds that copy must already have run.
 */
#include "ParameterSettings.h"
#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;

namespace
{
struct SettingCase
{
    const char* key;
    double value;
    const char* id;               // the parameter that should change
    float expected;               // its value afterwards
    std::atomic<float> VexalProcessor::* cached;   // the processor's copy, fed by its listener
    const char* warning;          // nullptr: no warning
};

// getRawParameterValue gives the plain value, in dB, Hz or steps, not the normalised 0 to 1 one.
float plainValue (VexalProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

TEST (RenderParameterSettings, SetsByIdOrNameAndSnapsAsAHostWould)
{
    // Worked snaps: with a step of 10, 253 becomes 250 and the halfway 255 becomes 260. 99 is
    // clamped to 16 and -5 to 0, 5.6 becomes 6, and 8.48 becomes 8. 3050 already lies on the 50 Hz
    // grid, so it gives no warning.
    const SettingCase cases[] {
        { "Bass Dynamics", 8.0, "10b_companddBIn", 8.0f, &VexalProcessor::bassAmount, nullptr },
        { "mids DYNAMICS", 3.0, "11m_companddBIn", 3.0f, &VexalProcessor::midAmount, nullptr },
        { "13floor", 9.0, "13floor", 9.0f, &VexalProcessor::sensitivity, nullptr },
        { "xo_freqSplit2", 3050.0, "xo_freqSplit2", 3050.0f, &VexalProcessor::highCrossover, nullptr },
        { "xo_freqSplit1", 253.0, "xo_freqSplit1", 250.0f, &VexalProcessor::lowCrossover,
          "Crossover (xo_freqSplit1): 253 is not one of its values; using 250 Hz" },
        { "xo_freqSplit1", 255.0, "xo_freqSplit1", 260.0f, &VexalProcessor::lowCrossover, "using 260 Hz" },
        { "Treble Dynamics", 99.0, "12t_companddBIn", 16.0f, &VexalProcessor::trebleAmount, "using 16 dB" },
        { "Bass Dynamics", -5.0, "10b_companddBIn", 0.0f, &VexalProcessor::bassAmount, "using 0 dB" },
        { "Sensitivity", 5.6, "13floor", 6.0f, &VexalProcessor::sensitivity, "5.6 is not one of its values; using 6" },
        { "Bass Dynamics", 8.48, "10b_companddBIn", 8.0f, &VexalProcessor::bassAmount, "using 8 dB" },
    };

    for (const auto& setting : cases)
    {
        SCOPED_TRACE (juce::String (setting.key) + "=" + juce::String (setting.value));
        VexalProcessor processor;

        const auto outcome = kestrova::applyParameterSetting (processor, { setting.key, setting.value });

        EXPECT_EQ (outcome.error, "");
        EXPECT_EQ (plainValue (processor, setting.id), setting.expected);
        EXPECT_EQ ((processor.*setting.cached).load(), setting.expected);

        if (setting.warning == nullptr)
            EXPECT_EQ (outcome.warning, "");
        else
            EXPECT_TRUE (outcome.warning.contains (setting.warning)) << outcome.warning;
    }
}

// "Crossover" is the name of two parameters, so it is refused in any case. "10b" is only the start
// of an ID and matches nothing.
TEST (RenderParameterSettings, RefusesUnknownAndAmbiguousNamesWithoutChangingAnything)
{
    const std::pair<const char*, const char*> cases[] {
        { "Crossover", "\"Crossover\" names 2 parameters; set it by ID: xo_freqSplit1, xo_freqSplit2" },
        { "crossover", "set it by ID: xo_freqSplit1, xo_freqSplit2" },
        { "Loudness", "unknown parameter \"Loudness\"" },
        { "10b", "unknown parameter \"10b\"" },
    };

    for (const auto& [key, message] : cases)
    {
        SCOPED_TRACE (key);
        VexalProcessor processor;
        // 300 lies inside xo_freqSplit1's range, so the defaults check below shows that a refusal
        // changes nothing, even where the value would be valid.
        const auto outcome = kestrova::applyParameterSetting (processor, { key, 300.0 });

        EXPECT_TRUE (outcome.error.contains (message)) << outcome.error;
        EXPECT_EQ (outcome.warning, "");

        // Defaults listed in the same host order as ids, matching the table in the next test.
        const float defaults[] { 0.0f, 200.0f, 0.0f, 3000.0f, 0.0f, 5.0f };
        const char* ids[] { "10b_companddBIn", "xo_freqSplit1", "11m_companddBIn", "xo_freqSplit2", "12t_companddBIn", "13floor" };

        for (size_t i = 0; i < std::size (ids); ++i)
            EXPECT_EQ (plainValue (processor, ids[i]), defaults[i]) << ids[i];
    }
}

TEST (RenderParameterSettings, ListsEveryParameterInTheHostsOrder)
{
    VexalProcessor processor;
    juce::StringArray lines;
    lines.addLines (kestrova::describeParameters (processor).trimEnd());

    const char* expected[][5] {
        { "ID", "Name", "Range", "Step", "Default" },
        { "10b_companddBIn", "Bass Dynamics", "0 dB to 16 dB", "1", "0 dB" },
        { "xo_freqSplit1", "Crossover", "30 Hz to 500 Hz", "10", "200 Hz" },
        { "11m_companddBIn", "Mids Dynamics", "0 dB to 16 dB", "1", "0 dB" },
        { "xo_freqSplit2", "Crossover", "1000 Hz to 5000 Hz", "50", "3000 Hz" },
        { "12t_companddBIn", "Treble Dynamics", "0 dB to 16 dB", "1", "0 dB" },
        { "13floor", "Sensitivity", "0 to 11", "1", "5" },
    };

    ASSERT_EQ (lines.size(), static_cast<int> (std::size (expected)));

    for (int row = 0; row < lines.size(); ++row)
    {
        // Columns are separated by at least two spaces; names and ranges hold single ones.
        auto columns = juce::StringArray::fromTokens (lines[row].replace ("  ", "\t"), "\t", {});
        columns.trim();
        columns.removeEmptyStrings();
        ASSERT_EQ (columns.size(), 5) << lines[row];

        for (int column = 0; column < 5; ++column)
            EXPECT_EQ (columns[column], expected[row][column]) << lines[row];
    }
}
} // namespace
