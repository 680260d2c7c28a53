/*
 * Runs the render tool inside a temporary folder and checks its batch form, where -o names an
 * output folder for many inputs. Each test writes the stems with writeStems, runs the tool with
 * runCommand, and compares every output byte for byte with what renderAlone gets from the
 * single-file form for the same input with the same settings. Standard output is searched for the
 * per-file lines and the summary, and standard error for error messages and progress. The refusal
 * cases also check that nothing is printed on standard output and that the folder's contents are
 * left as they were.
 */
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrova::test;

namespace
{
// Settings placed in front of every command built with withSettings, so a batch render and the
// single-file render it is compared with always use identical parameters and block size.
const juce::StringArray settings { "--set", "Bass Dynamics=12", "--set", "Treble Dynamics=6", "--set", "Sensitivity=8",
                                   "--block-size", "300" };

// Returns the shared settings followed by the given arguments, so the options always come before
// the input and output paths.
juce::StringArray withSettings (const juce::StringArray& arguments)
{
    auto all = settings;
    all.addArray (arguments);
    return all;
}

// Reads a whole file for byte comparison. A failed read is a non-fatal failure naming the path,
// and the comparison that follows then fails as well.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return bytes;
}

// Counts the occurrences of part in text, overlapping ones included, because each search restarts
// one character past the last hit. For example, "aaa" holds "aa" twice, at offsets 0 and 1, and
// the search from offset 2 returns npos.
size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;

    return count;
}

// Gives each test its own temporary folder. file() resolves names against it, and commands run
// with it as their working directory, so relative paths in the arguments name the same files.
class BatchRender : public ::testing::Test
{
protected:
    juce::File file (const juce::String& name) const { return temporary.getFolder().getChildFile (name); }

    // Stems of different lengths, routings and formats, so that the jobs overlap unevenly.
    void writeStems (const juce::String& folder)
    {
        ASSERT_TRUE (file (folder).createDirectory());
        ASSERT_TRUE (writeAudioFile (file (folder + "/kick.wav"), drumExcerpt (1, 30000, 0), testSampleRate));
        ASSERT_TRUE (writeAudioFile (file (folder + "/room.wav"), drumExcerpt (2, 70000, 5000), testSampleRate));
        ASSERT_TRUE (writeAudioFile (file (folder + "/snare.flac"), drumExcerpt (2, 20000, 60000), testSampleRate, 24));
        ASSERT_TRUE (writeAudioFile (file (folder + "/hats.aiff"), drumExcerpt (2, 45000, 100000), testSampleRate, 16));
    }

    // What the single-file form writes for `input`, named as the batch names it.
    juce::File renderAlone (const juce::String& input, const juce::String& folder)
    {
        // The result is not checked because renderAlone is called once per stem into the same
        // folder, which exists after the first call.
        file (folder).createDirectory();
        // The output keeps the input's base name and takes .wav, so stems/snare.flac becomes
        // alone/snare.wav, the name the batch output is expected to have.
        const auto output = folder + "/" + file (input).getFileNameWithoutExtension() + ".wav";
        // Single-file form: the shared settings, then one input path and one output path.
        const auto result = runCommand (temporary.getFolder(), withSettings ({ input, output }));
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return file (output);
    }

    TemporaryFolder temporary;
};

