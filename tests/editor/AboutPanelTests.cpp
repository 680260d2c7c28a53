/*
 * Tests the editor's About panel: its style and text, what a click on it copies to the clipboard,
 * and how the close button brings the editor back. Each test opens a real editor window through
 * the fixture and uses waitUntil to wait for changes that arrive through the event loop. The
 * clipboard is written and read by a separate xclip process, so the tests see what another program
 * would see.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

using kestrova::VexalProcessor;
using kestrova::test::clickAt;
using kestrova::test::OpenEditor;
using kestrova::test::readClipboardFromOtherProcess;
using kestrova::test::waitUntil;

namespace
{
// The version macro is joined to the neighbouring literals at compile time, so the expected text
// follows the build's version.
const juce::String fiveLines = "KESTROVA V1 BETA\n"
                               "Version:" KESTROVA_PROJECT_VERSION "\n"
                               "Developed by the Kestrova team\n"
                               "(c) 2026 Kestrova Audio. All rights reserved.\n"
                               "Build ID: 2837F996";

// Members are built in declaration order, so the processor exists before the editor, and the panel
// reference is bound only after the editor is open. SetUp shows the panel and waits until the menu
// button hides, which shows that the editor has reacted.
class AboutPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor->aboutPanel.setVisible (true);
        ASSERT_TRUE (waitUntil ([this] { return ! editor->showMenuButton.isVisible(); }));
    }

    VexalProcessor processor;
    OpenEditor editor { processor };
    kestrova::AboutComponent& panel = editor->aboutPanel;
};

TEST_F (AboutPanel, ShowsHeadingInformationAndCloseButtonInItsOwnStyle)
{
    EXPECT_NE (dynamic_cast<juce::LookAndFeel_V3*> (&panel.getLookAndFeel()), nullptr);
    // The label must share the panel's own look and feel, not the editor's.
    EXPECT_EQ (&panel.infoLabel.getLookAndFeel(), &panel.getLookAndFeel());
    EXPECT_TRUE (panel.isOpaque());

    EXPECT_EQ (panel.headingLabel.getText(), "About This Application");
    EXPECT_EQ (panel.headingLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (panel.headingLabel.getFont().getHeight(), 15.0f);
    EXPECT_TRUE (panel.headingLabel.getFont().isBold());

    EXPECT_EQ (panel.aboutText, fiveLines);
    EXPECT_EQ (panel.infoLabel.getText(), fiveLines);
    EXPECT_EQ (panel.infoLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (panel.infoLabel.getFont().getHeight(), 20.0f);
    EXPECT_FALSE (panel.infoLabel.getFont().isBold());
    EXPECT_FALSE (panel.infoLabel.isEditable());

    EXPECT_EQ (panel.closeButton.getButtonText(), "X");

    // The point (300, 400) lies where the parameter tree would be. Expecting the same colour there
    // as at the panel's edge shows that the opaque panel covers the tree.
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (4, 495).getARGB(), 0xfffffafa);
    EXPECT_EQ (snapshot.getPixelAt (300, 400).getARGB(), 0xfffffafa) << "the tree must not show through";
}

// Counts the presses that reach a component, so that a test knows when a click has arrived.
struct PressCounter : public juce::MouseListener
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    int presses = 0;
};

TEST_F (AboutPanel, AnyButtonOnTheInformationCopiesExactlyTheFiveLines)
{
    // Waiting for the press count to rise tells the test that the click has been handled before
    // the clipboard is read. Without it, the read could come first and see the old text.
    PressCounter counter;
    panel.infoLabel.addMouseListener (&counter, false);

    for (int button : { 1, 2, 3 })
    {
        // The clipboard is reset each round, so text copied in an earlier round cannot make this
        // round pass.
        kestrova::test::writeClipboardFromOtherProcess ("something else");
        ASSERT_EQ (readClipboardFromOtherProcess(), "something else");

        const auto pressesBefore = counter.presses;
        clickAt (panel.infoLabel, panel.infoLabel.getLocalBounds().getCentre(), button);
        ASSERT_TRUE (waitUntil ([&] { return counter.presses > pressesBefore; })) << "button " << button;

        EXPECT_EQ (readClipboardFromOtherProcess(), fiveLines) << "button " << button;
        EXPECT_TRUE (panel.isVisible());
        EXPECT_FALSE (panel.infoLabel.isBeingEdited());
    }

    panel.infoLabel.removeMouseListener (&counter);
}

TEST_F (AboutPanel, ThePressOnTheHeadingLeavesTheClipboardAlone)
{
    PressCounter counter;
    panel.headingLabel.addMouseListener (&counter, false);
    kestrova::test::writeClipboardFromOtherProcess ("something else");

    // The press is counted first, so the unchanged clipboard below is checked after the heading
    // has handled the click.
    clickAt (panel.headingLabel, panel.headingLabel.getLocalBounds().getCentre());
    ASSERT_TRUE (waitUntil ([&] { return counter.presses == 1; }));

    EXPECT_EQ (readClipboardFromOtherProcess(), "something else");
    panel.headingLabel.removeMouseListener (&counter);
}

TEST_F (AboutPanel, CloseButtonShowsTheButtonAndTreeAgain)
{
    // While the panel is shown, the tree is hidden. Closing must bring it back.
    EXPECT_FALSE (editor->parameterTreeView.isVisible());

    clickAt (panel.closeButton, panel.closeButton.getLocalBounds().getCentre());

    EXPECT_TRUE (waitUntil ([this] { return ! panel.isVisible(); }));
    EXPECT_TRUE (editor->showMenuButton.isVisible());
    EXPECT_TRUE (editor->parameterTreeView.isVisible());
}

} // namespace
