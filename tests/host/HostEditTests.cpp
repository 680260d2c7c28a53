// What a VST3 host hears from the plug-in while it loads the module and restores a project: the
// edit controller's edits and gestures (IComponentHandler) and the parameter changes that the
// audio module reports from its process call. Loading is not editing: a host that heard either
// would record automation or mark a project as changed that the user never touched.

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"
#include "Vst3HostContext.h"
#include "Vst3Module.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <utility>

namespace kestrova
{
namespace
{
using namespace Steinberg;

// The host's side of the edit controller: counts every edit and gesture, from whichever thread.
class EditRecorder : public Vst::IComponentHandler
{
public:
    std::atomic<int> edits { 0 }, gestures { 0 };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { ++gestures; return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { ++edits; return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { ++gestures; return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (requested, FUnknown::iid) || FUnknownPrivate::iidEqual (requested, Vst::IComponentHandler::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Lives on the test's stack, longer than the plug-in holds it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's list for the parameter changes an audio module reports from process: counts them and
// takes their points.
class ReportedChanges : public Vst::IParameterChanges, public Vst::IParamValueQueue
{
public:
    int changes = 0;

    int32 PLUGIN_API getParameterCount() override { return 0; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32) override { return nullptr; }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32& index) override
    {
        index = changes++;
        return this;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return 0; }
    int32 PLUGIN_API getPointCount() override { return 0; }
    tresult PLUGIN_API getPoint (int32, int32&, Vst::ParamValue&) override { return kResultFalse; }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32& index) override
    {
        index = 0;
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The audio module and its edit controller, created, connected and activated as a DAW does when it
// adds the plug-in: both initialised with the host's context, connected to each other, the
// controller given the host's handler and synchronised with the module's state.
class HostedVst3
{
public:
    HostedVst3 (const Vst3Module& module, Vst::IComponentHandler& handler)
    {
        auto* getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (module.findExport ("GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;

        if (factory == nullptr)
            return;

        PClassInfo audioModule;
        TUID controllerClass;

        if (factory->getClassInfo (0, &audioModule) != kResultOk
            || factory->createInstance (audioModule.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component->initialize (hostContext) != kResultOk
            || component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller->initialize (hostContext) != kResultOk)
            return;

        componentConnection = queryFrom<Vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);
        processor = queryFrom<Vst::IAudioProcessor> (component);

        if (componentConnection == nullptr || controllerConnection == nullptr || processor == nullptr)
            return;

        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
        controller->setComponentHandler (&handler);

        const auto state = owned (new MemoryStream());
        component->getState (state);
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (state);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, testBlockSize, testSampleRate };
        ready = processor->setupProcessing (setup) == kResultOk
             && component->setActive (true) == kResultOk
             && processor->setProcessing (true) == kResultOk;
    }

    ~HostedVst3()
    {
        if (ready)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }

        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();

        if (processor != nullptr)
            processor->release();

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

    HostedVst3 (const HostedVst3&) = delete;
    HostedVst3& operator= (const HostedVst3&) = delete;

    bool isReady() const { return ready; }

    // Whether the edit controller shows every parameter away from its default.
    bool showsNoDefault() const
    {
        for (int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            Vst::ParameterInfo info {};
            controller->getParameterInfo (index, info);

            if (controller->getParamNormalized (info.id) == info.defaultNormalizedValue)
                return false;
        }

        return true;
    }

    // A project's component state, restored as a DAW does: the audio module first, then its
    // controller.
    void restore (const juce::MemoryBlock& componentState)
    {
        const auto state = owned (new MemoryStream());
        state->write (const_cast<void*> (componentState.getData()), static_cast<int32> (componentState.getSize()), nullptr);

        state->seek (0, IBStream::kIBSeekSet, nullptr);
        component->setState (state);
        state->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (state);
    }

    // Audio blocks, each of which hands the module a list for the changes it reports.
    void process (ReportedChanges& reported, int blocks)
    {
        std::vector<float> left (testBlockSize), right (testBlockSize);
        float* channels[] { left.data(), right.data() };
        Vst::AudioBusBuffers input, output;
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = output.channelBuffers32 = channels;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = testBlockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.outputParameterChanges = &reported;

        for (int block = 0; block < blocks; ++block)
            processor->process (data);
    }

private:
    // A host's application context lives as long as the host: the module keeps one reference to it
    // after every object it made has been released.
    Vst::IHostApplication* hostContext = hostApplication();
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    bool ready = false;
};

// Each step a host takes, followed by audio blocks and a pause in which the plug-in's own message
// thread would send anything it had deferred: the saved project restores a value other than the
// default into every parameter and switches the bypass on.
TEST (Vst3Host, HearsNoEditOrGestureWhileLoadingAndRestoringAProject)
{
    const Vst3Module module (kestrova::build::vst3Bundle);
    ASSERT_TRUE (module.isLoaded()) << module.getError();

    juce::MemoryBlock project;
    ASSERT_TRUE (juce::File (kestrova::build::savedStatesDir).getChildFile ("debian12-juce7.state").loadFileAsData (project));

    EditRecorder handler;
    ReportedChanges reported;
    HostedVst3 plugin (module, handler);
    ASSERT_TRUE (plugin.isReady());

    const auto expectQuiet = [&] (const char* step)
    {
        plugin.process (reported, 4);
        juce::Thread::sleep (200);
        plugin.process (reported, 4);

        EXPECT_EQ (handler.edits.exchange (0), 0) << step;
        EXPECT_EQ (handler.gestures.exchange (0), 0) << step;
        EXPECT_EQ (std::exchange (reported.changes, 0), 0) << step;
    };

    expectQuiet ("loaded");
    plugin.restore (project);
    EXPECT_TRUE (plugin.showsNoDefault());
    expectQuiet ("project restored");
}

} // namespace
} // namespace kestrova
