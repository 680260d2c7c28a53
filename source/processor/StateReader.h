#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrova
{

// Reads a tree in JUCE's binary ValueTree format exactly as ValueTree::readFromData does for
// intact and for truncated data, but safe for any bytes a host may hand over: a count is never
// trusted beyond the bytes that remain, and nesting deeper than `maximumNestingDepth` ends the
// read there, as if the data ended. Every text (types, names, string values) keeps only its
// well-formed UTF-8 characters, because JUCE writes a malformed one back with the wrong length
// and the next save would not read back. An empty root type gives an invalid tree.
juce::ValueTree readStateTree (const void* data, size_t numBytes);

inline constexpr int maximumNestingDepth = 64;

} // namespace kestrova
