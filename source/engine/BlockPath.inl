// The engine's block path: the same processing as TransientEngine::processSample for a run of
// frames, a chunk at a time. This body is compiled for baseline x86-64, for AVX2 and for AVX-512
// (BlockPathBaseline.cpp, BlockPathAvx2.cpp, BlockPathAvx512.cpp), and in portable vector code
// for every other CPU (BlockPathPortable.cpp). The including file has included every header
// first and defines KESTROVA_BLOCK_PATH_FUNCTION, the name of the entry point,
// KESTROVA_BLOCK_PATH_AVX, 1 where AVX instructions may be used, KESTROVA_BLOCK_PATH_PORTABLE,
// 1 for the portable form, and KESTROVA_BLOCK_PATH_32_REGISTERS, 1 where 32 vector registers can
// hold the recursions' values (AVX-512). Every build runs the same IEEE operations in the same
// order (no fused multiply-adds, see -ffp-contract=off), so all give identical results.

namespace kestrova
{
namespace
{
using steps::load;
using steps::logFloor;

constexpr int chunkSize = TransientEngine::blockChunk;

// The decaying filter memories and gains after a loud burst would otherwise sit at subnormal
// values, which cost many times a normal operation on some CPUs; values below 2^-126 change no
// output by more than that amount. So a block runs with subnormals flushed (ScopedFlushDenormals).

// ---- Lanes for the recursions ----------------------------------------------------------------

// Recursions that run side by side share a register: single-precision values in a four-lane
// register and the same values widened to double. The crossover lowpasses run in pairs (low and
// high of one channel); the detectors run four lanes wide, the low, mid and high band and an idle
// lane. With AVX the four doubles fill one register; otherwise they are held as two pairs.
#include "BlockLanes.inl"

// Per lane, the larger of a coefficient and the start-up weight, as std::max (coefficient, w).
Floats atLeast (Floats coefficients, float w)
{
    const Floats weight = splat (w);
    return coefficients < weight ? weight : coefficients;
}

// One-pole coefficients c and the factors 1 - c of the old values, in double as every update
// computes them.
template <typename Lanes>
struct Coefficients
{
    using Doubles = typename Lanes::Doubles;

    Floats c;
    Doubles keep;

    static Coefficients of (Floats c) { return { c, 1.0 - Lanes::widen (c) }; }

    // (1 - c) * old + c * x per lane, before the rounding to single precision.
    Doubles update (Doubles old, Floats x) const { return keep * old + Lanes::widen (c * x); }
};

// ---- Scalar maths for the array kernels ------------------------------------------------------

// Plain code that the compiler vectorises over the frames: no calls, bit patterns read through
// __builtin_bit_cast, choices written as selects.

// ln(2) split so that n * ln2High is exact for every exponent n of a float.
constexpr float ln2High = 0.693359375f;
constexpr float ln2Low = -2.12194440e-4f;

inline std::int32_t bitsOf (float x) { return __builtin_bit_cast (std::int32_t, x); }
inline float floatOf (std::int32_t bits) { return __builtin_bit_cast (float, bits); }

// The logarithm and the exponential take N values in lockstep: each step is taken for all N
// before the next. Each value's chain of steps is long, and a chunk has only a few vectors of
// frames, so values computed one after another would leave the processor waiting on one chain at
// a time.

// Natural logarithm of a positive normal float: x = m * 2^e with m in [sqrt(1/2), sqrt(2)),
// ln(1 + f) for f = m - 1 as f - f^2/2 + f^3 P(f) with a minimax polynomial P. Summing the three
// parts in double and rounding once makes the result nearly always correctly rounded; in single
// precision it is within a few units in the last place.
template <bool finishInDouble, int N>
inline void logsOfPositive (const float (&x)[N], float (&result)[N])
{
    constexpr double ln2 = 0.6931471805599453;
    constexpr float coefficients[] { 7.0376836292e-2f, -1.1514610310e-1f, 1.1676998740e-1f,
                                     -1.2420140846e-1f, 1.4249322787e-1f, -1.6668057665e-1f,
                                     2.0000714765e-1f, -2.4999993993e-1f, 3.3333331174e-1f };
    std::int32_t exponent[N];
    float f[N], poly[N];

    for (int v = 0; v < N; ++v)
    {
        const std::int32_t bits = bitsOf (x[v]);
        const float mantissa = floatOf ((bits & 0x007fffff) | 0x3f800000); // [1, 2)
        const bool halve = mantissa > 1.41421356f;
        exponent[v] = (bits >> 23) - 127 + (halve ? 1 : 0);
        f[v] = (halve ? mantissa * 0.5f : mantissa) - 1.0f; // exact
        poly[v] = coefficients[0];
    }
    for (int k = 1; k < 9; ++k)
        for (int v = 0; v < N; ++v)
            poly[v] = poly[v] * f[v] + coefficients[k];

    for (int v = 0; v < N; ++v)
    {
        const float f2 = f[v] * f[v];
        const float tail = f[v] * f2 * poly[v] - 0.5f * f2;
        if (finishInDouble)
            result[v] = static_cast<float> ((static_cast<double> (exponent[v]) * ln2 + static_cast<double> (f[v]))
                                            + static_cast<double> (tail));
        else
            result[v] = (f[v] + tail) + static_cast<float> (exponent[v]) * 0.693147182f;
    }
}

template <bool finishInDouble>
inline float logOfPositive (float x)
{
    const float in[1] { x };
    float out[1];
    logsOfPositive<finishInDouble> (in, out);
    return out[0];
}

// e^x; x is limited to [-87, 88], where the result is a normal float (below -87 the engine's
// results no longer depend on the exact value). x = n ln 2 + r with |r| <= ln(2) / 2, e^r as
// 1 + r + r^2 P(r) with a minimax polynomial P, 2^n put into the exponent. Finished in double the
// result is nearly always correctly rounded; in single precision within a few units.
template <bool finishInDouble, int N>
inline void exponentials (const float (&in)[N], float (&result)[N])
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr double ln2 = 0.6931471805599453;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    constexpr float coefficients[] { 1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                     4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f };
    std::int32_t exponentBits[N];
    double r[N];
    float rf[N], poly[N];

