#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrova::test
{

// The README shows pictures that the programs make (docs/*.png). A test makes each one afresh
// into the build's docs folder and holds the committed one to it, pixel for pixel, so that a
// picture never shows an editor or a plot that the programs no longer make. Text is drawn with
// the system's fonts through JUCE, and its edges are blended in floating point as the compiler
// arranged it, so pixels match only where the pictures were made: Linux with JUCE 7 (Debian 12),
// built by GCC. Elsewhere the picture is still made and the comparison is skipped.
struct ReadmePicture
{
    // Empty when the committed picture matches `made`, else why not, with the command that
    // brings it up to date. `made` is written to <build>/docs/<name> either way.
    static juce::String compare (const juce::String& name, const juce::Image& made);

    static bool madeHere();
};

} // namespace kestrova::test
