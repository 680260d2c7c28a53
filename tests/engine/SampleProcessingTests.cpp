#include "EngineSteps.h"
#include "TransientEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using kestrova::BandDetector;
using kestrova::TransientEngine;

namespace
{
constexpr float twoPi = 6.283185307179586f;

float linearGain (const BandDetector& band)
{
    return std::exp (band.gainLog);
}

// A kick-like burst every 250 ms over quiet noise: material with clear attacks in every band.
std::vector<float> drumLikeSignal (int numSamples, float sampleRate, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) numSamples);
    const int period = (int) (0.25f * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float t = (float) (i % period) / sampleRate;
        const float envelope = std::exp (-t * 30.0f);
        signal[(size_t) i] = 0.6f * envelope * std::sin (twoPi * 60.0f * t)
                           + 0.3f * std::exp (-t * 80.0f) * noise (random)
                           + 0.01f * noise (random);
    }
    return signal;
}

class EngineAt48k : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.setUp (48000.0f);
        engine.setCrossovers (200.0f, 3000.0f);
        engine.setThreshold (0.25f);
        engine.setAmounts (0.0f, 0.0f, 0.0f);
    }

    float process (float left, float right = 0.0f)
    {
        float l, r;
        engine.processSample (left, right, l, r);
        return l;
    }

    // Every band at 12 dB, sensitive, fed drum hits until the low band's log gain reaches `gainLog`;
    // returns the hits and the index of the next sample.
    std::pair<std::vector<float>, size_t> boostLowBandTo (float gainLog, unsigned seed)
    {
        engine.setAmounts (12.0f, 12.0f, 12.0f);
        engine.setThreshold (0.07f);
        auto signal = drumLikeSignal (12000, 48000.0f, seed);
        size_t i = 0;
        while (i < signal.size() && engine.bands[0].gainLog < gainLog)
            process (signal[i++]);
        return { std::move (signal), i };
    }

    TransientEngine engine;
};

TEST_F (EngineAt48k, ZeroAmountsPassTheInputThrough)
{
    engine.setThreshold (0.01f);
    const auto left = drumLikeSignal (48000, 48000.0f, 1);
    const auto right = drumLikeSignal (48000, 48000.0f, 2);

    for (size_t i = 0; i < left.size(); ++i)
    {
        float l, r;
        engine.processSample (left[i], right[i], l, r);
        for (const auto& band : engine.bands)
            ASSERT_EQ (band.gainLog, 0.0f) << i;

        // The three bands sum back to the input with at most a few single-precision roundings
        // of values below 2 in magnitude.
        ASSERT_NEAR (l, left[i], 1e-6f) << i;
        ASSERT_NEAR (r, right[i], 1e-6f) << i;
    }
}

TEST_F (EngineAt48k, FirstSampleAfterSetUpHasUnityGain)
{
    engine.setAmounts (16.0f, 16.0f, 16.0f);
    engine.setThreshold (0.01f);
    process (0.9f, -0.7f);

    for (const auto& band : engine.bands)
    {
        EXPECT_EQ (band.gainLog, 0.0f);
        EXPECT_EQ (band.peak, band.smooth);
    }
    EXPECT_EQ (engine.warmupCount, 2u);
    EXPECT_EQ (engine.warmupWeight, 0.5f);
}

TEST_F (EngineAt48k, SteadySineSettlesToUnityGain)
{
    engine.setAmounts (6.0f, 6.0f, 6.0f);
    float largest = 0.0f;

    for (int i = 0; i < 96000; ++i)
    {
        process (0.5f * std::sin (twoPi * 1000.0f * (float) i / 48000.0f));
        if (i >= 48000)
            for (const auto& band : engine.bands)
                largest = std::max (largest, linearGain (band));
    }

    // The peak's ripple stays within the threshold, so no band lifts at all once settled.
    EXPECT_EQ (largest, 1.0f);
}

TEST_F (EngineAt48k, LowSineAtMostSensitiveKeepsASmallRipple)
{
    engine.setAmounts (6.0f, 6.0f, 6.0f);
    engine.setThreshold (0.01f);
    float largest = 0.0f;

    for (int i = 0; i < 5 * 48000; ++i)
    {
        process (0.5f * std::sin (twoPi * 30.0f * (float) i / 48000.0f));
        if (i >= 4 * 48000)
            largest = std::max (largest, linearGain (engine.bands[0]));
    }

    EXPECT_GT (largest, 1.0005f);
    EXPECT_LT (largest, 1.0025f);
}

