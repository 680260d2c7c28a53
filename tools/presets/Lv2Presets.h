#pragma once

#include <juce_core/juce_core.h>

namespace kestrova
{

// Writes the factory presets into the built LV2 bundle: presets.ttl with each preset's label,
// description and the plug-in's state, and their entries in manifest.ttl (replacing the entries
// an earlier run wrote, so that running again changes nothing). Returns an error, or empty.
juce::String writeLv2Presets (const juce::File& bundle);

} // namespace kestrova
