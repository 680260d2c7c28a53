/*
 * Renders one audio file through a processor the way a host would, in three calls that must come
 * in order. prepare opens and checks the input, checks every output path and opens the pending
 * output file. run feeds the input block by block through the processor and into that file, and
 * finish writes the plot and commits the output. Each step returns an error text, empty on
 * success, and relies on state the earlier steps set up: the reader, the host layout and the
 * pending file. Non-finite samples are replaced on the way in and on the way out, and counted for
 * the warnings and for describe.
 */
#include "FileRender.h"

#include "FileChecks.h"
#include "ParameterSettings.h"

#include <cmath>
#include <limits>

namespace kestrova
{
namespace
{
juce::String channelsText (int channels)
{
    return channels == 1 ? "mono" : "stereo";
}

juce::String samplesText (juce::int64 count)
{
    return juce::String (count) + (count == 1 ? " sample" : " samples");
}

// Checks run from the cheapest to the most specific, so a missing file, a folder or an unreadable
// file each get their own message before the format readers are tried. The probe stream is opened
// only to get the system's reason when a file cannot be read.
juce::String openInput (juce::AudioFormatManager& formats, const juce::File& file,
                        std::unique_ptr<juce::AudioFormatReader>& reader)
{
    if (! file.exists())
        return quotedPath (file) + " does not exist";

    if (file.isDirectory())
        return quotedPath (file) + " is a folder, not an audio file";

    if (juce::FileInputStream probe (file); probe.failedToOpen())
        return "cannot read " + quotedPath (file) + ": " + probe.getStatus().getErrorMessage();

    // From here on the caller's unique_ptr owns the reader, even when the channel check below
    // fails.
    reader.reset (formats.createReaderFor (file));

    if (reader == nullptr)
        return quotedPath (file) + " is not a WAV, AIFF or FLAC file";

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return quotedPath (file) + " has " + juce::String (reader->numChannels)
             + " channels; only mono and stereo are supported";

    return {};
}

// Finds the registered format that made the reader by comparing format names, and returns nullptr
// when none matches; prepare reports that case as a format it cannot write.
juce::AudioFormat* formatOf (const juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format;

    return nullptr;
}

// A glitch upstream can leave NaN or infinity in a float file; the processor gets silence in
// their place, so that one bad sample cannot spoil what follows it. Returns how many there were.
int silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples)
{
    int count = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                ++count;
            }
        }
    }

    return count;
}

// Finite input near the float maximum, lifted by the processor, can go beyond the float range;
// the file gets the largest finite value instead. Returns how many samples were limited.
int limitToFiniteRange (juce::AudioBuffer<float>& buffer, int numSamples)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    int count = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                // NaN becomes silence, and positive or negative infinity becomes the largest float
                // of the same sign.
                samples[i] = std::isnan (samples[i]) ? 0.0f : std::copysign (largest, samples[i]);
                ++count;
            }
        }
    }

    return count;
}
} // namespace

FileRender::FileRender (const RenderOptions& optionsToUse, const juce::File& inputFile, const juce::File& outputFile)
    : options (optionsToUse), input (inputFile), output (outputFile)
{
    formats.registerBasicFormats();
}

