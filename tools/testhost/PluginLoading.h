#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// Creates an instance of the first plug-in that a JUCE plug-in format (for example
// juce::VST3PluginFormat with the path of a ".vst3" bundle) finds at a path, the way a host
// loads it. Call on the message thread. Returns nullptr and sets error when nothing loads.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& fileOrIdentifier,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

} // namespace kestrova
