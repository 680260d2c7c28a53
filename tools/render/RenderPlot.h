#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <limits>
#include <vector>

namespace kestrova
{

// A peak level as text: "-12.0 dBFS", "+1.5 dBFS" or "-inf dBFS".
juce::String decibelsFullScaleText (float peak);

// Collects a render's input and output waveforms and its three band gains, reduced to one
// column per pixel as the blocks go by, and draws them into an image: input above, output
// below on the same scale, and the band gains in dB at the bottom.
class RenderPlot
{
public:
    RenderPlot (juce::int64 totalSamples, double sampleRate);

    void addInput (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position);
    void addOutput (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position);
    void addGains (juce::int64 position, const std::array<float, 3>& gainsDb);

    juce::Image draw (const juce::String& title, const juce::String& caption) const;

    static constexpr int width = 1200;
    static constexpr int height = 820;

private:
    struct Extent
    {
        float low = std::numeric_limits<float>::max();
        float high = std::numeric_limits<float>::lowest();

        bool isEmpty() const { return low > high; }
        void include (float value);
    };

    struct Column
    {
        Extent input, output;
        std::array<float, 3> gainDb { std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::lowest(),
                                      std::numeric_limits<float>::lowest() };
    };

    int columnFor (juce::int64 sample) const;
    void addWaveform (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position, Extent Column::* extent);

    void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, Extent Column::* extent,
                       float scale, juce::Colour colour, const juce::String& label) const;
    void drawGains (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> plotArea, float labelTop) const;

    juce::int64 totalSamples;
    double sampleRate;
    std::vector<Column> columns;
};

} // namespace kestrova
