#include "RenderCommand.h"

#include "DemoClip.h"
#include "GainTrace.h"
#include "HostSetup.h"
#include "ParameterSettings.h"
#include "RenderPlot.h"
#include "processor/VexalProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <iomanip>

namespace kestrova
{
namespace
{
constexpr int failed = 1;
constexpr int badCommandLine = 2;
constexpr double demoSampleRate = 48000.0;

juce::String quotedPath (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::String channelsText (int channels)
{
    return channels == 1 ? "mono" : "stereo";
}

int fail (const Console& console, const juce::String& message, int exitCode = failed)
{
    console.err << "kestrova-render: error: " << message << std::endl;
    return exitCode;
}

// True when both names lead to the same file: through "..", symbolic links or hard links.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const fs::path first (a.getFullPathName().toStdString()), second (b.getFullPathName().toStdString());
    std::error_code error;

    if (fs::exists (first, error) && fs::exists (second, error))
        return fs::equivalent (first, second, error);

    const auto resolvedFirst = fs::weakly_canonical (first, error);
    const auto firstFailed = static_cast<bool> (error);
    const auto resolvedSecond = fs::weakly_canonical (second, error);

    if (firstFailed || error)
        return a == b;

    return resolvedFirst == resolvedSecond;
}

// What can be checked about a file to be written before any work is done.
juce::String checkOutputPath (const juce::File& file, const juce::StringArray& extensions)
{
    if (file.isDirectory())
        return quotedPath (file) + " is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "the folder of " + quotedPath (file) + " does not exist";

    if (! file.hasFileExtension (extensions.joinIntoString (";")))
        return quotedPath (file) + " should end in " + extensions.joinIntoString (" or ");

    if (file.exists() && ! file.hasWriteAccess())
        return quotedPath (file) + " is read-only";

    return {};
}

juce::String openInput (juce::AudioFormatManager& formats, const juce::File& file,
                        std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (! file.exists())
        return quotedPath (file) + " does not exist";

    if (file.isDirectory())
        return quotedPath (file) + " is a folder, not an audio file";

    if (juce::FileInputStream probe (file); probe.failedToOpen())
        return "cannot read " + quotedPath (file) + ": " + probe.getStatus().getErrorMessage();

    reader.reset (formats.createReaderFor (file));

    if (reader == nullptr)
        return quotedPath (file) + " is not a WAV, AIFF or FLAC file";

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return quotedPath (file) + " has " + juce::String (reader->numChannels)
             + " channels; only mono and stereo are supported";

    return {};
}

juce::AudioFormat* formatOf (const juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format;

    return nullptr;
}

// An audio file written to a hidden temporary file beside its target and moved into place only
// once complete, so that a failure never leaves half a file behind.
class PendingAudioFile
{
public:
    explicit PendingAudioFile (const juce::File& target)
        : temporary (target, juce::TemporaryFile::useHiddenFile)
    {
    }

    juce::String open (juce::AudioFormat& format, double sampleRate, int channels, int bitsPerSample)
    {
        auto fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

        if (fileStream->failedToOpen())
            return "cannot write in " + quotedPath (temporary.getTargetFile().getParentDirectory()) + ": "
                 + fileStream->getStatus().getErrorMessage();

        // A lossless format's quality option only trades speed for size; the first will do.
        writer.reset (format.createWriterFor (fileStream.get(), sampleRate, static_cast<unsigned int> (channels),
                                              bitsPerSample, {}, 0));

        if (writer == nullptr)
            return "cannot write a " + juce::String (bitsPerSample) + "-bit " + channelsText (channels) + " "
                 + format.getFormatName() + " at " + juce::String (sampleRate) + " Hz";

        stream = fileStream.release();
        return {};
    }

    bool write (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    }

    juce::String commit()
    {
        stream->flush();

        if (stream->getStatus().failed())
            return "cannot write " + quotedPath (temporary.getFile()) + ": " + stream->getStatus().getErrorMessage();

        // Closing the writer completes the file's header.
        writer.reset();

        if (! temporary.overwriteTargetFileWithTemporary())
            return "cannot replace " + quotedPath (temporary.getTargetFile());

        return {};
    }

private:
    juce::TemporaryFile temporary;
    juce::FileOutputStream* stream = nullptr;         // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;  // closed before the temporary file goes
};

// A bar on the terminal, redrawn only when the percentage changes.
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, bool isEnabled) : stream (streamToUse), enabled (isEnabled) {}

    void show (juce::int64 done, juce::int64 total)
    {
        if (! enabled || total <= 0)
            return;

        const auto percent = static_cast<int> (done * 100 / total);

        if (percent == shownPercent)
            return;

        shownPercent = percent;
        const auto filled = static_cast<size_t> (percent) * barWidth / 100;
        stream << "\r[" << std::string (filled, '#') << std::string (barWidth - filled, ' ') << "] "
               << std::setw (3) << percent << "%" << std::flush;
    }

