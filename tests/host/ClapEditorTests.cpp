// The CLAP plug-in's editor as a Linux host shows it: embedded in an X11 window of the host's,
// with JUCE's message loop running inside the host's own main loop (its descriptors and timers).
// Real X input through xdotool.

#include "../support/BuildPaths.h"
#include "ClapPluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace kestrova
{
namespace
{
constexpr auto pluginId = "audio.kestrova.kestrova";
constexpr int width = 550, height = 500;

struct Pixels
{
    std::vector<unsigned long> values;

    size_t distinctColours() const { return std::set<unsigned long> (values.begin(), values.end()).size(); }
};

Pixels capture (Display* display, Window window)
{
    Pixels pixels;
    XSync (display, False);
    XImage* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.values.push_back (XGetPixel (image, x, y));

    XDestroyImage (image);
    return pixels;
}

// Kept beside the test's other output, to look at when a test fails.
void writePortablePixmap (const Pixels& pixels, const std::string& path)
{
    std::ofstream file (path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    for (const auto pixel : pixels.values)
        file << static_cast<char> ((pixel >> 16) & 0xff) << static_cast<char> ((pixel >> 8) & 0xff) << static_cast<char> (pixel & 0xff);
}

void runXdotool (const std::string& arguments)
{
    ASSERT_EQ (std::system (("xdotool " + arguments).c_str()), 0) << "xdotool " << arguments;
}

class ClapEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (display, nullptr) << "no X display";
        ASSERT_EQ (module.getError(), "");
        ASSERT_NE (host.get(), nullptr);
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XStoreName (display, parent, "CLAP test host");
        XMapWindow (display, parent);
        XSync (display, False);
    }

    void TearDown() override
    {
        if (display == nullptr)
            return;

        if (parent != 0)
            XDestroyWindow (display, parent);
        XCloseDisplay (display);
    }

    bool openEditor()
    {
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        return gui->create (host.get(), CLAP_WINDOW_API_X11, false) && gui->set_parent (host.get(), &window)
            && gui->show (host.get());
    }

    Display* display = XOpenDisplay (nullptr);
    ClapModule module { kestrova::build::clapModule };
    ClapPluginHost host { module, pluginId };
    const clap_plugin_gui_t* gui = nullptr;
    Window parent = 0;
};

TEST_F (ClapEditorTest, OffersAFixedSizeEditorForAnX11WindowOfTheHost)
{
    EXPECT_TRUE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_WIN32, false));

    const char* api = nullptr;
    bool isFloating = true;
    ASSERT_TRUE (gui->get_preferred_api (host.get(), &api, &isFloating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (isFloating);

    EXPECT_FALSE (gui->create (host.get(), CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE (gui->create (host.get(), CLAP_WINDOW_API_X11, false));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE (gui->get_size (host.get(), &w, &h));
    EXPECT_EQ (w, 550u);
    EXPECT_EQ (h, 500u);
    EXPECT_FALSE (gui->can_resize (host.get()));
    EXPECT_FALSE (gui->set_size (host.get(), 600, 500));
    EXPECT_TRUE (gui->set_size (host.get(), 550, 500));
    gui->destroy (host.get());
    EXPECT_EQ (host.callsFromWrongThread, std::vector<std::string> {});
}

// The host's timer wakes its main loop for the editor only: an instance without an open editor,
// as most of a project's are, registers none.
TEST_F (ClapEditorTest, RegistersTheHostsTimerOnlyWhileTheEditorIsOpen)
{
    EXPECT_EQ (host.timerCount(), 0u);
    ASSERT_TRUE (openEditor());
    host.runMainLoop (200);
    EXPECT_EQ (host.timerCount(), 1u);
    gui->destroy (host.get());
    EXPECT_EQ (host.timerCount(), 0u);
    ASSERT_TRUE (openEditor());
    EXPECT_EQ (host.timerCount(), 1u);
    gui->destroy (host.get());
    EXPECT_EQ (host.timerCount(), 0u);
}

// On Linux the editor lives on JUCE's message loop, which only a host's main loop can run: a host
// that offers no descriptors and timers to serve, as a scanner, learns of the editor but cannot
// open it.
TEST_F (ClapEditorTest, IsRefusedToAHostWithoutAMainLoop)
{
    const ClapPluginHost scanner (module, pluginId, false);
    const auto* scannersGui = scanner.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (scannersGui, nullptr);
    EXPECT_TRUE (scannersGui->is_api_supported (scanner.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (scannersGui->create (scanner.get(), CLAP_WINDOW_API_X11, false));
}

// The editor paints inside the host's window, follows a drag of the mouse, tells the host of the
// edit as a gesture with values, and repaints when the host changes a value.
TEST_F (ClapEditorTest, PaintsInTheHostWindowAndTellsTheHostOfMouseEdits)
{
    ASSERT_TRUE (openEditor());
    host.runMainLoop (1500);
    const auto opened = capture (display, parent);
    writePortablePixmap (opened, std::string (kestrova::build::testOutputDir) + "/clap-editor.ppm");
    EXPECT_GT (opened.distinctColours(), 20u) << "the editor did not paint";

    const auto window = std::to_string (parent);
    // The host's main loop runs between the steps, as it does while a person drags.
    for (const auto& step : { "mousemove --window " + window + " " KESTROVA_SLIDER_X " " KESTROVA_SLIDER_Y " mousedown 1",
                              std::string ("mousemove_relative 30 0"), std::string ("mousemove_relative 30 0"),
                              std::string ("mouseup 1") })
    {
        runXdotool (step);
        host.runMainLoop (300);
    }
    ASSERT_GE (host.receivedEvents.size(), 3u);
    const auto& first = host.receivedEvents.front();
    const auto& last = host.receivedEvents.back();
    EXPECT_EQ (first.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (last.type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_EQ (first.parameter, last.parameter);

    const auto lastValue = std::find_if (host.receivedEvents.rbegin(), host.receivedEvents.rend(),
                                         [] (const auto& event) { return event.type == CLAP_EVENT_PARAM_VALUE; });
    ASSERT_NE (lastValue, host.receivedEvents.rend());
    EXPECT_EQ (lastValue->parameter, first.parameter);
    EXPECT_EQ (lastValue->value, host.value (first.parameter));

    const auto dragged = capture (display, parent);
    EXPECT_NE (dragged.values, opened.values) << "the editor did not repaint after the drag";

    // A change from the host, while it does not process, shows too.
    ClapEventList change;
    change.addParameterValue (0, 6, 11.0);
    host.params->flush (host.get(), change.get(), nullptr);
    host.runMainLoop (500);
    EXPECT_NE (capture (display, parent).values, dragged.values) << "the editor did not show the host's change";

    gui->destroy (host.get());
    host.runMainLoop (100);
    EXPECT_EQ (host.callsFromWrongThread, std::vector<std::string> {});
}

} // namespace
} // namespace kestrova
