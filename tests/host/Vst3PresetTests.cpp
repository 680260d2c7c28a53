// The factory presets' .vstpreset files from the build, loaded into the built VST3 bundle as a
// host loads a preset: with the VST3 SDK's preset reader, which checks the class ID, hands the
// component chunk to the audio module's setState, then to the edit controller's
// setComponentState, and the controller chunk to the controller's setState.

#include "../support/BuildPaths.h"
#include "Vst3HostContext.h"
#include "Vst3Module.h"
#include "processor/FactoryPresets.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#include <public.sdk/source/vst/vstpresetfile.h>
#pragma GCC diagnostic pop

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

namespace kestrova
{
namespace
{
using namespace Steinberg;

IPtr<MemoryStream> streamOver (juce::MemoryBlock& bytes)
{
    return owned (new MemoryStream (bytes.getData(), static_cast<TSize> (bytes.getSize())));
}

// The audio module's description among the factory's classes.
std::optional<PClassInfo2> audioModuleOf (const Vst3Module& module)
{
    for (int index = 0; index < module.countClasses(); ++index)
        if (const auto info = module.getClassInfo2 (index); info.has_value() && std::strcmp (info->category, kVstAudioEffectClass) == 0)
            return info;

    return std::nullopt;
}

// The audio module and its edit controller as a host sets them up: both initialised with the
// host's context and connected to each other, so that the controller follows the module's state.
class HostedPlugin
{
public:
    explicit HostedPlugin (const Vst3Module& module)
    {
        auto* getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (module.findExport ("GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        const auto audioModule = audioModuleOf (module);

        if (factory == nullptr || ! audioModule.has_value())
            return;

        std::memcpy (audioModuleClassId, audioModule->cid, sizeof (TUID));
        TUID controllerClass;

        if (factory->createInstance (audioModuleClassId, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component->initialize (hostContext) != kResultOk
            || component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (hostContext) != kResultOk)
            return;

        componentConnection = queryFrom<Vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);

        if (componentConnection == nullptr || controllerConnection == nullptr)
            return;

        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
        ready = true;
    }

    ~HostedPlugin()
    {
        if (ready)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();

        for (IPluginBase* part : { static_cast<IPluginBase*> (controller), static_cast<IPluginBase*> (component) })
        {
            if (part != nullptr)
            {
                part->terminate();
                part->release();
            }
        }

        if (factory != nullptr)
            factory->release();
    }

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    bool isReady() const { return ready; }

    // A project's component state, restored as a host restores it: the module first, then its
    // controller.
    void restore (juce::MemoryBlock componentState)
    {
        const auto state = streamOver (componentState);
        component->setState (state);
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (state);
    }

    bool loadPreset (juce::MemoryBlock file)
    {
        return Vst::PresetFile::loadPreset (streamOver (file), FUID::fromTUID (audioModuleClassId), component, controller);
    }

    // The file a host saves as a preset now, with the given metadata, by the VST3 SDK's writer.
    juce::MemoryBlock savePreset (const juce::MemoryBlock& metaInfo)
    {
        const auto file = owned (new MemoryStream());

        if (! Vst::PresetFile::savePreset (file, FUID::fromTUID (audioModuleClassId), component, controller,
                                           static_cast<const char*> (metaInfo.getData()), static_cast<int32> (metaInfo.getSize())))
            return {};

        return { file->getData(), static_cast<size_t> (file->getSize()) };
    }

    // What the edit controller shows for its parameter at `index` now.
    juce::String parameterText (int32 index) const
    {
        Vst::ParameterInfo info {};
        Vst::String128 text {};
        controller->getParameterInfo (index, info);
        controller->getParamStringByValue (info.id, controller->getParamNormalized (info.id), text);
        return toUtf8 (text);
    }

private:
    // A host's application context lives as long as the host: the module keeps one reference to it
    // after every object it made has been released.
    Vst::IHostApplication* hostContext = hostApplication();
    IPluginFactory* factory = nullptr;
    TUID audioModuleClassId {};
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    bool ready = false;
};

juce::MemoryBlock chunkOf (juce::MemoryBlock file, Vst::ChunkType type)
{
    Vst::PresetFile reader (streamOver (file));

    if (! reader.readChunkList())
        return {};

    const auto* entry = reader.getEntry (type);

    if (entry == nullptr || entry->offset < 0 || entry->size < 0
        || entry->offset + entry->size > static_cast<TSize> (file.getSize()))
        return {};

    return { file.begin() + entry->offset, static_cast<size_t> (entry->size) };
}

class FactoryPresetFile : public testing::TestWithParam<FactoryPreset>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded()) << module.getError();
        ASSERT_TRUE (plugin.isReady());
        const auto path = juce::File (kestrova::build::vst3PresetsDir).getChildFile (juce::String (GetParam().name) + ".vstpreset");
        ASSERT_TRUE (path.loadFileAsData (file)) << path.getFullPathName();

