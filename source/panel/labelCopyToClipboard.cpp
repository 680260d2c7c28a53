#include "labelCopyToClipboard.h"

namespace kestrova
{

void labelCopyToClipboard::mouseDown (const juce::MouseEvent&)
{
    // Whatever the button or modifiers: the press only copies and is not handed on.
    juce::SystemClipboard::copyTextToClipboard (getText());
}

} // namespace kestrova
