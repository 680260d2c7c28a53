#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace kestrova
{

// A factory preset: a starting point that the hosts' preset browsers list. The values are in
// the parameters' own units, each a legal step of its parameter.
struct FactoryPreset
{
    const char* name;
    const char* description; // one line
    float bassAmount, lowCrossover, midAmount, highCrossover, trebleAmount, sensitivity;

    // The six values with their parameter IDs, in layout order.
    std::array<std::pair<const char*, float>, 6> values() const;

    // Where the preset lives under a base address: "kick-punch" for "Kick Punch".
    juce::String slug() const;
};

// Every factory preset file (VST3, LV2) is made from this table.
extern const std::array<FactoryPreset, 10> factoryPresets;

// The preset of that name, ignoring case; null if there is none.
const FactoryPreset* findFactoryPreset (const juce::String& name);

// The plug-in's own state with the preset's six values, as the processor saves it once they are
// set: a tree "Kestrova" with one "PARAM" child per parameter, in ascending ID order.
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);

} // namespace kestrova
