// The whole plug-in as a host runs it: the built VST3 and LV2 bundles loaded through JUCE's
// hosting (our test host), per 512-frame stereo block at 48 kHz of the demo drum loop, with the
// engine benchmarks' settings. A bundle that this build did not make is skipped.

#include "PluginTiming.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

void hostedPlugin (benchmark::State& state, const char* format, const char* fileOrUri, const char* lv2Folder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    auto plugin = kestrova::loadForTiming (format, fileOrUri, lv2Folder, blockSize, error);

    if (plugin.instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    kestrova::applyKestrovaBenchmarkSettings (*plugin.instance);

    const auto& input = kestrova::timingInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        // Fresh input every block, as in the processor benchmark (the copy is well under 1 %).
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, offset, blockSize);
        offset = (offset + blockSize) % (input.getNumSamples() - blockSize);

        plugin.instance->processBlock (buffer, midi);
    }

    using benchmark::Counter;
    state.counters["per_frame"] = Counter (blockSize, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["instances_per_core"] = Counter (blockSize / sampleRate, Counter::kIsIterationInvariantRate);
    plugin.instance->releaseResources();
}
} // namespace

BENCHMARK_CAPTURE (hostedPlugin, vst3, "VST3", KESTROVA_VST3_BUNDLE, "");
BENCHMARK_CAPTURE (hostedPlugin, lv2, "LV2", "https://kestrova.audio/plugins/kestrova", KESTROVA_LV2_FOLDER);

BENCHMARK_MAIN();
