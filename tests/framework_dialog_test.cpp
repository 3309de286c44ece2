// Modal dialogs and child pages of the class library, made from the program's own templates and
// run for real under a display, and the window operations they rest on.
#include "framework/ddx.h"
#include "framework/dialog.h"
#include "framework/wnd.h"
#include "res/resource.h"

#include "support/framework_windows.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using glt::test::FramePageTest;
using glt::test::MakePlainWindow;
using glt::test::WaitUntil;

// Result the watchdog hands to DoModal; no case expects it, so a dialog that the posted actions
// failed to end shows up as a wrong result and not as a hung run.
constexpr INT_PTR kWatchdogResult = 4711;

// A modal dialog on the wizard frame's template that records what the framework called. A
// timer of its own ends it if the test's clicks do not, so that a fault cannot hang the run.
class CRecordingDialog : public CDialog {
public:
    CRecordingDialog() : CDialog(IDD_SETUP) {}

    BOOL OnInitDialog() override {
        ++initCount;
        // The base call comes first, and the timer and published handle follow, so the other
        // thread only acts on a dialog that has finished its set-up.
        BOOL result = CDialog::OnInitDialog();
        // Timer id 1 fires after 10 seconds; its callback runs through the dialog's own modal loop
        // and ends the dialog with kWatchdogResult.
        SetTimer(m_hWnd, 1, 10000, Watchdog);
        // Set last and atomically, since the user thread polls this field and starts posting
        // actions as soon as it is non-null.
        shownHwnd = m_hWnd;
        return result;
    }
    void OnOK() override {
        ++okCount;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancelCount;
        CDialog::OnCancel();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        // Records the direction of each exchange, false for members to controls and true for
        // controls to members, so "Next" expects one load at the start and one save.
        exchanges.push_back(pDX->m_bSaveAndValidate != FALSE);
        // Fail() makes the exchange report failure; in the "Next refused" case OnOK is counted but
        // the dialog stays open until Cancel ends it.
        if (refuseExchange) pDX->Fail();
    }
    BOOL OnCommand(int nControlId, int nNotifyCode) override {
        // Each command is recorded before the base handles it, including IDC_BACK, which the base
        // passes on without ending the dialog.
        commands.push_back(nControlId);
        return CDialog::OnCommand(nControlId, nNotifyCode);
    }

    bool refuseExchange = false;
    int initCount = 0;
    int okCount = 0;
    int cancelCount = 0;
    std::vector<bool> exchanges;  // true: controls to members
    std::vector<int> commands;
    std::atomic<HWND> shownHwnd{nullptr};

private:
    // Static because a timer callback is a plain function; it ends the dialog by handle, without
    // going through OnOK or OnCancel.
    static void CALLBACK Watchdog(HWND hWnd, UINT, UINT_PTR, DWORD) { ::EndDialog(hWnd, kWatchdogResult); }
};

// What another thread does to the open dialog, like a user would.
constexpr int kCloseBox = -1;   // the close box of the caption
// Both are negative so they cannot clash with the control ids that share the same action list.
constexpr int kEscapeKey = -2;  // Escape pressed with the focus on a button