    void clear()
    {
        if (shownPercent >= 0)
            stream << "\r" << std::string (barWidth + 8, ' ') << "\r" << std::flush;
    }

private:
    static constexpr size_t barWidth = 40;
    std::ostream& stream;
    bool enabled;
    int shownPercent = -1;
};

int listParameters (const Console& console)
{
    VexalProcessor processor;
    console.out << describeParameters (processor);
    return 0;
}

int makeDemo (const RenderOptions& options, const Console& console)
{
    if (const auto error = checkOutputPath (options.output, { ".wav" }); error.isNotEmpty())
        return fail (console, error);

    const auto clip = makeDemoClip (demoSampleRate);
    juce::WavAudioFormat wav;
    PendingAudioFile file (options.output);

    if (const auto error = file.open (wav, demoSampleRate, clip.getNumChannels(), 32); error.isNotEmpty())
        return fail (console, error);

    if (! file.write (clip, clip.getNumSamples()))
        return fail (console, "cannot write " + quotedPath (options.output));

    if (const auto error = file.commit(); error.isNotEmpty())
        return fail (console, error);

    console.out << "demo clip: " << options.output.getFullPathName() << " ("
                << juce::String (clip.getNumSamples() / demoSampleRate, 2) << " s drum loop, "
                << juce::String (demoSampleRate) << " Hz stereo)" << std::endl;
    return 0;
}

struct RenderResult
{
    juce::String error;
    float inputPeak = 0.0f;
    float outputPeak = 0.0f;
    double seconds = 0.0;   // reading, processing and writing, without drawing the plot
};

// Feeds the whole input through the processor in host-sized blocks and writes each processed
// block; with a plot, also collects the waveforms and the gain trace.
RenderResult processFile (const RenderOptions& options, juce::AudioFormatReader& reader, juce::AudioProcessor& processor,
                          const HostSettings& host, PendingAudioFile& output, RenderPlot* plot, GainTrace* gainTrace,
                          ProgressBar& progress)
{
    // The host's buffer has as many channels as the wider side of the layout; channels without
    // input start silent.
    juce::AudioBuffer<float> input (host.inputChannels, host.blockSize);
    juce::AudioBuffer<float> block (juce::jmax (host.inputChannels, host.outputChannels), host.blockSize);
    juce::MidiBuffer midi;
    RenderResult result;
    const auto totalSamples = reader.lengthInSamples;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < totalSamples;)
    {
        const auto numSamples = static_cast<int> (std::min<juce::int64> (host.blockSize, totalSamples - position));

        if (! reader.read (&input, 0, numSamples, position, true, true))
            return { "cannot read " + quotedPath (options.input) + " at sample " + juce::String (position) };

        juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);

        for (int channel = 0; channel < hostBlock.getNumChannels(); ++channel)
        {
            if (channel < host.inputChannels)
                hostBlock.copyFrom (channel, 0, input, channel, 0, numSamples);
            else
                hostBlock.clear (channel, 0, numSamples);
        }

        processor.processBlock (hostBlock, midi);

        const juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), host.outputChannels, numSamples);
        result.inputPeak = std::max (result.inputPeak, input.getMagnitude (0, numSamples));
        result.outputPeak = std::max (result.outputPeak, processed.getMagnitude (0, numSamples));

        if (! output.write (processed, numSamples))
            return { "cannot write " + quotedPath (options.output) };

        if (plot != nullptr)
        {
            plot->addInput (input, numSamples, position);
            plot->addOutput (processed, numSamples, position);
            gainTrace->process (input, numSamples, position, *plot);
        }

        position += numSamples;
        progress.show (position, totalSamples);
    }

    processor.releaseResources();
    progress.clear();
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return result;
}

