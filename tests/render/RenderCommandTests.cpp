/*
 * Tests the render command end to end by running it in-process on files in a temporary folder. A
 * table of bad invocations checks each one's exit status, its message on stderr, and that nothing
 * on disk changes. Successful renders are compared sample for sample with the processor run
 * directly on the same buffer, block size and settings. Further tests cover keeping the input's
 * format, warnings for moved values and non-finite samples, limiting infinite output, plotting,
 * replacing an existing output, the version and help text and the demo clip; renderArguments and
 * renderSettings state one set of values in the command's form and in the direct form.
 */
#include "DemoClip.h"
#include "RenderTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace kestrova::test;

namespace
{
// A 32-bit float AIFF-C file: JUCE reads it but cannot write AIFF at that depth, so keeping its
// format fails only after the output's temporary file has been opened.
void writeFloatAiff (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    juce::MemoryOutputStream data;
    // Writes a four-character chunk ID followed by its size as a big-endian 32-bit value, the
    // header every AIFF chunk shares.
    const auto chunk = [&data] (const char* name, juce::uint32 size)
    {
        data.write (name, 4);
        data.writeIntBigEndian (static_cast<int> (size));
    };

    // Frame and channel counts as unsigned 32-bit values, the width AIFF headers store; the cast
    // assumes non-negative buffer sizes.
    const auto frames = static_cast<juce::uint32> (samples.getNumSamples());
    const auto channels = static_cast<juce::uint32> (samples.getNumChannels());
    // Sound data is 8 bytes for the two zero offset and block-size ints written after the SSND
    // header, plus 4 bytes per float: 4800 stereo frames give 8 + 4800 × 2 × 4 = 38408.
    const auto soundBytes = 8 + frames * channels * 4;
    const unsigned char rate48k[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };

    // The FORM size counts everything after its own header: the "AIFC" type and then each chunk
    // with its 8-byte header. COMM's 24 bytes are channels (2), frames (4), bit depth (2), the
    // 10-byte rate, the "fl32" compression type (4) and an empty compression name (2).
    chunk ("FORM", 4 + (8 + 4) + (8 + 24) + (8 + soundBytes));
    data.write ("AIFC", 4);
    chunk ("FVER", 4);
    data.writeIntBigEndian (static_cast<int> (0xa2805140));
    chunk ("COMM", 24);
    data.writeShortBigEndian (static_cast<short> (channels));
    data.writeIntBigEndian (static_cast<int> (frames));
    data.writeShortBigEndian (32);
    data.write (rate48k, sizeof (rate48k));
    data.write ("fl32", 4);
    // A zero length byte plus a pad byte keeps the empty name, and so the chunk, at an even size.
    data.writeShort (0);
    chunk ("SSND", soundBytes);
    data.writeIntBigEndian (0);
    data.writeIntBigEndian (0);

    // Samples go out interleaved frame by frame, each as a big-endian float.
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
            data.writeFloatBigEndian (samples.getSample (channel, i));

    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getDataSize()));
}

struct ErrorCase
{
    // Suffix of the test's name.
    const char* name;
    juce::StringArray arguments;
    // The status the command must return: 2 for arguments it cannot parse, 1 for every other
    // refusal in the table.
    int exitCode;
    // A fragment that must appear in stderr, written with '/' separators; the test converts them
    // to this system's.
    const char* message;
};

