// A session's stems through the render command: eight stereo stems of 60 s at 48 kHz, rendered
// into a folder with one file at a time (-j 1) and with two at once (-j 2), in the same
// iteration and in alternating order, so that a shared machine's changing load falls on both
// alike. "jobs2_over_jobs1" is the wall-clock time of -j 2 over that of -j 1: on two free
// cores it should be at most 0.6. "jobs1_cpu_s" and "jobs2_cpu_s" are the CPU time of all the
// process's threads: when other work holds the cores, they show that two at once do no more work
// than one at a time, and how little of a core the batch was given.

#include "DemoClip.h"
#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sstream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int stemCount = 8;
constexpr int stemSeconds = 60;

// A folder of its own under the system's temporary folder, with everything in it deleted at exit.
struct ScratchFolder
{
    ScratchFolder()
    {
        folder.createDirectory();
    }

    ~ScratchFolder()
    {
        folder.deleteRecursively();
    }

    const juce::File folder = juce::File::createTempFile ("kestrova-batch-bench");
};

// The demo loop repeated for a minute, each stem starting at another point of it; 32-bit float
// WAV as a session export would be.
const juce::File& stemFolder()
{
    static const ScratchFolder scratch;
    static const auto stems = [&]
    {
        const auto loop = kestrova::makeDemoClip (sampleRate);
        const auto frames = static_cast<int> (stemSeconds * sampleRate);
        juce::AudioBuffer<float> stem (2, frames);
        const auto folder = scratch.folder.getChildFile ("stems");
        folder.createDirectory();

        for (int index = 0; index < stemCount; ++index)
        {
            for (int frame = 0; frame < frames; ++frame)
                for (int channel = 0; channel < 2; ++channel)
                    stem.setSample (channel, frame, loop.getSample (channel, (frame + index * 6000) % loop.getNumSamples()));

            const auto file = folder.getChildFile ("stem" + juce::String (index + 1) + ".wav");
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 32, {}, 0));

            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (stem, 0, frames))
                return juce::File();
        }

        return folder;
    }();

    return stems;
}

void batchSpeedUp (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& stems = stemFolder();

    if (stems == juce::File())
    {
        state.SkipWithError ("cannot write the stems");
        return;
    }

    struct Times
    {
        double wall = -1.0, cpu = 0.0;
    };

    const auto processSeconds = []
    {
        timespec now {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
    };

    const auto render = [&stems, &processSeconds] (const char* jobs)
    {
        std::ostringstream out, err;
        const juce::StringArray arguments { "--set", "Bass Dynamics=10", "--set", "Treble Dynamics=6", "--set", "Sensitivity=7",
                                            "-j", jobs, "-o", stems.getSiblingFile (juce::String ("out-j") + jobs).getFullPathName(),
                                            stems.getFullPathName() };
        const auto cpuStarted = processSeconds();
        const auto started = std::chrono::steady_clock::now();

        if (kestrova::runRenderCommandLine (arguments, stems, { out, err, false }) != 0)
            return Times {};

        return Times { std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(),
                       processSeconds() - cpuStarted };
    };

    Times oneAtATime { 0.0 }, twoAtOnce { 0.0 };
    bool oneFirst = true;

    for (auto _ : state)
    {
        const auto first = render (oneFirst ? "1" : "2");
        const auto second = render (oneFirst ? "2" : "1");

        if (first.wall < 0.0 || second.wall < 0.0)
        {
            state.SkipWithError ("a render failed");
            return;
        }

        for (const auto& [total, times] : { std::pair (&oneAtATime, oneFirst ? first : second),
                                            std::pair (&twoAtOnce, oneFirst ? second : first) })
        {
            total->wall += times.wall;
            total->cpu += times.cpu;
        }

        oneFirst = ! oneFirst;
    }

    using benchmark::Counter;
    state.counters["jobs1_s"] = Counter (oneAtATime.wall, Counter::kAvgIterations);
    state.counters["jobs2_s"] = Counter (twoAtOnce.wall, Counter::kAvgIterations);
    state.counters["jobs1_cpu_s"] = Counter (oneAtATime.cpu, Counter::kAvgIterations);
    state.counters["jobs2_cpu_s"] = Counter (twoAtOnce.cpu, Counter::kAvgIterations);
    state.counters["jobs2_over_jobs1"] = twoAtOnce.wall / oneAtATime.wall;
    state.counters["audio_s"] = stemCount * stemSeconds;
}
} // namespace

BENCHMARK (batchSpeedUp)->UseRealTime()->MeasureProcessCPUTime()->Unit (benchmark::kSecond)->Iterations (2);

BENCHMARK_MAIN();
