#include "TransientEngine.h"

#include "BlockMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

// The rounding of every step below is deliberate: single-precision signals, one-pole updates
// summed in double. The engine is compiled with -ffp-contract=off (and never -ffast-math) so
// the compiler cannot fuse a multiply and an add and skip a rounding these steps rely on.

namespace kestrova
{
namespace
{
constexpr float logFloor = 1.1920928955078125e-7f; // 2^-23: keeps every logarithm finite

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

// (1 - c) * old + c * x with the product c * x in single precision and the rest in double.
double onePoleUnrounded (float c, float old, float x)
{
    const float cx = c * x;
    return (1.0 - static_cast<double> (c)) * static_cast<double> (old) + static_cast<double> (cx);
}

float onePole (float c, float old, float x)
{
    return static_cast<float> (onePoleUnrounded (c, old, x));
}

float load (const std::atomic<float>& value)
{
    return value.load (std::memory_order_relaxed);
}

void store (std::atomic<float>& target, float value)
{
    target.store (value, std::memory_order_relaxed);
}

// Flushes subnormal results and reads subnormal operands as zero while it lives. The decaying
// filter memories and gains after a loud burst would otherwise sit at subnormal values, which
// cost many times a normal operation on some CPUs; values below 2^-126 change no output by more
// than that amount.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    ScopedFlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | flushToZero | denormalsAreZero); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    static constexpr unsigned int flushToZero = 0x8000;
    static constexpr unsigned int denormalsAreZero = 0x0040;
    unsigned int saved;
#endif
};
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
    warmupCount = 1;
    warmupLimit = static_cast<std::uint32_t> (10.0f * newSampleRate);
    warmupWeight = 1.0f;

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

        band.peak = -1000.0f;
        band.smooth = 0.0f;
        band.gainLog = 0.0f;
    }

    setCrossovers (setUpLowCrossoverHz, setUpHighCrossoverHz);

    for (int ch = 0; ch < 2; ++ch)
    {
        lowSplitState[ch] = 0.0f;
        highSplitState[ch] = 0.0f;
    }
}

void TransientEngine::setAmounts (float lowDb, float midDb, float highDb)
{
    store (bands[low].amountFactor, amountFactorForDecibels (lowDb));
    store (bands[mid].amountFactor, amountFactorForDecibels (midDb));
    store (bands[high].amountFactor, amountFactorForDecibels (highDb));
}

void TransientEngine::setThreshold (float value)
{
    for (auto& band : bands)
        store (band.threshold, value);
}

void TransientEngine::setCrossovers (float lowHz, float highHz)
{
    const auto rate = load (sampleRate);
    const auto lowTime = crossoverHalfLife (lowHz);
    const auto highTime = crossoverHalfLife (highHz);
    store (lowSplitTime, lowTime);
    store (lowSplitCoeff, halfLifeCoefficient (rate, lowTime));
    store (highSplitTime, highTime);
    store (highSplitCoeff, halfLifeCoefficient (rate, highTime));
}

