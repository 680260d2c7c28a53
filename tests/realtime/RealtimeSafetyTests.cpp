#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <thread>

// This binary interposes the C allocator and pthread_mutex_lock. While the audio thread is
// being watched, any call to them counts as a real-time violation.
namespace
{
thread_local bool watchingThisThread = false;
std::atomic<int> violations { 0 };

void noteCall()
{
    if (watchingThisThread)
        violations.fetch_add (1, std::memory_order_relaxed);
}

struct WatchScope
{
    WatchScope() { watchingThisThread = true; }
    ~WatchScope() { watchingThisThread = false; }
};
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);

void* malloc (size_t size) { noteCall(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { noteCall(); return __libc_calloc (count, size); }
void* realloc (void* block, size_t size) { noteCall(); return __libc_realloc (block, size); }
void free (void* block) { if (block != nullptr) noteCall(); __libc_free (block); }

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    noteCall();
    return realLock (mutex);
}
}

namespace
{
using kestrova::VexalProcessor;
using Set = juce::AudioChannelSet;

struct RoutingCase
{
    Set in, out;
};

class RealtimeSafety : public ::testing::TestWithParam<RoutingCase> {};

TEST_P (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    VexalProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (GetParam().in);
    layout.outputBuses.add (GetParam().out);
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto& parameters = processor.getParameters();

    // Another thread moves every parameter while audio runs, as an editor would.
    std::atomic<bool> done { false };
    std::thread editor ([&] {
        for (int i = 0; ! done.load(); ++i)
            parameters[i % 6]->setValueNotifyingHost ((float) (i % 17) / 16.0f);
    });

    violations = 0;
    for (int block = 0; block < 400; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (i % 64) == 0 ? 0.9f : 0.01f);

        // Host automation arrives on the audio thread between blocks. JUCE's own notification
        // path takes its listener locks there, so only processBlock itself is watched.
        parameters[block % 6]->setValueNotifyingHost ((float) (block % 5) / 4.0f);

        WatchScope watch;
        processor.processBlock (buffer, midi);
    }

    done = true;
    editor.join();
    EXPECT_EQ (violations.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (FourRoutings, RealtimeSafety, ::testing::Values (
    RoutingCase { Set::mono(), Set::mono() }, RoutingCase { Set::stereo(), Set::stereo() },
    RoutingCase { Set::mono(), Set::stereo() }, RoutingCase { Set::stereo(), Set::mono() }));

TEST (RealtimeSafetyHooks, CatchAnAllocation)
{
    violations = 0;
    {
        WatchScope watch;
        auto* block = new std::vector<float> (100);
        delete block;
    }
    EXPECT_GE (violations.load(), 2);
}
} // namespace
