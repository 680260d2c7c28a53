/*
 * Turns a preset into a list of parameter settings, and lists the factory presets. A preset is
 * either a factory preset by name or a .vstpreset file. A file is size-checked, loaded, unwrapped
 * to its state bytes and parsed into a tree, and it must hold a finite number for every parameter
 * ID. Any failure yields an error and no settings.
 */
#include "PresetSettings.h"

#include "ParameterSettings.h"
#include "Vst3PresetFile.h"
#include "processor/FactoryPresets.h"
#include "processor/ParameterLayout.h"
#include "processor/StateReader.h"

#include <cmath>

namespace kestrova
{
namespace
{
// Far more than any preset of ours (about 1 kB): a larger file is not one.
constexpr juce::int64 maximumPresetFileSize = 1 << 20;

std::vector<ParameterSetting> settingsOf (const FactoryPreset& preset)
{
    std::vector<ParameterSetting> settings;
    for (const auto& [id, value] : preset.values())
        settings.push_back ({ id, value });
    return settings;
}

PresetSettings fromFile (const juce::File& file)
{
    const auto name = "preset file \"" + file.getFullPathName() + "\"";

    // Checked before loading, so a file above 1,048,576 bytes is never read into memory.
    if (file.getSize() > maximumPresetFileSize)
        return { {}, name + " is too large to be a preset" };

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return { {}, "cannot read " + name };

    juce::String error;
    const auto state = readVst3PresetState (bytes, error);
    if (! state.has_value())
        return { {}, name + ": " + error };

    const auto tree = readStateTree (state->getData(), state->getSize());
    std::vector<ParameterSetting> settings;
    for (const auto* id : parameterIds::all)
    {
        // A missing child gives an invalid tree whose value is void, which fails the numeric test
        // below.
        const auto child = tree.getChildWithProperty ("id", juce::String (id));
        const auto& value = child.getProperty ("value");
        if (! (value.isDouble() || value.isInt() || value.isInt64()) || ! std::isfinite (static_cast<double> (value)))
            return { {}, name + ": its state is damaged (no value for " + id + ")" };
        settings.push_back ({ id, static_cast<double> (value) });
    }
    return { settings, {} };
}
} // namespace

PresetSettings findPresetSettings (const juce::String& nameOrFile, const juce::File& workingDirectory)
{
    // Factory names are tried first, so a file whose name matches a factory preset is never read.
    if (const auto* preset = findFactoryPreset (nameOrFile))
        return { settingsOf (*preset), {} };

    const auto file = workingDirectory.getChildFile (nameOrFile);
    if (file.existsAsFile())
        return fromFile (file);

    return { {}, "no factory preset or preset file \"" + nameOrFile + "\" (--list-presets shows the presets)" };
}

juce::String describeFactoryPresets (juce::AudioProcessor& processor)
{
    juce::String text;
    for (const auto& preset : factoryPresets)
    {
        // Outcomes are ignored; each preset's values are applied to the same processor and then
        // read back for its line.
        for (const auto& setting : settingsOf (preset))
            applyParameterSetting (processor, setting);
        text << preset.name << ": " << describeCurrentValues (processor) << "\n    " << preset.description << "\n";
    }
    return text;
}

} // namespace kestrova