// Runs on the user thread, so each action is posted, not sent, and the dialog thread handles them
// in order inside its modal loop. Escape goes as a key press to the OK button, and the Escape case
// expects the loop to turn it into IDCANCEL; any other value is a control id clicked with
// BM_CLICK.
void Act(HWND hDlg, int action) {
    if (action == kCloseBox)
        PostMessageW(hDlg, WM_CLOSE, 0, 0);
    else if (action == kEscapeKey)
        PostMessageW(GetDlgItem(hDlg, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
    else
        PostMessageW(GetDlgItem(hDlg, action), BM_CLICK, 0, 0);
}

TEST(ModalDialog, ButtonsAndKeysEndItThroughOnOKAndOnCancel) {
    struct Case {
        const char* what;
        bool refuseExchange;
        std::vector<int> actions;
        INT_PTR result;
        int okCount;
        int cancelCount;
        std::vector<int> commands;
        std::vector<bool> exchanges;
    };
    const Case cases[] = {
        {"Next", false, {IDOK}, IDOK, 1, 0, {IDOK}, {false, true}},
        {"Cancel", false, {IDCANCEL}, IDCANCEL, 0, 1, {IDCANCEL}, {false}},
        {"close box", false, {kCloseBox}, IDCANCEL, 0, 1, {IDCANCEL}, {false}},
        {"Escape", false, {kEscapeKey}, IDCANCEL, 0, 1, {IDCANCEL}, {false}},
        {"Back is only passed on", false, {IDC_BACK, IDOK}, IDOK, 1, 0, {IDC_BACK, IDOK}, {false, true}},
        {"Next refused by validation", true, {IDOK, IDCANCEL}, IDCANCEL, 1, 1, {IDOK, IDCANCEL}, {false, true}},
    };
    // Each case gets a fresh dialog. The user thread starts before DoModal because DoModal blocks
    // this thread until the dialog ends; if the dialog never shows, the thread gives up after 10
    // seconds without acting.
    for (const Case& c : cases) {
        CRecordingDialog dlg;
        dlg.refuseExchange = c.refuseExchange;
        std::thread user([&dlg, &c] {
            if (!WaitUntil([&dlg] { return dlg.shownHwnd.load() != nullptr; }, 10000, 10)) return;
            for (int action : c.actions) Act(dlg.shownHwnd, action);
        });
        INT_PTR result = dlg.DoModal();
        user.join();

        // For "Next refused by validation": IDOK reaches OnOK (okCount 1) but the failed save
        // keeps the dialog open, then IDCANCEL ends it, so the result is IDCANCEL with both counts
        // at 1.
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dlg.initCount, 1) << c.what;
        EXPECT_EQ(dlg.okCount, c.okCount) << c.what;
        EXPECT_EQ(dlg.cancelCount, c.cancelCount) << c.what;
        EXPECT_EQ(dlg.commands, c.commands) << c.what;
        EXPECT_EQ(dlg.exchanges, c.exchanges) << c.what;
        EXPECT_EQ(dlg.m_hWnd, nullptr) << c.what << ": handle kept after the dialog ended";
        EXPECT_FALSE(IsWindow(dlg.shownHwnd)) << c.what;
    }
}

TEST(ModalDialog, EndDialogResultIsReturned) {
    class CEndsItself : public CDialog {
    public:
        CEndsItself() : CDialog(IDD_SETUP) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            // Ending the dialog from inside OnInitDialog, before its loop has run, must still hand
            // 42 back from DoModal.
            EndDialog(42);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(ModalDialog, MissingTemplateFailsWithoutAWindow) {
    // 4242 names no template of the program, so both the modal and the modeless path must fail and
    // leave no handle behind.
    CDialog modal(4242);
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_EQ(modal.m_hWnd, nullptr);

    CDialog page;
    EXPECT_FALSE(page.Create(4242, nullptr));
    EXPECT_EQ(page.m_hWnd, nullptr);
    EXPECT_FALSE(page.UpdateData(TRUE)) << "no window, nothing to exchange";
}

// A modeless frame on the wizard template, recording the commands that reach it.
class CCountingPage : public CDialog {
public:
    // Counts calls so the page tests can check that Create runs OnInitDialog exactly once.
    BOOL OnInitDialog() override {
        ++initCount;
        return CDialog::OnInitDialog();
    }
    int initCount = 0;
};

TEST_F(FramePageTest, PageIsAHiddenChildUntilPlacedBesideThePicture) {
    // Each page template of the wizard is placed the same way, so every one is checked in turn.
    for (UINT templateId : {IDD_AGREEMENT, IDD_INTO, IDD_FOLDER, IDD_GROUP, IDD_START}) {
        SCOPED_TRACE(testing::Message() << "template " << templateId);
        CCountingPage page;
        ASSERT_TRUE(page.Create(templateId, &frame));
        ASSERT_NE(page.m_hWnd, nullptr);
        EXPECT_EQ(page.initCount, 1);
        EXPECT_NE(GetWindowLongPtrW(page.m_hWnd, GWL_STYLE) & WS_CHILD, 0);
        EXPECT_EQ(page.GetParent().m_hWnd, frame.m_hWnd);
        EXPECT_FALSE(page.IsWindowVisible());

        // The frame's placing: right of the side picture, top aligned, size kept, shown.
        RECT picture;
        frame.GetDlgItem(IDC_SIDE_PICTURE).GetWindowRect(&picture);
        // The picture's rectangle comes in screen coordinates and is converted to the frame's
        // client area, the same space PageRectInFrame returns.
        frame.ScreenToClient(&picture);
        RECT before = PageRectInFrame(page);
        // wndTop puts the page first in the frame's Z order and SWP_NOSIZE ignores the zero width
        // and height. Example: a picture with right 150 and top 12 puts the page at (154, 12).
        ASSERT_TRUE(page.SetWindowPos(&wndTop, picture.right + 4, picture.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW));
        RECT after = PageRectInFrame(page);
        EXPECT_TRUE(page.IsWindowVisible());
        EXPECT_EQ(after.left, picture.right + 4);
        EXPECT_EQ(after.top, picture.top);
        // A picture rectangle of zeros would put the page at exactly 4, so a larger value shows
        // that the real picture was used.
        EXPECT_GT(after.left, 4) << "the picture's rectangle was not converted to the frame";
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_EQ(GetWindow(frame.m_hWnd, GW_CHILD), page.m_hWnd) << "not at the top of the Z order";

        HWND hPage = page.m_hWnd;
        // DestroyWindow must both destroy the window and clear m_hWnd.
        EXPECT_TRUE(page.DestroyWindow());
        EXPECT_EQ(page.m_hWnd, nullptr);
        EXPECT_FALSE(IsWindow(hPage));
    }
}

TEST_F(FramePageTest, DeletingAPageObjectTakesItsWindowAlong) {
    auto page = std::make_unique<CCountingPage>();
    ASSERT_TRUE(page->Create(IDD_INTO, &frame));
    HWND hPage = page->m_hWnd;
    // Destroying the object alone must also destroy its child window.
    page.reset();
    EXPECT_FALSE(IsWindow(hPage));
    // The frame still works after the page went; a page procedure left behind would crash here.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(frame.okCount, 1);
}

TEST_F(FramePageTest, EnterAndEscapeInsideAPageActOnTheFrame) {
    CCountingPage page;
    ASSERT_TRUE(page.Create(IDD_AGREEMENT, &frame));
    page.ShowWindow(SW_SHOW);
    // A multi-line edit sends these to its own parent, the page.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(frame.cancelCount, 1);
    EXPECT_EQ(frame.okCount, 1);
    EXPECT_TRUE(page.IsWindowVisible()) << "the page ended itself";
}

TEST(Wnd, TextStateAndHandleOperations) {
    CWnd wnd(MakePlainWindow(L"départ"));
    ASSERT_NE(wnd.m_hWnd, nullptr);
    HWND hWnd = wnd.m_hWnd;

    // Empty, accented and 700 characters long, so the read-back must not depend on a short buffer.
    const std::wstring texts[] = {L"", L"Glintora - Installation", L"Éléments à l’écran", std::wstring(700, L'é')};
    for (const std::wstring& text : texts) {
        wnd.SetWindowText(text);
        EXPECT_EQ(wnd.GetWindowText(), text);
    }

    wnd.EnableWindow(FALSE);
    EXPECT_FALSE(wnd.IsWindowEnabled());
    wnd.EnableWindow(TRUE);
    EXPECT_TRUE(wnd.IsWindowEnabled());
    wnd.ShowWindow(SW_HIDE);
    EXPECT_FALSE(wnd.IsWindowVisible());

    CWnd other;
    // Attach refuses null and a second handle while one is held; Detach hands the handle back and
    // leaves the window alive, so wnd still owns it for the destroy at the end.
    EXPECT_FALSE(other.Attach(nullptr));
    EXPECT_TRUE(other.Attach(hWnd));
    EXPECT_FALSE(other.Attach(hWnd)) << "attached twice";
    EXPECT_EQ(other.Detach(), hWnd);
    EXPECT_EQ(other.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindow(hWnd)) << "detaching destroyed the window";

    // An object with no window answers with empty text, a null child and a failed destroy.
    CWnd empty;
    EXPECT_EQ(empty.GetWindowText(), L"");
    EXPECT_EQ(empty.GetDlgItem(1).m_hWnd, nullptr);
    EXPECT_FALSE(empty.DestroyWindow());

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
}

}  // namespace