TEST_F (EngineAt48k, SilenceKeepsUnityAndAFiniteFloor)
{
    engine.setAmounts (16.0f, 16.0f, 16.0f);
    engine.setThreshold (0.01f);

    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (process (0.0f, 0.0f), 0.0f);

    for (const auto& band : engine.bands)
    {
        EXPECT_EQ (band.gainLog, 0.0f);
        EXPECT_NEAR (band.peak, std::log (1.1920928955078125e-7f), 1e-5f);
        EXPECT_NEAR (band.smooth, std::log (1.1920928955078125e-7f), 1e-5f);
    }
}

// Both channels of a band get one gain, set by the louder channel. Here the transients are in one
// channel only and the other holds a steady 1 kHz sine, which alone settles to unity gain within
// a second: a detector that read only one channel, or one detector per channel, would leave the
// steady channel unlifted after that, or lift the two channels differently.
struct LinkedCase
{
    const char* name;
    bool blockPath;
    int transientChannel;
};

class LinkedStereo : public ::testing::TestWithParam<LinkedCase> {};

TEST_P (LinkedStereo, GivesBothChannelsTheGainOfTheLouderOne)
{
    const auto& c = GetParam();
    TransientEngine engine;
    engine.setUp (48000.0f);
    engine.setCrossovers (200.0f, 3000.0f);
    engine.setThreshold (0.25f);
    engine.setAmounts (12.0f, 12.0f, 12.0f);

    const auto drums = drumLikeSignal (96000, 48000.0f, 3);
    float lowState[2] {}, highState[2] {};
    bool steadyChannelLifted = false;

    for (size_t i = 0; i < drums.size(); ++i)
    {
        const float t = (float) i / 48000.0f;
        const float steady = 0.5f * std::sin (twoPi * 1000.0f * t);
        float in[2], out[2];
        in[c.transientChannel] = drums[i];
        in[1 - c.transientChannel] = steady;

        if (c.blockPath)
        {
            out[0] = in[0];
            out[1] = in[1];
            engine.processBlock (&out[0], &out[1], &out[0], &out[1], 1);
        }
        else
        {
            engine.processSample (in[0], in[1], out[0], out[1]);
        }

        // Each channel's output is its own bands weighted by the one gain per band that the
        // engine holds. The per-sample path rounds exactly so; the block path's exponentials
        // are within its documented bound of 1e-6.
        const float gain[3] { linearGain (engine.bands[0]), linearGain (engine.bands[1]), linearGain (engine.bands[2]) };
        for (int ch = 0; ch < 2; ++ch)
        {
            using kestrova::steps::onePole;
            lowState[ch] = onePole (engine.lowSplitCoeff.load(), lowState[ch], in[ch]);
            highState[ch] = onePole (engine.highSplitCoeff.load(), highState[ch], in[ch]);
            const float low = lowState[ch], mid = highState[ch] - lowState[ch], high = in[ch] - highState[ch];
            const float expected = high * gain[2] + (low * gain[0] + mid * gain[1]);
            if (c.blockPath)
                ASSERT_NEAR (out[ch], expected, 1e-6f * std::max (1.0f, std::abs (expected))) << i << " channel " << ch;
            else
                ASSERT_EQ (out[ch], expected) << i << " channel " << ch;
        }

        if (i >= 48000)
            steadyChannelLifted = steadyChannelLifted || std::abs (out[1 - c.transientChannel] - steady) > 1e-3f;
    }

    EXPECT_TRUE (steadyChannelLifted);
}

INSTANTIATE_TEST_SUITE_P (PathsAndChannels, LinkedStereo,
                          ::testing::Values (LinkedCase { "SampleTransientsLeft", false, 0 },
                                             LinkedCase { "SampleTransientsRight", false, 1 },
                                             LinkedCase { "BlockTransientsLeft", true, 0 },
                                             LinkedCase { "BlockTransientsRight", true, 1 }),
                          [] (const ::testing::TestParamInfo<LinkedCase>& testInfo) { return testInfo.param.name; });

// The two crossover lowpasses both filter the input: in series one of them would filter the
// other's output instead. Their memories must be the input's own one-pole recursions.
TEST (Crossovers, RunInParallelOnTheInput)
{
    for (const bool blockPath : { false, true })
    {
        TransientEngine engine;
        engine.setUp (48000.0f);
        engine.setCrossovers (200.0f, 3000.0f);
        const auto input = drumLikeSignal (2000, 48000.0f, 6);
        float low = 0.0f, high = 0.0f;

        for (float x : input)
        {
            low = kestrova::steps::onePole (engine.lowSplitCoeff.load(), low, x);
            high = kestrova::steps::onePole (engine.highSplitCoeff.load(), high, x);
            float l, r;
            if (blockPath)
                engine.processBlock (&x, nullptr, &l, &r, 1);
            else
                engine.processSample (x, 0.0f, l, r);

            ASSERT_EQ (engine.lowSplitState[0], low) << (blockPath ? "block path" : "per sample");
            ASSERT_EQ (engine.highSplitState[0], high) << (blockPath ? "block path" : "per sample");
        }
    }
}

