/*
 * Tests the editor as a host shows it, opened through OpenEditor in a top-level window: its fixed
 * size, child order and layout, how the layout clamps when a host forces a small size, its text,
 * keyboard focus, mouse reach over the parameter controls, the tooltip window shared between
 * editors, its painting, and repeated opening and closing. Bounds are checked through tables of
 * ExpectedBounds whose accessors pick each child out of the editor. Painting is checked on
 * snapshots by counting the pixels that differ from a known colour. ProcessorState records the
 * processor before and after a run, so the run can be shown to leave it unchanged.
 */
#include "../support/BuildPaths.h"
#include "EditorHarness.h"

#include "processor/JuceCompat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using kestrova::VexalEditor;
using kestrova::VexalProcessor;
using kestrova::test::OpenEditor;
using kestrova::test::waitUntil;

namespace
{
using Rect = juce::Rectangle<int>;

// Every pixel outside the logo and the children must match this exactly, compared as ARGB.
const juce::Colour backgroundColour { 0xff323e44 };
// Checked in the panel's lower corner and across the top-left area where the logo would be.
const juce::Colour aboutColour { 0xfffffafa };

// One row of a bounds table: a name for the failure message, an accessor for the child, and its
// bounds relative to its parent.
struct ExpectedBounds
{
    const char* name;
    // A plain function pointer, so each row can name a member of whichever editor the table is
    // checked against.
    juce::Component& (*child) (VexalEditor&);
    Rect bounds;
};

juce::Component& aboutPanel (VexalEditor& e) { return e.aboutPanel; }
juce::Component& titleLabel (VexalEditor& e) { return e.titleLabel; }
juce::Component& taglineLabel (VexalEditor& e) { return e.taglineLabel; }
juce::Component& showMenuButton (VexalEditor& e) { return e.showMenuButton; }
juce::Component& treeView (VexalEditor& e) { return e.parameterTreeView; }
juce::Component& closeButton (VexalEditor& e) { return e.aboutPanel.closeButton; }
juce::Component& headingLabel (VexalEditor& e) { return e.aboutPanel.headingLabel; }
juce::Component& infoLabel (VexalEditor& e) { return e.aboutPanel.infoLabel; }

// Each row is an EXPECT, so one wrong child is reported without hiding the others.
void expectBounds (VexalEditor& editor, std::initializer_list<ExpectedBounds> table)
{
    for (const auto& row : table)
        EXPECT_EQ (row.child (editor).getBounds(), row.bounds) << row.name;
}

// Each test gets its own processor, built before the test body's OpenEditor and destroyed after
// it.
class EditorWindow : public ::testing::Test
{
protected:
    VexalProcessor processor;
};

TEST_F (EditorWindow, IsAFixedWindowOfFiveHundredFiftyByFiveHundred)
{
    OpenEditor editor (processor);

    // The editor that OpenEditor holds must be the one the processor reports as active.
    EXPECT_EQ (processor.getActiveEditor(), &*editor);
    EXPECT_EQ (editor->getWidth(), 550);
    EXPECT_EQ (editor->getHeight(), 500);
    // ASSERT, because the next lines dereference the peer.
    ASSERT_NE (editor->getPeer(), nullptr);
    // The native window must have the fixed size too, not only the component.
    EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), 550);
    EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), 500);

    // Neither the host (isResizable is what the wrapper reports) nor a corner resizer.
    EXPECT_FALSE (editor->isResizable());
    // Only the editor's direct children are inspected.
    for (auto* child : editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);

    // Back to front: tree, title, tagline, button, About panel (hidden).
    const std::vector<juce::Component*> expectedOrder { &editor->parameterTreeView, &editor->titleLabel,
                                                        &editor->taglineLabel, &editor->showMenuButton,
                                                        &editor->aboutPanel };
    // The whole order is compared, so adding, removing or reordering a child fails here.
    EXPECT_EQ (std::vector<juce::Component*> (editor->getChildren().begin(), editor->getChildren().end()), expectedOrder);
    EXPECT_FALSE (editor->aboutPanel.isVisible());
    EXPECT_TRUE (editor->parameterTreeView.isVisible());
    EXPECT_TRUE (editor->showMenuButton.isVisible());
}

