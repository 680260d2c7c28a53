/*
 * Helpers shared by the render tests. They run the command in-process with string streams for
 * stdout and stderr, run the processor directly as the reference render, read and write audio
 * files through JUCE's basic formats, measure the largest sample difference, cut excerpts from one
 * cached demo clip and snapshot a folder. TemporaryFolder creates a uniquely named folder when
 * constructed and deletes it, with everything in it, when destroyed.
 */
#include "RenderTestSupport.h"

#include "DemoClip.h"
#include "RenderCommand.h"
#include "processor/VexalProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kestrova::test
{

// Sets the bus layout from the channel counts, applies each parameter from its plain value,
// prepares at the given rate and block size, then processes one buffer in place block by block, so
// a test can demand the command's samples equal these exactly.
juce::AudioBuffer<float> renderThroughProcessor (const juce::AudioBuffer<float>& input, int outputChannels,
                                                 double sampleRate, int blockSize,
                                                 const std::vector<ParameterValue>& parameters)
{
    const auto setFor = [] (int channels)
    {
        // One channel means mono; any other count is treated as stereo.
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    };

    VexalProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (input.getNumChannels()));
    layout.outputBuses.add (setFor (outputChannels));
    EXPECT_TRUE (processor.setBusesLayout (layout));

    for (const auto& parameter : parameters)
    {
        auto* target = processor.parameters.getParameter (parameter.id);
        // convertTo0to1 maps the plain value, such as 2500 Hz, to the normalised range
        // setValueNotifyingHost expects.
        target->setValueNotifyingHost (target->convertTo0to1 (parameter.value));
    }

    processor.prepareToPlay (sampleRate, blockSize);

    const auto numSamples = input.getNumSamples();
    // processBlock works in place, so the buffer needs whichever side has more channels; mono to
    // stereo gets a cleared second channel.
    juce::AudioBuffer<float> buffer (juce::jmax (input.getNumChannels(), outputChannels), numSamples);
    buffer.clear();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, input, channel, 0, numSamples);

    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Each block is a view into buffer starting at start, not a copy; the last may be shorter:
        // 4800 samples in 512-sample blocks give nine full blocks and one of 192.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (blockSize, numSamples - start));
        processor.processBlock (block, midi);
    }

    // Keeps existing content while trimming to the output channel count; for stereo to mono only
    // channel 0 remains.
    buffer.setSize (outputChannels, numSamples, true);
    return buffer;
}

AudioFileContents readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    AudioFileContents contents;

    // An unreadable file is a test failure; the caller gets default contents with an empty buffer.
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return contents;
    }

    contents.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&contents.samples, 0, contents.samples.getNumSamples(), 0, true, true);
    contents.sampleRate = reader->sampleRate;
    contents.formatName = reader->getFormatName();
    contents.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    contents.isFloatingPoint = reader->usesFloatingPointData;
    return contents;
}

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                     int bitsPerSample)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    // Deleted first because JUCE's FileOutputStream appends to an existing file.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (format == nullptr || stream->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()),
                                 bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer now owns the stream; if creating it failed, stream still owned it and freed it on
    // return. The writer is destroyed on return, which finishes the file.
    stream.release();
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Size mismatches are reported, then only the overlapping channels and samples are compared.
    EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    float largest = 0.0f;

    for (int channel = 0; channel < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++channel)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        {
            const auto difference = std::abs (a.getSample (channel, i) - b.getSample (channel, i));

            // A NaN difference, from a NaN sample or from equal infinities, returns infinity so an
            // exact-match check fails.
            if (std::isnan (difference))
                return std::numeric_limits<float>::infinity();

            largest = std::max (largest, difference);
        }

    return largest;
}

CommandResult runCommand (const juce::File& folder, const juce::StringArray& arguments, bool terminal)
{
    std::ostringstream out, err;
    // The tests' bare file names are found in folder; terminal is handed to the command with the
    // two streams.
    const auto exitCode = kestrova::runRenderCommandLine (arguments, folder, { out, err, terminal });
    return { exitCode, out.str(), err.str() };
}

juce::AudioBuffer<float> drumExcerpt (int channels, int numSamples, int offset)
{
    // Synthesised once: it takes a while, and many tests cut stems from it.
    static const auto clip = kestrova::makeDemoClip (48000.0);
    // Channel n of the excerpt is channel n of the clip from offset on; channels and offset +
    // numSamples must fit inside the clip.
    juce::AudioBuffer<float> excerpt (channels, numSamples);

    for (int channel = 0; channel < channels; ++channel)
        excerpt.copyFrom (channel, 0, clip, channel, offset, numSamples);

    return excerpt;
}

std::map<juce::String, juce::int64> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::int64> contents;

    // Recursive and including folders, keyed by path relative to folder: it records names and
    // sizes, not contents.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        contents[entry.getFile().getRelativePathFrom (folder)] = entry.getFileSize();

    return contents;
}

namespace
{
// Creating a folder fails where the name exists already, so test processes running side by side
// can never end up sharing (and deleting) one folder.
juce::File makeUniqueFolder()
{
    // u8path and u8string carry the path as UTF-8 both ways, so a temporary folder with non-ASCII
    // characters keeps its name.
    const auto temporary = std::filesystem::u8path (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString());

    for (;;)
    {
        // Twelve characters of a random UUID; a name already taken makes create_directory return
        // false, and the loop tries another.
        const auto folder = temporary / ("kestrova-render-test-" + juce::Uuid().toString().substring (0, 12).toStdString());

        if (std::filesystem::create_directory (folder))
            return juce::File (juce::String::fromUTF8 (folder.u8string().c_str()));
    }
}
} // namespace

TemporaryFolder::TemporaryFolder() : folder (makeUniqueFolder()) {}

TemporaryFolder::~TemporaryFolder()
{
    // Removes the folder with everything the test wrote in it.
    folder.deleteRecursively();
}

} // namespace kestrova::test
