#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace kestrova
{

// The colour in which a slider shows a parameter's value, or none when the parameter ID selects
// no colour row. An ID such as "13floor" selects a row by its leading number: the first digit
// tells how many digits follow, and those digits are the row index. The value is in the
// parameter's own units.
std::optional<juce::Colour> valueColourFor (const juce::String& parameterId, float value);

} // namespace kestrova