    for (int v = 0; v < N; ++v)
    {
        float x = in[v] < -87.0f ? -87.0f : in[v];
        x = x > 88.0f ? 88.0f : x;
        const float shifted = x * log2e + roundingShift;
        const float n = shifted - roundingShift;
        exponentBits[v] = (bitsOf (shifted) - bitsOf (roundingShift)) * (1 << 23);
        r[v] = finishInDouble ? static_cast<double> (x) - static_cast<double> (n) * ln2 : 0.0;
        rf[v] = finishInDouble ? static_cast<float> (r[v]) : (x - n * ln2High) - n * ln2Low;
        poly[v] = coefficients[0];
    }
    for (int k = 1; k < 6; ++k)
        for (int v = 0; v < N; ++v)
            poly[v] = poly[v] * rf[v] + coefficients[k];

    for (int v = 0; v < N; ++v)
    {
        const float y = finishInDouble ? static_cast<float> ((1.0 + r[v]) + static_cast<double> (poly[v] * (rf[v] * rf[v])))
                                       : (poly[v] * (rf[v] * rf[v]) + rf[v]) + 1.0f;
        result[v] = floatOf (bitsOf (y) + exponentBits[v]);
    }
}

inline float absolute (float x) { return floatOf (bitsOf (x) & 0x7fffffff); }

// ---- One chunk of frames ---------------------------------------------------------------------

struct Chunk
{
    int start = 0, n = 0;
    bool steady = false; // start-up averaging was over: every weight is the final one
    float amount[3] {};
    alignas (64) float signal[3][2][chunkSize];     // band, channel, frame (the high band holds the input first)
    alignas (64) float lowpasses[2][2 * chunkSize]; // channel, frame: the low and the high crossover's lowpass
    alignas (64) float weight[chunkSize];           // start-up averaging weight of each frame
    alignas (64) float work[3][chunkSize];          // per band: level; t and target in the knee; gain
    // Per frame, the three bands side by side as the recursions hold them, so that a step loads
    // and stores them whole (the fourth lane stays 0): t, then target, then log gain.
    alignas (64) float frames[chunkSize][4];
};

// ---- The recursions --------------------------------------------------------------------------

// The three recursions (crossovers, followers, gain smoothing) are stages that step one sample at
// a time with every rounding exactly as processSample does it, several recursions to a register.
// A memory is kept widened to double, holding the rounded single-precision value. A stage is a
// plain value: it copies its memories in when made and writes them back with store.

// The crossover lowpasses, lanes: low, high; one pair of memories per channel, one pair of
// coefficients for both. A step reads the chunk's input (held in its high band, see takeInput)
// and writes the two lowpasses of each channel side by side; `levels` splits them into bands.
class CrossoverStage
{
public:
    CrossoverStage (const TransientEngine& e, Chunk& c)
        : chunk (&c),
          coefficients (Coefficients<PairLanes>::of (lanes (load (e.lowSplitCoeff), load (e.highSplitCoeff), 0.0f))),
          state { PairLanes::widen (lanes (e.lowSplitState[0], e.highSplitState[0], 0.0f)),
                  PairLanes::widen (lanes (e.lowSplitState[1], e.highSplitState[1], 0.0f)) }
    {
    }

