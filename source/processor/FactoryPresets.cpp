/*
 * Holds the factory presets as a table and turns an entry into what preset files need: its values
 * paired with parameter IDs, a file-name slug and the plug-in's saved state. Each row lists its
 * values in the struct's field order: bass amount, low crossover, mid amount, high crossover,
 * treble amount, then sensitivity. Lookup by name is a case-insensitive linear search.
 */
#include "FactoryPresets.h"

#include "ParameterLayout.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

namespace kestrova
{

// Amounts in dB, crossovers in Hz, then the Sensitivity index (0 least, 11 most sensitive). The
// crossovers put the attacks that a preset is for in the bands it raises; kestrova-render's plot
// of the band gains shows whether a setting lifts those attacks and leaves the rest at 1.
const std::array<FactoryPreset, 10> factoryPresets { {
    //                                                                                       bass   low   mid   high  treble sens
    { "Kick Punch", "More beater and click on a kick drum, the rest of the kit untouched", 9.0f, 120.0f, 3.0f, 3000.0f, 0.0f, 6.0f },
    { "Snare Crack", "Brings a snare's stick attack forward without more ring", 0.0f, 200.0f, 8.0f, 2500.0f, 6.0f, 6.0f },
    { "Drum Bus", "Livelier attacks across a whole kit, evenly over the three bands", 5.0f, 150.0f, 4.0f, 3500.0f, 4.0f, 5.0f },
    { "Hi-Hats Forward", "Crisper hi-hat and cymbal strikes, lows and mids left alone", 0.0f, 200.0f, 0.0f, 4500.0f, 9.0f, 7.0f },
    { "Acoustic Guitar Pick", "Clearer pick attack on strummed or picked acoustic guitar", 0.0f, 250.0f, 5.0f, 2500.0f, 7.0f, 8.0f },
    { "Bass Pluck", "More finger or pick attack on an electric or upright bass", 6.0f, 100.0f, 7.0f, 2000.0f, 0.0f, 7.0f },
    { "Piano Attacks", "Firmer hammer attacks on piano without a harder tone", 2.0f, 200.0f, 5.0f, 3000.0f, 3.0f, 8.0f },
    { "Percussion Loop", "Sharper hand drums, shakers and tambourine in a loop", 3.0f, 250.0f, 6.0f, 3000.0f, 8.0f, 6.0f },
    { "More Life", "A subtle lift of every attack, for any track that sounds flat", 3.0f, 200.0f, 3.0f, 3000.0f, 3.0f, 5.0f },
    { "Maximum", "Every band at its strongest and most sensitive, for sound design", 16.0f, 200.0f, 16.0f, 3000.0f, 16.0f, 11.0f },
} };

std::array<std::pair<const char*, float>, 6> FactoryPreset::values() const
{
    return { { { parameterIds::bassAmount, bassAmount },
               { parameterIds::lowCrossover, lowCrossover },
               { parameterIds::midAmount, midAmount },
               { parameterIds::highCrossover, highCrossover },
               { parameterIds::trebleAmount, trebleAmount },
               { parameterIds::sensitivity, sensitivity } } };
}

juce::String FactoryPreset::slug() const
{
    juce::String result;
    // The name is lower-cased, then each character that is not a letter or digit becomes one dash,
    // with no collapsing. "Hi-Hats Forward" gives "hi-hats-forward", and two spaces in a row would
    // give two dashes.
    for (const auto character : juce::String (name).toLowerCase())
        result << (juce::CharacterFunctions::isLetterOrDigit (character) ? juce::String::charToString (character)
                                                                          : juce::String ("-"));
    return result;
}

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    // The first entry whose name matches wins, and an empty or unknown name gives null.
    const auto found = std::find_if (factoryPresets.begin(), factoryPresets.end(),
                                     [&name] (const FactoryPreset& preset) { return name.equalsIgnoreCase (preset.name); });
    return found != factoryPresets.end() ? &*found : nullptr;
}

juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    auto values = preset.values();
    // The IDs are compared as strings, so the children come out in ascending ID order whatever
    // order values() returns.
    std::sort (values.begin(), values.end(),
               [] (const auto& a, const auto& b) { return juce::String (a.first) < juce::String (b.first); });

    juce::ValueTree state ("Kestrova");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        // The value is widened to double, the floating type a ValueTree property holds.
        child.setProperty ("value", static_cast<double> (value), nullptr);
        state.appendChild (child, nullptr);
    }

    juce::MemoryBlock block;
    // With false, the stream writes into the block from its start instead of appending to data
    // already there.
    juce::MemoryOutputStream stream (block, false);
    state.writeToStream (stream);
    // Flushing trims the block to exactly the bytes written before it is returned.
    stream.flush();
    return block;
}

} // namespace kestrova