// Renders the four stems with -j 1, 2 and 3 into separate folders. Each folder must hold exactly
// the files in alone, and each file must equal its single-file render byte for byte.
TEST_F (BatchRender, WritesWhatTheSingleFileFormWritesWhateverTheJobCount)
{
    writeStems ("stems");
    const juce::StringArray stems { "stems/kick.wav", "stems/room.wav", "stems/snare.flac", "stems/hats.aiff" };

    for (const auto& stem : stems)
        renderAlone (stem, "alone");

    for (const auto* jobs : { "1", "2", "3" })
    {
        SCOPED_TRACE (juce::String ("-j ") + jobs);
        const auto folder = juce::String ("batch-j") + jobs;
        auto arguments = withSettings ({ "-j", jobs, "-o", folder });
        arguments.addArray (stems);

        const auto result = runCommand (temporary.getFolder(), arguments);

        ASSERT_EQ (result.exitCode, 0) << result.err;
        // Comparing the whole listing catches extra outputs and missing ones as well as wrong
        // contents.
        EXPECT_EQ (contentsOf (file (folder)), contentsOf (file ("alone")));

        for (const auto& name : { "kick.wav", "room.wav", "snare.wav", "hats.wav" })
        {
            EXPECT_EQ (bytesOf (file (folder).getChildFile (name)), bytesOf (file ("alone").getChildFile (name))) << name;
            // Every output gets its own line on standard output that starts with its full path and
            // a colon.
            EXPECT_NE (result.out.find (file (folder).getChildFile (name).getFullPathName().toStdString() + ": "),
                       std::string::npos) << result.out;
        }

        // The summary reports the number of inputs, and then the -j value together with the count
        // rendered.
        EXPECT_NE (result.out.find ("4 files in "), std::string::npos) << result.out;
        EXPECT_NE (result.out.find (std::string (jobs) + " at a time: 4 rendered\n"), std::string::npos) << result.out;
    }

    // The same render twice over, once file after file and once two at a time.
    for (const auto& name : { "kick.wav", "room.wav", "snare.wav", "hats.wav" })
        EXPECT_EQ (bytesOf (file ("batch-j1").getChildFile (name)), bytesOf (file ("batch-j2").getChildFile (name))) << name;
}