        // A plug-in in use, every parameter away from its default: what the preset leaves shows.
        juce::MemoryBlock project;
        ASSERT_TRUE (juce::File (kestrova::build::savedStatesDir).getChildFile ("debian12-juce7.state").loadFileAsData (project));
        plugin.restore (project);
    }

    const Vst3Module module { kestrova::build::vst3Bundle };
    HostedPlugin plugin { module };
    juce::MemoryBlock file;
};

TEST_P (FactoryPresetFile, NamesTheAudioModuleThatTheFactoryReports)
{
    const auto audioModule = audioModuleOf (module);
    ASSERT_TRUE (audioModule.has_value());
    ASSERT_GE (file.getSize(), 40u);
    EXPECT_EQ (std::string (file.begin() + 8, 32), toHexString (audioModule->cid));
}

// Hosts' preset browsers show the preset's name and description, and file it under the plug-in's
// name and category.
TEST_P (FactoryPresetFile, DescribesThePresetAndThePlugInAsTheFactoryDoes)
{
    const auto audioModule = audioModuleOf (module);
    ASSERT_TRUE (audioModule.has_value());
    const auto metaInfo = juce::parseXML (chunkOf (file, Vst::kMetaInfo).toString());
    ASSERT_NE (metaInfo, nullptr);
    EXPECT_EQ (metaInfo->getTagName(), "MetaInfo");

    std::map<juce::String, juce::String> attributes;

    for (const auto* attribute : metaInfo->getChildWithTagNameIterator ("Attribute"))
        attributes[attribute->getStringAttribute ("id")] = attribute->getStringAttribute ("value");

    EXPECT_EQ (attributes["MediaType"], "VstPreset");
    EXPECT_EQ (attributes["Name"], GetParam().name);
    EXPECT_EQ (attributes["MediaComment"], GetParam().description);
    EXPECT_EQ (attributes["PlugInName"], audioModule->name);
    EXPECT_EQ (attributes["PlugInCategory"], audioModule->subCategories);
}

// Parameters snap to their steps (1 dB, 10 Hz, 50 Hz, 1), whose values their texts show exactly.
TEST_P (FactoryPresetFile, SetsEveryParameterToThePresetsValue)
{
    ASSERT_TRUE (plugin.loadPreset (file));

    // The controller lists the plug-in's parameters in layout order, as the table gives them.
    const auto values = GetParam().values();

    for (size_t index = 0; index < values.size(); ++index)
    {
        const auto text = plugin.parameterText (static_cast<int32> (index));
        EXPECT_EQ (text.getFloatValue(), values[index].second) << values[index].first << " shows " << text;
    }
}

// The component chunk is the state that the plug-in saves once it holds the preset, and the
// controller chunk what its controller saves: loading the file and saving it again gives the
// same bytes.
TEST_P (FactoryPresetFile, IsWhatAHostSavesAfterLoadingIt)
{
    ASSERT_TRUE (plugin.loadPreset (file));
    EXPECT_EQ (plugin.savePreset (chunkOf (file, Vst::kMetaInfo)), file);
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetFile, testing::ValuesIn (factoryPresets),
                          [] (const testing::TestParamInfo<FactoryPreset>& caseInfo)
                          {
                              return juce::String (caseInfo.param.name).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                                  .toStdString();
                          });

} // namespace
} // namespace kestrova
