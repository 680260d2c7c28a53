#include "TransientEngine.h"

#include <gtest/gtest.h>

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

TEST_F (EngineAt48k, DetectorsFollowTheLouderChannel)
{
    engine.setAmounts (10.0f, 10.0f, 10.0f);
    engine.setThreshold (0.07f);
    TransientEngine quieterRight;
    quieterRight.setUp (48000.0f);
    quieterRight.setCrossovers (200.0f, 3000.0f);
    quieterRight.setThreshold (0.07f);
    quieterRight.setAmounts (10.0f, 10.0f, 10.0f);

    bool lifted = false;
    for (const auto x : drumLikeSignal (24000, 48000.0f, 3))
    {
        float monoLeft, monoRight, l, r;
        engine.processSample (x, 0.0f, monoLeft, monoRight);
        quieterRight.processSample (x, 0.0f * x, l, r);
        ASSERT_EQ (monoRight, 0.0f);
        ASSERT_EQ (monoLeft, l);
        lifted = lifted || engine.bands[0].gainLog > 0.0f;
    }
    EXPECT_TRUE (lifted);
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