TEST_F (EditorWindow, LaysOutItsChildrenAtTheFixedSize)
{
    OpenEditor editor (processor);

    // The parameters sit directly under the hidden root, so the item tree is one level deep.
    const auto& root = editor->parameterRootItem;
    // Six parameters, each a leaf under the root.
    ASSERT_EQ (root.getNumSubItems(), 6);
    for (int i = 0; i < root.getNumSubItems(); ++i)
        EXPECT_EQ (root.getSubItem (i)->getNumSubItems(), 0);

    // 480 plus one indent for the single level; with the default indent of 20 this gives 500, and
    // the next check names that assumption if it fails.
    const auto treeWidth = 480 + editor->parameterTreeView.getIndentSize() * 1;
    EXPECT_EQ (treeWidth, 500) << "JUCE's default indent is 20";

    // Bounds relative to each child's parent, so the close button, heading and info text are in
    // the About panel's coordinates.
    expectBounds (*editor, { { "about panel", aboutPanel, { 0, 0, 550, 500 } },
                             { "title", titleLabel, { 50, -30, 530, 180 } },
                             { "tagline", taglineLabel, { 10, 70, 530, 180 } },
                             { "tree view", treeView, { 11, 208, treeWidth, 300 } },
                             { "Show Menu", showMenuButton, { 3, 164, 544, 32 } },
                             { "close button", closeButton, { 510, 10, 30, 30 } },
                             { "heading", headingLabel, { 8, 35, 534, 55 } },
                             { "info text", infoLabel, { 3, 75, 544, 125 } } });

    EXPECT_FALSE (editor->parameterTreeView.isRootItemVisible());
    EXPECT_TRUE (editor->parameterTreeView.areItemsOpenByDefault());
    EXPECT_EQ (editor->parameterTreeView.getRootItem(), &editor->parameterRootItem);
}

TEST_F (EditorWindow, ClampsTheLayoutWhenAHostForcesASmallSize)
{
    OpenEditor editor (processor);

    // Widths follow the editor's width: the button is 6 narrower (550 gives 544, 200 gives 194)
    // and the close button sits 40 from the right edge (510, then 160).
    editor->setSize (200, 70);

    // Reduced sizes stop at 0; the labels keep 80 pixels; the button's negative height and
    // the panel's heading collapse to 0.
    expectBounds (*editor, { { "about panel", aboutPanel, { 0, 0, 200, 70 } },
                             { "title", titleLabel, { 50, -30, 180, 130 } },
                             { "tagline", taglineLabel, { 10, 20, 180, 80 } },
                             { "tree view", treeView, { 11, -168, 178, 0 } },
                             { "Show Menu", showMenuButton, { 3, -185, 194, 0 } },
                             { "close button", closeButton, { 160, 10, 30, 30 } },
                             { "heading", headingLabel, { 8, 35, 184, 0 } },
                             { "info text", infoLabel, { 3, 10, 194, 60 } } });

    // At 4 by 3 every width falls below its offset and clamps to 0 (the button's 4 - 6 = -2
    // becomes 0), while the labels keep their 80 and 60 pixel heights.
    editor->setSize (4, 3);

    expectBounds (*editor, { { "title", titleLabel, { 50, -30, 0, 80 } },
                             { "tagline", taglineLabel, { 10, -30, 0, 80 } },
                             { "tree view", treeView, { 11, -224, 0, 0 } },
                             { "Show Menu", showMenuButton, { 3, -237, 0, 0 } },
                             { "heading", headingLabel, { 8, 35, 0, 0 } },
                             { "info text", infoLabel, { 3, 10, 0, 60 } } });
}

TEST_F (EditorWindow, ShowsTitleAndOneLineTagline)
{
    OpenEditor editor (processor);

    EXPECT_EQ (editor->titleLabel.getText(), "KESTROVA V1 BETA");
    EXPECT_EQ (editor->titleLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor->titleLabel.getFont().getHeight(), 32.0f);
    EXPECT_FALSE (editor->titleLabel.getFont().isBold());

    const auto tagline = editor->taglineLabel.getText();
    EXPECT_TRUE (tagline.isNotEmpty());
    // containsAnyOf fails on either character, so the text holds neither a carriage return nor a
    // line feed.
    EXPECT_FALSE (tagline.containsAnyOf ("\r\n"));
    EXPECT_EQ (editor->taglineLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor->taglineLabel.getFont().getHeight(), 20.0f);
    // The label's inner width is its bounds less its border; text wider than that would be drawn
    // squeezed or wrapped.
    EXPECT_LE (kestrova::textWidth (editor->taglineLabel.getFont(), tagline),
               editor->taglineLabel.getBorderSize().subtractedFrom (editor->taglineLabel.getLocalBounds()).getWidth())
        << "the tagline must fit on one line without squeezing";

    EXPECT_EQ (editor->showMenuButton.getButtonText(), "Show Menu");
}