// Every check that can fail runs before pendingOutput is created, so a refused render never
// reaches the output file.
juce::String FileRender::prepare (juce::StringArray& settingWarnings)
{
    if (const auto error = openInput (formats, input, reader); error.isNotEmpty())
        return error;

    // The layout takes the input's channel count and sample rate. The output channel count comes
    // from --output-channels, or from the input when that option is 0; a mono file with
    // --output-channels 2 gives 1 channel in and 2 out.
    host = { static_cast<int> (reader->numChannels),
             options.outputChannels > 0 ? options.outputChannels : static_cast<int> (reader->numChannels),
             reader->sampleRate,
             options.blockSize };

    // The rate is compared exactly and never converted, so any difference at all is refused.
    if (options.sampleRate.has_value() && *options.sampleRate != host.sampleRate)
        return quotedPath (input) + " is at " + juce::String (host.sampleRate) + " Hz, not "
             + juce::String (*options.sampleRate) + " Hz as --sample-rate asks";

    juce::WavAudioFormat wav;
    auto* outputFormat = options.keepFormat ? formatOf (formats, *reader) : &wav;

    if (outputFormat == nullptr)
        return "cannot write " + reader->getFormatName() + " files";

    // Without --keep-format the output is always a 32-bit WAV. With it, the bit depth follows the
    // input, and the clipping warning in finish depends on that depth.
    bitsPerSample = options.keepFormat ? static_cast<int> (reader->bitsPerSample) : 32;

    // The files are compared by identity rather than by name, so a link or a ".." path to the
    // input is refused too.
    if (isSameFile (input, output))
        return "the output " + quotedPath (output) + " is the input file";

    if (const auto error = checkOutputPath (output, outputFormat->getFileExtensions()); error.isNotEmpty())
        return error + (options.keepFormat ? " (the input's format, as --keep-format asks)" : "");

    const auto plotting = options.plot != juce::File();

    if (plotting && (isSameFile (options.plot, input) || isSameFile (options.plot, output)))
        return "the plot " + quotedPath (options.plot) + " would overwrite an audio file";

    if (const auto error = plotting ? checkOutputPath (options.plot, { ".png" }) : juce::String(); error.isNotEmpty())
        return error;

    // The processor is prepared only after all path checks have passed.
    if (const auto error = prepareAsHost (processor, host, options.settings, settingWarnings); error.isNotEmpty())
        return error;

    if (plotting)
    {
        // The plot is sized in advance for the whole input, from lengthInSamples.
        plot = std::make_unique<RenderPlot> (reader->lengthInSamples, host.sampleRate);
        gainTrace = std::make_unique<GainTrace>();

        if (const auto error = gainTrace->prepare (host, options.settings); error.isNotEmpty())
            return error;
    }

    pendingOutput = std::make_unique<PendingAudioFile> (output);
    // The open call's own error text, empty on success, becomes prepare's result.
    return pendingOutput->open (*outputFormat, host.sampleRate, host.outputChannels, bitsPerSample);
}

juce::String FileRender::run (const std::function<void (juce::int64 done, juce::int64 total)>& onProgress)
{
    // The host's buffer has as many channels as the wider side of the layout; channels without
    // input start silent.
    juce::AudioBuffer<float> inputBlock (host.inputChannels, host.blockSize);
    // For example, with mono in and stereo out, block has 2 channels: the input fills channel 0
    // and channel 1 is cleared before each processBlock.
    juce::AudioBuffer<float> block (juce::jmax (host.inputChannels, host.outputChannels), host.blockSize);
    const auto totalSamples = reader->lengthInSamples;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < totalSamples;)
    {
        // Only the last block can be shorter; 1000 samples at block size 512 give blocks of 512
        // and 488.
        const auto numSamples = static_cast<int> (std::min<juce::int64> (host.blockSize, totalSamples - position));

        if (! reader->read (&inputBlock, 0, numSamples, position, true, true))
            return "cannot read " + quotedPath (input) + " at sample " + juce::String (position);

        nonFiniteInputs += silenceNonFinite (inputBlock, numSamples);
        // hostBlock only points into block's channel memory, so a short final block is passed with
        // its true length without a new allocation.
        juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);

        for (int channel = 0; channel < hostBlock.getNumChannels(); ++channel)
        {
            if (channel < host.inputChannels)
                hostBlock.copyFrom (channel, 0, inputBlock, channel, 0, numSamples);
            else
                hostBlock.clear (channel, 0, numSamples);
        }

        processor.processBlock (hostBlock, midi);

        // This view takes the first outputChannels channels of the same memory; with stereo in and
        // mono out, only channel 0 is written to the file.
        juce::AudioBuffer<float> processed (block.getArrayOfWritePointers(), host.outputChannels, numSamples);
        nonFiniteOutputs += limitToFiniteRange (processed, numSamples);
        // The input peak is measured after non-finite samples were silenced, so it is always
        // finite.
        inputPeak = std::max (inputPeak, inputBlock.getMagnitude (0, numSamples));
        outputPeak = std::max (outputPeak, processed.getMagnitude (0, numSamples));

        if (! pendingOutput->write (processed, numSamples))
            return "cannot write " + quotedPath (output);

        if (plot != nullptr)
        {
            plot->addInput (inputBlock, numSamples, position);
            plot->addOutput (processed, numSamples, position);
            gainTrace->process (inputBlock, numSamples, position, *plot);
        }

        position += numSamples;
        // Progress is reported after each block with the samples done so far, and the last call
        // has done equal to total.
        onProgress (position, totalSamples);
    }

    processor.releaseResources();
    // The timing covers only the block loop, not prepare or finish; describe divides the clip's
    // duration by it.
    seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (nonFiniteInputs > 0)
        warnings.add ("the input holds " + samplesText (nonFiniteInputs)
                      + (nonFiniteInputs == 1 ? " that is not a finite number (NaN or infinity); it was"
                                              : " that are not finite numbers (NaN or infinity); they were")
                      + " read as silence");

    if (nonFiniteOutputs > 0)
        warnings.add (samplesText (nonFiniteOutputs) + " of the output went beyond the floating-point range and "
                      + (nonFiniteOutputs == 1 ? "was" : "were") + " written as its largest value");

    return {};
}

