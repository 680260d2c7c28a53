#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrova
{

// The plug-in's editor embedded in a window of the host's: an X11 window on Linux, a Win32 one on
// Windows; never a floating window of its own. Its size is fixed; on Windows it follows the scale
// the host gives. Every call comes from the host's main thread.
class ClapEditor
{
public:
    explicit ClapEditor (juce::AudioProcessor& processorToEdit);
    ~ClapEditor();

    static bool isApiSupported (const char* api, bool isFloating);
    static const char* preferredApi();

    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height) const;
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();

private:
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
};

} // namespace kestrova
