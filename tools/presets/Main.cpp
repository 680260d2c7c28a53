// kestrova-presets: writes the factory preset files of every format from the preset table.
//
// usage: kestrova-presets --vst3 <folder>          one .vstpreset file per preset
//        kestrova-presets --lv2 <Kestrova.lv2>      presets.ttl and the manifest's entries

#include "Lv2Presets.h"
#include "Vst3PresetFile.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::String option = argc == 3 ? argv[1] : "";
    const juce::File target = argc == 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]) : juce::File();

    if (option == "--vst3")
    {
        if (! target.createDirectory())
        {
            std::cerr << "kestrova-presets: cannot create " << target.getFullPathName() << '\n';
            return 1;
        }
        for (const auto& preset : kestrova::factoryPresets)
        {
            const auto file = target.getChildFile (juce::String (preset.name) + ".vstpreset");
            const auto bytes = kestrova::makeVst3PresetFile (preset);
            if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            {
                std::cerr << "kestrova-presets: cannot write " << file.getFullPathName() << '\n';
                return 1;
            }
        }
        return 0;
    }

    if (option == "--lv2")
    {
        if (const auto error = kestrova::writeLv2Presets (target); error.isNotEmpty())
        {
            std::cerr << "kestrova-presets: " << error << '\n';
            return 1;
        }
        return 0;
    }

    std::cerr << "usage: kestrova-presets --vst3 <folder> | --lv2 <Kestrova.lv2>\n";
    return 2;
}