TEST_F (EditorWindow, TakesTheKeyboardFocusWhenShownAndWhenClicked)
{
    // A host's window that holds the keyboard focus, with the editor embedded but not shown yet.
    juce::Component hostWindow;
    // The host window takes the focus first, so the editor must take it away.
    hostWindow.setWantsKeyboardFocus (true);
    hostWindow.setBounds (60, 60, 600, 560);
    hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    hostWindow.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return hostWindow.hasKeyboardFocus (false); }));

    // Created directly rather than through OpenEditor so it can be embedded in a host component;
    // declared after hostWindow, so it is destroyed before it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setTopLeftPosition (20, 30);
    // Added hidden, so the ASSERT that follows shows that adding alone does not move the focus.
    hostWindow.addChildComponent (*editor);
    ASSERT_TRUE (hostWindow.hasKeyboardFocus (false));

    editor->setVisible (true);
    EXPECT_TRUE (waitUntil ([&] { return editor->hasKeyboardFocus (false); }));

    // The focus goes back to the host, so the click is what must bring it to the editor.
    hostWindow.grabKeyboardFocus();
    ASSERT_FALSE (editor->hasKeyboardFocus (false));

    // A point of the editor's own surface, clear of every child.
    kestrova::test::clickAt (*editor, { 546, 400 });
    // The click lands at (546, 400) in the editor's coordinates.
    EXPECT_TRUE (waitUntil ([&] { return editor->hasKeyboardFocus (false); }));
}

// The title and the tagline reach down over the first rows of the tree: they are text to read
// and leave the mouse to every control under them.
TEST_F (EditorWindow, EveryParameterControlTakesTheMouseWhereItShows)
{
    OpenEditor editor (processor);
    std::vector<juce::Slider*> sliders;
    // A std::function, so the lambda can call itself; the walk is depth first, so the sliders come
    // out in child order and are taken as rows.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& component)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (&component))
            sliders.push_back (slider);
        for (auto* child : component.getChildren())
            collect (*child);
    };
    collect (editor->parameterTreeView);
    ASSERT_EQ (sliders.size(), 6u);

    for (size_t row = 0; row < sliders.size(); ++row)
    {
        auto* slider = sliders[row];
        // The slider's centre, converted to the editor's coordinates so the hit test starts at the
        // editor.
        const auto centre = editor->getLocalPoint (slider, slider->getLocalBounds().getCentre());
        // getComponentAt returns the deepest component, so a hit on a child of the slider still
        // counts as the slider.
        auto* hit = editor->getComponentAt (centre);
        EXPECT_TRUE (hit == slider || slider->isParentOf (hit))
            << "row " << row << ": at " << centre.toString() << " the mouse reaches "
            << (hit == &editor->taglineLabel ? "the tagline" : hit == &editor->titleLabel ? "the title" : "another component");
    }
}

TEST (SharedTooltipWindow, IsSharedByOpenEditorsAndGoesWithTheLast)
{
    // Three processors, because each one opens only one editor.
    VexalProcessor first, second, third;
    std::weak_ptr<juce::TooltipWindow> shared;

    {
        auto a = std::make_unique<OpenEditor> (first);
        OpenEditor b (second);

        ASSERT_NE ((*a)->tooltipWindow, nullptr);
        EXPECT_EQ ((*a)->tooltipWindow, b->tooltipWindow);
        // Two owners: the two open editors.
        EXPECT_EQ (b->tooltipWindow.use_count(), 2);
        // A weak_ptr watches the window without keeping it alive.
        shared = b->tooltipWindow;

        a.reset();
        EXPECT_EQ (b->tooltipWindow, shared.lock());
        // With the first editor gone, the second is the only owner.
        EXPECT_EQ (b->tooltipWindow.use_count(), 1);
    }

    // Expired once the last editor has closed, so nothing else keeps it alive.
    EXPECT_TRUE (shared.expired());

    OpenEditor c (third);
    ASSERT_NE (c->tooltipWindow, nullptr);
    // A later editor creates a fresh window and owns it alone.
    EXPECT_EQ (c->tooltipWindow.use_count(), 1);
}

// Pixels of the image that differ from the background, as their bounding box and count.
struct Coverage
{
    Rect box;
    // The box has meaning only while count is above 0.
    int count = 0;
};

Coverage nonBackgroundPixels (const juce::Image& image, Rect area, juce::Colour background)
{
    Coverage coverage;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != background.getARGB())
            {
                const Rect pixel (x, y, 1, 1);
                // The first differing pixel starts the box and each later one widens it.
                coverage.box = coverage.count == 0 ? pixel : coverage.box.getUnion (pixel);
                ++coverage.count;
            }

    return coverage;
}

juce::Image paintEditorOnly (VexalEditor& editor)
{
    // Cleared to transparent, so any pixel the editor leaves unpainted also counts as differing
    // from the background.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    // paint is called directly, so children are not drawn.
    editor.paint (g);
    return image;
}

