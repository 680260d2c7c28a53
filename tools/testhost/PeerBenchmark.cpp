// kestrova-peer-bench: Kestrova and other Linux dynamics plug-ins, loaded side by side through
// JUCE's VST3 and LV2 hosting, on the same input: the demo drum loop (the clip that
// kestrova-render --make-demo writes), looped in 512-frame stereo blocks at 48 kHz. Prints the
// time per frame of each, the instances one core could run, and each one's cost relative to
// Kestrova's VST3. Plug-ins that are not installed are listed as missing.
//
// usage: kestrova-peer-bench [--vst3 <Kestrova.vst3>] [--lv2-folder <folder holding Kestrova.lv2>]
//                            [--seconds <per round>] [--rounds <n>]

#include "PluginTiming.h"

#include "TransientEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct Entry
{
    const char* name;
    const char* format; // "VST3", "LV2", or "engine" for the bare engine without a host
    juce::String fileOrUri;
};

// The bare engine's block path on the same input, timed the same way (fastest of `rounds`).
double engineNanosecondsPerFrame (double seconds, int rounds)
{
    kestrova::TransientEngine engine;
    engine.setUp ((float) sampleRate);
    engine.setAmounts (10.0f, 8.0f, 12.0f);
    engine.setThreshold (kestrova::sensitivityThresholds[7]);
    engine.setCrossovers (200.0f, 3000.0f);

    std::vector<float> left (blockSize), right (blockSize);
    const auto& input = kestrova::timingInput();
    const int inputLength = input.getNumSamples();
    int position = 0;
    double best = 0.0;
    using Clock = std::chrono::steady_clock;

    for (int round = -1; round < rounds; ++round)
    {
        std::chrono::nanoseconds spent {};
        std::int64_t frames = 0;
        const auto roundEnd = Clock::now() + std::chrono::duration<double> (seconds);

        while (Clock::now() < roundEnd)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const int index = (position + i) % inputLength;
                left[(size_t) i] = input.getSample (0, index);
                right[(size_t) i] = input.getSample (1, index);
            }
            position = (position + blockSize) % inputLength;

            const auto start = Clock::now();
            engine.processBlock (left.data(), right.data(), left.data(), right.data(), blockSize);
            spent += Clock::now() - start;
            frames += blockSize;
        }

        const double perFrame = (double) spent.count() / (double) frames;
        if (round == 0 || (round > 0 && perFrame < best))
            best = perFrame; // round -1 is the warm-up
    }
    return best;
}
} // namespace

int main (int argc, char** argv)
{
    juce::String vst3 = KESTROVA_DEFAULT_VST3_BUNDLE;
    juce::String lv2Folder = KESTROVA_DEFAULT_LV2_FOLDER;
    double seconds = 1.0;
    int rounds = 5;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string flag (argv[i]);
        if (flag == "--vst3")
            vst3 = argv[i + 1];
        else if (flag == "--lv2-folder")
            lv2Folder = argv[i + 1];
        else if (flag == "--seconds")
            seconds = std::stod (argv[i + 1]);
        else if (flag == "--rounds")
            rounds = std::stoi (argv[i + 1]);
        else
        {
            std::cerr << "usage: kestrova-peer-bench [--vst3 <bundle>] [--lv2-folder <folder>] [--seconds <s>] [--rounds <n>]\n";
            return 2;
        }
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    const std::vector<Entry> entries {
        { "Kestrova (engine, no host)", "engine", {} },
        { "Kestrova", "VST3", vst3 },
        { "Kestrova", "LV2", "https://kestrova.audio/plugins/kestrova" },
        { "Calf TransientDesigner", "LV2", "http://calf.sourceforge.net/plugins/TransientDesigner" },
        { "Calf MultibandCompressor", "LV2", "http://calf.sourceforge.net/plugins/MultibandCompressor" },
        { "LSP mb_compressor_stereo", "LV2", "http://lsp-plug.in/plugins/lv2/mb_compressor_stereo" },
        { "x42 darc stereo", "LV2", "http://gareus.org/oss/lv2/darc#stereo" },
        { "ZaMultiCompX2", "VST3", "/usr/lib/vst3/ZaMultiCompX2.vst3" },
    };

    // Everything is loaded first; then each round times every plug-in in turn, and each one's
    // figure is the median of its rounds, so that a busy moment of the machine does not fall on
    // one plug-in alone.
    struct Row
    {
        std::string name, format, note;
        kestrova::TimedPlugin plugin;
        std::vector<double> rounds; // ns per frame of each round
        double nanoseconds = 0.0;   // their median
    };
    std::vector<Row> rows;

    for (const auto& entry : entries)
    {
        Row row { entry.name, entry.format, {}, {}, {}, 0.0 };

        if (juce::String (entry.format) != "engine")
        {
            juce::String error;
            const bool ours = juce::String (entry.name) == "Kestrova";
            row.plugin = kestrova::loadForTiming (entry.format, entry.fileOrUri, ours ? lv2Folder : juce::String(),
                                                  blockSize, error);
            if (row.plugin.instance == nullptr)
                row.note = ("missing: " + error).toStdString();
            else if (ours)
                kestrova::applyKestrovaBenchmarkSettings (*row.plugin.instance);
        }
        rows.push_back (std::move (row));
    }

    for (int round = 0; round < rounds; ++round)
    {
        std::cerr << "round " << round + 1 << " of " << rounds << '\n';
        for (auto& row : rows)
        {
            if (! row.note.empty())
                continue;
            const double perFrame = row.format == "engine"
                                        ? engineNanosecondsPerFrame (seconds, 1)
                                        : kestrova::nanosecondsPerFrame (*row.plugin.instance, blockSize, seconds, 1);
            row.rounds.push_back (perFrame);
        }
    }

    for (auto& row : rows)
    {
        if (row.rounds.empty())
            continue;
        std::sort (row.rounds.begin(), row.rounds.end());
        const auto middle = row.rounds.size() / 2;
        row.nanoseconds = row.rounds.size() % 2 == 1 ? row.rounds[middle] : 0.5 * (row.rounds[middle - 1] + row.rounds[middle]);
    }

    double kestrovaVst3 = 0.0;
    for (auto& row : rows)
    {
        if (row.name == "Kestrova" && row.format == "VST3")
            kestrovaVst3 = row.nanoseconds;
        if (row.plugin.instance != nullptr)
            row.plugin.instance->releaseResources();
    }

    std::printf ("\n%-28s %-7s %12s %18s %14s\n", "plug-in", "format", "ns/frame", "instances/core", "x Kestrova");
    for (const auto& row : rows)
    {
        if (! row.note.empty())
        {
            std::printf ("%-28s %-7s %s\n", row.name.c_str(), row.format.c_str(), row.note.c_str());
            continue;
        }
        const double instances = 1.0e9 / (row.nanoseconds * sampleRate);
        if (kestrovaVst3 > 0.0)
            std::printf ("%-28s %-7s %12.2f %18.0f %14.2f\n", row.name.c_str(), row.format.c_str(), row.nanoseconds,
                         instances, row.nanoseconds / kestrovaVst3);
        else
            std::printf ("%-28s %-7s %12.2f %18.0f %14s\n", row.name.c_str(), row.format.c_str(), row.nanoseconds,
                         instances, "-");
    }
    std::printf ("\nStereo, 48 kHz, %d-frame blocks, median of %d interleaved rounds of %.1f s; \"x Kestrova\" is the cost "
                 "relative to Kestrova's VST3 through the same host.\n", blockSize, rounds, seconds);
    return 0;
}