float processBandDetector (BandDetector& band, float s0, float s1, float weight)
{
    const float level = std::log (std::max (std::fabs (s1), std::fabs (s0)) + logFloor);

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
    const float x[2] { inLeft, inRight };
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
        out[ch] = highBand[ch] * gainHigh + (lowBand[ch] * gainLow + midBand[ch] * gainMid);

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
constexpr int chunkSize = TransientEngine::blockChunk;
constexpr float silentInput[chunkSize] {};

// One chunk of frames on its way through the block path.
struct Chunk
{
    int start = 0, n = 0;
    bool steady = false; // start-up averaging was over: every weight is the final one
    float amount[3] {};
    alignas (64) float signal[3][2][chunkSize]; // band, channel, frame
    alignas (64) float weight[chunkSize];       // start-up averaging weight of each frame
    alignas (64) float work[3][chunkSize];      // per band: level, then t, target, log gain, gain
};

// The three recursions of the block path (crossovers, followers, gain smoothing) are stages that
// step one sample at a time with every rounding exactly as processSample does it. Each stage
// copies its memories in when made and writes them back when destroyed.

// The four crossover lowpasses. Each memory is kept widened to double, holding the rounded
// single-precision value.
class CrossoverStage
{
public:
    CrossoverStage (TransientEngine& e, Chunk& c, const float* inLeft, const float* inRight)
        : engine (e), chunk (c), left (inLeft), right (inRight),
          a (load (e.lowSplitCoeff)), b (load (e.highSplitCoeff)),
          keepLow (1.0 - static_cast<double> (a)), keepHigh (1.0 - static_cast<double> (b)),
          lowLeft (e.lowSplitState[0]), lowRight (e.lowSplitState[1]),
          highLeft (e.highSplitState[0]), highRight (e.highSplitState[1])
    {
    }

    ~CrossoverStage()
    {
        engine.lowSplitState[0] = static_cast<float> (lowLeft);
        engine.lowSplitState[1] = static_cast<float> (lowRight);
        engine.highSplitState[0] = static_cast<float> (highLeft);
        engine.highSplitState[1] = static_cast<float> (highRight);
    }

    void step (int i)
    {
        const float x0 = left[i], x1 = right[i];
        const float l0 = filter (keepLow, lowLeft, a * x0), l1 = filter (keepLow, lowRight, a * x1);
        const float h0 = filter (keepHigh, highLeft, b * x0), h1 = filter (keepHigh, highRight, b * x1);

        chunk.signal[TransientEngine::low][0][i] = l0;
        chunk.signal[TransientEngine::low][1][i] = l1;
        chunk.signal[TransientEngine::mid][0][i] = h0 - l0;
        chunk.signal[TransientEngine::mid][1][i] = h1 - l1;
        chunk.signal[TransientEngine::high][0][i] = x0 - h0;
        chunk.signal[TransientEngine::high][1][i] = x1 - h1;
    }

private:
    static float filter (double keep, double& state, float cx)
    {
        const float filtered = static_cast<float> (keep * state + static_cast<double> (cx));
        state = filtered;
        return filtered;
    }

    TransientEngine& engine;
    Chunk& chunk;
    const float* const left;
    const float* const right;
    const float a, b;
    const double keepLow, keepHigh;
    double lowLeft, lowRight, highLeft, highRight;
};

// A one-pole coefficient c and the factor 1 - c of the old value, in double as every update
// computes it.
struct Coefficient
{
    float c = 1.0f;
    double keep = 0.0;

    static Coefficient of (float c) { return { c, 1.0 - static_cast<double> (c) }; }

    float update (float old, float x) const
    {
        return static_cast<float> (keep * static_cast<double> (old) + static_cast<double> (c * x));
    }
};

// Peak and smooth followers: turns each band's level into its transient measure t. In steady
// rounds the weight no longer changes and the coefficients are worked out once.
class FollowerStage
{
public:
    FollowerStage (TransientEngine& e, Chunk& c) : engine (e), chunk (c)
    {
        for (std::size_t band = 0; band < 3; ++band)
        {
            const auto& detector = e.bands[band];
            threshold[band] = load (detector.threshold);
            peakRelease[band] = detector.peakReleaseCoeff;
            smoothCoeff[band] = detector.smoothCoeff;
            steadyRelease[band] = Coefficient::of (std::max (detector.peakReleaseCoeff, e.warmupWeight));
            steadySmooth[band] = Coefficient::of (std::max (detector.smoothCoeff, e.warmupWeight));
            peak[band] = detector.peak;
            smooth[band] = detector.smooth;
        }
    }

    ~FollowerStage()
    {
        for (std::size_t band = 0; band < 3; ++band)
        {
            engine.bands[band].peak = peak[band];
            engine.bands[band].smooth = smooth[band];
        }
    }

    template <bool steady>
    void step (int i)
    {
        const float w = chunk.weight[i];
        for (std::size_t band = 0; band < 3; ++band)
        {
            const auto release = steady ? steadyRelease[band] : Coefficient::of (std::max (peakRelease[band], w));
            const auto smoothing = steady ? steadySmooth[band] : Coefficient::of (std::max (smoothCoeff[band], w));
            const float level = chunk.work[band][i];
            const double candidate = release.keep * static_cast<double> (peak[band]) + static_cast<double> (release.c * level);
            peak[band] = candidate >= static_cast<double> (level) ? static_cast<float> (candidate) : level;
            smooth[band] = smoothing.update (smooth[band], peak[band]);
            chunk.work[band][i] = (threshold[band] - peak[band]) + smooth[band];
        }
    }

private:
    TransientEngine& engine;
    Chunk& chunk;
    float threshold[3], peakRelease[3], smoothCoeff[3], peak[3], smooth[3];
    Coefficient steadyRelease[3], steadySmooth[3];
};

// Gain smoothing with direction-dependent speed: turns each band's target into its log gain.
class GainStage
{
public:
    GainStage (TransientEngine& e, Chunk& c) : engine (e), chunk (c)
    {
        for (std::size_t band = 0; band < 3; ++band)
        {
            attackCoeff[band] = e.bands[band].attackCoeff;
            smoothCoeff[band] = e.bands[band].smoothCoeff;
            steadyAttack[band] = Coefficient::of (std::max (attackCoeff[band], e.warmupWeight));
            steadyRelease[band] = Coefficient::of (std::max (smoothCoeff[band], e.warmupWeight));
            gainLog[band] = e.bands[band].gainLog;
        }
    }

    ~GainStage()
    {
        for (std::size_t band = 0; band < 3; ++band)
            engine.bands[band].gainLog = gainLog[band];
    }

    template <bool steady>
    void step (int i)
    {
        const float w = chunk.weight[i];
        for (std::size_t band = 0; band < 3; ++band)
        {
            // The factor that gave the target decides the direction, as within one processSample.
            const float target = chunk.work[band][i];
            const bool movingAway = chunk.amount[band] > 0.0f ? target > gainLog[band] : target < gainLog[band];
            const auto attack = steady ? steadyAttack[band] : Coefficient::of (std::max (attackCoeff[band], w));
            const auto release = steady ? steadyRelease[band] : Coefficient::of (std::max (smoothCoeff[band], w));
            gainLog[band] = (movingAway ? attack : release).update (gainLog[band], target);
            chunk.work[band][i] = gainLog[band];
        }
    }

private:
    TransientEngine& engine;
    Chunk& chunk;
    float attackCoeff[3], smoothCoeff[3], gainLog[3];
    Coefficient steadyAttack[3], steadyRelease[3];
};

// The three recursions of one round in one loop; `steady` when no chunk of the round is still in
// start-up averaging.
template <bool steady>
void runRecursions (CrossoverStage& crossover, FollowerStage& followers, GainStage& gains,
                    int nSplit, int nFollow, int nGain)
{
    const int length = std::max (nSplit, std::max (nFollow, nGain));
    for (int i = 0; i < length; ++i)
    {
        if (i < nSplit)
            crossover.step (i);
        if (i < nFollow)
            followers.step<steady> (i);
        if (i < nGain)
            gains.step<steady> (i);
    }
}
} // namespace

