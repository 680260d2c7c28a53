#pragma once

#include "editor/VexalEditor.h"
#include "processor/VexalProcessor.h"
#include "support/EventLoop.h"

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

// Real X input through xdotool, at a point of a component (its local coordinates).
void clickAt (const juce::Component& component, juce::Point<int> localPoint, int button = 1);
void moveMouseTo (const juce::Component& component, juce::Point<int> localPoint);
void pressKey (const juce::String& keyName);

// What another application puts on the X clipboard, through xclip, which then owns it.
void writeClipboardFromOtherProcess (const juce::String& text);

// What another application reads from the X clipboard, through xclip; the message loop keeps
// serving the selection meanwhile.
juce::String readClipboardFromOtherProcess();

// The popup menu window that the editor holds as a child while its menu is open.
juce::Component* findMenuWindow (const VexalEditor& editor);

} // namespace kestrova::test