    void store (TransientEngine& e) const
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const Floats memories = PairLanes::narrow (state[ch]);
            e.lowSplitState[ch] = memories[0];
            e.highSplitState[ch] = memories[1];
        }
    }

    void step (int i)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = chunk->signal[TransientEngine::high][ch][i];
            const Floats lowpassed = PairLanes::narrow (coefficients.update (state[ch], splat (x)));
            state[ch] = PairLanes::widen (lowpassed);
            storePair (&chunk->lowpasses[ch][2 * i], lowpassed);
        }
    }

private:
    Chunk* chunk;
    Coefficients<PairLanes> coefficients;
    PairLanes::Doubles state[2];
};

// One field of the three band detectors, in the band lanes.
template <typename Field>
Floats bandsOf (const TransientEngine& e, Field field)
{
    return lanes (field (e.bands[0]), field (e.bands[1]), field (e.bands[2]));
}

using BandCoefficients = Coefficients<BandLanes>;
using BandDoublesOf = BandLanes::Doubles;

// The peak followers, p = max(float((1 - r) p + float(r level)), level) per band: the longest
// recursion of the loop. With 32 registers (AVX-512) there is room to run its lanes as two pairs,
// whose conversions stay within 128 bits and are quicker than those of four lanes; the larger of
// candidate and level is taken per pair, so that no shuffle lies on the recursion.
#if KESTROVA_BLOCK_PATH_32_REGISTERS
class PeakFollowers
{
public:
    struct Release
    {
        Coefficients<PairLanes> lower, upper; // bands 0 and 1; band 2 and the idle lane

        static Release of (Floats r) { return { Coefficients<PairLanes>::of (r), Coefficients<PairLanes>::of (upperPair (r)) }; }
    };

    explicit PeakFollowers (Floats peaks) : lower (PairLanes::widen (peaks)), upper (PairLanes::widen (upperPair (peaks))) {}

    Floats peaks() const { return joinPairs (PairLanes::narrow (lower), PairLanes::narrow (upper)); }

    Floats step (const Release& release, Floats level)
    {
        const Floats upperLevel = upperPair (level);
        const Floats lowerPeaks = larger (PairLanes::narrow (release.lower.update (lower, level)), level);
        const Floats upperPeaks = larger (PairLanes::narrow (release.upper.update (upper, upperLevel)), upperLevel);
        lower = PairLanes::widen (lowerPeaks);
        upper = PairLanes::widen (upperPeaks);
        return joinPairs (lowerPeaks, upperPeaks);
    }

private:
    PairLanes::Doubles lower, upper;
};
#else
class PeakFollowers
{
public:
    using Release = Coefficients<BandLanes>;

    explicit PeakFollowers (Floats peaks) : peak (BandLanes::widen (peaks)) {}

    Floats peaks() const { return BandLanes::narrow (peak); }

    Floats step (const Release& release, Floats level)
    {
        const Floats newPeaks = larger (BandLanes::narrow (release.update (peak, level)), level);
        peak = BandLanes::widen (newPeaks);
        return newPeaks;
    }

private:
    BandLanes::Doubles peak;
};
#endif

// Peak and smooth followers: turns each band's level into its transient measure t. In steady
// rounds the weight no longer changes and the coefficients are worked out once.
class FollowerStage
{
public:
    FollowerStage (const TransientEngine& e, Chunk& c)
        : chunk (&c), peak (bandsOf (e, [] (const BandDetector& b) { return b.peak; }))
    {
        threshold = bandsOf (e, [] (const BandDetector& b) { return load (b.threshold); });
        peakRelease = bandsOf (e, [] (const BandDetector& b) { return b.peakReleaseCoeff; });
        smoothCoeff = bandsOf (e, [] (const BandDetector& b) { return b.smoothCoeff; });
        steadyRelease = PeakFollowers::Release::of (atLeast (peakRelease, e.warmupWeight));
        steadySmooth = BandCoefficients::of (atLeast (smoothCoeff, e.warmupWeight));
        smooth = BandLanes::widen (bandsOf (e, [] (const BandDetector& b) { return b.smooth; }));
    }

