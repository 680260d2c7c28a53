/*
 * Writes audio into a hidden temporary file beside the target and replaces the target only on
 * commit. open must succeed before write or commit is called. If commit is never reached, the
 * TemporaryFile's destructor deletes the temporary file.
 */
#include "PendingAudioFile.h"

#include "FileChecks.h"

namespace kestrova
{

PendingAudioFile::PendingAudioFile (const juce::File& target)
    : temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

juce::String PendingAudioFile::open (juce::AudioFormat& format, double sampleRate, int channels, int bitsPerSample)
{
    // If createWriterFor fails it takes no ownership, so this unique_ptr still deletes the stream
    // on the error return.
    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (fileStream->failedToOpen())
        return "cannot write in " + quotedPath (temporary.getTargetFile().getParentDirectory()) + ": "
             + fileStream->getStatus().getErrorMessage();

    // A lossless format's quality option only trades speed for size; the first will do.
    writer.reset (format.createWriterFor (fileStream.get(), sampleRate, static_cast<unsigned int> (channels),
                                          bitsPerSample, {}, 0));

    if (writer == nullptr)
        return "cannot write a " + juce::String (bitsPerSample) + "-bit " + (channels == 1 ? "mono" : "stereo") + " "
             + format.getFormatName() + " at " + juce::String (sampleRate) + " Hz";

    // On success the writer owns the stream; the raw pointer is kept only to flush the stream and
    // read its status.
    stream = fileStream.release();
    return {};
}

bool PendingAudioFile::write (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

juce::String PendingAudioFile::commit()
{
    // The status is read before the writer is reset, because resetting the writer deletes the
    // stream.
    stream->flush();

    if (stream->getStatus().failed())
        return "cannot write " + quotedPath (temporary.getFile()) + ": " + stream->getStatus().getErrorMessage();

    // Closing the writer completes the file's header.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot replace " + quotedPath (temporary.getTargetFile());

    return {};
}

} // namespace kestrova
