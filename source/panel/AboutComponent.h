#pragma once

#include "labelCopyToClipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrova
{

class VexalProcessor;

// Opaque overlay over the whole editor with the product information and a close button.
// While shown it hides the editor's "Show Menu" button and parameter tree.
class AboutComponent : public juce::Component
{
public:
    explicit AboutComponent (VexalProcessor& processorToUse);
    ~AboutComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    // What the close button does: shows the editor's button and tree again and hides the panel.
    void close();

    static const juce::Colour backgroundColour;

    juce::LookAndFeel_V3 panelLookAndFeel;
    VexalProcessor& processor;
    juce::Label headingLabel;
    labelCopyToClipboard infoLabel;
    juce::TextButton closeButton;
    juce::String aboutText;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

} // namespace kestrova
