/*
 * Runs a prepared instance's blocks on a thread of its own from construction to destruction. The
 * block counter and the finite flag are atomics, so the test thread can read them while blocks
 * run, and the flag only ever goes from true to false.
 */
#include "HostAudioThread.h"

#include "TestSignal.h"

#include <algorithm>

namespace kestrova
{

// The thread is declared and initialised last, so run starts only after sizes and the atomics
// exist.
HostAudioThread::HostAudioThread (juce::AudioPluginInstance& instanceToRun, std::vector<int> blockSizes)
    : instance (instanceToRun), sizes (std::move (blockSizes)), thread ([this] { run(); })
{
}

HostAudioThread::~HostAudioThread()
{
    // The loop checks this flag before each block, so join waits at most for the block in
    // progress.
    keepRunning = false;
    thread.join();
}

int HostAudioThread::blocksDone() const
{
    return blocks.load();
}

bool HostAudioThread::outputWasFinite() const
{
    return finite.load();
}

bool HostAudioThread::waitForMoreBlocks (int count, int timeoutMs) const
{
    const auto target = blocksDone() + count;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (blocksDone() < target)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        std::this_thread::yield();
    }

    return true;
}

void HostAudioThread::run()
{
    // Allocated once at the largest size, so setSize below only changes the view without
    // reallocating on the audio thread; at least one size is needed.
    juce::AudioBuffer<float> buffer (2, juce::jmax (1, *std::max_element (sizes.begin(), sizes.end())));
    juce::MidiBuffer midi;
    int64_t sample = 0;

    for (size_t block = 0; keepRunning; ++block)
    {
        const auto size = sizes[block % sizes.size()];
        buffer.setSize (2, size, false, false, true);
        fillTestSignal (buffer, sample, size);
        instance.processBlock (buffer, midi);

        if (! isFinite (buffer, size))
            finite = false;

        sample += size;
        ++blocks;
    }
}

} // namespace kestrova
