/*
 * Checks the render command's preset options against the factory preset table. A preset given by
 * name or by .vstpreset file must render exactly as its values passed one by one with --set, the
 * listing must show every preset, and damaged or foreign preset files and unknown names must be
 * refused. Before each test the RenderPresets fixture writes a drum excerpt to in.wav in a fresh
 * temporary folder; its render helper runs the command there in-process and reads the output back.
 * A last test compares the command's plot of the demo loop with the picture kept for the README.
 */
#include "RenderTestSupport.h"
#include "Vst3PresetFile.h"
#include "processor/FactoryPresets.h"
#include "../support/ReadmePicture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova::test;
using kestrova::test::ReadmePicture;

namespace
{
class RenderPresets : public ::testing::Test
{
protected:
    // Each test starts with in.wav holding 9600 stereo frames cut from the demo drum clip, written
    // at the tests' sample rate.
    void SetUp() override { ASSERT_TRUE (writeAudioFile (file ("in.wav"), drumExcerpt (2, 9600), testSampleRate)); }

    juce::File file (const juce::String& name) const { return temporary.getFolder().getChildFile (name); }

    // Renders in.wav with `arguments` before the file names and returns the output.
    juce::AudioBuffer<float> render (juce::StringArray arguments, const juce::String& output)
    {
        // The file names go last, after every option, so callers pass only options; EXPECT rather
        // than ASSERT lets a failed run be reported while the helper still reads back, and an
        // unreadable output then adds its own failure and yields an empty buffer.
        arguments.addArray (juce::StringArray { "in.wav", output });
        const auto result = runCommand (temporary.getFolder(), arguments);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readAudioFile (file (output)).samples;
    }

    static juce::StringArray setsOf (const kestrova::FactoryPreset& preset)
    {
        juce::StringArray arguments;
        // Each of the preset's values becomes a "--set ID=VALUE" pair keyed by parameter ID,
        // giving the reference render the preset options are compared with.
        for (const auto& [id, value] : preset.values())
            arguments.addArray (juce::StringArray { "--set", juce::String (id) + "=" + juce::String (value) });
        return arguments;
    }

    TemporaryFolder temporary;
};

// A preset is its six values: by name (in any case) or from its .vstpreset file, the render is
// the same, sample for sample, as with the six values set one by one; --set changes one of them
// whether it comes before or after --preset.
TEST_F (RenderPresets, RenderAsTheirSixValues)
{
    const auto& preset = kestrova::factoryPresets[1];
    // The preset's .vstpreset bytes are written into the folder so --preset can also be given a
    // file path.
    const auto presetFile = kestrova::makeVst3PresetFile (preset);
    ASSERT_TRUE (file ("snare.vstpreset").replaceWithData (presetFile.getData(), presetFile.getSize()));

    const auto bySets = render (setsOf (preset), "sets.wav");
    // Upper-casing the name checks that preset names match regardless of case; a largest
    // difference of exactly 0 means the renders are sample-identical.
    EXPECT_EQ (largestDifference (render ({ "--preset", juce::String (preset.name).toUpperCase() }, "name.wav"), bySets), 0.0f);
    EXPECT_EQ (largestDifference (render ({ "--preset", "snare.vstpreset" }, "file.wav"), bySets), 0.0f);

    auto overridden = setsOf (preset);
    // Sensitivity=11 comes after the preset's own Sensitivity pair; the difference above zero
    // shows this override reaches the audio, so the next comparison is not trivially equal.
    overridden.addArray (juce::StringArray { "--set", "Sensitivity=11" });
    const auto byOverriddenSets = render (overridden, "overridden-sets.wav");
    EXPECT_GT (largestDifference (byOverriddenSets, bySets), 0.0f);
    // Here --set precedes --preset yet must equal the render where it came after, so an explicit
    // value overrides the preset whatever their order.
    EXPECT_EQ (largestDifference (render ({ "--set", "Sensitivity=11", "--preset", preset.name }, "overridden.wav"),
                                  byOverriddenSets),
               0.0f);
}

TEST_F (RenderPresets, ListsEveryPresetWithItsValuesAndDescription)
{
    // --list-presets needs no input or output file and must succeed on its own.
    const auto result = runCommand (temporary.getFolder(), { "--list-presets" });

    EXPECT_EQ (result.exitCode, 0);
    // Every preset's line must begin with "NAME: Bass Dynamics "; one entry is then checked in
    // full, including its indented description on the following line.
    for (const auto& preset : kestrova::factoryPresets)
        EXPECT_NE (result.out.find (preset.name + std::string (": Bass Dynamics ")), std::string::npos) << preset.name;
    EXPECT_NE (result.out.find ("Kick Punch: Bass Dynamics 9 dB, Crossover 120 Hz, Mids Dynamics 3 dB, Crossover 3000 Hz, "
                                "Treble Dynamics 0 dB, Sensitivity 6\n    More beater and click"),
               std::string::npos)
        << result.out;
}

// What a preset file can be instead of one of ours, made from a good file.
struct BadPresetCase
{
    // Used as the suffix of the parameterised test's name.
    const char* name;
    // Takes the good file by value and returns the spoiled bytes, so each case starts from its own
    // copy.
    std::function<juce::MemoryBlock (juce::MemoryBlock)> spoil;
};

// Returns the block with the byte at index replaced; index must lie inside the block.
juce::MemoryBlock withByte (juce::MemoryBlock bytes, size_t index, char value)
{
    bytes[index] = value;
    return bytes;
}

class BadPresetFile : public RenderPresets, public ::testing::WithParamInterface<BadPresetCase>
{
};

// Refused with a message that names the file, exit status 1, and nothing written.
TEST_P (BadPresetFile, IsRefusedWithAMessage)
{
    // Every case spoils a valid file made from the first factory preset, so only the damage
    // differs between cases.
    const auto good = kestrova::makeVst3PresetFile (kestrova::factoryPresets[0]);
    const auto bad = GetParam().spoil (good);
    {
        juce::FileOutputStream out (file ("bad.vstpreset"));
        ASSERT_TRUE (out.openedOk());
        // For the Empty case nothing is written, but opening the stream has already created
        // bad.vstpreset, so the command meets an empty file rather than a missing one.
        ASSERT_TRUE (bad.isEmpty() || out.write (bad.getData(), bad.getSize()));
    }

    const auto result = runCommand (temporary.getFolder(), { "--preset", "bad.vstpreset", "in.wav", "out.wav" });

    // Exit status 1, a message giving the file name inside quotes after the fixed prefix, and no
    // out.wav: the preset is rejected before any output is created.
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.err.find ("kestrova-render: error: preset file \""), std::string::npos) << result.err;
    EXPECT_NE (result.err.find ("bad.vstpreset\""), std::string::npos) << result.err;
    EXPECT_FALSE (file ("out.wav").exists());
}