juce::String FileRender::finish()
{
    std::unique_ptr<juce::TemporaryFile> plotFile;

    // The plot is written to a hidden temporary file first and moved over its target only after
    // the audio has been committed, so a failed commit leaves any existing plot file untouched.
    if (plot != nullptr)
    {
        const auto image = plot->draw (input.getFileName() + " -> " + output.getFileName(),
                                       describeCurrentValues (processor) + "; block size " + juce::String (host.blockSize));
        juce::MemoryOutputStream png;
        plotFile = std::make_unique<juce::TemporaryFile> (options.plot, juce::TemporaryFile::useHiddenFile);

        if (! juce::PNGImageFormat().writeImageToStream (image, png)
            || ! plotFile->getFile().replaceWithData (png.getData(), png.getDataSize()))
            return "cannot write the plot " + quotedPath (options.plot);
    }

    if (const auto error = pendingOutput->commit(); error.isNotEmpty())
        return error;

    if (plotFile != nullptr && ! plotFile->overwriteTargetFileWithTemporary())
        return "cannot replace " + quotedPath (options.plot);

    // Outputs below 32 bits get this warning when the peak rises above 1.0, that is, above 0 dBFS.
    if (bitsPerSample < 32 && outputPeak > 1.0f)
        warnings.add ("the output peaks at " + decibelsFullScaleText (outputPeak) + " and is clipped in the "
                      + juce::String (bitsPerSample) + "-bit file");

    return {};
}

juce::String FileRender::describe() const
{
    const auto duration = static_cast<double> (reader->lengthInSamples) / host.sampleRate;
    // For example, a 4 s file rendered in 0.5 s reads 8.0x real time; a measured time of zero
    // shows 0.0 instead of dividing by zero.
    auto line = output.getFullPathName() + ": " + juce::String (duration, 2) + " s at " + juce::String (host.sampleRate)
              + " Hz, " + channelsText (host.inputChannels) + " to " + channelsText (host.outputChannels) + ", peak in "
              + decibelsFullScaleText (inputPeak) + ", out " + decibelsFullScaleText (outputPeak) + "; "
              + juce::String (seconds, 3) + " s, " + juce::String (seconds > 0.0 ? duration / seconds : 0.0, 1)
              + "x real time";

    if (nonFiniteInputs > 0)
        line << "; " << samplesText (nonFiniteInputs) << " of NaN or infinity read as silence";

    return line;
}

} // namespace kestrova
