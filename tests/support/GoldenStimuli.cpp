/*
 * Builds the golden test cases and their inputs: goldenCases is a fixed table, and makeStimulus
 * turns one case into a buffer, sample by sample, by the case's stimulus kind. The noise state is
 * seeded afresh for every channel, so a buffer depends only on its case.
 */
#include "GoldenStimuli.h"

#include <cmath>
#include <cstdint>

namespace kestrova::test
{
namespace
{
// Uniform noise in [-1, 1) from a fixed-seed xorshift, the same on every platform.
float noise (std::uint32_t& state)
{
    // Three xorshift steps; a nonzero state never becomes zero, so the nonzero seeds below keep
    // the sequence going.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the state from [0, 2^32) to [0, 2), and subtracting 1 gives [-1, 1); a
    // state of 2^31 gives 0.
    return static_cast<float> (static_cast<double> (state) / 2147483648.0 - 1.0);
}
} // namespace

const std::vector<GoldenCase>& goldenCases()
{
    // Built once on the first call and kept for the program's life, so callers may hold references
    // into it.
    static const std::vector<GoldenCase> cases {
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
                     { { "10b_companddBIn", 9.0f }, { "11m_companddBIn", 9.0f }, { "12t_companddBIn", 9.0f }, { "13floor", 3.0f } } },
    };
    return cases;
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
        // Each channel gets its own seed, so the two channels of stereo noise differ.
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
                    // Truncated to whole samples: at 48 kHz the period is 288 and the right
                    // channel's offset 96; at 44.1 kHz, 264.6 becomes 264.
                    const auto offset = channel * static_cast<int> (0.002 * rate);
                    samples[i] = (i % period == offset) ? (channel == 0 ? 0.8f : 0.4f) : 0.0f;
                    break;
                }
                case Stimulus::decayingBurst:
                {
                    // 10 ms of silence, then noise decaying with a 20 ms time constant.
                    const auto start = 0.01;
                    // The ternary calls noise only from the start on, so the sequence begins at
                    // the first sounding sample, sample 160 at 16 kHz.
                    samples[i] = t < start ? 0.0f : 0.9f * noise (state) * static_cast<float> (std::exp (-(t - start) / 0.02));
                    break;
                }
                case Stimulus::twoToneWithAttack:
                {
                    // 150 Hz and 2400 Hz together, stepping from quiet to loud at 40 % of the length.
                    const auto level = i < golden.numSamples * 2 / 5 ? 0.1 : 0.45;
                    // Only the 150 Hz tone is shifted, by 0.5 radians on the second channel; loud,
                    // the sum peaks near 0.9, and for 2048 samples the step falls on sample 819 by
                    // integer division.
                    const auto phase = channel * 0.5;
                    samples[i] = static_cast<float> (level * (std::sin (twoPi * 150.0 * t + phase) + std::sin (twoPi * 2400.0 * t)));
                    break;
                }
            }
        }
    }

    return buffer;
}

} // namespace kestrova::test
