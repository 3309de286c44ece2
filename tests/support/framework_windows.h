// Windows for the tests of the class library: a plain top-level window, and a modeless frame
// on the wizard's template that child pages are made in.
#pragma once

#include "framework/dialog.h"
#include "framework/wnd.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace glt::test {

// A visible pop-up window of the system's STATIC class with that title.
HWND MakePlainWindow(const wchar_t* title);

// A modeless frame on the wizard template, recording the commands that reach it.
class CRecordingFrame : public CDialog {
public:
    void OnOK() override { ++okCount; }
    void OnCancel() override { ++cancelCount; }
    int okCount = 0;
    int cancelCount = 0;
};

// The frame shown for each test, destroyed after it.
class FramePageTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { frame.DestroyWindow(); }

    // Where the page lies in the frame's client area.
    RECT PageRectInFrame(const CWnd& page) const;

    CRecordingFrame frame;
};

}  // namespace glt::test
