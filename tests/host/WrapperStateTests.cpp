// Saving and restoring through the VST3 wrapper as a host does: the host's blob holds the
// component state (the wrapper's VST 2 compatible bank header, then the processor's tree and the
// wrapper's private data with the bypass state).

#include "../support/BuildPaths.h"
#include "BuiltPlugin.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace kestrova
{
namespace
{
struct ParameterSetting
{
    juce::String id;
    float minimum, maximum, value;
    juce::String text;
};

// A value other than the default for every parameter, each on its parameter's step.
const ParameterSetting stateSettings[] {
    { "10b_companddBIn", 0.0f, 16.0f, 8.0f, "8 dB" },
    { "xo_freqSplit1", 30.0f, 500.0f, 260.0f, "260 Hz" },
    { "11m_companddBIn", 0.0f, 16.0f, 3.0f, "3 dB" },
    { "xo_freqSplit2", 1000.0f, 5000.0f, 4500.0f, "4500 Hz" },
    { "12t_companddBIn", 0.0f, 16.0f, 16.0f, "16 dB" },
    { "13floor", 0.0f, 11.0f, 9.0f, "9" },
};

constexpr int numSettings = static_cast<int> (std::size (stateSettings));

// The component state inside a blob of JUCE's VST3 host, and the processor's part of it: the
// wrapper writes a "VstW" header (16 bytes, the last four the bypass flag) and a 160-byte "CcnK"
// bank header whose last field is the size of the chunk that follows.
struct ComponentState
{
    juce::MemoryBlock bytes;

    bool isBypassed() const { return readBigEndian (12) != 0; }
    juce::String magicAt (size_t offset) const { return juce::String::createStringFromData (bytes.begin() + offset, 4); }
    size_t chunkSize() const { return static_cast<size_t> (readBigEndian (16 + 156)); }

    juce::ValueTree processorTree() const
    {
        return juce::ValueTree::readFromData (bytes.begin() + chunkStart, bytes.getSize() - chunkStart);
    }

    static constexpr size_t chunkStart = 16 + 160;

    uint32_t readBigEndian (size_t offset) const
    {
        return juce::ByteOrder::bigEndianInt (bytes.begin() + offset);
    }
};

ComponentState componentStateIn (const juce::MemoryBlock& hostState)
{
    ComponentState state;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            state.bytes.fromBase64Encoding (component->getAllSubText());

    return state;
}

// A blob of JUCE's VST3 host that holds only a component state, as one saved by another build.
juce::MemoryBlock hostStateHolding (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    return hostState;
}

// Component states that released builds saved after setEverythingAndSave below: a project saved
// with any of them opens in this build. The Debian 12 build (JUCE 7.0.5) saved the first, the
// Debian 13 build (JUCE 8.0.6) the second.
const char* const statesSavedByEachBuild[] { "debian12-juce7.state", "debian13-juce8.state" };

juce::MemoryBlock stateSavedByBuild (const char* name)
{
    juce::MemoryBlock bytes;
    juce::File (kestrova::build::savedStatesDir).getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

bool everyParameterHasAValue (const juce::ValueTree& tree)
{
    int withValue = 0;

    for (const auto& child : tree)
        if (child.hasProperty ("value"))
            ++withValue;

    return withValue == numSettings;
}

// Runs the instance's audio callback on its own thread, as a host's audio thread does, until it
// is destroyed; remembers whether any output sample was not finite.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToRun)
        : instance (instanceToRun), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        keepRunning = false;
        thread.join();
    }

    int blocksDone() const { return blocks.load(); }
    bool outputWasFinite() const { return finite.load(); }

    void waitForMoreBlocks (int count) const
    {
        const auto target = blocksDone() + count;

        while (blocksDone() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, testBlockSize);
        juce::MidiBuffer midi;
        int64_t sample = 0;

        while (keepRunning)
        {
            // Decaying bursts every 4800 samples, so that the detectors see transients.
            for (int i = 0; i < testBlockSize; ++i, ++sample)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, 0.5f * std::exp (-0.002f * static_cast<float> (sample % 4800))
                                                      * std::sin (0.05f * static_cast<float> (sample + channel)));

            instance.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < testBlockSize; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        finite = false;

            ++blocks;
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

class WrapperStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        for (auto* instance : { first.get(), second.get() })
        {
            instance->enableAllBuses();
            instance->prepareToPlay (testSampleRate, testBlockSize);
        }
    }

    void TearDown() override
    {
        for (auto* instance : { first.get(), second.get() })
            if (instance != nullptr)
                instance->releaseResources();
    }

    // Sets every parameter and the bypass as a host does, lets audio run so that the changes
    // reach the processor, and saves once the parameter container has copied the values into its
    // tree: it does so from a timer on the plug-in's own message thread, at the latest 500 ms
    // after a change, and a save does not wait for it.
    juce::MemoryBlock setEverythingAndSave (juce::AudioPluginInstance& instance)
    {
        const auto& parameters = instance.getParameters();

        for (int index = 0; index < numSettings; ++index)
        {
            const auto& setting = stateSettings[index];
            parameters[index]->setValue ((setting.value - setting.minimum) / (setting.maximum - setting.minimum));
        }

        instance.getBypassParameter()->setValue (1.0f);

        {
            const AudioThread audio (instance);
            audio.waitForMoreBlocks (4);
        }

        juce::Thread::sleep (600);
        juce::MemoryBlock saved;

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            instance.getStateInformation (saved);

            if (everyParameterHasAValue (componentStateIn (saved).processorTree()))
                break;

            juce::Thread::sleep (100);
        }

        return saved;
    }

    static void expectEverythingSet (juce::AudioPluginInstance& instance)
    {
        const auto& parameters = instance.getParameters();

        for (int index = 0; index < numSettings; ++index)
            EXPECT_EQ (parameters[index]->getCurrentValueAsText(), stateSettings[index].text) << stateSettings[index].id;

        EXPECT_EQ (instance.getBypassParameter()->getValue(), 1.0f);
    }

    std::unique_ptr<juce::AudioPluginInstance> first = loadBuiltPlugin();
    std::unique_ptr<juce::AudioPluginInstance> second = loadBuiltPlugin();
};

