/*
 * Checks the parameter row, which pairs a right-justified name label with the parameter's control.
 * The tests cover how the row splits its width, how the slider control lays out inside it, and how
 * the name follows host display updates sent from the message thread and from other threads. The
 * last group covers when a right-click on the name opens the host's context menu. Those menu tests
 * run once per ClickCase through a parameterised fixture that puts the row on screen, using a fake
 * host context that records each parameter it is asked about and counts native shows.
 */
#include "PanelTestSupport.h"

#include "panel/ParameterDisplayComponent.h"
#include "panel/SliderParameterComponent.h"
#include "processor/ParameterLayout.h"
#include "processor/VexalProcessor.h"

#include <thread>

namespace kestrova::test
{
namespace
{
TEST (ParameterRow, LaysOutTheNameAndTheControl)
{
    VexalProcessor processor;
    TestEditor editor (processor);
    // At its default this crossover reads 3000 Hz, which the value text check below relies on.
    auto& parameter = *processor.parameters.getParameter (parameterIds::highCrossover);
    ParameterDisplayComponent row (editor, parameter);

    auto* name = dynamic_cast<juce::Label*> (row.getChildComponent (0));
    auto* control = findChild<ParameterComponent> (row);
    ASSERT_NE (name, nullptr);
    ASSERT_NE (control, nullptr);

    // A new row starts at 400 by 40; the name takes the first 100 pixels and the control the
    // remaining 300.
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 400, 40));
    EXPECT_EQ (name->getText(), "Crossover");
    EXPECT_EQ (name->getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (name->getBounds(), juce::Rectangle<int> (0, 0, 100, 40));
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (100, 0, 300, 40));

    // Inside the slider control: the value text on the right, a 6-pixel gap, the slider.
    auto* slider = findChild<juce::Slider> (*control);
    auto* valueText = findChild<juce::Label> (*control);
    // Worked in the 300-pixel control: the text is 80 wide at x 220, the gap runs from 214 to 220,
    // and the slider fills 0 to 214; both are 20 high and start 10 pixels down in the 40-pixel
    // height.
    EXPECT_EQ (valueText->getBounds(), juce::Rectangle<int> (220, 10, 80, 20));
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (0, 10, 214, 20));
    EXPECT_EQ (valueText->getText(), "3000 Hz");
    EXPECT_EQ (valueText->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (valueText->getBorderSize(), juce::BorderSize<int> (1));
    // The outline is checked against the slider's text-box outline colour rather than a fixed
    // colour, so whatever the look-and-feel gives the slider is what the label must show.
    EXPECT_EQ (valueText->findColour (juce::Label::outlineColourId), slider->findColour (juce::Slider::textBoxOutlineColourId));

    // Shrunk below the name's 100 pixels, the name takes all 60 and the control is left 0 wide
    // rather than negative; at a height of 12 the slider, inset 10 pixels above and below at
    // height 40, ends up with a height of 0.
    row.setSize (60, 12);
    EXPECT_EQ (name->getBounds(), juce::Rectangle<int> (0, 0, 60, 12));
    EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (60, 0, 0, 12));
    EXPECT_EQ (slider->getBounds().getHeight(), 0);
}

// A parameter whose name can change, as a plug-in that renames parameters would have.
TEST (ParameterRow, FollowsParameterInfoChanges)
{
    TestProcessor processor;
    // The default setup names the parameter "Test", as the check after the program change shows.
    auto& parameter = processor.add (std::make_unique<TestParameter> (TestParameter::Setup {}));
    TestEditor editor (processor);
    ParameterDisplayComponent row (editor, parameter);
    auto* name = dynamic_cast<juce::Label*> (row.getChildComponent (0));
    // Only details flagged as a parameter-info change should make the row reread the name; the
    // program-change update below must leave it alone.
    const auto infoChanged = juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true);

    parameter.name = "Renamed";
    // A program change alone, even after 20 ms of message loop for any queued work, must not pull
    // in the new name.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    runMessageLoopFor (20);
    EXPECT_EQ (name->getText(), "Test");

    // On the message thread the row updates at once.
    processor.updateHostDisplay (infoChanged);
    EXPECT_EQ (name->getText(), "Renamed");

    // From another thread it updates later, on the message thread.
    parameter.name = "Again";
    // The update is sent from a plain thread and joined, so the check straight after proves
    // nothing changed synchronously; the new text can arrive only through the message loop that
    // waitUntil runs.
    std::thread host ([&] { processor.updateHostDisplay (infoChanged); });
    host.join();
    EXPECT_EQ (name->getText(), "Renamed");
    EXPECT_TRUE (waitUntil ([&] { return name->getText() == "Again"; }));
}

//==============================================================================
// Stands in for the host's context: offers a menu for any parameter, or none.
class FakeHostContext : public juce::AudioProcessorEditorHostContext
{
public:
    // Returned for a parameter while offersMenu is set; it holds the context's nativeShows counter
    // by reference, so the context must outlive every menu it hands out.
    class Menu : public juce::HostProvidedContextMenu
    {
    public:
        explicit Menu (int& shownNatively) : nativeShows (shownNatively) {}

        // Gives the two items the row is expected to show itself; their titles are what the test
        // reads back from the opened menu window.
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Automate");
            menu.addItem (2, "Show in host");
            return menu;
        }

        void showNativeMenu (juce::Point<int>) const override { ++nativeShows; }

