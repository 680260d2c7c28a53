#include "processor/VexalProcessor.h"

#include "DemoClip.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

enum class Material { drums, silence, silenceAfterBurst };

struct Stereo
{
    std::vector<float> left, right;
};

// The demo drum loop (the program material); ten seconds of digital silence, which the engine
// skips once it has settled; or a loud 0.1 s burst and the silence after it, two seconds that
// repeat, so that the tails decay towards subnormal values again and again without settling.
Stereo makeMaterial (Material material)
{
    if (material == Material::drums)
    {
        const auto clip = kestrova::makeDemoClip (sampleRate);
        const auto channel = [&clip] (int ch)
        {
            return std::vector<float> (clip.getReadPointer (ch), clip.getReadPointer (ch) + clip.getNumSamples());
        };
        return { channel (0), channel (1) };
    }

    const double seconds = material == Material::silence ? 10.0 : 2.0;
    Stereo signal { std::vector<float> ((size_t) (seconds * sampleRate)), std::vector<float> ((size_t) (seconds * sampleRate)) };
    if (material == Material::silenceAfterBurst)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::generate_n (signal.left.begin(), 4800, [&] { return noise (random); });
        std::generate_n (signal.right.begin(), 4800, [&] { return noise (random); });
    }
    return signal;
}

// Time per frame, and how many 48 kHz instances one core could run at that cost.
void reportPerFrame (benchmark::State& state, int framesPerIteration)
{
    using benchmark::Counter;
    state.counters["per_frame"] = Counter ((double) framesPerIteration, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["instances_per_core"] = Counter ((double) framesPerIteration / sampleRate, Counter::kIsIterationInvariantRate);
}

void configure (kestrova::TransientEngine& engine)
{
    engine.setUp ((float) sampleRate);
    engine.setAmounts (10.0f, 8.0f, 12.0f);
    engine.setThreshold (kestrova::sensitivityThresholds[7]);
    engine.setCrossovers (200.0f, 3000.0f);
}

// The block path, as the audio callback runs it, on 512-frame blocks of fresh input.
void engineStereo (benchmark::State& state, Material material)
{
    const auto signal = makeMaterial (material);
    kestrova::TransientEngine engine;
    configure (engine);
    std::vector<float> left (512), right (512);
    size_t offset = 0;

    for (auto _ : state)
    {
        std::copy_n (signal.left.begin() + (std::ptrdiff_t) offset, 512, left.begin());
        std::copy_n (signal.right.begin() + (std::ptrdiff_t) offset, 512, right.begin());
        offset = (offset + 512) % (signal.left.size() - 512);

        engine.processBlock (left.data(), right.data(), left.data(), right.data(), 512);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportPerFrame (state, 512);
}

void engineMono (benchmark::State& state)
{
    const auto signal = makeMaterial (Material::drums).left;
    kestrova::TransientEngine engine;
    configure (engine);
    std::vector<float> block (512);
    size_t offset = 0;

    for (auto _ : state)
    {
        std::copy_n (signal.begin() + (std::ptrdiff_t) offset, 512, block.begin());
        offset = (offset + 512) % (signal.size() - 512);

        engine.processBlock (block.data(), nullptr, block.data(), nullptr, 512);
        benchmark::DoNotOptimize (block.data());
    }
    reportPerFrame (state, 512);
}

// The per-sample reference that the block path is measured against.
void engineReference (benchmark::State& state)
{
    const auto signal = makeMaterial (Material::drums);
    kestrova::TransientEngine engine;
    configure (engine);
    size_t i = 0;

    for (auto _ : state)
    {
        for (int n = 0; n < 512; ++n, i = (i + 1) % signal.left.size())
        {
            float l, r;
            engine.processSample (signal.left[i], signal.right[i], l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    reportPerFrame (state, 512);
}

// The plug-in's audio callback with the engine benchmarks' input and two settings near theirs in
// turn. With `automated`, every parameter changes before every block, as under host automation of
// all six at once; otherwise the settings change every 64th block only. The two settings detect
// different numbers of attacks, so both cases process the same mix of them, and the difference is
// what the changes themselves cost.
void processorBlock (benchmark::State& state, bool automated)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto signal = makeMaterial (Material::drums);
    kestrova::VexalProcessor processor;
    processor.prepareToPlay (sampleRate, 512);

    // The parameters and their normalised values are looked up once, as a host has them at hand.
    struct Setting
    {
        juce::RangedAudioParameter* parameter;
        float normalised;
    };
    const auto settingsFor = [&processor] (bool alternative)
    {
        const std::pair<const char*, float> plain[] {
            { "10b_companddBIn", alternative ? 11.0f : 10.0f }, { "11m_companddBIn", alternative ? 7.0f : 8.0f },
            { "12t_companddBIn", alternative ? 13.0f : 12.0f }, { "13floor", alternative ? 8.0f : 7.0f },
            { "xo_freqSplit1", alternative ? 210.0f : 200.0f }, { "xo_freqSplit2", alternative ? 3100.0f : 3000.0f },
        };
        std::vector<Setting> settings;
        for (const auto& [id, value] : plain)
        {
            auto* parameter = processor.parameters.getParameter (id);
            settings.push_back ({ parameter, parameter->convertTo0to1 (value) });
        }
        return settings;
    };
    const std::vector<Setting> settings[2] { settingsFor (false), settingsFor (true) };
    const auto applySettings = [&settings] (bool alternative)
    {
        for (const auto& setting : settings[alternative ? 1 : 0])
            setting.parameter->setValueNotifyingHost (setting.normalised);
    };
    applySettings (false);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    size_t offset = 0;
    bool alternative = false;
    const int blocksPerChange = automated ? 1 : 64;
    int block = 0;

    for (auto _ : state)
    {
        // Fresh input every block (the copy costs well under 1 % of the processing).
        buffer.copyFrom (0, 0, signal.left.data() + offset, 512);
        buffer.copyFrom (1, 0, signal.right.data() + offset, 512);
        offset = (offset + 512) % (signal.left.size() - 512);

        if (++block % blocksPerChange == 0)
            applySettings (alternative = ! alternative);
        processor.processBlock (buffer, midi);
    }
    reportPerFrame (state, 512);
}
} // namespace

BENCHMARK_CAPTURE (engineStereo, drums, Material::drums);
BENCHMARK_CAPTURE (engineStereo, silence, Material::silence);
BENCHMARK_CAPTURE (engineStereo, silence_after_burst, Material::silenceAfterBurst);
BENCHMARK (engineMono);
BENCHMARK (engineReference);
BENCHMARK_CAPTURE (processorBlock, steady_settings, false);
BENCHMARK_CAPTURE (processorBlock, all_parameters_changing, true);

BENCHMARK_MAIN();
