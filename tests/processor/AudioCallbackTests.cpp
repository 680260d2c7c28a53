/*
 * Checks VexalProcessor's audio callback from end to end. Each test prepares processors with fixed
 * audible settings, feeds them seeded bursty noise in blocks, and the processor writes its output
 * back into the same buffer. The routing tests replay the same input through a bare
 * TransientEngine set up by hand and compare each sample, so any change to how parameters reach
 * the engine must also be made in setUpLikeThePreparedProcessor. The other tests pin down that
 * block size does not change the result, how empty or short-channel buffers are handled, and what
 * prepareToPlay resets and derives from the sample rate.
 */
#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using kestrova::VexalProcessor;
using Set = juce::AudioChannelSet;

namespace
{
juce::AudioBuffer<float> burstyNoise (int channels, int samples, unsigned seed)
{
    // A fixed seed gives every run, and every processor within a test, the same input, which the
    // exact comparisons below depend on.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, ((i % 6000) < 300 ? 0.8f : 0.05f) * noise (random));
    return buffer;
}

void setParameter (VexalProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The value goes in normalised, as a host would send it, so the processor's own listener path
    // is what applies the plain value.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A processor with audible settings, prepared for the given layout.
std::unique_ptr<VexalProcessor> preparedProcessor (const Set& in, const Set& out, double rate = 48000.0)
{
    auto processor = std::make_unique<VexalProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    // EXPECT is used because ASSERT cannot be used in a helper that returns a value; a refused
    // layout still fails the test.
    EXPECT_TRUE (processor->setBusesLayout (layout));
    setParameter (*processor, "10b_companddBIn", 10.0f);
    setParameter (*processor, "11m_companddBIn", 12.0f);
    setParameter (*processor, "12t_companddBIn", 16.0f);
    setParameter (*processor, "13floor", 9.0f);
    // Called after the parameters are set, so prepare applies them to the engine; the rate test
    // below checks this.
    processor->prepareToPlay (rate, 512);
    return processor;
}

void processInBlocks (VexalProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // This constructor refers to the caller's channel data from start on without copying, so
        // the output lands in buffer. The last block may be shorter: 24000 samples in blocks of
        // 512 end with one of 448.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor.processBlock (block, midi);
    }
}

// The engine fed directly, as the routing table says, for comparison.
void setUpLikeThePreparedProcessor (kestrova::TransientEngine& engine)
{
    engine.setUp (48000.0f);
    engine.setAmounts (10.0f, 12.0f, 16.0f);
    // Index 9 matches the floor of 9 set above. 200 and 3000 Hz are the crossover values the
    // prepared processor keeps at their defaults.
    engine.setThreshold (kestrova::sensitivityThresholds[9]);
    engine.setCrossovers (200.0f, 3000.0f);
}

struct RoutingCase
{
    const char* description;
    Set in, out;
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P (Routing, MatchesTheEngineFedAsTheTableSays)
{
    const auto& c = GetParam();
    auto processor = preparedProcessor (c.in, c.out);
    const int inputs = c.in.size(), outputs = c.out.size();
    EXPECT_EQ (processor->activeInputs, inputs);
    EXPECT_EQ (processor->activeOutputs, outputs);

    auto buffer = burstyNoise (std::max (inputs, outputs), 24000, 7);
    const auto input = buffer;
    processInBlocks (*processor, buffer, 512);

    kestrova::TransientEngine engine;
    setUpLikeThePreparedProcessor (engine);
    bool changed = false;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float left = input.getSample (0, i);
        // With a mono input, the engine's right side is fed silence.
        const float right = inputs == 2 ? input.getSample (1, i) : 0.0f;
        float l, r;
        engine.processSample (left, right, l, r);

        // The callback runs the engine's block path, which stays within 1e-6 x max(1, |x|) of
        // processSample for each engine output x; a mono mix is held to the mean of its two bounds.
        if (outputs == 1)
        {
            // For example, l = 3 and r = 1 give a mean of 2 and a bound of 2e-6. When the mean is
            // below 1, the bound stays at 1e-6.
            const float bound = 1.0e-6f * std::max (1.0f, (std::abs (l) + std::abs (r)) * 0.5f);
            ASSERT_NEAR (buffer.getSample (0, i), inputs == 2 ? (r + l) * 0.5f : l, bound) << i;
        }
        else
        {
            ASSERT_NEAR (buffer.getSample (0, i), l, 1.0e-6f * std::max (1.0f, std::abs (l))) << i;
            if (inputs == 2)
                ASSERT_NEAR (buffer.getSample (1, i), r, 1.0e-6f * std::max (1.0f, std::abs (r))) << i;
            else
                ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
        }
        changed = changed || buffer.getSample (0, i) != left;
    }
    EXPECT_TRUE (changed) << "the settings must make the effect audible";
}

INSTANTIATE_TEST_SUITE_P (FourRoutings, Routing, ::testing::Values (
    RoutingCase { "mono to mono", Set::mono(), Set::mono() },
    RoutingCase { "stereo to stereo", Set::stereo(), Set::stereo() },
    RoutingCase { "mono to stereo", Set::mono(), Set::stereo() },
    RoutingCase { "stereo to mono", Set::stereo(), Set::mono() }));

TEST (AudioCallback, BlockSizeDoesNotChangeTheResult)
{
    const auto input = burstyNoise (2, 20000, 11);
    juce::AudioBuffer<float> results[3];
    // 64 leaves a final block of 32 samples. 4096 is larger than the 512 given to prepare and ends
    // with a block of 3616. The results must be bit-identical, not just close.
    const int sizes[] { 1, 64, 4096 };

    for (int k = 0; k < 3; ++k)
    {
        auto processor = preparedProcessor (Set::stereo(), Set::stereo());
        results[k] = input;
        processInBlocks (*processor, results[k], sizes[k]);
    }

    for (int k = 1; k < 3; ++k)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (results[k].getSample (ch, i), results[0].getSample (ch, i)) << sizes[k] << " " << i;
}

TEST (AudioCallback, EmptyBlockIsLeftUntouched)
{
    auto processor = preparedProcessor (Set::stereo(), Set::stereo());
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
    // warmupCount is 1 right after prepareToPlay, so a zero-sample block must not advance it.
    EXPECT_EQ (processor->engine.warmupCount, 1u);
}

TEST (AudioCallback, PrepareMidStreamRestartsWarmup)
{
    auto processor = preparedProcessor (Set::stereo(), Set::stereo());
    auto buffer = burstyNoise (2, 9000, 13);
    processInBlocks (*processor, buffer, 512);
    // Starting from 1, the count has passed 9000 after 9000 samples.
    ASSERT_GT (processor->engine.warmupCount, 9000u);

    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->engine.warmupCount, 1u);
    EXPECT_EQ (processor->engine.sampleRate.load(), 44100.0f);

    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 0.9f);
    one.setSample (1, 0, -0.3f);
    juce::MidiBuffer midi;
    processor->processBlock (one, midi);
    // The first sample after preparing again leaves every band's log gain at 0, so no gain state
    // carries over from before.
    for (const auto& band : processor->engine.bands)
        EXPECT_EQ (band.gainLog, 0.0f);
}