int render (const RenderOptions& options, const Console& console)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (const auto error = openInput (formats, options.input, reader); error.isNotEmpty())
        return fail (console, error);

    const auto sampleRate = reader->sampleRate;
    const auto totalSamples = reader->lengthInSamples;
    const HostSettings host { static_cast<int> (reader->numChannels),
                              options.outputChannels > 0 ? options.outputChannels : static_cast<int> (reader->numChannels),
                              sampleRate,
                              options.blockSize };

    if (options.sampleRate.has_value() && *options.sampleRate != sampleRate)
        return fail (console, quotedPath (options.input) + " is at " + juce::String (sampleRate) + " Hz, not "
                                  + juce::String (*options.sampleRate) + " Hz as --sample-rate asks");

    juce::WavAudioFormat wav;
    auto* outputFormat = options.keepFormat ? formatOf (formats, *reader) : &wav;

    if (outputFormat == nullptr)
        return fail (console, "cannot write " + reader->getFormatName() + " files");

    const auto bitsPerSample = options.keepFormat ? static_cast<int> (reader->bitsPerSample) : 32;

    if (isSameFile (options.input, options.output))
        return fail (console, "the output " + quotedPath (options.output) + " is the input file");

    if (const auto error = checkOutputPath (options.output, outputFormat->getFileExtensions()); error.isNotEmpty())
        return fail (console, error + (options.keepFormat ? " (the input's format, as --keep-format asks)" : ""));

    const auto plotting = options.plot != juce::File();

    if (plotting && (isSameFile (options.plot, options.input) || isSameFile (options.plot, options.output)))
        return fail (console, "the plot " + quotedPath (options.plot) + " would overwrite an audio file");

    if (const auto error = plotting ? checkOutputPath (options.plot, { ".png" }) : juce::String(); error.isNotEmpty())
        return fail (console, error);

    VexalProcessor processor;
    juce::StringArray warnings;

    if (const auto error = prepareAsHost (processor, host, options.settings, warnings); error.isNotEmpty())
        return fail (console, error);

    for (const auto& warning : warnings)
        console.err << "kestrova-render: warning: " << warning << std::endl;

    std::unique_ptr<RenderPlot> plot;
    std::unique_ptr<GainTrace> gainTrace;

    if (plotting)
    {
        plot = std::make_unique<RenderPlot> (totalSamples, sampleRate);
        gainTrace = std::make_unique<GainTrace>();

        if (const auto error = gainTrace->prepare (host, options.settings); error.isNotEmpty())
            return fail (console, error);
    }

    PendingAudioFile output (options.output);

    if (const auto error = output.open (*outputFormat, sampleRate, host.outputChannels, bitsPerSample); error.isNotEmpty())
        return fail (console, error);

    ProgressBar progress (console.err, console.showProgress);
    const auto result = processFile (options, *reader, processor, host, output, plot.get(), gainTrace.get(), progress);

    if (result.error.isNotEmpty())
        return fail (console, result.error);

    std::unique_ptr<juce::TemporaryFile> plotFile;

    if (plot != nullptr)
    {
        const auto image = plot->draw (options.input.getFileName() + " -> " + options.output.getFileName(),
                                       describeCurrentValues (processor) + "; block size " + juce::String (host.blockSize));
        juce::MemoryOutputStream png;
        plotFile = std::make_unique<juce::TemporaryFile> (options.plot, juce::TemporaryFile::useHiddenFile);

        if (! juce::PNGImageFormat().writeImageToStream (image, png)
            || ! plotFile->getFile().replaceWithData (png.getData(), png.getDataSize()))
            return fail (console, "cannot write the plot " + quotedPath (options.plot));
    }

    if (const auto error = output.commit(); error.isNotEmpty())
        return fail (console, error);

    if (plotFile != nullptr && ! plotFile->overwriteTargetFileWithTemporary())
        return fail (console, "cannot replace " + quotedPath (options.plot));

    if (bitsPerSample < 32 && result.outputPeak > 1.0f)
        console.err << "kestrova-render: warning: the output peaks at " << decibelsFullScaleText (result.outputPeak)
                    << " and is clipped in the " << bitsPerSample << "-bit file" << std::endl;

    const auto duration = static_cast<double> (totalSamples) / sampleRate;
    console.out << options.output.getFullPathName() << ": " << juce::String (duration, 2) << " s at "
                << juce::String (sampleRate) << " Hz, " << channelsText (host.inputChannels) << " to "
                << channelsText (host.outputChannels) << ", peak in " << decibelsFullScaleText (result.inputPeak)
                << ", out " << decibelsFullScaleText (result.outputPeak) << "; " << juce::String (result.seconds, 3)
                << " s, " << juce::String (result.seconds > 0.0 ? duration / result.seconds : 0.0, 1) << "x real time"
                << std::endl;

    if (plot != nullptr)
        console.out << "plot: " << options.plot.getFullPathName() << std::endl;

    return 0;
}
} // namespace

int runRenderCommand (const RenderOptions& options, const Console& console)
{
    switch (options.mode)
    {
        case RenderOptions::Mode::help:           console.out << usageText(); return 0;
        case RenderOptions::Mode::listParameters: return listParameters (console);
        case RenderOptions::Mode::makeDemo:       return makeDemo (options, console);
        case RenderOptions::Mode::render:         return render (options, console);
    }

    return failed;
}

int runRenderCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory,
                          const Console& console)
{
    const auto parsed = parseCommandLine (arguments, workingDirectory);

    if (parsed.error.isNotEmpty())
        return fail (console, parsed.error, badCommandLine);

    return runRenderCommand (parsed.options, console);
}

} // namespace kestrova
