#pragma once

#include "editor/VexalEditor.h"
#include "panel/ParameterComponent.h"
#include "processor/VexalProcessor.h"
#include "support/EventLoop.h"
#include "support/XInput.h"

#include <functional>
#include <memory>

namespace kestrova::test
{

// The editor as a host opens it: created by its processor, then shown in a top-level window
// on the X display. Destroying it closes the window as a host would.
class OpenEditor
{
public:
    explicit OpenEditor (VexalProcessor& processor);
    ~OpenEditor();

    VexalEditor* operator->() const { return editor.get(); }
    VexalEditor& operator*() const { return *editor; }

    // True once JUCE has seen the window mapped and given the editor the keyboard focus.
    bool isReady() const;

    void close();

private:
    std::unique_ptr<VexalEditor> editor;
};

// Listens to the processor as the plug-in's host wrapper does and writes down what it hears about
// one parameter: "B" for a gesture's begin, "E" for its end, "V" for a value.
class HostListener : private juce::AudioProcessorListener
{
public:
    HostListener (juce::AudioProcessor& processor, int parameterIndex);
    ~HostListener() override;

    juce::String events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    juce::AudioProcessor& processor;
    const int watched;
};

// The control of a parameter row of the editor's tree, once the tree has made the rows.
kestrova::ParameterComponent* findControl (VexalEditor& editor, int row);

// What another application puts on the X clipboard, through xclip, which then owns it.
void writeClipboardFromOtherProcess (const juce::String& text);

// What another application reads from the X clipboard, through xclip; the message loop keeps
// serving the selection meanwhile.
juce::String readClipboardFromOtherProcess();

// The popup menu window that the editor holds as a child while its menu is open.
juce::Component* findMenuWindow (const VexalEditor& editor);

} // namespace kestrova::test
