/*
 * Reduces a render's audio to one column per horizontal pixel as blocks arrive, then paints a
 * fixed-size picture of it. Each add call maps a sample position to a column through columnFor and
 * widens that column's input or output range, or raises its per-band gain maximum. draw only reads
 * the columns: it stacks three panels, scales both waveforms by the larger peak, and hands each
 * panel to its own helper over a shared time grid.
 */
#include "RenderPlot.h"

#include "processor/JuceCompat.h"

#include <cmath>

namespace kestrova
{
namespace
{
// The plot is 1200 - 84 - 24 = 1092 pixels wide, and the constructor makes one column per pixel of
// that width; the left margin holds the axis labels.
constexpr float leftMargin = 84.0f, rightMargin = 24.0f, topMargin = 64.0f, bottomMargin = 44.0f;
// The panels stack as 200 + 30 + 200 + 30 + 250 = 710 pixels, which fits in the 820 - 64 - 44 =
// 712 pixels between the margins.
constexpr float waveformHeight = 200.0f, gainHeight = 250.0f, panelGap = 30.0f;

const juce::Colour background { 0xff11141a };
const juce::Colour panelBackground { 0xff1a1f27 };
const juce::Colour grid { 0xff2d343f };
const juce::Colour text { 0xffd3d9e1 };
const juce::Colour inputColour { 0xff6fa8dc };
const juce::Colour outputColour { 0xffe69138 };
const std::array<juce::Colour, 3> bandColours { juce::Colour (0xffe06666), juce::Colour (0xff93c47d), juce::Colour (0xffb4a7f5) };
const std::array<const char*, 3> bandNames { "Low", "Mid", "High" };

// The smallest step of 1, 2 or 5 times a power of ten that divides `span` into at most `maxSteps`.
double niceStep (double span, int maxSteps)
{
    // Starts from the power of ten at or below span / maxSteps and widens it until the count fits.
    // For 7.3 and 12: 7.3 / 12 = 0.61 gives 0.1, then 73, 36.5 and 14.6 steps are too many, and
    // 1.0 gives 7.3, so 1 is returned. Both callers pass a span above zero.
    auto step = std::pow (10.0, std::floor (std::log10 (span / maxSteps)));

    for (const auto factor : { 1.0, 2.0, 5.0, 10.0 })
        if (span / (step * factor) <= maxSteps)
            return step * factor;

    return step * 10.0;
}

} // namespace

juce::String decibelsFullScaleText (float peak)
{
    // Zero and negative peaks have no logarithm, so they read as minus infinity.
    if (peak <= 0.0f)
        return "-inf dBFS";

    const auto decibels = juce::Decibels::gainToDecibels (peak, -1000.0f);
    // One decimal, with a plus sign only above zero: 0.5 gives -6.0 dBFS, and exactly 1 gives 0.0
    // dBFS.
    return (decibels > 0.0f ? "+" : "") + juce::String (decibels, 1) + " dBFS";
}

void RenderPlot::Extent::include (float value)
{
    // An Extent starts with low above high, so the first value sets both ends and isEmpty is false
    // from then on.
    low = std::min (low, value);
    high = std::max (high, value);
}

RenderPlot::RenderPlot (juce::int64 totalSamplesToPlot, double rate)
    : totalSamples (totalSamplesToPlot),
      sampleRate (rate),
      columns (static_cast<size_t> (width - leftMargin - rightMargin))
{
}

int RenderPlot::columnFor (juce::int64 sample) const
{
    const auto count = static_cast<juce::int64> (columns.size());
    // Maps a sample proportionally onto the columns and clamps, so positions past totalSamples
    // land in the last column. With 48000 samples and 1092 columns, sample 24000 goes to column
    // 546. The divisor is at least 1, so a total of zero cannot divide by zero.
    return static_cast<int> (juce::jlimit<juce::int64> (0, count - 1, sample * count / juce::jmax<juce::int64> (1, totalSamples)));
}

void RenderPlot::addWaveform (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position, Extent Column::* extent)
{
    // Every channel widens the same column range, so a column holds the extremes over all
    // channels; extent picks its input or output half.
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            (columns[static_cast<size_t> (columnFor (position + i))].*extent).include (samples[i]);
    }
}

void RenderPlot::addInput (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position)
{
    addWaveform (block, numSamples, position, &Column::input);
}

