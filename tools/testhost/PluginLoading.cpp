/*
 * Finds the plug-in types that a JUCE format sees at a path and creates an instance of the first
 * one. loadPlugin builds on findPluginTypes and hands any failure back through `error`.
 */
#include "PluginLoading.h"

namespace kestrova
{

juce::OwnedArray<juce::PluginDescription> findPluginTypes (juce::AudioPluginFormat& format,
                                                           const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> types;
    // Found types are appended to `types`; a folder's modules are searched recursively only when
    // the path itself yields none.
    format.findAllTypesForFile (types, fileOrIdentifier);

    // JUCE 7's VST3 hosting on Windows opens only the module file inside a bundle.
    if (types.isEmpty() && juce::File (fileOrIdentifier).isDirectory())
        for (const auto& module : format.searchPathsForPlugins (juce::FileSearchPath (fileOrIdentifier), true))
            format.findAllTypesForFile (types, module);

    // Empty when neither the path nor, for a folder, any module inside it names a plug-in.
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& fileOrIdentifier,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    const auto types = findPluginTypes (format, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = format.getName() + " finds no plug-in in " + fileOrIdentifier;
        return nullptr;
    }

    // Only the first type is created and any others in the module are ignored; JUCE fills `error`
    // when creation fails.
    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

} // namespace kestrova
