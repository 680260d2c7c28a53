#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kestrova
{

// Runs a prepared instance's audio callback on a thread of its own, as a host's audio thread
// does, from construction until destruction: the stereo test signal in blocks whose sizes cycle
// through `blockSizes` (none larger than the prepared maximum). Remembers whether any output
// sample was not finite.
class HostAudioThread
{
public:
    HostAudioThread (juce::AudioPluginInstance& instanceToRun, std::vector<int> blockSizes);
    ~HostAudioThread();

    int blocksDone() const;
    bool outputWasFinite() const;

    // Waits until `count` more blocks are done; false if that takes longer than `timeoutMs`.
    bool waitForMoreBlocks (int count, int timeoutMs = 20000) const;

private:
    void run();

    juce::AudioPluginInstance& instance;
    const std::vector<int> sizes;
    std::atomic<bool> keepRunning { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HostAudioThread)
};

} // namespace kestrova