// Six spoiled files, each named for its test: emptied, replaced by text, cut to half its length, a
// changed version at byte 4 just after "VST3", a changed last character of the class ID at byte 39
// (the 32 characters fill bytes 8 to 39), and zeroed state. The class-ID case writes '1' when the
// byte is '0' and '0' otherwise, so the ID always differs.
INSTANTIATE_TEST_SUITE_P (
    Table, BadPresetFile,
    ::testing::Values (
        BadPresetCase { "Empty", [] (juce::MemoryBlock) { return juce::MemoryBlock(); } },
        BadPresetCase { "Text", [] (juce::MemoryBlock) { return juce::MemoryBlock ("Bass Dynamics=8\n", 16); } },
        BadPresetCase { "Truncated", [] (juce::MemoryBlock bytes) { bytes.setSize (bytes.getSize() / 2); return bytes; } },
        // The header: "VST3", the format version, the processor's class ID in 32 characters.
        BadPresetCase { "NewerVersion", [] (juce::MemoryBlock bytes) { return withByte (bytes, 4, 9); } },
        BadPresetCase { "AnotherPlugIn", [] (juce::MemoryBlock bytes) { return withByte (bytes, 39, bytes[39] == '0' ? '1' : '0'); } },
        BadPresetCase { "DamagedState",
                        [] (juce::MemoryBlock bytes)
                        {
                            // Zeroes up to 40 bytes from offset 48, past the 40-byte header; the
                            // size bound keeps a short file from being written beyond its end.
                            for (size_t i = 48; i < 48 + 40 && i < bytes.getSize(); ++i)
                                bytes[i] = 0;
                            return bytes;
                        } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (RenderPresets, UnknownNameIsRefused)
{
    // A name that matches no factory preset and no existing file gives status 1, and the message
    // names both possibilities it tried.
    const auto result = runCommand (temporary.getFolder(), { "--preset", "Loud Drums", "in.wav", "out.wav" });

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.err.find ("no factory preset or preset file \"Loud Drums\""), std::string::npos) << result.err;
}
} // namespace

namespace
{
// The render command's plot of the demo drum loop before and after the "Drum Bus" preset: input,
// output and each band's gain.
TEST (ReadmePictures, PlotPictureIsCurrent)
{
    TemporaryFolder temporary;
    // --make-demo writes the demo loop first; the render then applies the "Drum Bus" preset to it
    // and writes the plot beside the shaped audio.
    ASSERT_EQ (runCommand (temporary.getFolder(), { "--make-demo", "drums.wav" }).exitCode, 0);
    const auto result = runCommand (temporary.getFolder(),
                                    { "--preset", "Drum Bus", "--plot", "plot.png", "drums.wav", "drums-shaped.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // The comparison runs before the skip check, so the picture is handled on every machine; its
    // result, empty on a match, is only required where madeHere holds.
    const auto problem = ReadmePicture::compare ("drum-bus.png",
                                                 juce::ImageFileFormat::loadFrom (temporary.getFolder().getChildFile ("plot.png")));
    if (! ReadmePicture::madeHere())
        GTEST_SKIP() << "the README's pictures are made with JUCE 7 on Linux by GCC; here drum-bus.png is only made";
    EXPECT_EQ (problem, "");
}
} // namespace
