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
    return juce::File (folder != nullptr ? juce::String::fromUTF8 (folder) : juce::String (KESTROVA_GOLDEN_DIR));
}();

// On one machine a render is bit-identical (fixed single/double steps, no FP contraction); 1e-6
// only leaves room for another libm rounding logf/expf/powf one ulp apart (an ulp is at most
// 4.8e-7 for samples below 8), while a changed coefficient, step order or routing moves them far more.
constexpr float tolerance = 1.0e-6f;

enum class Stimulus
{
    clickTrain,
    decayingBurst,
    twoToneWithAttack
};

struct GoldenCase
{
    const char* name;
    Stimulus stimulus;
    int inputChannels;
    int outputChannels;
    double sampleRate;
    int numSamples;
    int blockSize;
    std::vector<ParameterValue> parameters;
};

// Uniform noise in [-1, 1) from a fixed-seed xorshift, the same on every platform.
float noise (std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float> (static_cast<double> (state) / 2147483648.0 - 1.0);
}

juce::AudioBuffer<float> makeStimulus (const GoldenCase& golden)
{
    juce::AudioBuffer<float> buffer (golden.inputChannels, golden.numSamples);
    buffer.clear();
    const auto rate = golden.sampleRate;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int channel = 0; channel < golden.inputChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        std::uint32_t state = 0x2545f491u + static_cast<std::uint32_t> (channel);

        for (int i = 0; i < golden.numSamples; ++i)
        {
            const auto t = i / rate;

            switch (golden.stimulus)
            {
                case Stimulus::clickTrain:
                {
                    // A click every 6 ms, the right channel's half as loud and 2 ms later.
                    const auto period = static_cast<int> (0.006 * rate);
                    const auto offset = channel * static_cast<int> (0.002 * rate);
                    samples[i] = (i % period == offset) ? (channel == 0 ? 0.8f : 0.4f) : 0.0f;
                    break;
                }
                case Stimulus::decayingBurst:
                {
                    // 10 ms of silence, then noise decaying with a 20 ms time constant.
                    const auto start = 0.01;
                    samples[i] = t < start ? 0.0f : 0.9f * noise (state) * static_cast<float> (std::exp (-(t - start) / 0.02));
                    break;
                }
                case Stimulus::twoToneWithAttack:
                {
                    // 150 Hz and 2400 Hz together, stepping from quiet to loud at 40 % of the length.
                    const auto level = i < golden.numSamples * 2 / 5 ? 0.1 : 0.45;
                    const auto phase = channel * 0.5;
                    samples[i] = static_cast<float> (level * (std::sin (twoPi * 150.0 * t + phase) + std::sin (twoPi * 2400.0 * t)));
                    break;
                }
            }
        }
    }

    return buffer;
}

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
    Stimuli, GoldenRender,
    ::testing::Values (
        GoldenCase { "click-train-mono", Stimulus::clickTrain, 1, 1, 48000.0, 3072, 64,
                     { { "10b_companddBIn", 12.0f }, { "11m_companddBIn", 12.0f }, { "12t_companddBIn", 12.0f }, { "13floor", 7.0f } } },
        GoldenCase { "click-train-stereo-96k", Stimulus::clickTrain, 2, 2, 96000.0, 2048, 1,
                     { { "10b_companddBIn", 16.0f }, { "12t_companddBIn", 16.0f }, { "13floor", 10.0f } } },
        GoldenCase { "decaying-burst-stereo", Stimulus::decayingBurst, 2, 2, 16000.0, 2048, 100,
                     { { "10b_companddBIn", 6.0f }, { "11m_companddBIn", 10.0f }, { "12t_companddBIn", 16.0f },
                       { "xo_freqSplit1", 100.0f }, { "xo_freqSplit2", 2000.0f }, { "13floor", 9.0f } } },
        GoldenCase { "two-tone-mono-to-stereo", Stimulus::twoToneWithAttack, 1, 2, 24000.0, 2048, 512,
                     { { "10b_companddBIn", 16.0f }, { "11m_companddBIn", 8.0f }, { "12t_companddBIn", 4.0f },
                       { "xo_freqSplit1", 500.0f }, { "xo_freqSplit2", 1000.0f }, { "13floor", 11.0f } } },
        GoldenCase { "two-tone-stereo-to-mono", Stimulus::twoToneWithAttack, 2, 1, 44100.0, 3072, 4096,
                     { { "10b_companddBIn", 9.0f }, { "11m_companddBIn", 9.0f }, { "12t_companddBIn", 9.0f }, { "13floor", 3.0f } } }),
    [] (const auto& caseInfo)
    {
        return juce::String (caseInfo.param.name).replaceCharacter ('-', '_').toStdString();
    });
} // namespace
