#pragma once

namespace kestrova
{
class TransientEngine;

// The block path of TransientEngine::processBlock, built for three instruction sets from one
// source: baseline x86-64 (SSE2), which runs anywhere, AVX2 and AVX-512, for CPUs that have
// them. All give identical results.
void processBlockBaseline (TransientEngine&, const float* inLeft, const float* inRight,
                           float* outLeft, float* outRight, int numFrames);
void processBlockAvx2 (TransientEngine&, const float* inLeft, const float* inRight,
                       float* outLeft, float* outRight, int numFrames);
void processBlockAvx512 (TransientEngine&, const float* inLeft, const float* inRight,
                         float* outLeft, float* outRight, int numFrames);

} // namespace kestrova
