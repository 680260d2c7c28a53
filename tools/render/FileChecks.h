#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kestrova
{

// A path in double quotes, as every message names files.
juce::String quotedPath (const juce::File& file);

// What can be checked about a file to be written before any work is done: an error, empty when
// nothing is in the way.
juce::String checkOutputPath (const juce::File& file, const juce::StringArray& extensions);

// A key that every name of one file shares, through "..", symbolic links or hard links: an
// existing file's device and inode, else the path resolved as far as it exists.
std::string fileIdentity (const juce::File& file);

// True when both names lead to the same file.
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace kestrova