TEST_F (EngineAt48k, GainsStayBelowTheirMaxima)
{
    engine.setAmounts (16.0f, 16.0f, 16.0f);
    engine.setThreshold (0.01f);
    const float maxima[] { 5.5131f, 5.6724f, 5.7883f };
    float largest[3] {};

    for (int i = 0; i < 4 * 48000; ++i)
    {
        // Full-scale clicks after long silences give the largest possible excess in every band.
        process ((i % 24000) == 12000 ? 1.0f : 0.0f, (i % 24000) == 12001 ? -1.0f : 0.0f);
        for (int b = 0; b < 3; ++b)
            largest[b] = std::max (largest[b], linearGain (engine.bands[(size_t) b]));
    }

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_GT (largest[b], 2.0f) << b;
        EXPECT_LE (largest[b], maxima[b] * (1.0f + 1e-5f)) << b; // maxima are quoted to 5 digits
    }
}

TEST_F (EngineAt48k, AmountLoweredToZeroSnapsBackAtTheNextSample)
{
    auto [signal, i] = boostLowBandTo (0.1f, 4);
    ASSERT_GT (engine.bands[0].gainLog, 0.1f);

    engine.setAmounts (0.0f, 0.0f, 0.0f);
    process (signal[i++]);
    for (const auto& band : engine.bands)
        EXPECT_EQ (band.gainLog, 0.0f);
}

TEST_F (EngineAt48k, AmountLoweredToSmallerValueFallsWithSmoothHalfLife)
{
    boostLowBandTo (0.3f, 5);
    const float before = engine.bands[0].gainLog;
    const float release = std::max (engine.bands[0].smoothCoeff, engine.warmupWeight);
    engine.setAmounts (1.0f, 1.0f, 1.0f);
    process (0.0f);
    const float after = engine.bands[0].gainLog;

    // One release step covers only the release coefficient's share of the way to a target >= 0.
    EXPECT_LT (after, before);
    EXPECT_GE (after, before * (1.0f - release) * (1.0f - 1e-6f));
}

// A detector whose smooth follower and averaging are frozen, so that a single step shows the
// gain curve: the peak jumps to `excess` above the smooth level.
struct KneeCase
{
    int band;
    float excess;
    double expectedTargetGain;
};

class KneeCurve : public ::testing::TestWithParam<KneeCase> {};

TEST_P (KneeCurve, GivesTheDocumentedTargetGain)
{
    const auto& c = GetParam();
    TransientEngine engine;
    engine.setUp (48000.0f);
    engine.setThreshold (0.25f);
    engine.setAmounts (6.0f, 6.0f, 6.0f);

    auto& band = engine.bands[(size_t) c.band];
    const float amplitude = 0.5f;
    const float level = std::log (amplitude + 1.1920928955078125e-7f);
    band.smoothCoeff = 0.0f;
    band.smooth = level - c.excess;
    band.peak = band.smooth;

    const float gain = kestrova::processBandDetector (band, amplitude, -0.25f, 0.0f);

    // Reference values carry five to six significant digits.
    EXPECT_NEAR (gain, c.expectedTargetGain, 2e-5);
    EXPECT_EQ (band.peak, level);
}

INSTANTIATE_TEST_SUITE_P (Examples, KneeCurve, ::testing::Values (
    KneeCase { 0, 1.3862944f, 1.52649 },      // a 12 dB jump: above the knee
    KneeCase { 1, 1.3862944f, 1.55635 },
    KneeCase { 2, 1.3862944f, 1.57806 },
    KneeCase { 0, 0.35f, 1.00890 },           // t = -0.1: the power piece below the knee
    KneeCase { 0, 0.25f, 1.0 }));             // exactly at the threshold: no lift

TEST (Warmup, WeightFallsAsOneOverCountThenHolds)
{
    TransientEngine engine;
    engine.setUp (1000.0f);
    float l, r;

    for (unsigned k = 1; k <= 10000; ++k)
    {
        ASSERT_EQ (engine.warmupWeight, 1.0f / (float) std::min (k, 10000u)) << k;
        engine.processSample (0.1f, 0.1f, l, r);
    }

    EXPECT_EQ (engine.warmupCount, 10000u);
    engine.processSample (0.1f, 0.1f, l, r);
    EXPECT_EQ (engine.warmupCount, 10000u);
    EXPECT_EQ (engine.warmupWeight, 1.0f / 10000.0f);
}
} // namespace
