#include "TransientEngine.h"

#include "BlockPath.h"
#include "EngineSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The rounding of every step below is deliberate: single-precision signals, one-pole updates
// summed in double. The engine is compiled with -ffp-contract=off (and never -ffast-math) so
// the compiler cannot fuse a multiply and an add and skip a rounding these steps rely on.

namespace kestrova
{
namespace
{
using steps::finiteOrZero;
using steps::nanAsZero;
using steps::load;
using steps::logFloor;
using steps::onePole;
using steps::onePoleUnrounded;

constexpr float setUpLowCrossoverHz = 80.0f;
constexpr float setUpHighCrossoverHz = 5000.0f;

struct BandConstants
{
    float threshold, kneeWidth, kneePower, amountDb, peakReleaseTime, smoothTime;
};

constexpr std::array<BandConstants, 3> bandConstants { {
    { 0.05f, 0.25f, 2.5f, 10.0f, 0.08f, 0.03f },
    { 0.06f, 0.22f, 2.2f, 5.0f, 0.08f, 0.025f },
    { 0.04f, 0.18f, 2.2f, 3.0f, 0.08f, 0.02f },
} };

void store (std::atomic<float>& target, float value)
{
    target.store (value, std::memory_order_relaxed);
}
} // namespace

float halfLifeCoefficient (float sampleRate, float seconds)
{
    const double exponent = -0.3010299956639812 / (static_cast<double> (sampleRate) * static_cast<double> (seconds));
    return static_cast<float> (1.0 - std::pow (10.0, exponent));
}

float amountFactorForDecibels (float decibels)
{
    const float exponent = decibels * 0.05f;
    return static_cast<float> (std::pow (10.0, static_cast<double> (exponent)) - 1.0);
}

float crossoverHalfLife (float hz)
{
    return 0.125f / hz;
}

float thresholdForSensitivity (float sensitivity)
{
    constexpr auto last = static_cast<float> (sensitivityThresholds.size() - 1);
    const float limited = sensitivity >= 0.0f ? std::min (sensitivity, last) : 0.0f; // NaN reads as 0
    return sensitivityThresholds[static_cast<std::size_t> (limited)];
}

void TransientEngine::setUp (float newSampleRate)
{
    store (sampleRate, newSampleRate);
    warmupLimit = static_cast<std::uint32_t> (10.0f * newSampleRate);

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = bands[i];
        const auto& constants = bandConstants[i];

        store (band.threshold, constants.threshold);
        band.kneeWidth = constants.kneeWidth;
        band.kneePower = constants.kneePower;
        store (band.amountFactor, amountFactorForDecibels (constants.amountDb));
        band.attackTime = 0.0f;
        band.peakReleaseTime = constants.peakReleaseTime;
        band.smoothTime = constants.smoothTime;

        band.attackCoeff = halfLifeCoefficient (newSampleRate, band.attackTime);
        band.peakReleaseCoeff = halfLifeCoefficient (newSampleRate, band.peakReleaseTime);
        band.smoothCoeff = halfLifeCoefficient (newSampleRate, band.smoothTime);
    }

    setCrossovers (setUpLowCrossoverHz, setUpHighCrossoverHz);
    reset();
}

void TransientEngine::reset()
{
    warmupCount = 1;
    warmupWeight = 1.0f;

    for (auto& band : bands)
    {
        band.peak = -1000.0f;
        band.smooth = 0.0f;
        band.gainLog = 0.0f;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        lowSplitState[ch] = 0.0f;
        highSplitState[ch] = 0.0f;
    }
}

TransientEngine::Memories TransientEngine::memories() const
{
    Memories result {};
    for (int ch = 0; ch < 2; ++ch)
    {
        result.lowSplit[ch] = lowSplitState[ch];
        result.highSplit[ch] = highSplitState[ch];
    }

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        result.peak[i] = bands[i].peak;
        result.smooth[i] = bands[i].smooth;
        result.gainLog[i] = bands[i].gainLog;
    }

    result.warmupCount = warmupCount;
    result.warmupWeight = warmupWeight;
    return result;
}

bool TransientEngine::Memories::operator== (const Memories& other) const
{
    static_assert (sizeof (Memories) == 15 * sizeof (float), "compared as bytes: no padding");
    return std::memcmp (this, &other, sizeof (Memories)) == 0;
}

void TransientEngine::setAmounts (float lowDb, float midDb, float highDb)
{
    setAmount (low, lowDb);
    setAmount (mid, midDb);
    setAmount (high, highDb);
}

void TransientEngine::setAmount (Band band, float decibels)
{
    store (bands[band].amountFactor, amountFactorForDecibels (decibels));
}

void TransientEngine::setThreshold (float value)
{
    for (auto& band : bands)
        store (band.threshold, value);
}

