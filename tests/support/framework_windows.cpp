/*
 * Provides windows for the class-library tests: a plain pop-up, and a fixture that creates the
 * modeless frame dialog before each test and gives page positions relative to it.
 */
#include "support/framework_windows.h"

#include "res/resource.h"

namespace glt::test {

HWND MakePlainWindow(const wchar_t* title) {
    return CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void FramePageTest::SetUp() {
    // ASSERT in SetUp stops the test when the template cannot be created.
    ASSERT_TRUE(frame.Create(IDD_SETUP, nullptr));
    frame.ShowWindow(SW_SHOW);
}

RECT FramePageTest::PageRectInFrame(const CWnd& page) const {
    RECT r;
    page.GetWindowRect(&r);
    // The window rectangle is in screen coordinates; both corners are moved into the frame's
    // client space.
    frame.ScreenToClient(&r);
    return r;
}

}  // namespace glt::test
