// What a host does on its other threads while the audio thread processes: automation from a
// thread of its own, the editor opened and closed on the message thread, state saved and loaded.
// Every run is bounded by a number of steps; the output must stay finite throughout.

#include "host/BuiltPlugin.h"
#include "support/MessageLoop.h"

#include "HostAudioThread.h"
#include "TestSignal.h"

#include <thread>

namespace kestrova
{
namespace
{
// A host's automation lane per parameter: each step moves every parameter and the bypass a
// little, with gestures as a host brackets recorded automation, up to `lastStep`.
class AutomationThread
{
public:
    AutomationThread (juce::AudioPluginInstance& instance, int lastStepToRun)
        : parameters (instance.getParameters()), lastStep (lastStepToRun), thread ([this] { run(); })
    {
    }

    ~AutomationThread() { thread.join(); }

    bool isDone() const { return done.load(); }

    // A parameter's value at a step; the bypass is on at odd steps. Runs end on an even step.
    static float valueAt (int step, int index) { return static_cast<float> ((step * 7 + index * 13) % 101) / 100.0f; }

private:
    void run()
    {
        for (int step = 0; step <= lastStep; ++step)
            for (int index = 0; index < parameters.size(); ++index)
            {
                auto* parameter = parameters[index];
                const auto isBypass = index == parameters.size() - 1;
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (isBypass ? static_cast<float> (step % 2) : valueAt (step, index));
                parameter->endChangeGesture();
            }

        done = true;
    }

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    const int lastStep;
    std::atomic<bool> done { false };
    std::thread thread;
};

// Serves the message thread until `condition` holds; false after `timeoutMs`.
template <typename Condition>
bool serveMessagesUntil (Condition condition, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        test::runMessageLoopFor (5);
    }

    return true;
}

class HostStressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (instance->getBypassParameter(), instance->getParameters().getLast());
        instance->enableAllBuses();
        instance->prepareToPlay (testSampleRate, 1024);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    static void setValuesOfStep (juce::AudioPluginInstance& target, int step)
    {
        const auto& parameters = target.getParameters();

        for (int index = 0; index < parameters.size() - 1; ++index)
            parameters[index]->setValueNotifyingHost (AutomationThread::valueAt (step, index));

        parameters.getLast()->setValueNotifyingHost (0.0f);
    }

    // Once the host's last changes reached the plug-in, the instance prepared again processes
    // exactly like a fresh instance set to the same values.
    void expectProcessingAsAfterStep (int step)
    {
        test::runMessageLoopFor (200);
        constexpr int numSamples = 8192;
        instance->releaseResources();
        instance->prepareToPlay (testSampleRate, 4096);
        const auto output = processTestSignal (*instance, numSamples, { 512 });

        auto fresh = loadBuiltPlugin();
        ASSERT_NE (fresh, nullptr);
        setValuesOfStep (*fresh, step);
        fresh->enableAllBuses();
        fresh->prepareToPlay (testSampleRate, 4096);
        EXPECT_EQ (output, processTestSignal (*fresh, numSamples, { 512 }));
        fresh->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> instance = loadBuiltPlugin();
    const std::vector<int> blockSizes { 256, 1, 1024, 37, 512, 64 };
};

TEST_F (HostStressTest, AutomationFromAnotherThreadWhileAudioRuns)
{
    constexpr int steps = 2000; // even, so that the bypass ends off
    {
        const HostAudioThread audio (*instance, blockSizes);
        {
            const AutomationThread automation (*instance, steps);
            EXPECT_TRUE (serveMessagesUntil ([&] { return automation.isDone(); }));
        }

        EXPECT_TRUE (audio.waitForMoreBlocks (10));
        EXPECT_TRUE (audio.outputWasFinite());
    }

    expectProcessingAsAfterStep (steps);
}

// The editor lives on the message thread; the wrapper drives it from the host's run loop while
// it is open and from the plug-in's own message thread again once it is closed.
TEST_F (HostStressTest, EditorOpensAndClosesWhileAudioAndAutomationRun)
{
    constexpr int steps = 400;
    {
        const HostAudioThread audio (*instance, blockSizes);
        const AutomationThread automation (*instance, steps);

        for (int round = 0; round < 8; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
            test::runMessageLoopFor (100);
            EXPECT_TRUE (audio.waitForMoreBlocks (1));
            editor.reset();
            test::runMessageLoopFor (20);
        }

        EXPECT_TRUE (serveMessagesUntil ([&] { return automation.isDone(); }));
        EXPECT_TRUE (audio.waitForMoreBlocks (10));
        EXPECT_TRUE (audio.outputWasFinite());
    }

    expectProcessingAsAfterStep (steps);
}

// Saves and loads interleave with automation and audio; a state saved at the end restores the
// parameters exactly.
TEST_F (HostStressTest, StateSavedAndLoadedWhileAudioAndAutomationRun)
{
    constexpr int steps = 1000;
    juce::MemoryBlock fresh, saved;
    instance->getStateInformation (fresh);
    {
        const HostAudioThread audio (*instance, blockSizes);
        {
            const AutomationThread automation (*instance, steps);

            for (int round = 0; ! automation.isDone() || round < 20; ++round)
            {
                instance->getStateInformation (saved);
                ASSERT_GT (saved.getSize(), fresh.getSize() / 2);
                const auto& toLoad = round % 3 == 0 ? fresh : saved;
                instance->setStateInformation (toLoad.getData(), static_cast<int> (toLoad.getSize()));
                test::runMessageLoopFor (5);
            }
        }

        EXPECT_TRUE (audio.waitForMoreBlocks (10));
        EXPECT_TRUE (audio.outputWasFinite());

        // Loads may have overtaken the last step: set its values again and wait until the
        // plug-in's parameter container has copied them into the state, which it does on its
        // own timer.
        setValuesOfStep (*instance, steps);
        auto other = loadBuiltPlugin();
        ASSERT_NE (other, nullptr);
        EXPECT_TRUE (serveMessagesUntil ([&]
        {
            instance->getStateInformation (saved);
            other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

            // Texts, since the plug-in keeps each value on its parameter's step.
            for (int index = 0; index < instance->getParameters().size(); ++index)
                if (other->getParameters()[index]->getCurrentValueAsText() != instance->getParameters()[index]->getCurrentValueAsText())
                    return false;

            return true;
        }, 10000));
    }

    instance->setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
    instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    expectProcessingAsAfterStep (steps);
}

} // namespace
} // namespace kestrova
