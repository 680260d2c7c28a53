#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrova
{

// A two-bar drum loop at 120 bpm (kick, snare, closed and open hi-hats): 4 seconds of stereo
// at `sampleRate`, synthesised the same way on every run. It peaks at -12 dBFS so that attacks
// lifted by the effect stay below full scale.
juce::AudioBuffer<float> makeDemoClip (double sampleRate);

} // namespace kestrova
