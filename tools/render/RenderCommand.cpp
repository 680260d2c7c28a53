/*
 * Runs the render tool's command line: it parses the arguments, prepends any preset's settings,
 * and dispatches on the mode. The modes are help, version, the parameter and preset listings, the
 * demo clip, a single render or a batch. Each path returns the exit code: 0 on success, 1 when
 * work fails and 2 for a bad command line. Errors go to the error stream.
 */
#include "RenderCommand.h"

#include "BatchRender.h"
#include "DemoClip.h"
#include "FileChecks.h"
#include "FileRender.h"
#include "ParameterSettings.h"
#include "PendingAudioFile.h"
#include "PresetSettings.h"
#include "ProgressBar.h"
#include "processor/VexalProcessor.h"

namespace kestrova
{
namespace
{
constexpr int failed = 1;
constexpr int badCommandLine = 2;
constexpr double demoSampleRate = 48000.0;

int fail (const Console& console, const juce::String& message, int exitCode = failed)
{
    console.err << "kestrova-render: error: " << message << std::endl;
    return exitCode;
}

int listParameters (const Console& console)
{
    VexalProcessor processor;
    console.out << describeParameters (processor);
    return 0;
}

int listPresets (const Console& console)
{
    // Uses a processor of its own, because describeFactoryPresets changes its parameter values.
    VexalProcessor processor;
    console.out << describeFactoryPresets (processor);
    return 0;
}

int makeDemo (const RenderOptions& options, const Console& console)
{
    // The path is checked before the clip is made, so a bad output costs no work. The clip goes
    // out as a 32-bit WAV through a pending file, so a failure leaves no partial output.
    if (const auto error = checkOutputPath (options.output, { ".wav" }); error.isNotEmpty())
        return fail (console, error);

    const auto clip = makeDemoClip (demoSampleRate);
    juce::WavAudioFormat wav;
    PendingAudioFile file (options.output);

    if (const auto error = file.open (wav, demoSampleRate, clip.getNumChannels(), 32); error.isNotEmpty())
        return fail (console, error);

    if (! file.write (clip, clip.getNumSamples()))
        return fail (console, "cannot write " + quotedPath (options.output));

    if (const auto error = file.commit(); error.isNotEmpty())
        return fail (console, error);

    console.out << "demo clip: " << options.output.getFullPathName() << " ("
                << juce::String (clip.getNumSamples() / demoSampleRate, 2) << " s drum loop, "
                << juce::String (demoSampleRate) << " Hz stereo)" << std::endl;
    return 0;
}

int render (const RenderOptions& options, const Console& console)
{
    FileRender file (options, options.input, options.output);
    juce::StringArray settingWarnings;

    if (const auto error = file.prepare (settingWarnings); error.isNotEmpty())
        return fail (console, error);

    for (const auto& warning : settingWarnings)
        console.err << "kestrova-render: warning: " << warning << std::endl;

    // Progress goes to the error stream, leaving standard output for the result lines.
    ProgressBar progress (console.err, console.showProgress);
    const auto error = file.run ([&progress] (juce::int64 done, juce::int64 total) { progress.show (done, total); });
    // The bar is erased before any error or warning is printed, so those messages do not land on
    // the bar's line.
    progress.clear();

    if (error.isNotEmpty())
        return fail (console, error);

    if (const auto finishError = file.finish(); finishError.isNotEmpty())
        return fail (console, finishError);

    for (const auto& warning : file.getWarnings())
        console.err << "kestrova-render: warning: " << warning << std::endl;

    console.out << file.describe() << std::endl;

    // A default-constructed File means no plot was asked for.
    if (options.plot != juce::File())
        console.out << "plot: " << options.plot.getFullPathName() << std::endl;

    return 0;
}
} // namespace

int runRenderCommand (const RenderOptions& options, const Console& console)
{
    switch (options.mode)
    {
        case RenderOptions::Mode::help:           console.out << usageText(); return 0;
        case RenderOptions::Mode::version:        console.out << versionText(); return 0;
        case RenderOptions::Mode::listParameters: return listParameters (console);
        case RenderOptions::Mode::listPresets:    return listPresets (console);
        case RenderOptions::Mode::makeDemo:       return makeDemo (options, console);
        case RenderOptions::Mode::render:         return render (options, console);
        case RenderOptions::Mode::batch:          return renderBatch (options, console);
    }

    // Reached only for a mode value outside the listed cases.
    return failed;
}

int runRenderCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory,
                          const Console& console)
{
    auto parsed = parseCommandLine (arguments, workingDirectory);

    if (parsed.error.isNotEmpty())
        return fail (console, parsed.error, badCommandLine);

    // A preset's values come first, so that every --set changes one of them.
    if (parsed.options.preset.isNotEmpty())
    {
        auto preset = findPresetSettings (parsed.options.preset, workingDirectory);

        if (preset.error.isNotEmpty())
            return fail (console, preset.error);

        auto& settings = parsed.options.settings;
        // Prepending puts the preset values before any --set values, so when the settings are
        // applied in order, a later --set of the same parameter wins. For example, a preset value
        // of 3 followed by --set 5 leaves 5.
        settings.insert (settings.begin(), preset.settings.begin(), preset.settings.end());
    }

    return runRenderCommand (parsed.options, console);
}

} // namespace kestrova
