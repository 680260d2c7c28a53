/*
 * Hosts the processor's editor for the CLAP GUI extension. create builds the editor, setParent
 * embeds it in the host's window, show and hide toggle it, and destroy detaches and deletes it.
 * The reported size is the editor's own size multiplied by the scale. setSize accepts only that
 * size, because the editor cannot be resized.
 */
#include "ClapEditor.h"

#include <cmath>
#include <cstring>

namespace kestrova
{
namespace
{
#if JUCE_WINDOWS
constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif
} // namespace

ClapEditor::ClapEditor (juce::AudioProcessor& processorToEdit) : processor (processorToEdit) {}

ClapEditor::~ClapEditor()
{
    destroy();
}

bool ClapEditor::isApiSupported (const char* api, bool isFloating)
{
    // A floating window is never offered; only the one embedded API of this platform is accepted.
    return api != nullptr && ! isFloating && std::strcmp (api, windowApi) == 0;
}

const char* ClapEditor::preferredApi()
{
    return windowApi;
}

bool ClapEditor::create (const char* api, bool isFloating)
{
    // A second create without a destroy in between fails and leaves the existing editor as it is.
    if (editor != nullptr || ! isApiSupported (api, isFloating))
        return false;

    editor.reset (processor.createEditorIfNeeded());
    return editor != nullptr;
}

void ClapEditor::destroy()
{
    if (editor == nullptr)
        return;

    // Detached from the host's window before it is deleted.
    editor->removeFromDesktop();
    editor = nullptr;
}

// Windows hosts say how large the desktop is scaled; X11 hosts leave the scale to the plug-in.
bool ClapEditor::setScale (double newScale)
{
#if JUCE_WINDOWS
    // Written as a negated range test so that NaN, which fails every comparison, is rejected as
    // well.
    if (editor == nullptr || ! (newScale >= 0.25 && newScale <= 8.0))
        return false;

    scale = newScale;
    editor->setScaleFactor (static_cast<float> (scale));

    // JUCE only sizes a desktop window when it is added: one that shows already follows here.
    if (auto* peer = editor->getPeer())
        peer->updateBounds();

    return true;
#else
    juce::ignoreUnused (newScale);
    return false;
#endif
}

bool ClapEditor::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;

    // Example: a 400-pixel-wide editor at scale 1.5 reports 600.
    width = static_cast<uint32_t> (std::lround (editor->getWidth() * scale));
    height = static_cast<uint32_t> (std::lround (editor->getHeight() * scale));
    return true;
}

bool ClapEditor::setSize (uint32_t width, uint32_t height) const
{
    uint32_t fixedWidth = 0, fixedHeight = 0;
    // Example: after a report of 600 × 300, a request for 601 × 300 fails.
    return getSize (fixedWidth, fixedHeight) && width == fixedWidth && height == fixedHeight;
}

bool ClapEditor::setParent (const clap_window_t& window)
{
    // The window must be of the API this editor was created for and must be a real handle.
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi) != 0 || window.ptr == nullptr)
        return false;

    editor->setOpaque (true);
#if JUCE_WINDOWS
    editor->addToDesktop (0, window.win32);
#else
    // The X11 window ID is passed as the pointer JUCE takes for a native parent.
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
#endif
    return true;
}

bool ClapEditor::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool ClapEditor::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

} // namespace kestrova
