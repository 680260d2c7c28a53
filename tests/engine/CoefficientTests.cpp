/*
 * Checks that TransientEngine's setUp and setters turn times, frequencies, decibels and
 * sensitivities into the expected coefficients, and that setUp leaves a known start state. At 48
 * kHz the expected coefficients are quoted figures; at 44.1 and 96 kHz most of them come from the
 * local reference formula, so the engine is checked against an independent derivation. The last
 * test runs audio first, then calls every setter and confirms the filter and follower memories are
 * untouched.
 */
#include "TransientEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using kestrova::TransientEngine;

namespace
{
// Reference values are quoted to five significant digits, so compare relative to that.
void expectNear5 (float actual, double expected)
{
    // The tolerance is 5e-5 of the expected value plus 1e-9, so an expected 0 still has a tiny
    // margin; for 0.29289 the allowed difference is about 1.5e-5.
    EXPECT_NEAR (actual, expected, std::abs (expected) * 5e-5 + 1e-9);
}

struct CoefficientCase
{
    float sampleRate;
    // The two crossover fields are the split coefficients expected after setCrossovers (200,
    // 3000).
    double peakRelease, smoothLow, smoothMid, smoothHigh, crossover200, crossover3000;
};

class Coefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P (Coefficients, FollowTheHalfLifeFormula)
{
    const auto& c = GetParam();
    TransientEngine engine;
    engine.setUp (c.sampleRate);

    for (const auto& band : engine.bands)
    {
        // With attackTime 0, 1 - 2^(-1 / (rate * 0)) is 1 - 2^-inf, which is exactly 1.
        EXPECT_EQ (band.attackCoeff, 1.0f);
        expectNear5 (band.peakReleaseCoeff, c.peakRelease);
    }

    expectNear5 (engine.bands[0].smoothCoeff, c.smoothLow);
    expectNear5 (engine.bands[1].smoothCoeff, c.smoothMid);
    expectNear5 (engine.bands[2].smoothCoeff, c.smoothHigh);