void savePng (const juce::Image& image, const char* name)
{
    const auto file = juce::File (kestrova::build::testOutputDir).getChildFile (name);
    // Deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // These ASSERTs return only from this helper, not from the calling test.
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

TEST_F (EditorWindow, PaintsTheBackgroundAndTheLogoUnlessTheAboutPanelShows)
{
    OpenEditor editor (processor);

    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    savePng (snapshot, "editor-snapshot.png");

    // Points where only the background may show.
    for (auto point : { juce::Point<int> { 3, 3 }, { 5, 300 }, { 8, 150 }, { 546, 300 }, { 546, 495 }, { 530, 120 } })
        EXPECT_EQ (snapshot.getPixelAt (point.x, point.y).getARGB(), backgroundColour.getARGB()) << point.toString();

    // The logo: about 86 x 76 pixels of artwork from (12, 21), and nothing of it elsewhere in
    // the corner that the title's text leaves free.
    const auto logo = nonBackgroundPixels (snapshot, { 0, 0, 150, 160 }, backgroundColour);
    // The bounds on the box's size and the pixel count keep an empty or stray mark from passing as
    // the logo.
    EXPECT_TRUE (Rect (12, 21, 90, 80).contains (logo.box)) << logo.box.toString();
    EXPECT_GT (logo.box.getWidth(), 70);
    EXPECT_GT (logo.box.getHeight(), 60);
    EXPECT_GT (logo.count, 3000);

    // The editor's own painting, without the children on top.
    EXPECT_EQ (nonBackgroundPixels (paintEditorOnly (*editor), { 0, 0, 550, 500 }, backgroundColour).box,
               logo.box);

    editor->aboutPanel.setVisible (true);
    // With the About panel showing, the editor's own painting draws nothing but the background.
    EXPECT_EQ (nonBackgroundPixels (paintEditorOnly (*editor), { 0, 0, 550, 500 }, backgroundColour).count, 0);

    const auto withAbout = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    savePng (withAbout, "editor-snapshot-about.png");
    // No trace of the logo may show through the panel's corner.
    EXPECT_EQ (nonBackgroundPixels (withAbout, { 0, 0, 60, 110 }, aboutColour).count, 0);
    EXPECT_EQ (withAbout.getPixelAt (546, 495).getARGB(), aboutColour.getARGB());

    // triggerClick delivers the click through a posted message, hence the wait.
    editor->aboutPanel.closeButton.triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return ! editor->aboutPanel.isVisible(); }));
    const auto afterClose = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // After closing, the logo is back in the same box.
    EXPECT_EQ (nonBackgroundPixels (afterClose, { 0, 0, 150, 160 }, backgroundColour).box, logo.box);
}

// The processor state that an editor must never change by being opened and closed.
struct ProcessorState
{
    // Records each parameter value, the cached copies read through load(), the saved state, and
    // the raw bytes of the engine.
    explicit ProcessorState (VexalProcessor& p)
        : cached { p.bassAmount.load(), p.lowCrossover.load(), p.midAmount.load(),
                   p.highCrossover.load(), p.trebleAmount.load(), p.sensitivity.load() },
          engine (sizeof (p.engine))
    {
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());

        p.getStateInformation (state);
        // A byte copy, so a change to any byte of the engine counts as a change of state.
        std::memcpy (engine.data(), &p.engine, sizeof (p.engine));
    }

    bool operator== (const ProcessorState& other) const
    {
        // All four records must match.
        return values == other.values && cached == other.cached && state == other.state && engine == other.engine;
    }

    std::vector<float> values;
    std::vector<float> cached;
    juce::MemoryBlock state;
    std::vector<char> engine;
};

// Anything that an editor leaves allocated and unreachable shows in LeakSanitizer's report
// when the test process exits (the executable is linked with it) and fails the test.
TEST_F (EditorWindow, OpensAndClosesManyTimesWithoutLeaksOrSideEffects)
{
    // Counted first, so the checks at the end show that every window opened was closed again.
    const auto peersBefore = juce::ComponentPeer::getNumPeers();
    const auto desktopBefore = juce::Desktop::getInstance().getNumComponents();
    const ProcessorState before (processor);
    std::weak_ptr<juce::TooltipWindow> tooltipWindow;

    // Each cycle destroys its OpenEditor when the iteration ends.
    for (int i = 0; i < 100; ++i)
    {
        OpenEditor editor (processor);
        // ASSERT stops at the first cycle whose window never became ready.
        ASSERT_TRUE (editor.isReady()) << "cycle " << i;
        // Only the last editor's window is kept here; its expiry at the end means no editor still
        // holds it.
        tooltipWindow = editor->tooltipWindow;
    }

    EXPECT_TRUE (ProcessorState (processor) == before);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
    EXPECT_TRUE (tooltipWindow.expired());
    EXPECT_EQ (juce::ComponentPeer::getNumPeers(), peersBefore);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);
}

} // namespace
