#pragma once

namespace kestrova
{

// Array kernels of the engine's block path: the logarithms and exponentials of a run of samples,
// computed many at a time. They run the same IEEE operations on every instruction set, so the
// run-time choice of the widest one the CPU has changes the speed, never a result.

// level[i] = ln(max(|s1[i]|, |s0[i]|) + 2^-23): one band's detector level, the louder channel's.
void bandLevels (const float* s0, const float* s1, float* level, int n);

// From a band's transient measure t (threshold - peak + smooth) to its target log gain:
// d = 1 - e^min(0, t), the soft knee of width k and power p, then ln(max(m * y + 1, 2^-23)).
// Overwrites t with the target.
void targetGains (float* t, float kneeWidth, float kneePower, float amountFactor, int n);

// x[i] = e^x[i], for the band gains.
void expInPlace (float* x, int n);

// out[i] = high[i] * gHigh[i] + (low[i] * gLow[i] + mid[i] * gMid[i]): the weighted bands summed.
void mixBands (const float* low, const float* mid, const float* high,
               const float* gLow, const float* gMid, const float* gHigh, float* out, int n);

} // namespace kestrova
