#pragma once

#include "TransientEngine.h"

namespace kestrova
{

// Runs the engine in place over `numSamples` frames of `channels`, choosing the routing from
// the active input and output counts: mono->mono, stereo->stereo, mono->stereo, stereo->mono.
// Mono input feeds the engine's right input with 0. Any other combination leaves the
// channels untouched; `numChannels` bounds every channel the routing may touch.
void processChannels (TransientEngine& engine, float* const* channels, int numChannels,
                      int activeInputs, int activeOutputs, int numSamples);

} // namespace kestrova