TEST (AudioCallback, PrepareTruncatesTheRateAndReappliesParameters)
{
    const std::pair<double, unsigned> rates[] { { 96000.0, 960000u }, { 88200.7, 882000u }, { 44100.0, 441000u } };

    for (auto [rate, limit] : rates)
    {
        auto processor = preparedProcessor (Set::stereo(), Set::stereo(), rate);
        const auto& engine = processor->engine;
        // 88200.7 truncates to 88200. The expected warmupLimit is ten times the truncated rate:
        // 882000.
        const auto truncated = (float) (int) rate;
        EXPECT_EQ (engine.sampleRate.load(), truncated);
        EXPECT_EQ (engine.warmupLimit, limit);
        EXPECT_EQ (engine.bands[2].amountFactor.load(), kestrova::amountFactorForDecibels (16.0f));
        EXPECT_EQ (engine.bands[0].threshold.load(), kestrova::sensitivityThresholds[9]);
        // The half-life passed for the 200 Hz crossover is 0.125 / 200 = 0.000625.
        EXPECT_EQ (engine.lowSplitCoeff.load(), kestrova::halfLifeCoefficient (truncated, 0.125f / 200.0f));
    }
}

TEST (AudioCallback, BufferWithFewerChannelsThanActiveIsLeftAlone)
{
    auto processor = preparedProcessor (Set::stereo(), Set::stereo());
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlock (mono, midi);
    // A buffer with fewer channels than the active layout is not processed, so the marked sample
    // stays at 0.5.
    EXPECT_EQ (mono.getSample (0, 10), 0.5f);
}
} // namespace