void TransientEngine::setCrossovers (float lowHz, float highHz)
{
    setLowCrossover (lowHz);
    setHighCrossover (highHz);
}

void TransientEngine::setLowCrossover (float hz)
{
    const auto time = crossoverHalfLife (hz);
    store (lowSplitTime, time);
    store (lowSplitCoeff, halfLifeCoefficient (load (sampleRate), time));
}

void TransientEngine::setHighCrossover (float hz)
{
    const auto time = crossoverHalfLife (hz);
    store (highSplitTime, time);
    store (highSplitCoeff, halfLifeCoefficient (load (sampleRate), time));
}

float processBandDetector (BandDetector& band, float s0, float s1, float weight)
{
    // A band of huge finite input may overflow to infinity; its level is held at the largest
    // finite one, as the block path's logarithm gives it, so that no follower becomes infinite.
    const float level = std::log (std::min (std::max (std::fabs (s1), std::fabs (s0)) + logFloor,
                                            std::numeric_limits<float>::max()));

    // Instant rise: the fallen-back candidate is kept only while it stays at or above the level,
    // judged before rounding so that a candidate rounding onto the level still counts.
    const float r = std::max (band.peakReleaseCoeff, weight);
    const double candidate = onePoleUnrounded (r, band.peak, level);
    band.peak = candidate >= static_cast<double> (level) ? static_cast<float> (candidate) : level;

    const float q = std::max (band.smoothCoeff, weight);
    band.smooth = onePole (q, band.smooth, band.peak);

    const float t = (load (band.threshold) - band.peak) + band.smooth;
    const float d = 1.0f - std::exp (std::min (0.0f, t));

    const float k = band.kneeWidth;
    const float p = band.kneePower;
    const float y = d >= k ? (k / p - k) + d
                           : (std::pow (d / k, p) * k) / p;

    const float m = load (band.amountFactor);
    const float target = std::log (std::max (m * y + 1.0f, logFloor));

    // Rising away from unity is instant, falling back follows the smooth half-life; for a
    // factor of 0 the target is unity, reached at once from any gain left by an earlier amount.
    const float attack = std::max (band.attackCoeff, weight);
    const bool movingAway = m > 0.0f ? target > band.gainLog : target < band.gainLog;
    band.gainLog = onePole (movingAway ? attack : q, band.gainLog, target);

    return std::exp (band.gainLog);
}

void TransientEngine::processSample (float inLeft, float inRight, float& outLeft, float& outRight)
{
    const float x[2] { finiteOrZero (inLeft), finiteOrZero (inRight) };
    const float w = warmupWeight;

    const float a = load (lowSplitCoeff);
    float lowLP[2];
    for (int ch = 0; ch < 2; ++ch)
        lowSplitState[ch] = lowLP[ch] = onePole (a, lowSplitState[ch], x[ch]);

    const float b = load (highSplitCoeff);
    float highLP[2];
    for (int ch = 0; ch < 2; ++ch)
        highSplitState[ch] = highLP[ch] = onePole (b, highSplitState[ch], x[ch]);

    float lowBand[2], midBand[2], highBand[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        highBand[ch] = x[ch] - highLP[ch];
        midBand[ch] = highLP[ch] - lowLP[ch];
        lowBand[ch] = lowLP[ch];
    }

    const float gainLow = processBandDetector (bands[low], lowBand[0], lowBand[1], w);
    const float gainMid = processBandDetector (bands[mid], midBand[0], midBand[1], w);
    const float gainHigh = processBandDetector (bands[high], highBand[0], highBand[1], w);

    float out[2];
    for (int ch = 0; ch < 2; ++ch)
        out[ch] = nanAsZero (highBand[ch] * gainHigh + (lowBand[ch] * gainLow + midBand[ch] * gainMid));

    outLeft = out[0];
    outRight = out[1];

    if (warmupCount < warmupLimit)
    {
        ++warmupCount;
        warmupWeight = 1.0f / static_cast<float> (warmupCount);
    }
}

namespace
{
// The widest build of the block path that this CPU runs, chosen once when the library loads;
// other CPUs than x86-64 have one, the portable build.
using BlockProcess = void (*) (TransientEngine&, const float*, const float*, float*, float*, int);

BlockProcess chooseBlockPath()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return processBlockAvx512;
    return __builtin_cpu_supports ("avx2") ? processBlockAvx2 : processBlockBaseline;
#else
    return processBlockPortable;
#endif
}

const BlockProcess blockProcess = chooseBlockPath();
} // namespace

void TransientEngine::processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                    int numFrames)
{
    blockProcess (*this, inLeft, inRight, outLeft, outRight, numFrames);
}

} // namespace kestrova