void RenderPlot::addOutput (const juce::AudioBuffer<float>& block, int numSamples, juce::int64 position)
{
    addWaveform (block, numSamples, position, &Column::output);
}

void RenderPlot::addGains (juce::int64 position, const std::array<float, 3>& gainsDb)
{
    // The whole block's gains land in the column of the position given.
    auto& column = columns[static_cast<size_t> (columnFor (position))];

    // Several blocks can fall into one column; keeping the largest gain per band shows the
    // strongest emphasis within that pixel.
    for (size_t band = 0; band < gainsDb.size(); ++band)
        column.gainDb[band] = std::max (column.gainDb[band], gainsDb[band]);
}

juce::Image RenderPlot::draw (const juce::String& title, const juce::String& caption) const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (text);
    g.setFont (makeFont (18.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<float> (leftMargin, 10.0f, width - leftMargin - rightMargin, 24.0f),
                juce::Justification::centredLeft);
    g.setFont (makeFont (13.0f));
    g.drawText (caption, juce::Rectangle<float> (leftMargin, 34.0f, width - leftMargin - rightMargin, 20.0f),
                juce::Justification::centredLeft);

    // Each removeFromTop cuts from the top of area, so the order of these calls fixes the
    // stacking: input, gap, output, gap, gains.
    auto area = juce::Rectangle<float> (leftMargin, topMargin, width - leftMargin - rightMargin,
                                        height - topMargin - bottomMargin);
    // Kept before area is cut, so the time grid can span all three panels.
    const auto plotArea = area;
    const auto inputArea = area.removeFromTop (waveformHeight);
    area.removeFromTop (panelGap);
    const auto outputArea = area.removeFromTop (waveformHeight);
    area.removeFromTop (panelGap);
    const auto gainArea = area.removeFromTop (gainHeight);

    float inputPeak = 0.0f, outputPeak = 0.0f;

    // Peaks are absolute, so a waveform from -0.8 to 0.5 has a peak of 0.8; empty columns are
    // skipped because they still hold the float limits.
    for (const auto& column : columns)
    {
        if (! column.input.isEmpty())
            inputPeak = std::max ({ inputPeak, std::abs (column.input.low), std::abs (column.input.high) });
        if (! column.output.isEmpty())
            outputPeak = std::max ({ outputPeak, std::abs (column.output.low), std::abs (column.output.high) });
    }

    // One scale for both waveforms, so that the emphasis shows as a difference in height.
    const auto scale = std::max ({ inputPeak, outputPeak, 1.0e-6f });

    // Panels are filled first so that the grid, waveforms and gain lines draw over them.
    g.setColour (panelBackground);

    for (const auto& panel : { inputArea, outputArea, gainArea })
        g.fillRect (panel);

    // The time grid goes before the waveforms so its lines stay underneath; its labels sit 6
    // pixels below the gain panel.
    drawTimeAxis (g, plotArea.withBottom (gainArea.getBottom()), gainArea.getBottom() + 6.0f);
    drawWaveform (g, inputArea, &Column::input, scale, inputColour, "Input, peak " + decibelsFullScaleText (inputPeak));
    drawWaveform (g, outputArea, &Column::output, scale, outputColour, "Output, peak " + decibelsFullScaleText (outputPeak));
    drawGains (g, gainArea);
    return image;
}

void RenderPlot::drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, Extent Column::* extent,
                               float scale, juce::Colour colour, const juce::String& label) const
{
    // Maps +scale to the panel's top, 0 to its centre and -scale to its bottom; scale is at least
    // 1e-6, so a silent render does not divide by zero.
    const auto yFor = [&] (float value) { return area.getCentreY() - value / scale * area.getHeight() * 0.5f; };

    g.setColour (grid);
    g.drawHorizontalLine (juce::roundToInt (area.getCentreY()), area.getX(), area.getRight());

    g.setColour (colour);

    for (size_t x = 0; x < columns.size(); ++x)
    {
        const auto& range = columns[x].*extent;

        if (! range.isEmpty())
        {
            const auto top = yFor (range.high);
            // A bar from the column's highest to its lowest sample, at least one pixel tall so a
            // flat stretch stays visible.
            g.fillRect (juce::Rectangle<float> (area.getX() + static_cast<float> (x), top, 1.0f,
                                                std::max (1.0f, yFor (range.low) - top)));
        }
    }

    g.setColour (text);
    g.setFont (makeFont (13.0f));
    g.drawText (label, area.reduced (6.0f, 4.0f), juce::Justification::topLeft);

    const auto axis = area.withX (0.0f).withWidth (leftMargin - 8.0f);
    g.drawText ("+" + juce::String (scale, 2), axis.withHeight (16.0f), juce::Justification::centredRight);
    g.drawText ("0", axis.withY (area.getCentreY() - 8.0f).withHeight (16.0f), juce::Justification::centredRight);
    g.drawText ("-" + juce::String (scale, 2), axis.withY (area.getBottom() - 16.0f).withHeight (16.0f),
                juce::Justification::centredRight);
}

