/*
 * Turns the render tool's argument list into RenderOptions or a single error message, and supplies
 * the help and version texts. parseCommandLine reads the arguments left to right, storing each
 * option's value as it goes and stopping at the first error. Only after the loop does it pick the
 * mode from the flags it saw, so the checks that depend on the whole line run once every argument
 * is known: one stand-alone mode at a time, -j only with -o, and exactly two paths for a single
 * render. parseInteger, parseSetting and parseNumber all require the number to fill the whole
 * trimmed text, so trailing junk is refused rather than ignored.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>

namespace kestrova
{
namespace
{
// Upper bounds for --block-size and --jobs; the error messages print these constants, so changing
// a value also changes the text.
constexpr int maximumBlockSize = 65536;
constexpr int maximumJobs = 256;

// Accepts only a decimal integer that fills the whole trimmed text: "12" gives 12, while "12k",
// "1.5", "" or a value outside int's range give an empty optional, because from_chars then stops
// early or reports an error.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    int value = 0;
    const auto* end = trimmed.data() + trimmed.size();
    const auto [last, error] = std::from_chars (trimmed.data(), end, value);

    if (trimmed.empty() || error != std::errc() || last != end)
        return {};

    return value;
}

// Splits at the first '=', so a key cannot contain '=': "Bass Dynamics = 8" gives the key "Bass
// Dynamics" and 8.0 after both sides are trimmed, while "=8", "Bass" or "Bass=loud" give nothing.
std::optional<ParameterSetting> parseSetting (const juce::String& text)
{
    const auto equals = text.indexOfChar ('=');

    if (equals < 0)
        return {};

    const auto key = text.substring (0, equals).trim();
    const auto value = parseNumber (text.substring (equals + 1));

    if (key.isEmpty() || ! value.has_value())
        return {};

    return ParameterSetting { key, *value };
}

// Quotes a value in error messages so that an empty or space-padded value stays visible.
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// from_chars also parses spellings such as "inf" and "nan", and it flags overflow as an error, so
// the isfinite test and the error test together make every accepted result a finite double.
std::optional<double> parseNumber (const juce::String& text)
{
    // from_chars reads the C locale's format whatever the user's locale, as the value texts do.
    const auto trimmed = text.trim().toStdString();
    double value = 0.0;
    const auto* end = trimmed.data() + trimmed.size();
    const auto [last, error] = std::from_chars (trimmed.data(), end, value);

    if (trimmed.empty() || error != std::errc() || last != end || ! std::isfinite (value))
        return {};

    return value;
}

// An option that takes a value consumes the next argument whatever it looks like: "--set -o" makes
// "-o" the setting text. Every value-taking option except --make-demo is recorded in
// renderOnlyOptions, as is --keep-format, so the listing and demo modes can refuse being mixed
// with render settings.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedCommandLine result;
    auto& options = result.options;
    // Positional arguments in the order given: two paths for a single render, or the inputs of a
    // batch.
    juce::StringArray files;
    juce::StringArray renderOnlyOptions;
    bool listParameters = false;
    bool listPresets = false;
    bool help = false;
    bool version = false;
    // Kept apart from options.jobs so that a -j given without -o can be refused after the loop.
    std::optional<int> jobs;
    // Set as soon as --make-demo is seen, even with an empty value, so that it counts as a mode
    // and its empty name is reported after the loop.
    std::optional<juce::String> demoPath;

    // The loop ends as soon as an error is recorded, so only the first problem on the line is
    // reported.
    for (int i = 0; i < arguments.size() && result.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        const auto takesValue = argument == "--set" || argument == "--preset" || argument == "--block-size"
                             || argument == "--output-channels"
                             || argument == "--sample-rate" || argument == "--plot" || argument == "--make-demo"
                             || argument == "-o" || argument == "--output-dir" || argument == "-j" || argument == "--jobs";

        // A value-taking option given as the last argument fails here, before the index moves past
        // the end of the array.
        if (takesValue && i + 1 >= arguments.size())
        {
            result.error = argument + " needs a value";
            break;
        }

        const auto value = takesValue ? arguments[++i] : juce::String();

        // --make-demo is left out so that its own value does not trip the "takes no other
        // arguments" check after the loop.
        if (takesValue && argument != "--make-demo")
            renderOnlyOptions.add (argument);

        if (argument == "--help" || argument == "-h")
        {
            help = true;
        }
        else if (argument == "--version")
        {
            version = true;
        }
        else if (argument == "--list-parameters")
        {
            listParameters = true;
        }
        else if (argument == "--list-presets")
        {
            listPresets = true;
        }
        else if (argument == "--preset")
        {
            // A value of only spaces counts as missing, and a second --preset is refused instead
            // of replacing the first.
            if (value.trim().isEmpty())
                result.error = "--preset needs a preset name or a .vstpreset file (see --list-presets)";
            else if (options.preset.isNotEmpty())
                result.error = "--preset can be given once";
            else
                options.preset = value.trim();
        }
        else if (argument == "--keep-format")
        {
            options.keepFormat = true;
            renderOnlyOptions.add (argument);
        }
        else if (argument == "--set")
        {
            // Settings keep their command-line order, and repeated keys are all kept.
            if (const auto setting = parseSetting (value))
                options.settings.push_back (*setting);
            else
                result.error = "--set " + quoted (value) + ": expected NAME=VALUE with a number as the value, e.g. \"Bass Dynamics=8\"";
        }
        else if (argument == "--block-size")
        {
            const auto size = parseInteger (value);

            if (size.has_value() && *size >= 1 && *size <= maximumBlockSize)
                options.blockSize = *size;
            else
                result.error = "--block-size " + quoted (value) + ": expected a whole number from 1 to " + juce::String (maximumBlockSize);
        }
        else if (argument == "--output-channels")
        {
            const auto channels = parseInteger (value);

            // An empty optional compares unequal to both 1 and 2, so text that does not parse
            // falls into the error branch without a separate has_value check.
            if (channels == 1 || channels == 2)
                options.outputChannels = *channels;
            else
                result.error = "--output-channels " + quoted (value) + ": expected 1 (mono) or 2 (stereo)";
        }
        else if (argument == "--sample-rate")
        {
            const auto rate = parseNumber (value);

            // Zero and negative rates are refused; parseNumber has already ruled out NaN and
            // infinity.
            if (rate.has_value() && *rate > 0.0)
                options.sampleRate = rate;
            else
                result.error = "--sample-rate " + quoted (value) + ": expected a positive number of Hz";
        }
        else if (argument == "--plot")
        {
            // Paths are resolved against workingDirectory here, so the rest of the program sees
            // absolute files.
            if (value.isEmpty())
                result.error = "--plot needs a file name";
            else
                options.plot = workingDirectory.getChildFile (value);
        }
        else if (argument == "--make-demo")
        {
            demoPath = value;
        }
        else if (argument == "-o" || argument == "--output-dir")
        {
            if (value.isEmpty())
                result.error = argument + " needs a folder name";
            else
                options.outputFolder = workingDirectory.getChildFile (value);
        }
        else if (argument == "-j" || argument == "--jobs")
        {
            // The value is stored even when it is out of range; the error set below ends parsing,
            // so a bad value is never used.
            jobs = parseInteger (value);

            if (jobs.has_value() && *jobs >= 1 && *jobs <= maximumJobs)
                options.jobs = *jobs;
            else
                result.error = argument + " " + quoted (value) + ": expected a whole number from 1 to " + juce::String (maximumJobs);
        }
        else if (argument.startsWith ("-"))
        {
            // Any other argument that starts with '-' is refused, including a lone "-". A file
            // whose name begins with '-' therefore has to be given as a path such as ./-file.wav.
            result.error = "unknown option " + quoted (argument) + " (see --help)";
        }
        else
        {
            files.add (argument);
        }
    }

    if (result.error.isNotEmpty())
        return result;

    // Counts the stand-alone modes; for example, --help together with --version gives 2, which
    // triggers the error below.
    const auto modes = int (help) + int (version) + int (listParameters) + int (listPresets) + int (demoPath.has_value());

    if (modes > 1)
    {
        result.error = "--help, --version, --list-parameters, --list-presets and --make-demo each run on their own";
    }
    else if (help || version)
    {
        // Help and version do not check for files or other options given with them.
        options.mode = help ? RenderOptions::Mode::help : RenderOptions::Mode::version;
    }
    else if (listParameters || listPresets || demoPath.has_value())
    {
        const auto name = listParameters ? "--list-parameters" : listPresets ? "--list-presets" : "--make-demo";

        // Any file or render option next to these modes is refused. For example, "--list-presets
        // -j 4" fails because -j is in renderOnlyOptions.
        if (! files.isEmpty() || ! renderOnlyOptions.isEmpty())
            result.error = juce::String (name) + " takes no other arguments";
        else if (demoPath.has_value() && demoPath->isEmpty())
            result.error = "--make-demo needs a file name";

        options.mode = listParameters ? RenderOptions::Mode::listParameters
                     : listPresets    ? RenderOptions::Mode::listPresets
                                      : RenderOptions::Mode::makeDemo;

        // The demo file's path is resolved here and kept in options.output, the same field a
        // single render uses.
        if (demoPath.has_value())
            options.output = workingDirectory.getChildFile (*demoPath);
    }
    else if (options.outputFolder != juce::File())
    {
        // files.contains({}) catches an empty-string argument such as "" passed by a script.
        if (files.isEmpty() || files.contains ({}))
            result.error = "-o needs the input files or folders to render into it (see --help)";
        else if (options.plot != juce::File())
            result.error = "--plot draws one render: give one INPUT and OUTPUT, without -o";

        // Inputs may be files or folders; planBatch later expands a folder into its audio files.
        options.mode = RenderOptions::Mode::batch;

        for (const auto& file : files)
            options.inputs.push_back (workingDirectory.getChildFile (file));
    }
    else if (jobs.has_value())
    {
        result.error = "-j sets how many files render at once: use it with -o FOLDER (see --help)";
    }
    else if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty())
    {
        result.error = "expected an input file and an output file, or -o FOLDER and inputs (see --help)";
    }
    else
    {
        options.input = workingDirectory.getChildFile (files[0]);
        options.output = workingDirectory.getChildFile (files[1]);
    }

    return result;
}

juce::String usageText()
{
    return "Usage: kestrova-render [OPTION]... INPUT OUTPUT\n"
           "  or:  kestrova-render [OPTION]... -o FOLDER INPUT...\n"
           "  or:  kestrova-render --list-parameters | --list-presets\n"
           "  or:  kestrova-render --make-demo OUTPUT.wav\n"
           "Run audio files through the Kestrova transient shaper as a host would.\n"
           "\n"
           "The first form renders INPUT (WAV, AIFF or FLAC; mono or stereo) to OUTPUT, a 32-bit\n"
           "float WAV file. The second renders a session's files in one call: each INPUT file, and\n"
           "the WAV, AIFF and FLAC files in each INPUT folder (not its subfolders), into FOLDER under\n"
           "the input's name, several files at once. Every output is the same, sample for sample, as\n"
           "the first form gives for that file. A file that fails does not stop the others, and an\n"
           "output never replaces an input.\n"
           "\n"
           "Options:\n"
           "  --preset NAME|FILE     start from a factory preset (see --list-presets; the name\n"
           "                         ignores case) or from a VST3 preset file (.vstpreset) saved\n"
           "                         for Kestrova; --set then changes single values\n"
           "  --set NAME=VALUE       set a parameter by ID or name in its own units, e.g.\n"
           "                         --set \"Bass Dynamics=8\" or --set 13floor=9; values snap to the\n"
           "                         parameter's steps as in a host (repeatable)\n"
           "  --block-size N         samples per processBlock call (default 512)\n"
           "  --output-channels 1|2  mono or stereo output (default: as the input)\n"
           "  --sample-rate HZ       fail unless the input has this sample rate\n"
           "  --keep-format          write each output in its input's format and bit depth\n"
           "  --plot FILE.png        draw input, output and the band gains over time (first form)\n"
           "  -o, --output-dir FOLDER\n"
           "                         write the outputs into FOLDER, which is created if missing\n"
           "  -j, --jobs N           render N files at once (default: one per processor core)\n"
           "  --list-parameters      print the parameters' IDs, names, ranges and defaults\n"
           "  --list-presets         print the factory presets: names, values and descriptions\n"
           "  --make-demo FILE.wav   write a synthesised drum loop to try the effect on\n"
           "  -h, --help             show this text and exit\n"
           "  --version              show the version and exit\n"
           "\n"
           "On a terminal a progress bar shows the time left; otherwise each finished file gets\n"
           "a line. A line per file on standard output says what was written, or why not.\n"
           "\n"
           "Exit status:\n"
           "  0  every file was rendered\n"
           "  1  a file could not be rendered (the messages say which and why)\n"
           "  2  the command line was not understood\n"
           "\n"
           "Examples:\n"
           "  kestrova-render --set \"Bass Dynamics=8\" drums.wav drums-shaped.wav\n"
           "         Lifts the low band's attacks in drums.wav by up to 8 dB.\n"
           "\n"
           "  kestrova-render --preset \"Snare Crack\" --set Sensitivity=7 snare.wav snare-shaped.wav\n"
           "         Renders with the factory preset Snare Crack, one step more sensitive.\n"
           "\n"
           "  kestrova-render --set Sensitivity=9 -j 4 -o shaped stems\n"
           "         Renders every audio file in the folder stems into the folder shaped,\n"
           "         four files at a time.\n";
}

// JucePlugin_VersionString is a string-literal macro, joined to the neighbouring literals at
// compile time.
juce::String versionText()
{
    return "kestrova-render " JucePlugin_VersionString "\n";
}

} // namespace kestrova
