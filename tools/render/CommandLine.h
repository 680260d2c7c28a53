#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kestrova
{

// One --set argument: a parameter ID or name and the plain value asked for.
struct ParameterSetting
{
    juce::String key;
    double value = 0.0;
};

// What the render command was asked to do.
struct RenderOptions
{
    enum class Mode
    {
        render,
        batch,
        listParameters,
        listPresets,
        makeDemo,
        help,
        version
    };

    Mode mode = Mode::render;
    juce::File input;                   // render
    juce::File output;                  // render, makeDemo
    std::vector<juce::File> inputs;     // batch: files, and folders of them
    juce::File outputFolder;            // batch
    int jobs = 0;                       // batch: files rendered at once; 0: one per processor core
    juce::File plot;
    juce::String preset;                // a factory preset's name or a .vstpreset file; --set overrides it
    std::vector<ParameterSetting> settings;
    int blockSize = 512;
    int outputChannels = 0;             // 0: as many as the input has
    std::optional<double> sampleRate;   // checked against the input's rate, never converted to
    bool keepFormat = false;
};

struct ParsedCommandLine
{
    RenderOptions options;
    juce::String error;   // empty when the arguments were understood
};

// Reads the arguments after the program name; relative paths are taken from `workingDirectory`.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

// A decimal number that makes up the whole text (surrounding spaces allowed) and is finite.
std::optional<double> parseNumber (const juce::String& text);

juce::String usageText();

// "kestrova-render" and the version, as --version prints it.
juce::String versionText();

} // namespace kestrova
