// The audio-file steps of the Ardour export comparison:
//   kestrova-wavtool join <left.wav> <right.wav> <stereo.wav>   two mono takes into one stereo file
//   kestrova-wavtool compare <a.wav> <b.wav> <tolerance> <from> [<slack>]
//       same channels and length, and from sample <from> on no sample apart by more than tolerance;
//       with <slack>, the lengths may differ by up to that many samples, and only the samples that
//       both files have are compared
// Files are read and written as 32-bit float, so neither step rounds a sample.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
// Each call builds its own format manager with JUCE's basic formats registered. When none of them
// can read the file, it returns null after naming the file on stderr, and its callers treat null
// as failure.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        std::cerr << "cannot read " << file.getFullPathName() << "\n";

    return reader;
}

// Sizes the buffer to the reader's channel count and full length, then reads every sample into it.
// It reports the file's sample rate so that callers can check two files against each other. It
// returns false when the file cannot be opened or the read fails.
bool readAll (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    const auto reader = openReader (file);

    if (reader == nullptr)
        return false;

    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    sampleRate = reader->sampleRate;
    return reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
}

// Only channel 0 of each take is copied, so a take with more channels gives just its first. The
// output uses the left take's rate, which the check below makes equal to the right's. The result
// is the process exit code: 0 on success, 1 otherwise.
int join (const juce::File& left, const juce::File& right, const juce::File& output)
{
    juce::AudioBuffer<float> leftSamples, rightSamples;
    double leftRate = 0.0, rightRate = 0.0;

    if (! readAll (left, leftSamples, leftRate) || ! readAll (right, rightSamples, rightRate))
        return 1;

    if (leftSamples.getNumSamples() != rightSamples.getNumSamples() || leftRate != rightRate)
    {
        std::cerr << "the takes differ in length or sample rate\n";
        return 1;
    }

    juce::AudioBuffer<float> stereo (2, leftSamples.getNumSamples());
    stereo.copyFrom (0, 0, leftSamples, 0, 0, stereo.getNumSamples());
    stereo.copyFrom (1, 0, rightSamples, 0, 0, stereo.getNumSamples());

    // JUCE's FileOutputStream appends to a file that already exists, so an old output would
    // otherwise stay in front of the new data.
    output.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (output),
                                                                          leftRate, 2, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (stereo, 0, stereo.getNumSamples()) ? 0 : 1;
}

// For example, with 1000 and 1003 samples and slack 4, the difference of 3 is allowed, and both
// buffers are cut to the 1000 samples they share. With slack 0, the lengths must match exactly.
int compare (const juce::File& first, const juce::File& second, double tolerance, int from, int slack)
{
    juce::AudioBuffer<float> a, b;
    double rateA = 0.0, rateB = 0.0;

    if (! readAll (first, a, rateA) || ! readAll (second, b, rateB))
        return 1;

    std::cout << a.getNumChannels() << " and " << b.getNumChannels() << " channels, "
              << a.getNumSamples() << " and " << b.getNumSamples() << " samples\n";

    const auto common = std::min (a.getNumSamples(), b.getNumSamples());

    // Rejecting from >= common leaves at least one sample position to measure after `from`.
    if (a.getNumChannels() != b.getNumChannels() || std::abs (a.getNumSamples() - b.getNumSamples()) > slack
        || rateA != rateB || from >= common)
        return 1;

    // Keeping the existing content while shrinking drops only the longer file's tail, so sample i
    // still lines up with sample i of the other file.
    a.setSize (a.getNumChannels(), common, true);
    b.setSize (b.getNumChannels(), common, true);

    double largestDifference = 0.0, largestSample = 0.0;
    int differing = 0, lastDiffering = -1;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto difference = std::abs (static_cast<double> (a.getSample (channel, i)) - b.getSample (channel, i));

            // This is recorded before the `from` check, so the report also shows differences in
            // the skipped opening samples. It is the largest such index over all channels.
            if (difference > 0.0)
                lastDiffering = std::max (lastDiffering, i);

            if (i < from)
                continue;

            largestDifference = std::max (largestDifference, difference);
            largestSample = std::max (largestSample, static_cast<double> (std::abs (a.getSample (channel, i))));
            // Each channel is counted on its own, so one stereo frame that differs in both
            // channels adds 2.
            differing += difference > 0.0 ? 1 : 0;
        }
    }

    std::cout << "from sample " << from << ": largest sample " << largestSample << ", largest difference "
              << largestDifference << ", samples that differ " << differing << "; last differing sample "
              << lastDiffering << "\n";
    // Two silent files fail, because largestSample stays 0. For example, with tolerance 1e-6, a
    // largest difference of 2e-7 and a largest sample of 0.5, the result is 0.
    return largestSample > 0.0 && largestDifference <= tolerance ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray arguments (argv + 1, argc - 1);
    const auto file = [&] (int index) { return juce::File::getCurrentWorkingDirectory().getChildFile (arguments[index]); };

    if (arguments.size() == 4 && arguments[0] == "join")
        return join (file (1), file (2), file (3));

    // With five arguments, arguments[5] is out of range, so StringArray returns an empty string.
    // getIntValue turns that into 0, which means the lengths must match.
    if ((arguments.size() == 5 || arguments.size() == 6) && arguments[0] == "compare")
        return compare (file (1), file (2), arguments[3].getDoubleValue(), arguments[4].getIntValue(),
                        arguments[5].getIntValue());

    // Exit code 2 keeps a usage error apart from the 1 of a failed join or comparison.
    std::cerr << "usage: kestrova-wavtool join <left> <right> <stereo> | compare <a> <b> <tolerance> <from> [<slack>]\n";
    return 2;
}
