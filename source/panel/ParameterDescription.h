#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// What a parameter of the plug-in does, in a user's words, for a screen reader to read after
// the control's name; empty for a parameter the plug-in does not define.
juce::String describeParameter (const juce::AudioProcessorParameter& parameter);

// The name a screen reader reads for a parameter's control: the parameter's name, and for the two
// that share the name "Crossover" the bands between which each one lies.
juce::String accessibleNameOf (const juce::AudioProcessorParameter& parameter);

} // namespace kestrova
