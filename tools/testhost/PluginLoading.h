#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// The plug-ins that a JUCE plug-in format finds at a path, as a host finds them: in the file itself
// or, for a bundle whose module JUCE opens only as a file (VST3 on Windows), in the bundle's folders.
juce::OwnedArray<juce::PluginDescription> findPluginTypes (juce::AudioPluginFormat& format,
                                                           const juce::String& fileOrIdentifier);

// Creates an instance of the first plug-in that a JUCE plug-in format (for example
// juce::VST3PluginFormat with the path of a ".vst3" bundle) finds at a path, the way a host
// loads it. Call on the message thread. Returns nullptr and sets error when nothing loads.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& fileOrIdentifier,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

} // namespace kestrova
