#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kestrova
{

// The six values of a preset as settings by parameter ID, or an error that says why there are
// none.
struct PresetSettings
{
    std::vector<ParameterSetting> settings;
    juce::String error;
};

// `nameOrFile` names a factory preset (ignoring case) or a .vstpreset file saved for Kestrova,
// relative to `workingDirectory`. A file is read whole only when it is small enough to be a
// preset, and its state must hold a value for every parameter.
PresetSettings findPresetSettings (const juce::String& nameOrFile, const juce::File& workingDirectory);

// Each factory preset: its name and values as `processor` shows them once they are set, and on
// the next line its description.
juce::String describeFactoryPresets (juce::AudioProcessor& processor);

} // namespace kestrova