    void store (TransientEngine& e) const
    {
        const Floats peaks = peak.peaks(), smooths = BandLanes::narrow (smooth);
        for (int band = 0; band < 3; ++band)
        {
            e.bands[static_cast<std::size_t> (band)].peak = peaks[band];
            e.bands[static_cast<std::size_t> (band)].smooth = smooths[band];
        }
    }

    template <bool steady>
    void step (int i)
    {
        const float w = chunk->weight[i];
        const auto release = steady ? steadyRelease : PeakFollowers::Release::of (atLeast (peakRelease, w));
        const auto smoothing = steady ? steadySmooth : BandCoefficients::of (atLeast (smoothCoeff, w));

        // Instant rise: the fallen-back candidate is kept while it stays at or above the level,
        // judged before rounding. Rounding keeps that order, so the larger of the rounded
        // candidate and the level is the same choice (and a NaN level wins, as it does there).
        const Floats level = lanes (chunk->work[0][i], chunk->work[1][i], chunk->work[2][i]);
        const Floats newPeak = peak.step (release, level);

        const Floats newSmooth = BandLanes::narrow (smoothing.update (smooth, newPeak));
        smooth = BandLanes::widen (newSmooth);
        storeLanes (chunk->frames[i], (threshold - newPeak) + newSmooth);
    }

private:
    Chunk* chunk;
    Floats threshold, peakRelease, smoothCoeff;
    PeakFollowers::Release steadyRelease;
    BandCoefficients steadySmooth;
    PeakFollowers peak;
    BandDoublesOf smooth;
};

// Gain smoothing with direction-dependent speed: turns each band's target into its log gain.
// Moving away from unity is instant: the attack coefficient is 1 (an attack time of 0), and the
// one-pole update 0 * gain + 1 * target is the target itself for every finite gain.
class GainStage
{
public:
    GainStage (const TransientEngine& e, Chunk& c) : chunk (&c)
    {
        smoothCoeff = bandsOf (e, [] (const BandDetector& b) { return b.smoothCoeff; });
        steadyRelease = BandCoefficients::of (atLeast (smoothCoeff, e.warmupWeight));
        // The factor that gave the targets decides the direction, as within one processSample.
        boosting = greater (lanes (c.amount[0], c.amount[1], c.amount[2]), splat (0.0f));
        gainLogNarrow = bandsOf (e, [] (const BandDetector& b) { return b.gainLog; });
        gainLog = BandLanes::widen (gainLogNarrow);
    }

    void store (TransientEngine& e) const
    {
        for (int band = 0; band < 3; ++band)
            e.bands[static_cast<std::size_t> (band)].gainLog = gainLogNarrow[band];
    }

    template <bool steady>
    void step (int i)
    {
        const float w = chunk->weight[i];
        const auto release = steady ? steadyRelease : BandCoefficients::of (atLeast (smoothCoeff, w));

        // Moving away from unity is a rise for a boosting band and a fall otherwise.
        const Floats target = loadLanes (chunk->frames[i]);
        const Mask away = pick (boosting, greater (target, gainLogNarrow), less (target, gainLogNarrow));
        const Floats released = BandLanes::narrow (release.update (gainLog, target));
        gainLogNarrow = choose (away, target, released);
        gainLog = BandLanes::widen (gainLogNarrow);
        storeLanes (chunk->frames[i], gainLogNarrow);
    }

private:
    Chunk* chunk;
    Floats smoothCoeff;
    BandCoefficients steadyRelease;
    Mask boosting; // all ones in a lane whose band's factor is above 0
    Floats gainLogNarrow;
    BandDoublesOf gainLog; // the same, widened
};

