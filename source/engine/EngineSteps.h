#pragma once

#include <atomic>
#include <cstdint>

// Steps that the per-sample engine and the block path share, rounded the same way in both.
namespace kestrova::steps
{

// 2^-23: the floor that keeps every logarithm of a level or a gain finite.
inline constexpr float logFloor = 1.1920928955078125e-7f;

// (1 - c) * old + c * x with the product c * x in single precision and the rest in double.
inline double onePoleUnrounded (float c, float old, float x)
{
    const float cx = c * x;
    return (1.0 - static_cast<double> (c)) * static_cast<double> (old) + static_cast<double> (cx);
}

inline float onePole (float c, float old, float x)
{
    return static_cast<float> (onePoleUnrounded (c, old, x));
}

// A NaN or an infinity from upstream would stay in every memory it reaches; such a sample (all
// exponent bits set) is read as silence instead. A select on the bits, without a branch.
inline float finiteOrZero (float x)
{
    return (__builtin_bit_cast (std::uint32_t, x) & 0x7f800000u) == 0x7f800000u ? 0.0f : x;
}

// Input near the float maximum can give two bands of opposite infinite sign, whose weighted sum
// is NaN. The output may overflow to an infinity there but never hands a NaN downstream.
inline float nanAsZero (float x)
{
    return x == x ? x : 0.0f;
}

// Parameter-driven fields are single 32-bit values written and read whole; no ordering is needed.
inline float load (const std::atomic<float>& value)
{
    return value.load (std::memory_order_relaxed);
}

} // namespace kestrova::steps
