/*
 * Checks the tree of items built from a processor's parameter groups. Each automatable parameter
 * becomes a 40-pixel ParamControlItem showing a parameter row, and each group with something to
 * show becomes a ParameterGroupItem with a 20-pixel header. Groups left with no visible parameters
 * are dropped. ShownTree puts the root in an on-screen tree view set up as the editor would, and
 * the two helpers read back the name and value that an item's row component shows.
 */
#include "PanelTestSupport.h"

#include "panel/ParamControlItem.h"
#include "panel/ParameterDisplayComponent.h"
#include "panel/ParameterGroupItem.h"
#include "panel/SliderParameterComponent.h"
#include "processor/VexalProcessor.h"

namespace kestrova::test
{
namespace
{
// Each test parameter has a 0 to 1 range with default 0; passing false clears the automatable
// flag, which is what the tree filters on.
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, bool automatable = true)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                        juce::AudioParameterFloatAttributes().withAutomatable (automatable));
}

// A tree view as the editor sets it up: groups open, root hidden.
class ShownTree
{
public:
    // Groups default to open so nested items are laid out without clicking, and with the root
    // hidden the top-level items start at y 0.
    explicit ShownTree (juce::TreeViewItem& root)
    {
        tree.setDefaultOpenness (true);
        tree.setRootItemVisible (false);
        tree.setRootItem (&root);
        tree.setBounds (0, 0, 450, 300);
        screen = std::make_unique<OnScreen> (tree);
    }

    // Takes the window down first, then detaches the root so the tree holds no pointer to the
    // item, which each test declares before this object and so destroys after it.
    ~ShownTree()
    {
        screen.reset();
        tree.setRootItem (nullptr);
    }

    // Shown, with the rows laid out (the tree view places its items asynchronously).
    bool isReady()
    {
        // Waits for idle even when the window didn't come up, but reports whether it did.
        const auto shown = screen->isReady();
        waitUntilIdle();
        return shown;
    }

    juce::TreeView tree;
    std::unique_ptr<OnScreen> screen;
};

// The tree view wraps each item's own component in a row component of its own.
juce::String nameShownBy (juce::Component* itemComponent)
{
    // A null component, or one without a row inside, gives "<no row>"; child 0 of the row is taken
    // as its name label.
    auto* row = itemComponent == nullptr ? nullptr : findChild<ParameterDisplayComponent> (*itemComponent);
    return row == nullptr ? "<no row>" : dynamic_cast<juce::Label*> (row->getChildComponent (0))->getText();
}

juce::String valueShownBy (juce::Component* itemComponent)
{
    auto* control = itemComponent == nullptr ? nullptr : findChild<SliderParameterComponent> (*itemComponent);
    // Likewise for the slider control, whose first label is its value text.
    return control == nullptr ? "<no slider>" : findChild<juce::Label> (*control)->getText();
}

TEST (ParameterTree, ThePlugInGivesSixRowsInLayoutOrderUnderAHiddenRoot)
{
    requireDisplay();
    VexalProcessor processor;
    TestEditor editor (processor);
    ParameterGroupItem root (editor, processor.getParameterTree());
    ShownTree shown (root);
    ASSERT_TRUE (shown.isReady());

    // Both crossover rows are named "Crossover"; only their values, 200 Hz and 3000 Hz, tell them
    // apart.
    const char* names[] { "Bass Dynamics", "Crossover", "Mids Dynamics", "Crossover", "Treble Dynamics", "Sensitivity" };
    const char* values[] { "0 dB", "200 Hz", "0 dB", "3000 Hz", "0 dB", "5" };

    EXPECT_TRUE (root.mightContainSubItems());
    ASSERT_EQ (root.getNumSubItems(), 6);

    for (int i = 0; i < 6; ++i)
    {
        auto* item = root.getSubItem (i);
        ASSERT_NE (dynamic_cast<ParamControlItem*> (item), nullptr);
        EXPECT_FALSE (item->mightContainSubItems());
        // Rows stack 40 pixels apart, so item i starts at 40 × i, e.g. the sixth at 200.
        EXPECT_EQ (item->getItemPosition (false).getY(), 40 * i);
        EXPECT_EQ (item->getItemHeight(), 40);

        auto* rowComponent = shown.tree.getItemComponent (item);
        EXPECT_EQ (nameShownBy (rowComponent), names[i]);
        EXPECT_EQ (valueShownBy (rowComponent), values[i]);
    }
}

TEST (ParameterTree, LeavesOutWhatIsNotAutomatableAndGroupsWithNothingToShow)
{
    requireDisplay();
    TestProcessor processor;
    processor.add (makeFloat ("first"));
    // The non-automatable "hidden" is dropped at the top level, leaving "first" as the only
    // top-level row.
    processor.add (makeFloat ("hidden", false));

    auto hiddenOnly = std::make_unique<juce::AudioProcessorParameterGroup> ("hiddenOnly", "Hidden only", "|", makeFloat ("hidden2", false));
    auto outer = std::make_unique<juce::AudioProcessorParameterGroup> ("outer", "Outer", "|");
    // outer holds only inner, which holds only a non-automatable parameter, so both levels must
    // vanish; hiddenOnly goes for the same reason, while filter keeps cutoff and drops hidden4.
    outer->addChild (std::make_unique<juce::AudioProcessorParameterGroup> ("inner", "Inner", "|", makeFloat ("hidden3", false)));
    auto filter = std::make_unique<juce::AudioProcessorParameterGroup> ("filter", "Filter", "|", makeFloat ("cutoff"), makeFloat ("hidden4", false));
    processor.addParameterGroup (std::move (hiddenOnly));
    processor.addParameterGroup (std::move (outer));
    processor.addParameterGroup (std::move (filter));

    TestEditor editor (processor);
    ParameterGroupItem root (editor, processor.getParameterTree());
    ShownTree shown (root);
    ASSERT_TRUE (shown.isReady());

    ASSERT_EQ (root.getNumSubItems(), 2);
    auto* first = root.getSubItem (0);
    auto* group = dynamic_cast<ParameterGroupItem*> (root.getSubItem (1));
    ASSERT_NE (dynamic_cast<ParamControlItem*> (first), nullptr);
    ASSERT_NE (group, nullptr);
    ASSERT_EQ (group->getNumSubItems(), 1);
    auto* cutoff = group->getSubItem (0);
    ASSERT_NE (dynamic_cast<ParamControlItem*> (cutoff), nullptr);

    EXPECT_TRUE (group->mightContainSubItems());
    EXPECT_TRUE (group->isOpen());
    // The header follows the 40-pixel first row and is 20 high, so cutoff starts at 40 + 20 = 60.
    EXPECT_EQ (group->getItemPosition (false).getY(), 40);
    EXPECT_EQ (group->getItemHeight(), 20);
    EXPECT_EQ (cutoff->getItemPosition (false).getY(), 60);
    EXPECT_EQ (cutoff->getItemHeight(), 40);

    auto* headerRow = shown.tree.getItemComponent (group);
    ASSERT_NE (headerRow, nullptr);
    auto* header = findChild<juce::Label> (*headerRow);
    ASSERT_NE (header, nullptr);
    // The header label carries the group's name both as its component name and as its text.
    EXPECT_EQ (header->getName(), "Filter");
    EXPECT_EQ (header->getText(), "Filter");
    EXPECT_EQ (nameShownBy (shown.tree.getItemComponent (first)), "first");
    EXPECT_EQ (nameShownBy (shown.tree.getItemComponent (cutoff)), "cutoff");
}
} // namespace
} // namespace kestrova::test