// A three-chunk pipeline. Each round splits one chunk into bands (and takes its levels), runs
// the followers over the chunk before it (and its targets) and the gain smoothing over the chunk
// before that (and its output). The three recursions of a round share one loop, so that their
// latencies overlap instead of adding up. Every frame still goes through every step in order.
void TransientEngine::processBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                    int numFrames)
{
    const ScopedFlushDenormals flush {};
    Chunk chunks[3];
    const int numChunks = numFrames > 0 ? (numFrames + chunkSize - 1) / chunkSize : 0;

    for (int round = 0; round < numChunks + 2; ++round)
    {
        Chunk* const splitting = round < numChunks ? &chunks[round % 3] : nullptr;
        Chunk* const following = round >= 1 && round - 1 < numChunks ? &chunks[(round - 1) % 3] : nullptr;
        Chunk* const gaining = round >= 2 ? &chunks[(round - 2) % 3] : nullptr;

        if (splitting != nullptr)
        {
            splitting->start = round * chunkSize;
            splitting->n = std::min (chunkSize, numFrames - splitting->start);
            splitting->steady = warmupCount >= warmupLimit;
            for (int i = 0; i < splitting->n; ++i)
            {
                splitting->weight[i] = warmupWeight;
                if (warmupCount < warmupLimit)
                {
                    ++warmupCount;
                    warmupWeight = 1.0f / static_cast<float> (warmupCount);
                }
            }
        }

        {
            const int nSplit = splitting != nullptr ? splitting->n : 0;
            const int nFollow = following != nullptr ? following->n : 0;
            const int nGain = gaining != nullptr ? gaining->n : 0;
            const float* const left = inLeft + (splitting != nullptr ? splitting->start : 0);
            const float* const right = inRight != nullptr ? inRight + (splitting != nullptr ? splitting->start : 0) : silentInput;

            // A stage without a chunk this round gets a chunk it never touches (its n is 0).
            CrossoverStage crossover (*this, splitting != nullptr ? *splitting : chunks[0], left, right);
            FollowerStage followers (*this, following != nullptr ? *following : chunks[0]);
            GainStage gains (*this, gaining != nullptr ? *gaining : chunks[0]);

            const bool steady = (following == nullptr || following->steady) && (gaining == nullptr || gaining->steady);
            if (steady)
                runRecursions<true> (crossover, followers, gains, nSplit, nFollow, nGain);
            else
                runRecursions<false> (crossover, followers, gains, nSplit, nFollow, nGain);
        }

        if (splitting != nullptr)
            for (int band = 0; band < 3; ++band)
                bandLevels (splitting->signal[band][0], splitting->signal[band][1], splitting->work[band], splitting->n);

        if (following != nullptr)
        {
            for (std::size_t band = 0; band < 3; ++band)
            {
                const auto& detector = bands[band];
                following->amount[band] = load (detector.amountFactor);
                targetGains (following->work[band], detector.kneeWidth, detector.kneePower,
                             following->amount[band], following->n);
            }
        }

        if (gaining != nullptr)
        {
            auto& c = *gaining;
            for (int band = 0; band < 3; ++band)
                expInPlace (c.work[band], c.n);

            mixBands (c.signal[low][0], c.signal[mid][0], c.signal[high][0],
                      c.work[low], c.work[mid], c.work[high], outLeft + c.start, c.n);
            if (outRight != nullptr)
                mixBands (c.signal[low][1], c.signal[mid][1], c.signal[high][1],
                          c.work[low], c.work[mid], c.work[high], outRight + c.start, c.n);
        }
    }
}

} // namespace kestrova