    engine.setCrossovers (200.0f, 3000.0f);
    expectNear5 (engine.lowSplitCoeff.load(), c.crossover200);
    expectNear5 (engine.highSplitCoeff.load(), c.crossover3000);
    // The split time is 0.125 / frequency: at 200 Hz it is 0.000625 s, or 30 samples at 48 kHz,
    // giving 1 - 2^(-1/30) = 0.022840; at 3000 Hz it is 2 samples, giving 1 - 2^(-0.5) = 0.29289.
    EXPECT_FLOAT_EQ (engine.lowSplitTime.load(), 0.125f / 200.0f);
    EXPECT_FLOAT_EQ (engine.highSplitTime.load(), 0.125f / 3000.0f);
}

// 1 - 2^(-1 / (rate * T)), worked out independently of the engine.
double reference (double rate, double seconds)
{
    // For example, rate 48000 and 0.08 s give 1 - 2^(-1/3840), about 0.00018049, the quoted peak
    // release at 48 kHz.
    return 1.0 - std::exp2 (-1.0 / (rate * seconds));
}

INSTANTIATE_TEST_SUITE_P (Rates, Coefficients, ::testing::Values (
    CoefficientCase { 48000.0f, 0.00018049, 0.00048124, 0.00057746, 0.00072177, 0.022840, 0.29289 },
    CoefficientCase { 44100.0f, reference (44100, 0.08), reference (44100, 0.03), reference (44100, 0.025),
                      reference (44100, 0.02), 0.024835, 0.31424 },
    CoefficientCase { 96000.0f, reference (96000, 0.08), reference (96000, 0.03), reference (96000, 0.025),
                      reference (96000, 0.02), reference (96000, 0.125 / 200), reference (96000, 0.125 / 3000) }));

TEST (SetUp, GivesTheDocumentedStartState)
{
    struct Expected { float threshold, knee, power, amountDb, smoothTime; };
    const Expected expected[] { { 0.05f, 0.25f, 2.5f, 10.0f, 0.03f },
                                { 0.06f, 0.22f, 2.2f, 5.0f, 0.025f },
                                { 0.04f, 0.18f, 2.2f, 3.0f, 0.02f } };

    TransientEngine engine;
    engine.setUp (48000.0f);

    EXPECT_EQ (engine.sampleRate.load(), 48000.0f);
    // The warm-up count starts at 1, and its limit is ten seconds of samples at the set rate.
    EXPECT_EQ (engine.warmupCount, 1u);
    EXPECT_EQ (engine.warmupLimit, 480000u);
    EXPECT_EQ (engine.warmupWeight, 1.0f);
    EXPECT_FLOAT_EQ (engine.lowSplitTime.load(), 0.125f / 80.0f);
    EXPECT_FLOAT_EQ (engine.highSplitTime.load(), 0.125f / 5000.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (engine.lowSplitState[ch], 0.0f);
        EXPECT_EQ (engine.highSplitState[ch], 0.0f);
    }

    for (int i = 0; i < 3; ++i)
    {
        const auto& band = engine.bands[(size_t) i];
        SCOPED_TRACE (i);
        EXPECT_EQ (band.threshold.load(), expected[i].threshold);
        EXPECT_EQ (band.kneeWidth, expected[i].knee);
        EXPECT_EQ (band.kneePower, expected[i].power);
        EXPECT_EQ (band.amountFactor.load(), kestrova::amountFactorForDecibels (expected[i].amountDb));
        EXPECT_EQ (band.attackTime, 0.0f);
        EXPECT_EQ (band.peakReleaseTime, 0.08f);
        EXPECT_EQ (band.smoothTime, expected[i].smoothTime);
        EXPECT_EQ (band.peak, -1000.0f);
        EXPECT_EQ (band.smooth, 0.0f);
        EXPECT_EQ (band.gainLog, 0.0f);
    }
}

TEST (SetUp, WarmupLimitIsTenSecondsOfSamples)
{
    // Each limit is the rate times ten, so 44100 gives 441000.
    const std::pair<float, unsigned> cases[] { { 44100.0f, 441000u }, { 48000.0f, 480000u }, { 96000.0f, 960000u } };

    for (auto [rate, limit] : cases)
    {
        TransientEngine engine;
        engine.setUp (rate);
        EXPECT_EQ (engine.warmupLimit, limit) << rate;
    }
}

TEST (AmountFactor, MatchesDecibelsAboveUnity)
{
    // The factor is the linear gain minus one: 6 dB gives 10^0.3 - 1 = 0.99526 and 16 dB gives
    // 10^0.8 - 1 = 5.30957, so 0 dB gives exactly 0.
    EXPECT_EQ (kestrova::amountFactorForDecibels (0.0f), 0.0f);
    expectNear5 (kestrova::amountFactorForDecibels (6.0f), 0.99526);
    expectNear5 (kestrova::amountFactorForDecibels (16.0f), 5.30957);

    TransientEngine engine;
    engine.setUp (48000.0f);
    engine.setAmounts (0.0f, 6.0f, 16.0f);
    EXPECT_EQ (engine.bands[0].amountFactor.load(), 0.0f);
    expectNear5 (engine.bands[1].amountFactor.load(), 0.99526);
    expectNear5 (engine.bands[2].amountFactor.load(), 5.30957);
}

TEST (Sensitivity, SelectsFromTheTableAndStaysInside)
{
    // Fractional sensitivities truncate (5.9 selects index 5); values below the table give its
    // first entry, values above it give its last, and NaN gives the first.
    const std::pair<float, float> cases[] {
        { 0.0f, 10.0f }, { 1.0f, 5.0f }, { 2.0f, 2.5f }, { 3.0f, 1.0f }, { 4.0f, 0.5f }, { 5.0f, 0.25f },
        { 6.0f, 0.18f }, { 7.0f, 0.12f }, { 8.0f, 0.1f }, { 9.0f, 0.07f }, { 10.0f, 0.04f }, { 11.0f, 0.01f },
        { 5.9f, 0.25f }, { -3.0f, 10.0f }, { 40.0f, 0.01f }, { std::nanf (""), 10.0f },
    };

    for (auto [sensitivity, threshold] : cases)
        EXPECT_EQ (kestrova::thresholdForSensitivity (sensitivity), threshold) << sensitivity;

    TransientEngine engine;
    engine.setUp (48000.0f);
    engine.setThreshold (0.25f);
    for (const auto& band : engine.bands)
        EXPECT_EQ (band.threshold.load(), 0.25f);
}

TEST (Setters, LeaveEveryMemoryAlone)
{
    TransientEngine engine;
    engine.setUp (48000.0f);
    float l, r;
    // Running 100 frames first makes the split states, peaks and warm-up count hold values that a
    // reset would visibly change.
    for (int i = 0; i < 100; ++i)
        engine.processSample (std::sin (0.3f * (float) i), 0.5f, l, r);

    const auto before = engine.lowSplitState[0];
    const auto peak = engine.bands[1].peak;
    const auto count = engine.warmupCount;

    // Parameter changes arrive while audio plays, so the setters may update only coefficients and
    // targets; if they cleared memories, every automation step would click.
    engine.setCrossovers (500.0f, 1000.0f);
    engine.setAmounts (16.0f, 16.0f, 16.0f);
    engine.setThreshold (0.01f);

    EXPECT_EQ (engine.lowSplitState[0], before);
    EXPECT_EQ (engine.bands[1].peak, peak);
    EXPECT_EQ (engine.warmupCount, count);
}
} // namespace
