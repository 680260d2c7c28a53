#pragma once

#include "CommandLine.h"
#include "GainTrace.h"
#include "HostSetup.h"
#include "PendingAudioFile.h"
#include "RenderPlot.h"
#include "processor/VexalProcessor.h"

#include <functional>

namespace kestrova
{

// One input file through a processor of its own into one output file. `prepare` and `finish`
// run on the message thread, where the processor is made and released as in a host and the
// files are opened and committed; `run`, the processing, may run on any one thread in between.
// Destroying it before `finish` leaves no output behind.
class FileRender
{
public:
    // The settings, block size, channels, rate check, format and plot come from `options`.
    FileRender (const RenderOptions& options, const juce::File& input, const juce::File& output);

    // Opens and checks both files and prepares the processor as a host does. Returns an error,
    // empty on success; the warnings of moved parameter values are added to `settingWarnings`.
    juce::String prepare (juce::StringArray& settingWarnings);

    // Reads, processes and writes the whole input in host-sized blocks, telling `onProgress`
    // the frames done after each block. Returns an error, empty on success.
    juce::String run (const std::function<void (juce::int64 done, juce::int64 total)>& onProgress);

    // Writes the plot and moves the output into place. Returns an error, empty on success.
    juce::String finish();

    // What `run` and `finish` found worth a warning about this file's audio.
    const juce::StringArray& getWarnings() const { return warnings; }

    // After `finish`, one line: the output, its length, rate and routing, the peaks and the speed.
    juce::String describe() const;

private:
    const RenderOptions& options;
    const juce::File input, output;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    HostSettings host;
    int bitsPerSample = 32;
    VexalProcessor processor;
    std::unique_ptr<RenderPlot> plot;
    std::unique_ptr<GainTrace> gainTrace;
    std::unique_ptr<PendingAudioFile> pendingOutput;
    juce::MidiBuffer midi;
    juce::StringArray warnings;

    float inputPeak = 0.0f, outputPeak = 0.0f;
    juce::int64 nonFiniteInputs = 0, nonFiniteOutputs = 0;
    double seconds = 0.0;   // reading, processing and writing, without drawing the plot
};

} // namespace kestrova
