// The CLAP plug-in's editor as a Windows host shows it: a child of a Win32 window of the host's,
// served by the host's main loop, which pumps the thread's message queue. Through CLAP's C
// interface alone, under Wine; mouse input through SendInput.

#include "../support/BuildPaths.h"
#include "ClapPluginHost.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova
{
namespace
{
constexpr auto pluginId = "audio.kestrova.kestrova";
constexpr clap_id sensitivity = 6;

SIZE clientSize (HWND window)
{
    RECT client {};
    GetClientRect (window, &client);
    return { client.right - client.left, client.bottom - client.top };
}

// Moves the mouse to a point of `window`'s client area, in pixels, with `buttons` as well.
void sendMouse (HWND window, int x, int y, DWORD buttons = 0)
{
    POINT point { x, y };
    ClientToScreen (window, &point);
    ASSERT_EQ (WindowFromPoint (point), window) << "another window covers the point";
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv (point.x, 65535, GetSystemMetrics (SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv (point.y, 65535, GetSystemMetrics (SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    ASSERT_EQ (SendInput (1, &input, sizeof (input)), 1u);
}

class ClapEditorWindowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (module.getError(), "");
        ASSERT_NE (host.get(), nullptr);
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);

        // Large enough for the editor at the largest scale the tests give it.
        RECT frame { 0, 0, 900, 800 };
        AdjustWindowRectEx (&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        parent = CreateWindowExW (0, windowClass(), L"CLAP test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW (nullptr), nullptr);
        ASSERT_NE (parent, nullptr);
        ShowWindow (parent, SW_SHOWNORMAL);
        SetForegroundWindow (parent);
        host.runMainLoop (200);
    }

    void TearDown() override
    {
        if (parent != nullptr)
            DestroyWindow (parent);
    }

    // A plain window class of the host's own, registered once.
    static const wchar_t* windowClass()
    {
        static const wchar_t* const name = []
        {
            WNDCLASSEXW description {};
            description.cbSize = sizeof (description);
            description.lpfnWndProc = DefWindowProcW;
            description.hInstance = GetModuleHandleW (nullptr);
            description.lpszClassName = L"KestrovaClapTestHost";
            return RegisterClassExW (&description) != 0 ? description.lpszClassName : nullptr;
        }();
        return name;
    }

    bool openEditor()
    {
        clap_window_t window {};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = parent;
        return gui->create (host.get(), CLAP_WINDOW_API_WIN32, false) && gui->set_parent (host.get(), &window)
            && gui->show (host.get());
    }

    // The host window's child windows, at any depth.
    std::vector<HWND> children() const
    {
        std::vector<HWND> found;
        EnumChildWindows (parent, [] (HWND child, LPARAM list)
        {
            reinterpret_cast<std::vector<HWND>*> (list)->push_back (child);
            return TRUE;
        }, reinterpret_cast<LPARAM> (&found));
        return found;
    }

    // The editor's window: the host window's one child.
    HWND editorWindow() const
    {
        const auto all = children();
        return all.size() == 1 && GetParent (all.front()) == parent ? all.front() : nullptr;
    }

    void closeEditor()
    {
        gui->destroy (host.get());
        host.runMainLoop (100);
        EXPECT_EQ (children(), std::vector<HWND> {}) << "the editor's window outlived the editor";
        EXPECT_EQ (host.callsFromWrongThread, std::vector<std::string> {});
    }

    ClapModule module { kestrova::build::clapModule };
    ClapPluginHost host { module, pluginId };
    const clap_plugin_gui_t* gui = nullptr;
    HWND parent = nullptr;
};

TEST_F (ClapEditorWindowsTest, OffersAnEmbeddedEditorForAWin32WindowOnly)
{
    EXPECT_TRUE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE (gui->is_api_supported (host.get(), CLAP_WINDOW_API_X11, false));

    const char* api = nullptr;
    bool isFloating = true;
    ASSERT_TRUE (gui->get_preferred_api (host.get(), &api, &isFloating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE (isFloating);

    EXPECT_FALSE (gui->create (host.get(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (host.get(), CLAP_WINDOW_API_WIN32, true));
}

TEST_F (ClapEditorWindowsTest, OpensAsAChildWindowOfTheHostsWindowAtItsFixedSize)
{
    ASSERT_TRUE (openEditor());
    host.runMainLoop (500);

    const auto editor = editorWindow();
    ASSERT_NE (editor, nullptr) << "the host's window has " << children().size() << " child windows";
    EXPECT_TRUE (IsWindowVisible (editor));
    const auto size = clientSize (editor);
    EXPECT_EQ (size.cx, 550);
    EXPECT_EQ (size.cy, 500);

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (host.get(), &width, &height));
    EXPECT_EQ (width, 550u);
    EXPECT_EQ (height, 500u);
    closeEditor();
}

// A host gives the scale between create and set_parent, and sizes its window by get_size; it may
// give another while the editor shows.
TEST_F (ClapEditorWindowsTest, FollowsTheScaleTheHostGives)
{
    ASSERT_TRUE (gui->create (host.get(), CLAP_WINDOW_API_WIN32, false));
    ASSERT_TRUE (gui->set_scale (host.get(), 1.5));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (host.get(), &width, &height));
    EXPECT_EQ (width, 825u);
    EXPECT_EQ (height, 750u);

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    ASSERT_TRUE (gui->set_parent (host.get(), &window));
    ASSERT_TRUE (gui->show (host.get()));
    host.runMainLoop (500);

    const auto editor = editorWindow();
    ASSERT_NE (editor, nullptr);
    const auto size = clientSize (editor);
    EXPECT_EQ (size.cx, 825);
    EXPECT_EQ (size.cy, 750);

    // A new scale while the editor shows, as when the window moves to another screen.
    ASSERT_TRUE (gui->set_scale (host.get(), 2.0));
    host.runMainLoop (500);
    ASSERT_TRUE (gui->get_size (host.get(), &width, &height));
    EXPECT_EQ (width, 1100u);
    EXPECT_EQ (height, 1000u);
    const auto rescaled = clientSize (editor);
    EXPECT_EQ (rescaled.cx, 1100);
    EXPECT_EQ (rescaled.cy, 1000);
    closeEditor();
}

// A drag of the Sensitivity slider's thumb to the right, with the host's main loop running between
// the steps as it does while a person drags: the host hears of it as a gesture with values.
TEST_F (ClapEditorWindowsTest, TellsTheHostOfMouseEdits)
{
    ASSERT_TRUE (openEditor());
    host.runMainLoop (500);
    const auto editor = editorWindow();
    ASSERT_NE (editor, nullptr);

    constexpr int thumbX = 265, thumbY = 428;
    for (const auto& [x, buttons] : { std::pair<int, DWORD> { thumbX, 0 }, { thumbX, MOUSEEVENTF_LEFTDOWN },
                                      { thumbX + 30, 0 }, { thumbX + 60, 0 }, { thumbX + 60, MOUSEEVENTF_LEFTUP } })
    {
        ASSERT_NO_FATAL_FAILURE (sendMouse (editor, x, thumbY, buttons));
        host.runMainLoop (200);
    }

    ASSERT_GE (host.receivedEvents.size(), 3u);
    EXPECT_EQ (host.receivedEvents.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (host.receivedEvents.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& event : host.receivedEvents)
        EXPECT_EQ (event.parameter, sensitivity);

    const auto lastValue = std::find_if (host.receivedEvents.rbegin(), host.receivedEvents.rend(),
                                         [] (const auto& event) { return event.type == CLAP_EVENT_PARAM_VALUE; });
    ASSERT_NE (lastValue, host.receivedEvents.rend());
    EXPECT_GT (lastValue->value, 5.0) << "the drag to the right did not raise the value";
    EXPECT_EQ (lastValue->value, host.value (sensitivity));
    closeEditor();
}

} // namespace
} // namespace kestrova
