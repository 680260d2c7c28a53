#include "ValueColour.h"

namespace kestrova
{
namespace
{
// Per row: lo, hi (parameter units), start colour r, g, b, end colour r, g, b. The colour runs
// from the start colour at lo to the end colour at hi.
constexpr float valueColourTable[][8] {
    { 8.0f, 9.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f }, // "10b_companddBIn"
    { 8.0f, 9.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f }, // "11m_companddBIn"
    { 8.0f, 9.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f }, // "12t_companddBIn"
    { 5.0f, 6.0f, 255.0f, 255.0f, 255.0f, 255.0f, 0.0f, 0.0f }, // "13floor"
};

constexpr int numColourRows = (int) std::size (valueColourTable);

// The row index carried by the ID, or -1 when it carries none.
int colourRowOf (const juce::String& parameterId)
{
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if (parameterId.isEmpty() || ! isDigit (parameterId[0]))
        return -1;

    const auto numDigits = (int) (parameterId[0] - '0');

    if (numDigits == 0 || parameterId.length() < 1 + numDigits)
        return -1;

    int index = 0;

    for (int i = 1; i <= numDigits; ++i)
    {
        if (! isDigit (parameterId[i]))
            return -1;

        index = index * 10 + (int) (parameterId[i] - '0');
    }

    return index < numColourRows ? index : -1;
}

juce::uint8 channelOf (float start, float end, float t)
{
    return (juce::uint8) (int) ((1.0f - t) * start + t * end);
}
} // namespace

std::optional<juce::Colour> valueColourFor (const juce::String& parameterId, float value)
{
    const auto row = colourRowOf (parameterId);

    if (row < 0)
        return std::nullopt;

    const auto& entry = valueColourTable[row];
    const auto lo = entry[0];
    const auto hi = entry[1];
    // Ordered so that a NaN value gives the start colour instead of an undefined conversion.
    const auto t = value >= hi ? 1.0f
                 : value > lo  ? (value - lo) / (hi - lo)
                               : 0.0f;

    return juce::Colour (channelOf (entry[2], entry[5], t),
                         channelOf (entry[3], entry[6], t),
                         channelOf (entry[4], entry[7], t));
}

} // namespace kestrova
