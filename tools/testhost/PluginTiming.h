#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova
{

// A plug-in instance loaded for timing, with the format that loaded it: an LV2 instance refers
// to its format's lilv world, so the format must outlive the instance (members are destroyed in
// reverse order).
struct TimedPlugin
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Loads a plug-in as a host does and prepares it for stereo blocks of `blockSize` at 48 kHz.
// `formatName` is "VST3" (fileOrUri: the bundle's path) or "LV2" (fileOrUri: the plug-in's URI;
// lv2Folder, when not empty, a folder whose bundles are read besides the default ones). Call on
// the message thread. Returns an empty instance and sets error when nothing loads.
TimedPlugin loadForTiming (const juce::String& formatName, const juce::String& fileOrUri,
                           const juce::String& lv2Folder, int blockSize, juce::String& error);

// Gives Kestrova the settings of the engine benchmarks (audible amounts, a sensitive threshold,
// crossovers at 200 Hz and 3 kHz), through its host-visible parameters.
void applyKestrovaBenchmarkSettings (juce::AudioPluginInstance& instance);

// Feeds a prepared instance blocks of the looped timing input (fresh input in every block) for
// about `seconds` of wall time per round and returns the fastest round's time per frame in
// nanoseconds. The first second of audio is a warm-up, not timed.
double nanosecondsPerFrame (juce::AudioPluginInstance& instance, int blockSize, double seconds, int rounds);

// The input of every timing: the stereo demo drum loop at 48 kHz, made once, so that every
// plug-in sees exactly the same audio.
const juce::AudioBuffer<float>& timingInput();

} // namespace kestrova
