#include "CommandLine.h"

#include <charconv>
#include <cmath>

namespace kestrova
{
namespace
{
constexpr int maximumBlockSize = 65536;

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

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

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

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedCommandLine result;
    auto& options = result.options;
    juce::StringArray files;
    juce::StringArray renderOnlyOptions;
    bool listParameters = false;
    bool help = false;
    std::optional<juce::String> demoPath;

    for (int i = 0; i < arguments.size() && result.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        const auto takesValue = argument == "--set" || argument == "--block-size" || argument == "--output-channels"
                             || argument == "--sample-rate" || argument == "--plot" || argument == "--make-demo";

        if (takesValue && i + 1 >= arguments.size())
        {
            result.error = argument + " needs a value";
            break;
        }

        const auto value = takesValue ? arguments[++i] : juce::String();

        if (takesValue && argument != "--make-demo")
            renderOnlyOptions.add (argument);

        if (argument == "--help" || argument == "-h")
        {
            help = true;
        }
        else if (argument == "--list-parameters")
        {
            listParameters = true;
        }
        else if (argument == "--keep-format")
        {
            options.keepFormat = true;
            renderOnlyOptions.add (argument);
        }
        else if (argument == "--set")
        {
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

            if (channels == 1 || channels == 2)
                options.outputChannels = *channels;
            else
                result.error = "--output-channels " + quoted (value) + ": expected 1 (mono) or 2 (stereo)";
        }
        else if (argument == "--sample-rate")
        {
            const auto rate = parseNumber (value);

            if (rate.has_value() && *rate > 0.0)
                options.sampleRate = rate;
            else
                result.error = "--sample-rate " + quoted (value) + ": expected a positive number of Hz";
        }
        else if (argument == "--plot")
        {
            if (value.isEmpty())
                result.error = "--plot needs a file name";
            else
                options.plot = workingDirectory.getChildFile (value);
        }
        else if (argument == "--make-demo")
        {
            demoPath = value;
        }
        else if (argument.startsWith ("-"))
        {
            result.error = "unknown option " + quoted (argument) + " (see --help)";
        }
        else
        {
            files.add (argument);
        }
    }

    if (result.error.isNotEmpty())
        return result;

    const auto modes = int (help) + int (listParameters) + int (demoPath.has_value());

    if (modes > 1)
    {
        result.error = "--help, --list-parameters and --make-demo each run on their own";
    }
    else if (help)
    {
        options.mode = RenderOptions::Mode::help;
    }
    else if (listParameters || demoPath.has_value())
    {
        const auto name = listParameters ? "--list-parameters" : "--make-demo";

        if (! files.isEmpty() || ! renderOnlyOptions.isEmpty())
            result.error = juce::String (name) + " takes no other arguments";
        else if (demoPath.has_value() && demoPath->isEmpty())
            result.error = "--make-demo needs a file name";

        options.mode = listParameters ? RenderOptions::Mode::listParameters : RenderOptions::Mode::makeDemo;

        if (demoPath.has_value())
            options.output = workingDirectory.getChildFile (*demoPath);
    }
    else if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty())
    {
        result.error = "expected an input file and an output file (see --help)";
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
    return "Usage: kestrova-render [options] INPUT OUTPUT\n"
           "       kestrova-render --list-parameters\n"
           "       kestrova-render --make-demo OUTPUT.wav\n"
           "\n"
           "Runs INPUT (WAV, AIFF or FLAC; mono or stereo) through the Kestrova processor as a host\n"
           "would and writes OUTPUT as a 32-bit float WAV file.\n"
           "\n"
           "Options:\n"
           "  --set NAME=VALUE       set a parameter by ID or name in its own units, e.g.\n"
           "                         --set \"Bass Dynamics=8\" or --set 13floor=9; values snap to the\n"
           "                         parameter's steps as in a host (repeatable)\n"
           "  --block-size N         samples per processBlock call (default 512)\n"
           "  --output-channels 1|2  mono or stereo output (default: as the input)\n"
           "  --sample-rate HZ       fail unless INPUT has this sample rate\n"
           "  --keep-format          write OUTPUT in the input's format and bit depth\n"
           "  --plot FILE.png        draw input, output and the band gains over time\n"
           "  --list-parameters      print the parameters' IDs, names, ranges and defaults\n"
           "  --make-demo FILE.wav   write a synthesised drum loop to try the effect on\n"
           "  --help                 show this text\n";
}

} // namespace kestrova
