#pragma once

// Where JUCE 7.0.5 (Debian 12) and JUCE 8 (Debian 13) differ in what we call. Everything else
// is written once for both.

#include <juce_graphics/juce_graphics.h>

namespace kestrova
{

// A font of the default sans-serif typeface. JUCE 8 deprecates the constructor that takes a
// height; this is what that constructor builds there, so text looks the same on both.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (juce::Font::getDefaultSansSerifFontName(), height, styleFlags)
                           .withMetricsKind (juce::TypefaceMetricsKind::legacy));
#else
    return juce::Font (height, styleFlags);
#endif
}

// The width of one line of text in a font; JUCE 8 moves the measuring to GlyphArrangement.
inline float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

} // namespace kestrova

// JUCE's Linux message pump, which tests run by hand; not in JUCE's public headers, and in its
// detail namespace from JUCE 8 on.
namespace juce
{
#if JUCE_MAJOR_VERSION >= 8
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using detail::dispatchNextMessageOnSystemQueue;
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

// JUCE's file descriptors on Linux, which a plug-in hands to its host's main loop: not in JUCE's
// public headers, and renamed in JUCE 8.
#if JUCE_LINUX
 #if JUCE_MAJOR_VERSION >= 8
  #include <juce_events/native/juce_EventLoopInternal_linux.h>
 #else
  #include <juce_events/native/juce_linux_EventLoopInternal.h>
 #endif
#endif
