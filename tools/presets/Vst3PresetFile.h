#pragma once

#include "processor/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace kestrova
{

// A factory preset as a VST3 preset file (.vstpreset): the header with the plug-in's processor
// class ID, the component state that the plug-in saves with these values (bypass off), the
// controller state (empty, as the plug-in saves it) and the metadata (name, description, plug-in
// name and category). A host that loads the file and saves a preset gets the same bytes.
juce::MemoryBlock makeVst3PresetFile (const FactoryPreset& preset);

// The plug-in's own state (the processor's tree) from a .vstpreset file made for Kestrova, by a
// host or by makeVst3PresetFile; otherwise nothing, and `error` says why in a sentence for the
// user (not a VST3 preset, truncated or damaged, made for another plug-in, or from a newer format
// version). Every read is bounded by the file's size.
std::optional<juce::MemoryBlock> readVst3PresetState (const juce::MemoryBlock& file, juce::String& error);

} // namespace kestrova