// The three recursions of one round, in one loop so that their latencies overlap instead of
// adding up, on local copies so that their memories stay in registers. `steady` when no chunk of
// the round is still in start-up averaging.
template <bool steady>
void runRecursions (CrossoverStage& crossoverStage, FollowerStage& followerStage, GainStage& gainStage,
                    int nSplit, int nFollow, int nGain)
{
    auto crossover = crossoverStage;
    auto followers = followerStage;
    auto gains = gainStage;
    const int length = nSplit > nFollow ? (nSplit > nGain ? nSplit : nGain) : (nFollow > nGain ? nFollow : nGain);

    for (int i = 0; i < length; ++i)
    {
        if (i < nSplit)
            crossover.step (i);
        if (i < nFollow)
            followers.step<steady> (i);
        if (i < nGain)
            gains.step<steady> (i);
    }

    crossoverStage = crossover;
    followerStage = followers;
    gainStage = gains;
}

// ---- The array kernels -----------------------------------------------------------------------

// The chunk's input, with every NaN or infinity read as silence, into the high band's arrays,
// where the crossovers read it; a missing right channel is silence.
void takeInput (Chunk& c, const float* left, const float* right)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* const in = ch == 0 ? left : right;
        float* const x = c.signal[TransientEngine::high][ch];
        if (in == nullptr)
            for (int i = 0; i < c.n; ++i)
                x[i] = 0.0f;
        else
            for (int i = 0; i < c.n; ++i)
                x[i] = steps::finiteOrZero (in[i]);
    }
}

// Splits each frame into its low, mid and high band from the crossovers' lowpasses, then takes
// level = ln(max(|right|, |left|) + 2^-23) of each band, for every frame of the chunk.
void levels (Chunk& c)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* const lowpass = c.lowpasses[ch];
        float* const low = c.signal[TransientEngine::low][ch];
        float* const mid = c.signal[TransientEngine::mid][ch];
        float* const high = c.signal[TransientEngine::high][ch];
        for (int i = 0; i < c.n; ++i)
        {
            const float lowLp = lowpass[2 * i], highLp = lowpass[2 * i + 1];
            low[i] = lowLp;
            mid[i] = highLp - lowLp;
            high[i] = high[i] - highLp;
        }
    }

    for (int i = 0; i < c.n; ++i)
    {
        float level[3];
        for (int band = 0; band < 3; ++band)
        {
            const float a0 = absolute (c.signal[band][0][i]), a1 = absolute (c.signal[band][1][i]);
            level[band] = (a1 < a0 ? a0 : a1) + logFloor;
        }
        logsOfPositive<true> (level, level);
        for (int band = 0; band < 3; ++band)
            c.work[band][i] = level[band];
    }
}

// From the transient measures t of N bands to their target log gains, for every frame of the
// chunk: d = 1 - e^min(0, t), the soft knee of width k and power p, then
// ln(max(m * y + 1, 2^-23)). Each step runs over the whole run of frames, the bands in lockstep,
// before the next begins, so that the processor works on many chains at once.
template <int N>
void kneeTargets (Chunk& c, const int (&bands)[N], const float (&kneeWidth)[3], const float (&kneePower)[3])
{
    float* t[N];
    float k[N], p[N], m[N], lineOffset[N], inverseWidth[N], scale[N];
    for (int v = 0; v < N; ++v)
    {
        t[v] = c.work[bands[v]];
        k[v] = kneeWidth[bands[v]];
        p[v] = kneePower[bands[v]];
        m[v] = c.amount[bands[v]];
        lineOffset[v] = k[v] / p[v] - k[v];
        inverseWidth[v] = 1.0f / k[v];
        scale[v] = k[v] / p[v];
    }
    alignas (32) float d[N][chunkSize], power[N][chunkSize];

    for (int i = 0; i < c.n; ++i)
    {
        float x[N];
        for (int v = 0; v < N; ++v)
            x[v] = t[v][i] < 0.0f ? t[v][i] : 0.0f;
        exponentials<true> (x, x);
        for (int v = 0; v < N; ++v)
            d[v][i] = 1.0f - x[v];
    }

    // The target is only as accurate as d and the final logarithm; the power's errors reach it
    // scaled down by y, at most k / p, so single precision does for the power.
    for (int i = 0; i < c.n; ++i)
    {
        float x[N];
        for (int v = 0; v < N; ++v)
            x[v] = d[v][i] > 0.0f ? d[v][i] * inverseWidth[v] : 1.0f;
        logsOfPositive<false> (x, x);
        for (int v = 0; v < N; ++v)
            x[v] = p[v] * x[v];
        exponentials<false> (x, x);
        for (int v = 0; v < N; ++v)
            power[v][i] = d[v][i] > 0.0f ? x[v] : 0.0f;
    }

    for (int i = 0; i < c.n; ++i)
    {
        float x[N];
        for (int v = 0; v < N; ++v)
        {
            const float y = d[v][i] >= k[v] ? lineOffset[v] + d[v][i] : power[v][i] * scale[v];
            const float gain = m[v] * y + 1.0f;
            x[v] = gain < logFloor ? logFloor : gain;
        }
        logsOfPositive<true> (x, x);
        for (int v = 0; v < N; ++v)
            t[v][i] = x[v];
    }
}

