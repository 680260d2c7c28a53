#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrova
{

// What became of one setting: an error (the parameter is unchanged) or, when the value asked
// for is not a legal one, a warning that names the value used instead.
struct SettingOutcome
{
    juce::String error;
    juce::String warning;
};

// Finds the parameter by ID, else by name ignoring case, and sets it as a host does: through
// its normalised value, which snaps the value to the parameter's steps and range. A name
// shared by several parameters is an error that lists their IDs.
SettingOutcome applyParameterSetting (juce::AudioProcessor& processor, const ParameterSetting& setting);

// One line per parameter in the host's order: ID, name, range, step and default.
juce::String describeParameters (juce::AudioProcessor& processor);

// The current values as "Name value" pairs, e.g. for a caption.
juce::String describeCurrentValues (juce::AudioProcessor& processor);

} // namespace kestrova
