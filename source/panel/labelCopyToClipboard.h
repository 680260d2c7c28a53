#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova
{

// A label whose text goes to the system clipboard on any mouse press, so that a user can
// paste it into a support request. It is never editable.
class labelCopyToClipboard : public juce::Label
{
public:
    using juce::Label::Label;

    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (labelCopyToClipboard)
};

} // namespace kestrova
