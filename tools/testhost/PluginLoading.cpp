#include "PluginLoading.h"

namespace kestrova
{

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format,
                                                       const juce::String& fileOrIdentifier,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = format.getName() + " finds no plug-in in " + fileOrIdentifier;
        return nullptr;
    }

    return format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
}

} // namespace kestrova
