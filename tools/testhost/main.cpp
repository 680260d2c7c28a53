// kestrova-testhost: prints what a host reads from a VST3 bundle, first from the raw module
// (factory and class descriptions, compatibility JSON), then from an instance created through
// JUCE's VST3 hosting (buses and parameters, with their IDs, texts and ranges).

#include "PluginLoading.h"
#include "Vst3Module.h"

#include <iostream>

namespace
{
// Runs two passes over one bundle path: main checks the arguments, starts JUCE, and calls
// printModule and then printInstance. A failing printModule ends the run before any instance is
// created. Both passes return 1 when loading fails, with the error on stderr, and 0 otherwise,
// while a wrong argument count returns 2. All findings go to stdout.
int printModule (const std::string& bundlePath)
{
    const kestrova::Vst3Module module (bundlePath);

    if (! module.isLoaded())
    {
        std::cerr << module.getError() << '\n';
        return 1;
    }

    if (const auto info = module.getFactoryInfo())
        std::cout << "factory: " << info->vendor << ", " << info->url << ", " << info->email
                  << ", flags " << info->flags << '\n';

    // countClasses is asked again on every pass, and classes without a Unicode description are
    // still counted and reported by index.
    for (int index = 0; index < module.countClasses(); ++index)
    {
        const auto info = module.getClassInfoUnicode (index);

        if (! info)
        {
            std::cout << "class " << index << ": no description\n";
            continue;
        }

        std::cout << "class " << index << ": " << info->category << '\n'
                  << "  name " << kestrova::toUtf8 (info->name) << ", ID " << kestrova::toHexString (info->cid) << '\n'
                  << "  subcategories \"" << info->subCategories << "\", version " << kestrova::toUtf8 (info->version)
                  << ", SDK " << kestrova::toUtf8 (info->sdkVersion) << '\n'
                  << "  cardinality " << info->cardinality << ", flags " << info->classFlags << '\n';

        // The class ID comes from the Unicode description, so only described classes are asked for
        // compatibility JSON.
        if (const auto json = module.getCompatibilityJson (info->cid))
            std::cout << "  compatibility " << *json << '\n';
    }

    return 0;
}

int printInstance (const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::String error;
    const auto instance = kestrova::loadPlugin (format, bundlePath, 48000.0, 512, error);

    if (instance == nullptr)
    {
        std::cerr << error << '\n';
        return 1;
    }

    std::cout << "instance: " << instance->getName() << ", " << instance->getTotalNumInputChannels() << " in, "
              << instance->getTotalNumOutputChannels() << " out\n";

    for (auto* parameter : instance->getParameters())
    {
        // Parameters that are not HostedAudioProcessorParameter print an empty ID rather than
        // being skipped.
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        // The range is shown as the texts at normalised values 0 and 1, and every text is capped
        // at 100 characters.
        std::cout << "  parameter " << parameter->getParameterIndex() << ": " << parameter->getName (100)
                  << " (ID " << (hosted != nullptr ? hosted->getParameterID() : juce::String()) << ") = "
                  << parameter->getCurrentValueAsText() << " (default "
                  << parameter->getText (parameter->getDefaultValue(), 100) << ", range "
                  << parameter->getText (0.0f, 100) << " to " << parameter->getText (1.0f, 100) << ", "
                  << parameter->getNumSteps() << " steps)\n";
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kestrova-testhost <path of a .vst3 bundle>\n";
        return 2;
    }

    // The initialiser stays alive through both passes, because printInstance depends on JUCE's
    // hosting.
    const juce::ScopedJuceInitialiser_GUI juce;

    // A nonzero result from the raw module pass is returned as is, and no JUCE instance is
    // attempted.
    if (const auto result = printModule (argv[1]); result != 0)
        return result;

    return printInstance (argv[1]);
}
