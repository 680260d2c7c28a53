#pragma once

namespace kestrova
{
class TransientEngine;

// The block path of TransientEngine::processBlock, built from one source for several instruction
// sets. All give identical results.

// x86-64: baseline (SSE2), which runs on every such CPU, and AVX2 and AVX-512 for CPUs that have
// them.
#if defined(__x86_64__)
void processBlockBaseline (TransientEngine&, const float* inLeft, const float* inRight,
                           float* outLeft, float* outRight, int numFrames);
void processBlockAvx2 (TransientEngine&, const float* inLeft, const float* inRight,
                       float* outLeft, float* outRight, int numFrames);
void processBlockAvx512 (TransientEngine&, const float* inLeft, const float* inRight,
                         float* outLeft, float* outRight, int numFrames);
#endif

// Portable vector code: the block path of every other CPU (NEON on arm64). On x86-64 only the
// tests call it, to hold it to the baseline build bit for bit.
void processBlockPortable (TransientEngine&, const float* inLeft, const float* inRight,
                           float* outLeft, float* outRight, int numFrames);

} // namespace kestrova