TEST_F (WrapperStateTest, SavedComponentStateHoldsTheTreeAfterTheBankHeader)
{
    const auto state = componentStateIn (setEverythingAndSave (*first));
    ASSERT_GT (state.bytes.getSize(), ComponentState::chunkStart);

    EXPECT_EQ (state.magicAt (0), "VstW");
    EXPECT_TRUE (state.isBypassed());
    EXPECT_EQ (state.magicAt (16), "CcnK");
    EXPECT_EQ (state.magicAt (16 + 8), "FBCh");
    EXPECT_EQ (state.magicAt (16 + 16), "Hv3k");
    EXPECT_EQ (state.chunkStart + state.chunkSize(), state.bytes.getSize());

    const auto tree = state.processorTree();
    EXPECT_EQ (tree.getType().toString(), "Kestrova");
    ASSERT_EQ (tree.getNumChildren(), numSettings);

    for (const auto& setting : stateSettings)
    {
        const auto child = tree.getChildWithProperty ("id", setting.id);
        ASSERT_TRUE (child.isValid()) << setting.id;
        EXPECT_EQ (static_cast<double> (child["value"]), static_cast<double> (setting.value)) << setting.id;
    }
}

TEST_F (WrapperStateTest, StateMovesToAnotherInstanceAndSavesAgainUnchanged)
{
    const auto saved = setEverythingAndSave (*first);
    ASSERT_TRUE (everyParameterHasAValue (componentStateIn (saved).processorTree()));

    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    expectEverythingSet (*second);

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

// The state bytes are the same whichever JUCE built the module. A differing state is written
// beside the tests, so that a deliberate change can replace the saved files.
TEST_F (WrapperStateTest, SavesTheBytesThatEachBuildSaved)
{
    const auto state = componentStateIn (setEverythingAndSave (*first));
    ASSERT_TRUE (everyParameterHasAValue (state.processorTree()));
    const auto& saved = state.bytes;

    for (const auto* name : statesSavedByEachBuild)
    {
        if (saved != stateSavedByBuild (name))
        {
            const auto written = juce::File (kestrova::build::testOutputDir).getChildFile ("this-build.state");
            written.replaceWithData (saved.getData(), saved.getSize());
            ADD_FAILURE() << "differs from " << name << "; this build's state is in " << written.getFullPathName();
        }
    }
}

TEST_F (WrapperStateTest, LoadsTheStateThatEachBuildSavedAndSavesItAgainUnchanged)
{
    for (const auto* name : statesSavedByEachBuild)
    {
        SCOPED_TRACE (name);
        const auto stored = stateSavedByBuild (name);
        ASSERT_GT (stored.getSize(), ComponentState::chunkStart);

        const auto instance = loadBuiltPlugin();
        ASSERT_NE (instance, nullptr);
        const auto hostState = hostStateHolding (stored);
        instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
        expectEverythingSet (*instance);

        juce::MemoryBlock savedAgain;
        instance->getStateInformation (savedAgain);
        EXPECT_EQ (componentStateIn (savedAgain).bytes, stored);
    }
}

// A host may restore a project while audio runs; the loads alternate between a fresh state and
// the set one and each overlaps blocks of the audio thread.
TEST_F (WrapperStateTest, LoadsWhileAudioRuns)
{
    juce::MemoryBlock fresh;
    second->getStateInformation (fresh);
    const auto saved = setEverythingAndSave (*first);

    {
        const AudioThread audio (*second);
        audio.waitForMoreBlocks (1);

        for (int load = 0; load < 20; ++load)
        {
            const auto& state = load % 2 == 0 ? fresh : saved;
            second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            audio.waitForMoreBlocks (1);
        }

        EXPECT_TRUE (audio.outputWasFinite());
    }

    expectEverythingSet (*second);
}

} // namespace
} // namespace kestrova
