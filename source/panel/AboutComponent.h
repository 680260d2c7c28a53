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

    juce::LookAndFeel_V3 panelLookAndFeel;
    VexalProcessor& processor;
    juce::Label headingLabel;
    labelCopyToClipboard infoLabel;
    juce::TextButton closeButton;
    juce::String aboutText;

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

} // namespace kestrova