void RenderPlot::drawGains (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // Starting at 0 keeps 0 dB on the axis and stops the empty columns' lowest-float markers from
    // lowering the maximum.
    float maximum = 0.0f;

    for (const auto& column : columns)
        for (const auto gain : column.gainDb)
            maximum = std::max (maximum, gain);

    // For a largest gain of 7.3 dB, niceStep (7.3, 6) gives 2 and the top is ceil (3.65) * 2 = 8,
    // so lines fall at 0, 2, 4, 6 and 8 dB; passing at least 1 gives an all-zero render a positive
    // step.
    const auto step = niceStep (std::max (1.0f, maximum), 6);
    const auto top = static_cast<float> (std::max (step, std::ceil (maximum / step) * step));
    const auto yFor = [&] (float decibels) { return area.getBottom() - decibels / top * area.getHeight(); };

    g.setFont (makeFont (13.0f));

    // The small tolerance keeps the top line when the product lands just above top.
    for (int line = 0; line * step <= top + 1.0e-9; ++line)
    {
        const auto decibels = line * step;
        const auto y = yFor (static_cast<float> (decibels));
        g.setColour (grid);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (juce::String (decibels) + " dB", juce::Rectangle<float> (0.0f, y - 8.0f, leftMargin - 8.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    for (size_t band = 0; band < bandColours.size(); ++band)
    {
        juce::Path line;
        bool started = false;

        for (size_t x = 0; x < columns.size(); ++x)
        {
            const auto gain = columns[x].gainDb[band];

            // Columns no block reached still hold the marker and are left out; the next point
            // joins the previous one straight across the gap.
            if (gain == std::numeric_limits<float>::lowest())
                continue;

            const auto point = juce::Point<float> (area.getX() + static_cast<float> (x) + 0.5f, yFor (gain));

            if (started)
                line.lineTo (point);
            else
                line.startNewSubPath (point);

            started = true;
        }

        g.setColour (bandColours[band]);
        g.strokePath (line, juce::PathStrokeType (1.5f));
    }

    g.setColour (text);
    g.drawText ("Band gain", area.reduced (6.0f, 4.0f), juce::Justification::topLeft);

    auto legend = area.reduced (8.0f, 4.0f).removeFromTop (16.0f);

    // Walks the bands backwards while taking entries from the right, so the legend reads Low, Mid,
    // High from left to right.
    for (size_t band = bandColours.size(); band-- > 0;)
    {
        auto entry = legend.removeFromRight (60.0f);
        g.setColour (bandColours[band]);
        g.fillRect (entry.removeFromLeft (14.0f).reduced (0.0f, 6.0f));
        g.drawText (bandNames[band], entry.withTrimmedLeft (4.0f), juce::Justification::centredLeft);
    }
}

void RenderPlot::drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> plotArea, float labelTop) const
{
    const auto duration = static_cast<double> (totalSamples) / sampleRate;

    // With no duration there is nothing to divide, and niceStep needs a span above zero.
    if (duration <= 0.0)
        return;

    const auto step = niceStep (duration, 12);
    g.setFont (makeFont (13.0f));

    for (int tick = 0; tick * step <= duration + 1.0e-9; ++tick)
    {
        const auto seconds = tick * step;
        // Ticks are placed by fraction of the duration, matching columnFor's proportional mapping
        // of samples.
        const auto x = plotArea.getX() + static_cast<float> (seconds / duration) * plotArea.getWidth();
        g.setColour (grid.withAlpha (0.6f));
        g.drawVerticalLine (juce::roundToInt (x), plotArea.getY(), plotArea.getBottom());
        g.setColour (text);
        g.drawText (juce::String (seconds) + " s", juce::Rectangle<float> (x - 40.0f, labelTop, 80.0f, 16.0f),
                    juce::Justification::centred);
    }
}

} // namespace kestrova