// Passing the folder itself as input. Only the audio files directly inside it are rendered.
TEST_F (BatchRender, RendersTheAudioFilesOfAFolder)
{
    writeStems ("stems");
    ASSERT_TRUE (file ("stems/notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (writeAudioFile (file ("stems/.unfinished.wav"), drumExcerpt (1, 480), testSampleRate));
    ASSERT_TRUE (file ("stems/older").createDirectory());
    ASSERT_TRUE (writeAudioFile (file ("stems/older/kick.wav"), drumExcerpt (1, 480), testSampleRate));

    const auto result = runCommand (temporary.getFolder(), withSettings ({ "-j", "2", "-o", "out", "stems" }));

    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The expected outputs are sorted by output name, each paired with its source, so the loop
    // below also checks the order of the summary.
    const std::pair<const char*, const char*> outputs[] { { "hats.wav", "stems/hats.aiff" }, { "kick.wav", "stems/kick.wav" },
                                                          { "room.wav", "stems/room.wav" }, { "snare.wav", "stems/snare.flac" } };
    // Exactly four outputs. The text file, the file whose name starts with a dot and the file in
    // the nested folder are all left out; older/kick.wav would also clash with kick.wav.
    EXPECT_EQ (contentsOf (file ("out")).size(), std::size (outputs));
    size_t summaryLine = 0;

    for (const auto& [output, input] : outputs)
    {
        EXPECT_EQ (bytesOf (file ("out").getChildFile (output)), bytesOf (renderAlone (input, "alone"))) << output;

        // The summary lists the files by name, whatever order they finished in.
        const auto line = result.out.find (file ("out").getChildFile (output).getFullPathName().toStdString() + ": ");
        // Each line must come at or after the previous one, which proves name order. The npos
        // check is needed because a missing line would compare as larger than any offset.
        EXPECT_TRUE (line != std::string::npos && line >= summaryLine) << result.out;
        summaryLine = line;
    }
}

TEST_F (BatchRender, GoesOnPastFilesThatFailAndSaysWhichAndWhy)
{
    writeStems ("stems");
    // These bytes make a file that must be refused as "not a WAV, AIFF or FLAC file".
    const char riffWithoutFormat[] { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E' };
    ASSERT_TRUE (file ("stems/broken.wav").replaceWithData (riffWithoutFormat, sizeof (riffWithoutFormat)));
    // Three silent channels, one more than the mono and stereo the tool accepts.
    juce::AudioBuffer<float> threeChannels (3, 480);
    threeChannels.clear();
    ASSERT_TRUE (writeAudioFile (file ("stems/surround.wav"), threeChannels, testSampleRate));
    // Written at 44100 Hz, while the run asks for 48000 Hz with --sample-rate.
    ASSERT_TRUE (writeAudioFile (file ("stems/slow.wav"), drumExcerpt (1, 4410), 44100.0));

    // Each failure's reason follows the quoted full path twice: in the "failed:" line on standard
    // output and in the error on standard error. stems/missing.wav is never written.
    const struct
    {
        const char* input;
        const char* reason;
    } failures[] {
        { "stems/broken.wav", "is not a WAV, AIFF or FLAC file" },
        { "stems/missing.wav", "does not exist" },
        { "stems/surround.wav", "has 3 channels; only mono and stereo are supported" },
        { "stems/slow.wav", "is at 44100 Hz, not 48000 Hz as --sample-rate asks" },
    };

    // Good and bad inputs are mixed, so the batch has to go on past each failure and still render
    // the three good ones.
    const auto result = runCommand (temporary.getFolder(),
                                    withSettings ({ "--sample-rate", "48000", "-j", "2", "-o", "out", "stems/kick.wav", "stems/broken.wav",
                                                    "stems/missing.wav", "stems/room.wav", "stems/surround.wav", "stems/slow.wav",
                                                    "stems/snare.flac" }));

    // A single failed file is enough to make the exit code 1, even though other files were
    // rendered.
    EXPECT_EQ (result.exitCode, 1);

    for (const auto& failure : failures)
    {
        SCOPED_TRACE (failure.input);
        const auto path = file (failure.input).getFullPathName().toStdString();
        EXPECT_NE (result.out.find (path + ": failed: \"" + path + "\" " + failure.reason), std::string::npos) << result.out;
        EXPECT_NE (result.err.find ("kestrova-render: error: \"" + path + "\" " + failure.reason), std::string::npos) << result.err;
    }

    // Seven inputs were given, and the counts split them into 3 rendered and 4 failed.
    EXPECT_NE (result.out.find ("7 files in "), std::string::npos) << result.out;
    EXPECT_NE (result.out.find ("3 rendered, 4 failed\n"), std::string::npos) << result.out;
    EXPECT_NE (result.err.find ("kestrova-render: error: 4 of 7 files could not be rendered\n"), std::string::npos) << result.err;

    // The good files are rendered in full, and the failed ones leave nothing behind.
    EXPECT_EQ (contentsOf (file ("out")).size(), 3u);

    // The good files, rendered between the failures, still equal their single-file renders byte
    // for byte.
    for (const auto* stem : { "stems/kick.wav", "stems/room.wav", "stems/snare.flac" })
        EXPECT_EQ (bytesOf (file ("out").getChildFile (file (stem).getFileNameWithoutExtension() + ".wav")),
                   bytesOf (renderAlone (stem, "alone"))) << stem;
}

// One refused command. name becomes the test's name, arguments is the whole command without the
// shared settings, and message is a fragment that standard error must contain.
struct RefusedBatch
{
    const char* name;
    juce::StringArray arguments;
    const char* message;
};

class BatchRenderRefusals : public BatchRender, public ::testing::WithParamInterface<RefusedBatch>
{
protected:
    void SetUp() override
    {
        writeStems ("stems");
        ASSERT_TRUE (writeAudioFile (file ("stems/kick.flac"), drumExcerpt (1, 4800), testSampleRate, 24));
        ASSERT_TRUE (file ("other").createDirectory());
        ASSERT_TRUE (writeAudioFile (file ("other/kick.wav"), drumExcerpt (2, 4800), testSampleRate));
        ASSERT_TRUE (file ("empty").createDirectory());
        ASSERT_TRUE (file ("empty/notes.txt").replaceWithText ("not audio"));
        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not a folder"));
        // Windows lets only privileged users link folders, and Wine cannot at all; the cases that
        // need the link are skipped there.
        std::error_code error;
        std::filesystem::create_directory_symlink (file ("stems").getFullPathName().toStdString(),
                                                   file ("stems-link").getFullPathName().toStdString(), error);
        // The error_code overload reports a failure instead of throwing, and the result decides
        // which cases run.
        folderLinked = ! error;
    }

    bool folderLinked = false;
};

TEST_P (BatchRenderRefusals, RefusesBeforeWritingAnything)
{
    const auto& refused = GetParam();

    // Only cases with an argument that starts with stems-link depend on the link; all others run
    // anyway.
    if (! folderLinked)
        for (const auto& argument : refused.arguments)
            if (argument.startsWith ("stems-link"))
                GTEST_SKIP() << "this system cannot link folders";
    // The listing is taken before the run, so the comparison at the end proves the tool wrote
    // nothing at all.
    const auto before = contentsOf (temporary.getFolder());

    const auto result = runCommand (temporary.getFolder(), refused.arguments);

    EXPECT_EQ (result.exitCode, 1);
    // The messages name paths with this system's separator.
    const auto message = juce::String (refused.message).replaceCharacter ('/', juce::File::getSeparatorChar()).toStdString();
    EXPECT_NE (result.err.find (message), std::string::npos) << result.err;
    // A refused run prints nothing on standard output. Its messages go to standard error only.
    EXPECT_EQ (result.out, "");
    EXPECT_EQ (contentsOf (temporary.getFolder()), before);
}

// Test names come from each case's name field. UnknownParameter has to pass --set itself, because
// these arguments do not go through withSettings.
INSTANTIATE_TEST_SUITE_P (
    Table, BatchRenderRefusals,
    ::testing::Values (
        RefusedBatch { "OutputOverItsInput", { "-o", "stems", "stems/kick.wav" }, "/stems/kick.wav\" would overwrite its input" },
        RefusedBatch { "OutputOverItsInputThroughALink", { "-o", "stems-link", "stems/room.wav" }, "would overwrite its input" },
        RefusedBatch { "OutputOverItsInputInTheSameFormat", { "--keep-format", "-o", "stems", "stems/snare.flac" }, "would overwrite its input" },
        RefusedBatch { "OutputOverAnotherInput", { "-o", "stems", "stems/kick.flac", "stems/kick.wav" },
                       "/stems/kick.flac\" would overwrite the input" },
        RefusedBatch { "FolderIntoItself", { "-o", "stems", "stems" }, "would overwrite " },
        RefusedBatch { "TwoInputsOneOutputName", { "-o", "out", "stems/kick.wav", "other/kick.wav" }, "would both be written to" },
        RefusedBatch { "TwoFormatsOneOutputName", { "-o", "out", "stems/kick.wav", "stems/kick.flac" }, "would both be written to" },
        RefusedBatch { "InputGivenTwice", { "-o", "out", "stems/kick.wav", "stems-link/kick.wav" }, "/stems-link/kick.wav\" is given twice (also as" },
        RefusedBatch { "FolderWithoutAudio", { "-o", "out", "stems/kick.wav", "empty" }, "empty\" holds no WAV, AIFF or FLAC files" },
        RefusedBatch { "OutputFolderIsAFile", { "-o", "notes.txt", "stems/kick.wav" }, "notes.txt\" is a file, not a folder" },
        RefusedBatch { "UnknownParameter", { "--set", "Loudness=3", "-o", "out", "stems/kick.wav" }, "unknown parameter \"Loudness\"" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Runs the same batch once with terminal false and once with it true, and counts the progress
// marks on standard error.
TEST_F (BatchRender, ShowsABarOnATerminalAndALinePerFileElsewhere)
{
    writeStems ("stems");

    for (const bool terminal : { false, true })
    {
        SCOPED_TRACE (terminal ? "terminal" : "log");
        const auto result = runCommand (temporary.getFolder(), { "-j", "2", "-o", terminal ? "bar" : "log", "stems" }, terminal);

        ASSERT_EQ (result.exitCode, 0) << result.err;
        // The "\r[" mark, a bar redrawn over its own line, appears only in terminal mode, and the
        // bar reaches 100% exactly once.
        EXPECT_EQ (countOf (result.err, "\r[") > 0, terminal) << result.err;
        EXPECT_EQ (countOf (result.err, "] 100%  4/4 files"), terminal ? 1u : 0u) << result.err;

        // Without a terminal, each file gets exactly one numbered line from [1/4] to [4/4]; in
        // terminal mode there are none.
        for (const auto* step : { "[1/4] ", "[2/4] ", "[3/4] ", "[4/4] " })
            EXPECT_EQ (countOf (result.err, step), terminal ? 0u : 1u) << step << " in " << result.err;
    }
}
} // namespace