    private:
        int& nativeShows;
    };

    // Records every parameter it is asked about, in order, and returns null when offersMenu is
    // false, so a test can tell "asked but no menu" apart from "never asked".
    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter* p) const override
    {
        asked.push_back (p);
        return offersMenu ? std::make_unique<Menu> (nativeShows) : nullptr;
    }

    bool offersMenu = true;
    // Mutable because the host calls arrive through const methods.
    mutable std::vector<const juce::AudioProcessorParameter*> asked;
    mutable int nativeShows = 0;
};

// One click scenario: whether the editor has a host context, whether that context offers a menu,
// which mouse button is pressed, and whether a menu window should appear.
struct ClickCase
{
    const char* name;
    bool hasContext;
    bool offersMenu;
    juce::ModifierKeys::Flags button;
    bool menuShown;
};

// Lets gtest print the case by its name in failure messages.
void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

class RowContextMenu : public ::testing::TestWithParam<ClickCase>
{
protected:
    void SetUp() override
    {
        requireDisplay();
        host.offersMenu = GetParam().offersMenu;
        // The editor is left without a host context in cases that have none, which is what
        // RightClickWithoutHostContext exercises.
        if (GetParam().hasContext)
            editor.setHostContext (&host);
        ASSERT_TRUE (screen.isReady());
    }

    void TearDown() override
    {
        // Dismisses any open menu and waits for its window to leave the desktop, so a menu from
        // one case can't be found by the next.
        juce::PopupMenu::dismissAllActiveMenus();
        waitUntil ([] { return findMenuWindow() == nullptr; });
    }

    // Finds an open popup menu by scanning the desktop's components for one named "menu"; returns
    // null when none is open.
    static juce::Component* findMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "menu")
                return desktop.getComponent (i);

        return nullptr;
    }

    VexalProcessor processor;
    // Members are built in declaration order: the parameter reference needs the processor, the row
    // needs the editor and the parameter, and OnScreen shows the finished row.
    juce::AudioProcessorParameter& parameter = *processor.parameters.getParameter (parameterIds::sensitivity);
    TestEditor editor { processor };
    ParameterDisplayComponent row { editor, parameter };
    OnScreen screen { row };
    FakeHostContext host;
};

TEST_P (RowContextMenu, OpensTheHostsMenuOnARightClickOnTheName)
{
    const auto& c = GetParam();
    // On the name label, which lets the click through to the row.
    const juce::Point<float> onName { 50.0f, 20.0f };
    // The real mouse is moved there too, since the menu should open at the pointer; the position
    // is kept for the bounds check below.
    const auto mouseOnScreen = row.localPointToGlobal (onName).roundToInt();
    juce::Desktop::setMousePosition (mouseOnScreen);

    // A press with the case's button followed by a release with no buttons makes one click.
    screen.mouse (row, onName, juce::ModifierKeys (c.button));
    screen.mouse (row, onName, {});

    // The menu opens asynchronously: wait for it where it should open, else give it time to.
    if (c.menuShown)
        waitUntil ([] { return findMenuWindow() != nullptr; });
    else
        runMessageLoopFor (100);

    auto* menu = findMenuWindow();
    EXPECT_EQ (menu != nullptr, c.menuShown);
    // In every case the native menu stays unshown; when a menu appears, it is the equivalent popup
    // menu shown by the row itself.
    EXPECT_EQ (host.nativeShows, 0);

    // Only a right click with a context attached asks the host, and then exactly once, for this
    // row's parameter; a left click must not ask at all.
    if (c.button == juce::ModifierKeys::rightButtonModifier && c.hasContext)
        EXPECT_EQ (host.asked, std::vector<const juce::AudioProcessorParameter*> { &parameter });
    else
        EXPECT_TRUE (host.asked.empty());

    if (menu != nullptr)
    {
        // The menu hangs from the mouse position, give or take its border.
        const auto bounds = menu->getScreenBounds();
        // The 8-pixel tolerance allows for the menu's border.
        EXPECT_LE (std::abs (bounds.getX() - mouseOnScreen.x), 8) << bounds.toString() << " " << mouseOnScreen.toString();
        EXPECT_LE (std::abs (bounds.getY() - mouseOnScreen.y), 8) << bounds.toString() << " " << mouseOnScreen.toString();

        // It is the host's menu: its items as the host made them.
        juce::StringArray items;
        // Each menu item is read by its accessibility title, which carries the item text.
        for (auto* item : menu->getChildren())
            if (auto* handler = item->getAccessibilityHandler())
                items.add (handler->getTitle());
        EXPECT_EQ (items, juce::StringArray ({ "Automate", "Show in host" }));
    }
}

// The last lambda names each instance after its case, so a run shows e.g.
// Clicks/RowContextMenu.OpensTheHostsMenuOnARightClickOnTheName/LeftClick.
INSTANTIATE_TEST_SUITE_P (
    Clicks, RowContextMenu,
    ::testing::Values (ClickCase { "RightClickWithHostMenu", true, true, juce::ModifierKeys::rightButtonModifier, true },
                       ClickCase { "RightClickWithoutHostMenu", true, false, juce::ModifierKeys::rightButtonModifier, false },
                       ClickCase { "RightClickWithoutHostContext", false, true, juce::ModifierKeys::rightButtonModifier, false },
                       ClickCase { "LeftClick", true, true, juce::ModifierKeys::leftButtonModifier, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
} // namespace kestrova::test
