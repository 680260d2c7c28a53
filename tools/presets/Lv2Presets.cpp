/*
 * Turns the factory preset table into LV2 preset data inside a built bundle. presetBodies writes
 * one Turtle resource per preset into presets.ttl, holding its label, comment and state in the
 * form JUCE's wrapper restores. manifestEntries lists the same URIs in manifest.ttl and points
 * them at presets.ttl; both build their URIs through presetUri, so the two files always agree.
 * writeLv2Presets keeps the manifest text before manifestMarker, writes presets.ttl, then appends
 * the marker and the entries.
 */
#include "Lv2Presets.h"

#include "processor/FactoryPresets.h"

namespace kestrova
{
namespace
{

const juce::String pluginUri (JucePlugin_LV2URI);

// JUCE's LV2 wrapper saves the whole state under this key, as an atom:String holding JUCE's base64
// form of getStateInformation's bytes, and restores it from there.
const juce::String stateKey (pluginUri + ":StateString");

// The manifest is JUCE's up to this line and ours after it; a later run replaces what follows.
const juce::String manifestMarker ("# Factory presets, written by kestrova-presets\n");

const juce::String prefixes ("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n");

juce::String presetUri (const FactoryPreset& preset)
{
    return pluginUri + "/presets/" + preset.slug();
}

juce::String literal (const juce::String& text)
{
    // Backslashes are escaped before quotes, so the backslash added for a quote is not doubled
    // again: a name a"b becomes "a\"b".
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

juce::String manifestEntries()
{
    juce::String text (manifestMarker + prefixes);
    for (const auto& preset : factoryPresets)
        text << "\n<" << presetUri (preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}

juce::String presetBodies()
{
    juce::String text (prefixes);
    for (const auto& preset : factoryPresets)
        text << "\n<" << presetUri (preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << literal (preset.name) << " ;\n"
             << "\trdfs:comment " << literal (preset.description) << " ;\n"
             << "\tstate:state [\n"
             << "\t\t<" << stateKey << "> \"" << factoryPresetState (preset).toBase64Encoding() << "\"\n"
             << "\t] .\n";
    return text;
}

} // namespace

juce::String writeLv2Presets (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (! manifest.existsAsFile())
        return "no LV2 bundle at " + bundle.getFullPathName();

    // upToFirstOccurrenceOf gives the whole text when the marker is absent, so a first run keeps
    // all of JUCE's manifest, and a later run drops only what an earlier run appended.
    const auto juceEntries = manifest.loadFileAsString().upToFirstOccurrenceOf (manifestMarker, false, false);
    const auto presets = bundle.getChildFile ("presets.ttl");
    // presets.ttl is written before the manifest is touched, so a failure here leaves manifest.ttl
    // as it was.
    if (! presets.replaceWithText (presetBodies(), false, false, "\n"))
        return "cannot write " + presets.getFullPathName();
    if (! manifest.replaceWithText (juceEntries + manifestEntries(), false, false, "\n"))
        return "cannot write " + manifest.getFullPathName();
    return {};
}

} // namespace kestrova