// Each band's target log gain from its transient measure. Between transients the peak stays
// within the threshold of the smooth level, every target is exactly 0 (unity gain) and the knee
// is skipped; the bands with transients go through it together.
void targets (Chunk& c, const float (&kneeWidth)[3], const float (&kneePower)[3])
{
    float* const perFrame = &c.frames[0][0];
    int anyExcess = 0;
    for (int j = 0; j < 4 * c.n; ++j)
        anyExcess |= perFrame[j] < 0.0f ? 1 : 0;

    if (anyExcess == 0)
    {
        for (int j = 0; j < 4 * c.n; ++j)
            perFrame[j] = 0.0f;
        return;
    }

    int active[3] {};
    int count = 0;
    for (int band = 0; band < 3; ++band)
    {
        float* const t = c.work[band];
        int excess = 0;
        for (int i = 0; i < c.n; ++i)
        {
            t[i] = c.frames[i][band];
            excess |= t[i] < 0.0f ? 1 : 0;
        }

        if (excess != 0)
            active[count++] = band;
        else
            for (int i = 0; i < c.n; ++i)
                t[i] = 0.0f;
    }

    if (count == 3)
        kneeTargets (c, active, kneeWidth, kneePower);
    else if (count == 2)
        kneeTargets (c, { active[0], active[1] }, kneeWidth, kneePower);
    else if (count == 1)
        kneeTargets (c, { active[0] }, kneeWidth, kneePower);

    for (int i = 0; i < c.n; ++i)
        for (int band = 0; band < 3; ++band)
            c.frames[i][band] = c.work[band][i];
}

// Turns each band's log gain into its gain and sums the weighted bands of the chunk's frames:
// out = high * gHigh + (low * gLow + mid * gMid), per channel, NaN from overflow as 0; a null
// outRight skips the right.
void applyGains (Chunk& c, float* outLeft, float* outRight)
{
    for (int i = 0; i < c.n; ++i)
    {
        float gain[3];
        for (int band = 0; band < 3; ++band)
            gain[band] = c.frames[i][band];
        exponentials<true> (gain, gain);
        for (int band = 0; band < 3; ++band)
            c.work[band][i] = gain[band];
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        float* const out = channel == 0 ? outLeft : outRight;
        if (out == nullptr)
            continue;

        const float* const low = c.signal[0][channel];
        const float* const mid = c.signal[1][channel];
        const float* const high = c.signal[2][channel];
        for (int i = 0; i < c.n; ++i)
            out[i] = steps::nanAsZero (high[i] * c.work[2][i] + (low[i] * c.work[0][i] + mid[i] * c.work[1][i]));
    }
}

// ---- Rest ------------------------------------------------------------------------------------

bool allZero (const float* x, int n)
{
    int nonZero = 0;
    for (int i = 0; i < n; ++i)
        nonZero |= x[i] != 0.0f ? 1 : 0;
    return nonZero == 0;
}

// True when a run of zeros as input would change no memory of the engine and give zeros out:
// start-up averaging is over, the crossover memories and log gains are zero, and each band's
// peak and smooth level are where silence leaves them (the one-pole steps of a silent frame
// return them unchanged, and the peak does not exceed the smooth level by the threshold, so the
// target stays at unity). After a few seconds of digital silence the engine settles there, and
// a silent block can then be skipped, with the same result as processing it.
bool restsOnSilence (const TransientEngine& e, const float* inLeft, const float* inRight, int numFrames)
{
    if (e.warmupCount < e.warmupLimit)
        return false;

    for (int ch = 0; ch < 2; ++ch)
        if (e.lowSplitState[ch] != 0.0f || e.highSplitState[ch] != 0.0f)
            return false;

    const float silentLevel = logOfPositive<true> (logFloor);
    const float w = e.warmupWeight;
    for (const auto& band : e.bands)
    {
        const float r = band.peakReleaseCoeff < w ? w : band.peakReleaseCoeff;
        const float q = band.smoothCoeff < w ? w : band.smoothCoeff;
        const float candidate = steps::onePole (r, band.peak, silentLevel);
        const float peak = candidate > silentLevel ? candidate : silentLevel;
        if (band.gainLog != 0.0f || peak != band.peak || steps::onePole (q, band.smooth, peak) != band.smooth
            || ! ((load (band.threshold) - band.peak) + band.smooth >= 0.0f))
            return false;
    }

    return allZero (inLeft, numFrames) && (inRight == nullptr || allZero (inRight, numFrames));
}
} // namespace