class RenderCommandErrors : public ::testing::TestWithParam<ErrorCase>
{
protected:
    // Builds every file the error table refers to: readable inputs in WAV and 24-bit FLAC, a
    // 32-bit float AIFF-C the command reads but cannot write back, a three-channel WAV, a text
    // file, a WAV holding only a RIFF header, a folder and a second name for in.wav.
    void SetUp() override
    {
        const auto stereo = drumExcerpt (2, 4800);
        ASSERT_TRUE (writeAudioFile (file ("in.wav"), stereo, testSampleRate));
        ASSERT_TRUE (writeAudioFile (file ("in.flac"), stereo, testSampleRate, 24));
        writeFloatAiff (file ("float.aiff"), stereo);
        // Confirms JUCE reads the handmade AIFF-C, so KeptFormatCannotBeWritten fails at writing,
        // not at reading.
        ASSERT_EQ (readAudioFile (file ("float.aiff")).samples.getNumSamples(), 4800);

        // 480 silent frames are enough: the channel count alone is refused.
        juce::AudioBuffer<float> threeChannels (3, 480);
        threeChannels.clear();
        ASSERT_TRUE (writeAudioFile (file ("three.wav"), threeChannels, testSampleRate));

        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not audio"));
        // "RIFF", a size of 4 and "WAVE" with no chunks after it: the file starts like a WAV but
        // has no format chunk.
        const char riffWithoutFormat[] { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E' };
        ASSERT_TRUE (file ("garbage.wav").replaceWithData (riffWithoutFormat, sizeof (riffWithoutFormat)));
        ASSERT_TRUE (file ("sub").createDirectory());
        // A second name of in.wav. Windows lets only privileged users make symbolic links to
        // files; a hard link is a second name as well.
#if JUCE_WINDOWS
        std::filesystem::create_hard_link (file ("in.wav").getFullPathName().toStdString(),
                                           file ("link.wav").getFullPathName().toStdString());
#else
        std::filesystem::create_symlink (file ("in.wav").getFullPathName().toStdString(),
                                         file ("link.wav").getFullPathName().toStdString());
#endif
    }

    juce::File file (const juce::String& name) const { return temporary.getFolder().getChildFile (name); }

    TemporaryFolder temporary;
};

TEST_P (RenderCommandErrors, ReportsTheProblemAndWritesNothing)
{
    const auto& errorCase = GetParam();
    // Names and sizes of everything in the folder, and in.wav's bytes, are captured before the run
    // so the test can show a failure left both untouched.
    const auto before = contentsOf (temporary.getFolder());
    juce::MemoryBlock input;
    file ("in.wav").loadFileAsData (input);

    const auto result = runCommand (temporary.getFolder(), errorCase.arguments);

    EXPECT_EQ (result.exitCode, errorCase.exitCode);
    // The messages name paths as this system writes them: "/sys" is "Z:\sys" under Wine.
    const auto message = juce::String (errorCase.message)
                             .replace ("\"/sys\"", "\"" + juce::File ("/sys").getFullPathName() + "\"")
                             .replaceCharacter ('/', juce::File::getSeparatorChar())
                             .toStdString();
    // Only a fragment is required, so the full message can carry the path prefix and other
    // wording.
    EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
    // Errors go only to stderr; stdout stays empty on every failure.
    EXPECT_EQ (result.out, "");
    // The same paths and sizes afterwards: no output, temporary or partial file was left behind.
    EXPECT_EQ (contentsOf (temporary.getFolder()), before);

    juce::MemoryBlock inputAfter;
    file ("in.wav").loadFileAsData (inputAfter);
    // The input must be byte for byte unchanged, which matters most for the cases whose output
    // resolves to in.wav.
    EXPECT_EQ (inputAfter, input);

    // The targets of the two "cannot write in /sys" cases must not have been created.
    for (const auto* outside : { "/sys/kestrova-render-test.wav", "/sys/kestrova-demo.wav" })
        EXPECT_FALSE (juce::File (outside).exists());
}

// The three OutputIsInput cases reach in.wav by the same name, through "sub/..", and through
// link.wav. AmbiguousName uses "Crossover", the display name of both crossover parameters, so the
// message lists their IDs. OutputInsideAFile treats a path below a regular file as one that does
// not exist.
INSTANTIATE_TEST_SUITE_P (
    Table, RenderCommandErrors,
    ::testing::Values (
        ErrorCase { "MissingInput", { "missing.wav", "out.wav" }, 1, "missing.wav\" does not exist" },
        ErrorCase { "InputIsAFolder", { "sub", "out.wav" }, 1, "sub\" is a folder, not an audio file" },
        ErrorCase { "TextFile", { "notes.txt", "out.wav" }, 1, "notes.txt\" is not a WAV, AIFF or FLAC file" },
        ErrorCase { "CorruptWav", { "garbage.wav", "out.wav" }, 1, "garbage.wav\" is not a WAV, AIFF or FLAC file" },
        ErrorCase { "ThreeChannels", { "three.wav", "out.wav" }, 1, "has 3 channels; only mono and stereo are supported" },
        ErrorCase { "UnknownParameter", { "--set", "Loudness=3", "in.wav", "out.wav" }, 1, "unknown parameter \"Loudness\"" },
        ErrorCase { "AmbiguousName", { "--set", "Crossover=300", "in.wav", "out.wav" }, 1, "set it by ID: xo_freqSplit1, xo_freqSplit2" },
        ErrorCase { "MalformedValue", { "--set", "Bass Dynamics=loud", "in.wav", "out.wav" }, 2, "expected NAME=VALUE" },
        ErrorCase { "UnknownOption", { "--fast", "in.wav", "out.wav" }, 2, "unknown option \"--fast\"" },
        ErrorCase { "OtherSampleRate", { "--sample-rate", "44100", "in.wav", "out.wav" }, 1, "is at 48000 Hz, not 44100 Hz" },
        ErrorCase { "OutputIsInput", { "in.wav", "in.wav" }, 1, "is the input file" },
        ErrorCase { "OutputIsInputByAnotherPath", { "in.wav", "sub/../in.wav" }, 1, "is the input file" },
        ErrorCase { "OutputIsALinkToTheInput", { "in.wav", "link.wav" }, 1, "is the input file" },
        ErrorCase { "OutputFolderMissing", { "in.wav", "nowhere/out.wav" }, 1, "nowhere/out.wav\" does not exist" },
        ErrorCase { "OutputIsAFolder", { "in.wav", "sub" }, 1, "sub\" is a folder" },
        ErrorCase { "OutputInsideAFile", { "in.wav", "notes.txt/out.wav" }, 1, "notes.txt/out.wav\" does not exist" },
        ErrorCase { "OutputNotWritable", { "in.wav", "/sys/kestrova-render-test.wav" }, 1, "cannot write in \"/sys\"" },
        ErrorCase { "OutputNotWav", { "in.wav", "out.flac" }, 1, "out.flac\" should end in .wav" },
        ErrorCase { "KeptFormatNeedsItsExtension", { "--keep-format", "in.flac", "out.wav" }, 1, "out.wav\" should end in .flac" },
        ErrorCase { "KeptFormatCannotBeWritten", { "--keep-format", "float.aiff", "out.aiff" }, 1, "cannot write a 32-bit stereo AIFF file" },
        ErrorCase { "PlotOverwritesInput", { "--plot", "in.wav", "in.wav", "out.wav" }, 1, "would overwrite an audio file" },
        ErrorCase { "PlotOverwritesOutput", { "--plot", "out.wav", "in.wav", "out.wav" }, 1, "would overwrite an audio file" },
        ErrorCase { "PlotNotPng", { "--plot", "plot.jpg", "in.wav", "out.wav" }, 1, "plot.jpg\" should end in .png" },
        ErrorCase { "PlotFolderMissing", { "--plot", "nowhere/plot.png", "in.wav", "out.wav" }, 1, "nowhere/plot.png\" does not exist" },
        ErrorCase { "DemoNotWritable", { "--make-demo", "/sys/kestrova-demo.wav" }, 1, "cannot write in \"/sys\"" },
        ErrorCase { "DemoOverAFolder", { "--make-demo", "sub" }, 1, "sub\" is a folder" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Direct counterpart of renderArguments: Bass Dynamics, treble dynamics (names match regardless of
// case) and Sensitivity stand for 10b_companddBIn, 12t_companddBIn and 13floor, as the warning and
// preset tests below also show.
const std::vector<ParameterValue> renderSettings {
    { "10b_companddBIn", 12.0f }, { "11m_companddBIn", 9.0f }, { "12t_companddBIn", 6.0f },
    { "13floor", 8.0f }, { "xo_freqSplit2", 2500.0f },
};

// --block-size 300 is the block size renderThroughProcessor is given in the comparisons, and
// --sample-rate 48000 names the rate the files already have.
const juce::StringArray renderArguments {
    "--set", "Bass Dynamics=12", "--set", "11m_companddBIn=9", "--set", "treble dynamics=6",
    "--set", "Sensitivity=8", "--set", "xo_freqSplit2=2500", "--block-size", "300", "--sample-rate", "48000",
};

struct Routing
{
    const char* name;
    // Channels written to in.wav.
    int inputChannels;
    // Passed as --output-channels and as the direct render's output channel count.
    int outputChannels;
};

class RenderCommandRouting : public ::testing::TestWithParam<Routing>
{
protected:
    TemporaryFolder temporary;
};

TEST_P (RenderCommandRouting, WritesWhatTheProcessorGivesForTheSameBuffer)
{
    const auto& routing = GetParam();
    const auto folder = temporary.getFolder();
    // An excerpt of the default length with the routing's input channel count.
    const auto input = drumExcerpt (routing.inputChannels);
    ASSERT_TRUE (writeAudioFile (folder.getChildFile ("in.wav"), input, testSampleRate));

    auto arguments = renderArguments;
    arguments.addArray ({ "--output-channels", juce::String (routing.outputChannels), "in.wav", "out.wav" });
    const auto result = runCommand (folder, arguments);

    // A successful render writes nothing to stderr, so any warning fails the test.
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    // The summary names the output by its full path with length and rate: 0.50 s at 48000 Hz is
    // 24000 frames; it also reports a speed as a multiple of real time.
    EXPECT_NE (result.out.find (folder.getChildFile ("out.wav").getFullPathName().toStdString() + ": 0.50 s at 48000 Hz"),
               std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("x real time"), std::string::npos) << result.out;

    const auto output = readAudioFile (folder.getChildFile ("out.wav"));
    // Without --keep-format the output is a 32-bit floating-point WAV at the input's rate.
    EXPECT_EQ (output.formatName, "WAV file");
    EXPECT_EQ (output.bitsPerSample, 32);
    EXPECT_TRUE (output.isFloatingPoint);
    EXPECT_EQ (output.sampleRate, testSampleRate);

    // Same code path, same block size, lossless file: the samples must be identical.
    const auto direct = renderThroughProcessor (input, routing.outputChannels, testSampleRate, 300, renderSettings);
    // Float output and the same 300-sample blocks leave no rounding, so anything but exactly 0 is
    // a real difference.
    EXPECT_EQ (largestDifference (output.samples, direct), 0.0f);
    // The settings raise the level by more than half, so a render that passed the input through
    // unchanged cannot pass.
    EXPECT_GT (direct.getMagnitude (0, direct.getNumSamples()), input.getMagnitude (0, input.getNumSamples()) * 1.5f);
}

INSTANTIATE_TEST_SUITE_P (FourRoutings, RenderCommandRouting,
                          ::testing::Values (Routing { "MonoToMono", 1, 1 }, Routing { "StereoToStereo", 2, 2 },
                                             Routing { "MonoToStereo", 1, 2 }, Routing { "StereoToMono", 2, 1 }),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

class RenderCommandOutput : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return temporary.getFolder().getChildFile (name); }

    TemporaryFolder temporary;
};

TEST_F (RenderCommandOutput, KeepsTheInputsFormatAndDepthWhenAsked)
{
    // Extension and bit depth pairs; FLAC appears at both 16 and 24 bits, so in.flac and out.flac
    // are written twice.
    const std::pair<const char*, int> formats[] { { "wav", 16 }, { "aiff", 24 }, { "flac", 24 }, { "flac", 16 } };

    for (const auto& [extension, bits] : formats)
    {
        SCOPED_TRACE (juce::String (extension) + " " + juce::String (bits));
        const auto inputFile = file ("in." + juce::String (extension));
        const auto outputFile = file ("out." + juce::String (extension));
        // writeAudioFile deletes an earlier file of the same name, so the second FLAC round starts
        // fresh.
        ASSERT_TRUE (writeAudioFile (inputFile, drumExcerpt (2), testSampleRate, bits));

        auto arguments = renderArguments;
        arguments.addArray ({ "--keep-format", inputFile.getFileName(), outputFile.getFileName() });
        const auto result = runCommand (temporary.getFolder(), arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // The processor is fed the input as read back, already rounded to the file's depth, so
        // only the output's rounding is left to differ.
        const auto input = readAudioFile (inputFile);
        const auto output = readAudioFile (outputFile);
        EXPECT_EQ (output.formatName, input.formatName);
        EXPECT_EQ (output.bitsPerSample, bits);
        EXPECT_EQ (output.sampleRate, testSampleRate);

        // Only the output's rounding to the file's integer step separates it from the processor's.
        const auto direct = renderThroughProcessor (input.samples, 2, testSampleRate, 300, renderSettings);
        // 2^(1 − bits) is one integer step on the ±1 scale: 2^−15 ≈ 3.05e−5 at 16 bits, 2^−23 at
        // 24 bits.
        EXPECT_LE (largestDifference (output.samples, direct), std::ldexp (1.0f, 1 - bits));
    }
}

TEST_F (RenderCommandOutput, WarnsOnStderrWhenAValueIsMoved)
{
    ASSERT_TRUE (writeAudioFile (file ("in.wav"), drumExcerpt (2, 4800), testSampleRate));

    // 5.6 and 255 are not among these parameters' values; the warnings must name both the display
    // name and ID and the value used in their place.
    const auto result = runCommand (temporary.getFolder(), { "--set", "13floor=5.6", "--set", "xo_freqSplit1=255", "in.wav", "out.wav" });

    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "kestrova-render: warning: Sensitivity (13floor): 5.6 is not one of its values; using 6\n"
                           "kestrova-render: warning: Crossover (xo_freqSplit1): 255 is not one of its values; using 260 Hz\n");
    // The direct render uses the replaced values 6 and 260 with 512-sample blocks; since no
    // --block-size is given, an exact match needs the command's blocks to agree.
    const auto direct = renderThroughProcessor (drumExcerpt (2, 4800), 2, testSampleRate, 512,
                                                { { "13floor", 6.0f }, { "xo_freqSplit1", 260.0f } });
    EXPECT_EQ (largestDifference (readAudioFile (file ("out.wav")).samples, direct), 0.0f);
}

TEST_F (RenderCommandOutput, ReadsNonFiniteSamplesAsSilenceAndSaysHowMany)
{
    // Three non-finite samples spread over both channels; the cleaned copy has zeros at the same
    // places and gives the render the command must equal.
    auto input = drumExcerpt (2, 4800);
    input.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    input.setSample (1, 2500, std::numeric_limits<float>::infinity());
    input.setSample (0, 4000, -std::numeric_limits<float>::infinity());
    ASSERT_TRUE (writeAudioFile (file ("in.wav"), input, testSampleRate));

    auto cleaned = drumExcerpt (2, 4800);
    cleaned.setSample (0, 1000, 0.0f);
    cleaned.setSample (1, 2500, 0.0f);
    cleaned.setSample (0, 4000, 0.0f);
    const auto expected = renderThroughProcessor (cleaned, 2, testSampleRate, 512, { { "10b_companddBIn", 12.0f } });
    // The part of the warning shared by both forms; the count is of samples, not of channels or
    // frames.
    const auto warning = "the input holds 3 samples that are not finite numbers (NaN or infinity); they were read as silence\n";

    // The same check in the single-file form and in the -o batch form, whose output is
    // batch/in.wav and whose warning is prefixed by the quoted full input path.
    const struct
    {
        juce::StringArray arguments;
        const char* output;
        juce::String warningPrefix;
    } forms[] {
        { { "--set", "Bass Dynamics=12", "in.wav", "out.wav" }, "out.wav", "" },
        { { "--set", "Bass Dynamics=12", "-o", "batch", "in.wav" }, "batch/in.wav", "\"" + file ("in.wav").getFullPathName() + "\": " },
    };

    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.output);
        const auto result = runCommand (temporary.getFolder(), form.arguments);

        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_NE (result.err.find (("kestrova-render: warning: " + form.warningPrefix + warning).toStdString()), std::string::npos) << result.err;
        // The summary on stdout repeats the count, and no level in it may read inf or nan dBFS,
        // the latter checked without regard to case.
        EXPECT_NE (result.out.find ("3 samples of NaN or infinity read as silence"), std::string::npos) << result.out;
        EXPECT_EQ (result.out.find ("inf dBFS"), std::string::npos) << result.out;
        EXPECT_EQ (juce::String (result.out).containsIgnoreCase ("nan dBFS"), false) << result.out;

        // Exact, since the cleaned input takes the same path; largestDifference is infinite for a NaN.
        EXPECT_EQ (largestDifference (readAudioFile (file (form.output)).samples, expected), 0.0f);
    }
}

TEST_F (RenderCommandOutput, LimitsOutputBeyondTheFloatRangeToIt)
{
    // Bursts at the float maximum with alternating sign: the treble band lifts them past it.
    constexpr auto largest = std::numeric_limits<float>::max();
    // Two bursts of 200 samples, at the start of each 4800, alternating every sample between the
    // largest positive and negative float.
    juce::AudioBuffer<float> input (1, 9600);
    input.clear();

    for (int i = 0; i < input.getNumSamples(); ++i)
        if (i % 4800 < 200)
            input.setSample (0, i, i % 2 == 0 ? largest : -largest);

    ASSERT_TRUE (writeAudioFile (file ("in.wav"), input, testSampleRate));
    // The processor's own output is the reference: where it reaches infinity the command must
    // write the largest float with the same sign, elsewhere the identical value.
    const auto direct = renderThroughProcessor (input, 1, testSampleRate, 512, { { "12t_companddBIn", 16.0f }, { "13floor", 1.0f } });

    const auto result = runCommand (temporary.getFolder(), { "--set", "Treble Dynamics=16", "--set", "Sensitivity=1", "in.wav", "out.wav" });

    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.err.find ("samples of the output went beyond the floating-point range and were written as its largest value"),
               std::string::npos) << result.err;
    EXPECT_EQ (result.out.find ("inf dBFS"), std::string::npos) << result.out;

    const auto output = readAudioFile (file ("out.wav")).samples;
    int limited = 0;

    for (int i = 0; i < direct.getNumSamples(); ++i)
    {
        const auto expected = direct.getSample (0, i);
        limited += std::isinf (expected) ? 1 : 0;
        // ASSERT stops at the first wrong sample instead of reporting thousands.
        ASSERT_EQ (output.getSample (0, i), std::isinf (expected) ? std::copysign (largest, expected) : expected) << "at " << i;
    }

    // At least one infinite sample proves the bursts overflowed, so the limiting path was
    // exercised.
    EXPECT_GT (limited, 0);
}

TEST_F (RenderCommandOutput, PlotsWithoutChangingTheRender)
{
    ASSERT_TRUE (writeAudioFile (file ("in.wav"), drumExcerpt (2), testSampleRate));
    auto arguments = renderArguments;
    arguments.addArray ({ "in.wav", "plain.wav" });
    ASSERT_EQ (runCommand (temporary.getFolder(), arguments).exitCode, 0);

    // Drops the input and output names, so the second run differs only by --plot and the output's
    // name.
    arguments.removeRange (arguments.size() - 2, 2);
    arguments.addArray ({ "--plot", "plot.png", "in.wav", "plotted.wav" });
    const auto result = runCommand (temporary.getFolder(), arguments);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_NE (result.out.find ("plot: " + file ("plot.png").getFullPathName().toStdString()), std::string::npos);

    // The plotted render must equal the plain one exactly: plotting only observes the audio.
    EXPECT_EQ (largestDifference (readAudioFile (file ("plotted.wav")).samples, readAudioFile (file ("plain.wav")).samples), 0.0f);

    const auto image = juce::ImageFileFormat::loadFrom (file ("plot.png"));
    ASSERT_TRUE (image.isValid());
    // The plot is a 1200 × 820 image that JUCE can load.
    EXPECT_EQ (image.getWidth(), 1200);
    EXPECT_EQ (image.getHeight(), 820);
}

TEST_F (RenderCommandOutput, ReplacesAnExistingOutputWholeAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE (writeAudioFile (file ("in.wav"), drumExcerpt (1, 4800), testSampleRate));
    // out.wav starts as a text file; reading it afterwards as 4800 frames shows it was replaced
    // whole, not written over in place.
    ASSERT_TRUE (file ("out.wav").replaceWithText ("an older render"));

    ASSERT_EQ (runCommand (temporary.getFolder(), { "in.wav", "out.wav" }).exitCode, 0);

    EXPECT_EQ (readAudioFile (file ("out.wav")).samples.getNumSamples(), 4800);
    // Exactly two entries, in.wav and out.wav: no temporary file remains in the folder.
    EXPECT_EQ (temporary.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (RenderCommandOutput, PrintsItsVersionAndOptions)
{
    const auto version = runCommand (temporary.getFolder(), { "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // JucePlugin_VersionString is a string literal joined to the surrounding text at compile time.
    EXPECT_EQ (version.out, "kestrova-render " JucePlugin_VersionString "\n");

    const auto help = runCommand (temporary.getFolder(), { "--help" });
    EXPECT_EQ (help.exitCode, 0);

    // Each fragment includes its neighbouring newlines or spaces, so it must stand at the start of
    // a line in the help text.
    for (const auto* option : { "\n  or:  kestrova-render [OPTION]... -o FOLDER INPUT...\n", "\n  -o, --output-dir FOLDER\n",
                                "\n  -j, --jobs N ", "\n  --version ", "\nExit status:\n" })
        EXPECT_NE (help.out.find (option), std::string::npos) << option;
}

TEST_F (RenderCommandOutput, MakesTheSameDemoClipEveryTime)
{
    const auto result = runCommand (temporary.getFolder(), { "--make-demo", "drums.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto demo = readAudioFile (file ("drums.wav"));
    EXPECT_EQ (demo.sampleRate, 48000.0);
    EXPECT_EQ (demo.bitsPerSample, 32);
    ASSERT_EQ (demo.samples.getNumChannels(), 2);
    // Four seconds of stereo at 48000 Hz, a peak within 1e−4 dB of −12 dBFS, and equality with a
    // fresh makeDemoClip show the file is the same on every run.
    ASSERT_EQ (demo.samples.getNumSamples(), 4 * 48000);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (demo.samples.getMagnitude (0, demo.samples.getNumSamples())), -12.0f, 1.0e-4f);
    EXPECT_EQ (largestDifference (demo.samples, kestrova::makeDemoClip (48000.0)), 0.0f);
}
} // namespace
