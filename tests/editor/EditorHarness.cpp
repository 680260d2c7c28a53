/*
 * Provides the shared helpers for the editor tests. OpenEditor shows the processor's editor as a
 * real desktop window and waits until it has keyboard focus. HostListener records one parameter's
 * gesture begin, value change and gesture end as the letters B, V and E. findControl digs a row's
 * ParameterComponent out of the parameter tree, and findMenuWindow finds the editor's visible
 * child named "menu". The clipboard helpers run xclip, so the tests need an X display and xclip
 * installed.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace kestrova::test
{

OpenEditor::OpenEditor (VexalProcessor& processor)
    : editor (dynamic_cast<VexalEditor*> (processor.createEditorIfNeeded()))
{
    if (editor == nullptr)
    {
        // ADD_FAILURE marks the test failed but lets construction finish, so the test can still
        // report.
        ADD_FAILURE() << "createEditor did not return a VexalEditor";
        return;
    }

    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    EXPECT_TRUE (waitUntil ([this] { return isReady(); })) << "the editor window never got the focus";
}

OpenEditor::~OpenEditor()
{
    // Going through close means each fixture ends with its editor released.
    close();
}

bool OpenEditor::isReady() const
{
    // Only state that JUCE keeps from the X events it has handled: isShowing() and the like
    // query the X server and would take the events out of the event loop's sight.
    return editor->isVisible() && editor->getPeer() != nullptr && editor->hasKeyboardFocus (true);
}

void OpenEditor::close()
{
    editor.reset();
}

// Listening lasts exactly as long as this object: it registers here and unregisters in the
// destructor.
HostListener::HostListener (juce::AudioProcessor& processorToWatch, int parameterIndex)
    : processor (processorToWatch),
      watched (parameterIndex)
{
    processor.addListener (this);
}

HostListener::~HostListener()
{
    processor.removeListener (this);
}

// Letters are appended in call order, so one clean edit reads "BVE". Events for other parameter
// indices are ignored.
void HostListener::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (index == watched)
        events << "V";
}

void HostListener::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index == watched)
        events << "B";
}

void HostListener::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index == watched)
        events << "E";
}

kestrova::ParameterComponent* findControl (VexalEditor& editor, int row)
{
    // getItemComponent gives null for a row the tree view has not built yet, and getSubItem gives
    // null past the last row. In both cases the result is null, which is why tests wait for it.
    auto* item = editor.parameterRootItem.getSubItem (row);
    auto* itemComponent = item != nullptr ? editor.parameterTreeView.getItemComponent (item) : nullptr;

    if (itemComponent == nullptr)
        return nullptr;

    // The control sits two levels below the row component. The first ParameterComponent found
    // there is returned.
    for (auto* child : itemComponent->getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* control = dynamic_cast<kestrova::ParameterComponent*> (grandChild))
                return control;

    return nullptr;
}

void writeClipboardFromOtherProcess (const juce::String& text)
{
    // xclip stays in the background as the clipboard's owner until another program takes it.
    juce::ChildProcess xclip;
    // The text is passed as $0, so the shell never parses it, and %s prints it with no added
    // newline.
    ASSERT_TRUE (xclip.start (juce::StringArray { "sh", "-c", "printf %s \"$0\" | xclip -i -selection clipboard >/dev/null 2>&1", text }));
    ASSERT_TRUE (xclip.waitForProcessToFinish (10000));
    // sh exits with the status of the pipeline's last command, so 0 means xclip accepted the text.
    ASSERT_EQ (xclip.getExitCode(), 0u);
}

juce::String readClipboardFromOtherProcess()
{
    juce::ChildProcess xclip;

    if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard" }))
    {
        ADD_FAILURE() << "xclip is needed for these tests";
        return {};
    }

    // xclip waits for this process to answer the selection request, so keep the loop running.
    const auto finished = waitUntil ([&xclip] { return ! xclip.isRunning(); }, 10000);
    EXPECT_TRUE (finished) << "xclip got no answer";

    // After a timeout, xclip is killed so that it does not outlive the test. Whatever output it
    // had written is still returned.
    if (! finished)
        xclip.kill();

    return xclip.readAllProcessOutput();
}

juce::Component* findMenuWindow (const VexalEditor& editor)
{
    // Only direct children of the editor are searched, and the first visible one named "menu" is
    // returned.
    for (auto* child : editor.getChildren())
        if (child->getName() == "menu" && child->isVisible())
            return child;

    return nullptr;
}

} // namespace kestrova::test