// A three-chunk pipeline. Each round splits one chunk into bands (and takes its levels), runs
// the followers over the chunk before it (and its targets) and the gain smoothing over the chunk
// before that (and its output). The three recursions of a round share one loop, so that their
// latencies overlap instead of adding up. Every frame still goes through every step in order.
void KESTROVA_BLOCK_PATH_FUNCTION (TransientEngine& engine, const float* inLeft, const float* inRight,
                                   float* outLeft, float* outRight, int numFrames)
{
    const ScopedFlushDenormals flush {};

    if (restsOnSilence (engine, inLeft, inRight, numFrames))
    {
        for (int i = 0; i < numFrames; ++i)
            outLeft[i] = 0.0f;
        if (outRight != nullptr)
            for (int i = 0; i < numFrames; ++i)
                outRight[i] = 0.0f;
        return;
    }

    Chunk chunks[3];
    const int numChunks = numFrames > 0 ? (numFrames + chunkSize - 1) / chunkSize : 0;
    const auto& bands = engine.bands;
    const float kneeWidth[3] { bands[0].kneeWidth, bands[1].kneeWidth, bands[2].kneeWidth };
    const float kneePower[3] { bands[0].kneePower, bands[1].kneePower, bands[2].kneePower };

    for (int round = 0; round < numChunks + 2; ++round)
    {
        Chunk* const splitting = round < numChunks ? &chunks[round % 3] : nullptr;
        Chunk* const following = round >= 1 && round - 1 < numChunks ? &chunks[(round - 1) % 3] : nullptr;
        Chunk* const gaining = round >= 2 ? &chunks[(round - 2) % 3] : nullptr;

        if (splitting != nullptr)
        {
            splitting->start = round * chunkSize;
            splitting->n = numFrames - splitting->start < chunkSize ? numFrames - splitting->start : chunkSize;
            splitting->steady = engine.warmupCount >= engine.warmupLimit;
            for (int i = 0; i < splitting->n; ++i)
            {
                splitting->weight[i] = engine.warmupWeight;
                if (engine.warmupCount < engine.warmupLimit)
                {
                    ++engine.warmupCount;
                    engine.warmupWeight = 1.0f / static_cast<float> (engine.warmupCount);
                }
            }
        }

        // Parameter changes are read once per chunk.
        if (following != nullptr)
            for (int band = 0; band < 3; ++band)
                following->amount[band] = load (bands[static_cast<std::size_t> (band)].amountFactor);

        const int nSplit = splitting != nullptr ? splitting->n : 0;
        const int nFollow = following != nullptr ? following->n : 0;
        const int nGain = gaining != nullptr ? gaining->n : 0;
        if (splitting != nullptr)
            takeInput (*splitting, inLeft + splitting->start, inRight != nullptr ? inRight + splitting->start : nullptr);

        // A stage without a chunk this round gets a chunk it never touches (its n is 0).
        CrossoverStage crossover (engine, splitting != nullptr ? *splitting : chunks[0]);
        FollowerStage followers (engine, following != nullptr ? *following : chunks[0]);
        GainStage gains (engine, gaining != nullptr ? *gaining : chunks[0]);
        const bool steady = (following == nullptr || following->steady) && (gaining == nullptr || gaining->steady);
        if (steady)
            runRecursions<true> (crossover, followers, gains, nSplit, nFollow, nGain);
        else
            runRecursions<false> (crossover, followers, gains, nSplit, nFollow, nGain);

        if (splitting != nullptr)
            levels (*splitting);
        if (following != nullptr)
            targets (*following, kneeWidth, kneePower);
        if (gaining != nullptr)
            applyGains (*gaining, outLeft + gaining->start, outRight != nullptr ? outRight + gaining->start : nullptr);

        crossover.store (engine);
        followers.store (engine);
        gains.store (engine);
    }
}

} // namespace kestrova
