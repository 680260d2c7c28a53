/*
 * Checks how parseCommandLine turns argument lists into RenderOptions and which errors it reports,
 * and which texts parseNumber accepts as numbers. Every parse resolves relative paths against the
 * same fixed working directory, so the expected files can be written as absolute paths, while
 * absolute arguments such as /elsewhere/out.flac are kept as given. Errors are matched by
 * containment, so each case names only a telling fragment of its message.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

using kestrova::parseCommandLine;
using kestrova::parseNumber;
using Mode = kestrova::RenderOptions::Mode;

namespace
{
// Relative paths in every parsed command line are resolved against this folder.
const juce::File workingDirectory ("/work/session");

kestrova::ParsedCommandLine parse (const juce::StringArray& arguments)
{
    return parseCommandLine (arguments, workingDirectory);
}

TEST (RenderCommandLine, ReadsEveryRenderOption)
{
    // Keys, values and the preset name are trimmed: " 13floor = 9.5 " gives key 13floor with 9.5,
    // and " Drum Bus " gives Drum Bus. Settings keep their command-line order.
    const auto parsed = parse ({ "--set", "Bass Dynamics=8", "--preset", " Drum Bus ", "--set", " 13floor = 9.5 ",
                                 "--block-size", "64", "--output-channels", "1", "--sample-rate", "44100", "--keep-format",
                                 "--plot", "plots/out.png", "in.flac", "/elsewhere/out.flac" });

    ASSERT_EQ (parsed.error, "");
    const auto& options = parsed.options;
    EXPECT_EQ (options.mode, Mode::render);
    ASSERT_EQ (options.settings.size(), 2u);
    EXPECT_EQ (options.settings[0].key, "Bass Dynamics");
    EXPECT_EQ (options.settings[0].value, 8.0);
    EXPECT_EQ (options.settings[1].key, "13floor");
    EXPECT_EQ (options.settings[1].value, 9.5);
    EXPECT_EQ (options.preset, "Drum Bus");
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_EQ (options.outputChannels, 1);
    EXPECT_EQ (options.sampleRate, 44100.0);
    EXPECT_TRUE (options.keepFormat);
    // The --plot path is resolved like the input, against the working directory.
    EXPECT_EQ (options.plot, juce::File ("/work/session/plots/out.png"));
    EXPECT_EQ (options.input, juce::File ("/work/session/in.flac"));
    EXPECT_EQ (options.output, juce::File ("/elsewhere/out.flac"));
}

// With only two paths, the block size is 512, the output channel count is 0, no sample rate is
// set, and the plot is a default File, which means no plot.
TEST (RenderCommandLine, DefaultsFollowTheInput)
{
    const auto parsed = parse ({ "in.wav", "out.wav" });

    ASSERT_EQ (parsed.error, "");
    const auto& options = parsed.options;
    EXPECT_EQ (options.mode, Mode::render);
    EXPECT_TRUE (options.settings.empty());
    EXPECT_EQ (options.blockSize, 512);
    EXPECT_EQ (options.outputChannels, 0);
    EXPECT_FALSE (options.sampleRate.has_value());
    EXPECT_FALSE (options.keepFormat);
    EXPECT_EQ (options.plot, juce::File());
}

// The short and long spellings must parse the same way. -o selects the batch form, and the inputs
// keep their order, with relative ones resolved.
TEST (RenderCommandLine, ReadsTheBatchForm)
{
    for (const auto& [outputOption, jobsOption] : { std::pair ("-o", "-j"), std::pair ("--output-dir", "--jobs") })
    {
        const auto parsed = parse ({ "--set", "13floor=9", outputOption, "shaped", jobsOption, "3", "kick.wav", "/stems" });

        ASSERT_EQ (parsed.error, "");
        const auto& options = parsed.options;
        EXPECT_EQ (options.mode, Mode::batch);
        EXPECT_EQ (options.outputFolder, juce::File ("/work/session/shaped"));
        EXPECT_EQ (options.inputs, (std::vector<juce::File> { juce::File ("/work/session/kick.wav"), juce::File ("/stems") }));
        EXPECT_EQ (options.jobs, 3);
        EXPECT_EQ (options.settings.size(), 1u);
    }

    // A single input with -o is still the batch form. When -j is absent, jobs is 0.
    const auto oneFile = parse ({ "-o", "shaped", "kick.wav" });
    ASSERT_EQ (oneFile.error, "");
    EXPECT_EQ (oneFile.options.mode, Mode::batch);
    EXPECT_EQ (oneFile.options.jobs, 0);
}

TEST (RenderCommandLine, SelectsTheOtherModes)
{
    EXPECT_EQ (parse ({ "--help" }).options.mode, Mode::help);
    EXPECT_EQ (parse ({ "--version" }).options.mode, Mode::version);
    EXPECT_EQ (parse ({ "--list-parameters" }).options.mode, Mode::listParameters);
    EXPECT_EQ (parse ({ "--list-presets" }).options.mode, Mode::listPresets);

    const auto demo = parse ({ "--make-demo", "demo/drums.wav" });
    ASSERT_EQ (demo.error, "");
    EXPECT_EQ (demo.options.mode, Mode::makeDemo);
    EXPECT_EQ (demo.options.output, juce::File ("/work/session/demo/drums.wav"));
}

struct BadCommandLine
{
    juce::StringArray arguments;
    const char* message;
};

// The error fragments fix the limits: block size from 1 with 65537 refused, jobs from 1 to 256,
// one or two output channels, and a positive sample rate. -j needs -o, --plot needs the
// single-file form, and the modes without a render take no other arguments.
TEST (RenderCommandLine, RejectsWhatItCannotUnderstand)
{
    const BadCommandLine cases[] {
        { {}, "expected an input file and an output file" },
        { { "in.wav" }, "expected an input file and an output file" },
        { { "a.wav", "b.wav", "c.wav" }, "expected an input file and an output file" },
        { { "--fast", "in.wav", "out.wav" }, "unknown option \"--fast\"" },
        { { "in.wav", "out.wav", "--set" }, "--set needs a value" },
        { { "--set", "Bass Dynamics", "in.wav", "out.wav" }, "expected NAME=VALUE" },
        { { "--set", "=3", "in.wav", "out.wav" }, "expected NAME=VALUE" },
        { { "--set", "Bass Dynamics=loud", "in.wav", "out.wav" }, "expected NAME=VALUE" },
        { { "--set", "Bass Dynamics=8 dB", "in.wav", "out.wav" }, "expected NAME=VALUE" },
        { { "--set", "13floor=", "in.wav", "out.wav" }, "expected NAME=VALUE" },
        { { "--block-size", "0", "in.wav", "out.wav" }, "--block-size \"0\": expected a whole number from 1" },
        { { "--block-size", "65537", "in.wav", "out.wav" }, "--block-size" },
        { { "--block-size", "12.5", "in.wav", "out.wav" }, "--block-size" },
        { { "--output-channels", "3", "in.wav", "out.wav" }, "expected 1 (mono) or 2 (stereo)" },
        { { "--output-channels", "stereo", "in.wav", "out.wav" }, "expected 1 (mono) or 2 (stereo)" },
        { { "--sample-rate", "-48000", "in.wav", "out.wav" }, "expected a positive number of Hz" },
        { { "--sample-rate", "fast", "in.wav", "out.wav" }, "expected a positive number of Hz" },
        { { "--plot", "", "in.wav", "out.wav" }, "--plot needs a file name" },
        { { "--preset", " ", "in.wav", "out.wav" }, "--preset needs a preset name or a .vstpreset file" },
        { { "--preset", "Drum Bus", "--preset", "Maximum", "in.wav", "out.wav" }, "--preset can be given once" },
        { { "--list-presets", "--preset", "Maximum" }, "--list-presets takes no other arguments" },
        { { "--list-presets", "--list-parameters" }, "each run on their own" },
        { { "--list-parameters", "in.wav" }, "--list-parameters takes no other arguments" },
        { { "--list-parameters", "--set", "13floor=3" }, "--list-parameters takes no other arguments" },
        { { "--make-demo", "demo.wav", "--block-size", "64" }, "--make-demo takes no other arguments" },
        { { "--make-demo", "" }, "--make-demo needs a file name" },
        { { "--help", "--list-parameters" }, "each run on their own" },
        { { "--version", "--help" }, "each run on their own" },
        { { "--list-parameters", "-o", "shaped" }, "--list-parameters takes no other arguments" },
        { { "-o", "shaped" }, "-o needs the input files or folders" },
        { { "-o", "", "kick.wav" }, "-o needs a folder name" },
        { { "-o", "shaped", "kick.wav", "" }, "-o needs the input files or folders" },
        { { "-j", "0", "-o", "shaped", "kick.wav" }, "-j \"0\": expected a whole number from 1 to 256" },
        { { "--jobs", "257", "-o", "shaped", "kick.wav" }, "--jobs \"257\": expected a whole number from 1 to 256" },
        { { "-j", "two", "-o", "shaped", "kick.wav" }, "-j \"two\": expected a whole number" },
        { { "-j", "2", "in.wav", "out.wav" }, "use it with -o FOLDER" },
        { { "--plot", "p.png", "-o", "shaped", "kick.wav" }, "--plot draws one render" },
    };

    for (const auto& badCase : cases)
    {
        SCOPED_TRACE (badCase.arguments.joinIntoString (" | "));
        // parse is run a second time only to print the full message when the check fails.
        EXPECT_TRUE (parse (badCase.arguments).error.contains (badCase.message)) << parse (badCase.arguments).error;
    }
}

// Surrounding spaces, a sign and an exponent are accepted. The empty text, units, a decimal comma,
// nan, inf, an overflowing 1e999 and hexadecimal are all refused.
TEST (RenderCommandLine, NumbersMustBeWholeFiniteDecimals)
{
    const std::pair<const char*, std::optional<double>> cases[] {
        { "8", 8.0 }, { " 8.5 ", 8.5 }, { "-3", -3.0 }, { "1e3", 1000.0 }, { "0.125", 0.125 },
        { "", std::nullopt }, { "8dB", std::nullopt }, { "abc", std::nullopt }, { "1,5", std::nullopt },
        { "nan", std::nullopt }, { "inf", std::nullopt }, { "1e999", std::nullopt }, { "0x10", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseNumber (text), expected) << "\"" << text << "\"";
}
} // namespace
