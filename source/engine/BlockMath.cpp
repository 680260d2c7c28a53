#include "BlockMath.h"

#include <cstdint>

// Plain loops that the compiler vectorises: no calls, bit patterns read through
// __builtin_bit_cast, choices written as selects. Each kernel is compiled for AVX-512, for AVX2
// and for baseline x86-64 (SSE2), and the loader picks the widest that the CPU runs. With FP
// contraction off no build fuses a multiply and an add, so all give identical results.

// Sanitizer builds keep the baseline only: the loader runs the selection before a sanitizer's
// run time is up, and the instrumented selector crashes there.
#if defined(__x86_64__) && defined(__ELF__) && ! defined(__clang__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define KESTROVA_VECTOR_KERNEL __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define KESTROVA_VECTOR_KERNEL
#endif

namespace kestrova
{
namespace
{
constexpr float logFloor = 1.1920928955078125e-7f; // 2^-23, as in the per-sample engine

// ln(2) split so that n * ln2High is exact for every exponent n of a float.
constexpr float ln2High = 0.693359375f;
constexpr float ln2Low = -2.12194440e-4f;

inline std::int32_t bitsOf (float x) { return __builtin_bit_cast (std::int32_t, x); }
inline float floatOf (std::int32_t bits) { return __builtin_bit_cast (float, bits); }

// Natural logarithm of a positive normal float: x = m * 2^e with m in [sqrt(1/2), sqrt(2)),
// ln(1 + f) for f = m - 1 as f - f^2/2 + f^3 P(f) with a minimax polynomial P. Summing the three
// parts in double and rounding once makes the result nearly always correctly rounded; in single
// precision it is within a few units in the last place.
template <bool finishInDouble>
inline float logOfPositive (float x)
{
    constexpr double ln2 = 0.6931471805599453;
    const std::int32_t bits = bitsOf (x);
    const float mantissa = floatOf ((bits & 0x007fffff) | 0x3f800000); // [1, 2)
    const bool halve = mantissa > 1.41421356f;
    const std::int32_t exponent = (bits >> 23) - 127 + (halve ? 1 : 0);
    const float f = (halve ? mantissa * 0.5f : mantissa) - 1.0f; // exact

    float poly = 7.0376836292e-2f;
    poly = poly * f - 1.1514610310e-1f;
    poly = poly * f + 1.1676998740e-1f;
    poly = poly * f - 1.2420140846e-1f;
    poly = poly * f + 1.4249322787e-1f;
    poly = poly * f - 1.6668057665e-1f;
    poly = poly * f + 2.0000714765e-1f;
    poly = poly * f - 2.4999993993e-1f;
    poly = poly * f + 3.3333331174e-1f;

    const float f2 = f * f;
    const float tail = f * f2 * poly - 0.5f * f2;
    if (! finishInDouble)
        return (f + tail) + static_cast<float> (exponent) * 0.693147182f;
    return static_cast<float> ((static_cast<double> (exponent) * ln2 + static_cast<double> (f))
                               + static_cast<double> (tail));
}

// e^x; x is limited to [-87, 88], where the result is a normal float (below -87 the engine's
// results no longer depend on the exact value). x = n ln 2 + r with |r| <= ln(2) / 2, e^r as
// 1 + r + r^2 P(r) with a minimax polynomial P, 2^n put into the exponent. Finished in double the
// result is nearly always correctly rounded; in single precision within a few units.
template <bool finishInDouble>
inline float exponential (float x)
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr double ln2 = 0.6931471805599453;
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

    x = x < -87.0f ? -87.0f : x;
    x = x > 88.0f ? 88.0f : x;
    const float shifted = x * log2e + roundingShift;
    const float n = shifted - roundingShift;
    const std::int32_t exponentBits = (bitsOf (shifted) - bitsOf (roundingShift)) * (1 << 23);
    const double r = finishInDouble ? static_cast<double> (x) - static_cast<double> (n) * ln2 : 0.0;
    const float rf = finishInDouble ? static_cast<float> (r) : (x - n * ln2High) - n * ln2Low;

    float poly = 1.9875691500e-4f;
    poly = poly * rf + 1.3981999507e-3f;
    poly = poly * rf + 8.3334519073e-3f;
    poly = poly * rf + 4.1665795894e-2f;
    poly = poly * rf + 1.6666665459e-1f;
    poly = poly * rf + 5.0000001201e-1f;
    const float y = finishInDouble ? static_cast<float> ((1.0 + r) + static_cast<double> (poly * (rf * rf)))
                                   : (poly * (rf * rf) + rf) + 1.0f;
    return floatOf (bitsOf (y) + exponentBits);
}

inline float absolute (float x) { return floatOf (bitsOf (x) & 0x7fffffff); }
} // namespace

KESTROVA_VECTOR_KERNEL
void bandLevels (const float* s0, const float* s1, float* level, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float a0 = absolute (s0[i]), a1 = absolute (s1[i]);
        level[i] = logOfPositive<true> ((a1 < a0 ? a0 : a1) + logFloor);
    }
}

KESTROVA_VECTOR_KERNEL
void targetGains (float* t, float kneeWidth, float kneePower, float amountFactor, int n)
{
    const float k = kneeWidth, p = kneePower, m = amountFactor;
    const float lineOffset = k / p - k, inverseWidth = 1.0f / k, scale = k / p;

    // Taken in groups: between transients the peak stays within the threshold of the smooth
    // level, every target is exactly 0 (unity gain) and the knee need not be evaluated.
    constexpr int group = 8;
    for (int start = 0; start < n; start += group)
    {
        float* const g = t + start;
        const int length = n - start < group ? n - start : group;

        int anyExcess = 0;
        for (int i = 0; i < length; ++i)
            anyExcess |= g[i] < 0.0f ? 1 : 0;

        if (anyExcess == 0)
        {
            for (int i = 0; i < length; ++i)
                g[i] = 0.0f;
            continue;
        }

        for (int i = 0; i < length; ++i)
        {
            // The target is only as accurate as d and the final logarithm; the power's errors
            // reach it scaled down by y, at most k / p, so single precision does for the power.
            const float d = 1.0f - exponential<true> (g[i] < 0.0f ? g[i] : 0.0f);
            const float ratio = d * inverseWidth;
            const float power = d > 0.0f ? exponential<false> (p * logOfPositive<false> (d > 0.0f ? ratio : 1.0f)) : 0.0f;
            const float y = d >= k ? lineOffset + d : power * scale;
            const float gain = m * y + 1.0f;
            g[i] = logOfPositive<true> (gain < logFloor ? logFloor : gain);
        }
    }
}

KESTROVA_VECTOR_KERNEL
void expInPlace (float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = exponential<true> (x[i]);
}

KESTROVA_VECTOR_KERNEL
void mixBands (const float* low, const float* mid, const float* high,
               const float* gLow, const float* gMid, const float* gHigh, float* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = high[i] * gHigh[i] + (low[i] * gLow[i] + mid[i] * gMid[i]);
}

} // namespace kestrova
