#include "../support/BuildPaths.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kestrova::test;

namespace
{
// Stored outputs of the processor for short stimuli at fixed settings. After a deliberate change
// of the sound, run the tests with KESTROVA_REGENERATE_GOLDEN=1 to rewrite them, and review. With
// KESTROVA_GOLDEN_DIR set, that folder is read or written instead: builds for other systems write
// their renders there to be compared with this one's, bit for bit.
const juce::File goldenFolder = [] {
    const auto* folder = std::getenv ("KESTROVA_GOLDEN_DIR");
    return juce::File (folder != nullptr ? juce::String::fromUTF8 (folder) : juce::String (kestrova::build::goldenDir));
}();

// On one machine a render is bit-identical (fixed single/double steps, no FP contraction); 1e-6
// only leaves room for another libm rounding logf/expf/powf one ulp apart (an ulp is at most
// 4.8e-7 for samples below 8), while a changed coefficient, step order or routing moves them far more.
constexpr float tolerance = 1.0e-6f;

bool regenerating()
{
    const auto* value = std::getenv ("KESTROVA_REGENERATE_GOLDEN");
    return value != nullptr && juce::String (value) == "1";
}

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenRender, MatchesTheStoredOutput)
{
    const auto& golden = GetParam();
    const auto input = makeStimulus (golden);
    const auto output = renderThroughProcessor (input, golden.outputChannels, golden.sampleRate, golden.blockSize,
                                                golden.parameters);
    const auto file = goldenFolder.getChildFile (juce::String (golden.name) + ".wav");

    // The settings must lift the stimulus's attacks, or the stored file would prove little.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), input.getMagnitude (0, input.getNumSamples()) * 1.2f);

    if (regenerating())
    {
        ASSERT_TRUE (writeAudioFile (file, output, golden.sampleRate));
        GTEST_SKIP() << "rewrote " << file.getFullPathName();
    }

    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is missing; run with KESTROVA_REGENERATE_GOLDEN=1";
    const auto stored = readAudioFile (file);
    EXPECT_EQ (stored.sampleRate, golden.sampleRate);
    EXPECT_LE (largestDifference (output, stored.samples), tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Stimuli, GoldenRender, ::testing::ValuesIn (goldenCases()),
    [] (const auto& caseInfo)
    {
        return juce::String (caseInfo.param.name).replaceCharacter ('-', '_').toStdString();
    });
} // namespace
