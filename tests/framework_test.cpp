// The class library layer, run for real under a display: run-time class information, the
// application object and entry point, modal dialogs and child pages made from the program's own
// templates, data exchange with their controls, message boxes and the string table.
#include "framework/app.h"
#include "framework/ddx.h"
#include "framework/dialog.h"
#include "framework/message_box.h"
#include "framework/object.h"
#include "framework/wnd.h"
#include "res/resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------- run-time class information

class CShape : public CObject {
    // Each class gets its own record; the implement lines below link it to its base.
    GLT_DECLARE_RUNTIME_CLASS(CShape)
};
class CCircle : public CShape {
    GLT_DECLARE_RUNTIME_CLASS(CCircle)
};
class CLabel : public CObject {
    GLT_DECLARE_RUNTIME_CLASS(CLabel)
};

// The links give CCircle, CShape, CObject and CLabel, CObject, so CShape is a base of CCircle and
// a sibling of CLabel.
GLT_IMPLEMENT_RUNTIME_CLASS(CShape, CObject)
GLT_IMPLEMENT_RUNTIME_CLASS(CCircle, CShape)
GLT_IMPLEMENT_RUNTIME_CLASS(CLabel, CObject)

TEST(RuntimeClass, IsKindOfHoldsForTheClassAndItsBasesOnly) {
    const CShape shape;
    const CCircle circle;
    const CLabel label;
    struct Case {
        const char* what;
        const CObject* object;
        const CRuntimeClass* cls;
        bool expected;
    };
    const Case cases[] = {
        {"circle is a circle", &circle, GLT_RUNTIME_CLASS(CCircle), true},
        {"circle is a shape", &circle, GLT_RUNTIME_CLASS(CShape), true},
        {"circle is an object", &circle, GLT_RUNTIME_CLASS(CObject), true},
        {"shape is not a circle", &shape, GLT_RUNTIME_CLASS(CCircle), false},
        {"circle is not a label", &circle, GLT_RUNTIME_CLASS(CLabel), false},
        {"label is not a shape", &label, GLT_RUNTIME_CLASS(CShape), false},
        {"no class at all", &label, nullptr, false},
    };
    // The expected results follow the chain: a record counts only when it is the object's own or
    // one of its bases, and null never matches.
    for (const Case& c : cases) EXPECT_EQ(c.object->IsKindOf(c.cls), c.expected) << c.what;
}

TEST(RuntimeClass, RecordNamesTheDynamicClassAndChainsToTheRoot) {
    const CCircle circle;
    const CObject& asObject = circle;
    // Read through the CObject reference, so a record found from the static type would fail the
    // first assertion.
    const CRuntimeClass* record = asObject.GetRuntimeClass();
    ASSERT_EQ(record, GLT_RUNTIME_CLASS(CCircle));
    EXPECT_STREQ(record->m_lpszClassName, "CCircle");
    ASSERT_EQ(record->m_pBaseClass, GLT_RUNTIME_CLASS(CShape));
    EXPECT_STREQ(record->m_pBaseClass->m_lpszClassName, "CShape");
    ASSERT_EQ(record->m_pBaseClass->m_pBaseClass, GLT_RUNTIME_CLASS(CObject));
    EXPECT_STREQ(GLT_RUNTIME_CLASS(CObject)->m_lpszClassName, "CObject");
    // CObject is the root: its base is null, which is where any walk up the chain stops.
    EXPECT_EQ(GLT_RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
}

// ---------------------------------------------------------------- helpers

HWND MakePlainWindow(const wchar_t* title) {
    // A visible top-level popup of the STATIC class, 200 by 100 at (10, 10), in this module; null
    // on failure, which callers assert against.
    return CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Ends a message loop of the test thread that fails to end by itself, so that a fault shows
// as a failed test and not as a hang.
class QuitGuard {
public:
    // The thread id is taken here, on the test thread, because the worker posts its WM_QUIT there.
    // The worker waits on m_done; only if the timeout passes first does it set m_fired and post
    // WM_QUIT, which ends a loop of the test thread.
    explicit QuitGuard(DWORD timeoutMs) : m_threadId(GetCurrentThreadId()) {
        m_thread = std::thread([this, timeoutMs] {
            if (WaitForSingleObject(m_done, timeoutMs) == WAIT_TIMEOUT) {
                m_fired = true;
                PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
            }
        });
    }
    ~QuitGuard() {
        // Signalling first lets the worker leave its wait at once; joining before the drain means
        // no quit can be posted after it.
        SetEvent(m_done);
        m_thread.join();
        CloseHandle(m_done);
        MSG msg;
        // Removes a WM_QUIT that the guard posted, or that a loop left unread, so it cannot end a
        // later loop on this thread.
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }
    QuitGuard(const QuitGuard&) = delete;
    QuitGuard& operator=(const QuitGuard&) = delete;
    bool fired() const { return m_fired; }

private:
    DWORD m_threadId;
    // Manual-reset and not signalled, so one SetEvent releases the wait for good.
    HANDLE m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Atomic because the worker writes it and the test thread reads it through fired().
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

template <class Pred>
bool WaitUntil(Pred pred, DWORD timeoutMs) {
    // Polls pred every 10 ms until it holds or timeoutMs has passed; pred is checked before each
    // deadline check, so one already true returns at once. With 10000 that is about a thousand
    // polls at most.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!pred()) {
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
    return true;
}

// ---------------------------------------------------------------- application object

TEST(WinApp, AfxGetAppIsTheFirstLiveApplicationObject) {
    // Checked first: the later checks of AfxGetApp would prove nothing if the program already had
    // an application object.
    ASSERT_EQ(AfxGetApp(), nullptr) << "a test program has no application object of its own";
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.m_hInstance, GetModuleHandleW(nullptr));
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        {
            // A second application object must not take the place of the first, neither while
            // alive nor when it goes.
            CWinApp second;
            EXPECT_EQ(AfxGetApp(), &app);
        }
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.ExitInstance(), 0);
        // ExitInstance gives back m_nExitCode: 0 by default, 1603 once it is set.
        app.m_nExitCode = 1603;
        EXPECT_EQ(app.ExitInstance(), 1603);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(WinApp, MainWindowObjectThatGoesAwayIsForgotten) {
    CWinApp app;
    {
        CWnd mainWnd;
        app.m_pMainWnd = &mainWnd;
    }
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(WinApp, RunReturnsAtOnceWithoutAnExistingMainWindow) {
    CWinApp app;
    CWnd gone(MakePlainWindow(L"Fenêtre éphémère"));
    ASSERT_NE(gone.m_hWnd, nullptr);
    HWND hGone = gone.m_hWnd;
    // The object still holds a handle, but that window is already destroyed.
    ASSERT_TRUE(::DestroyWindow(hGone));

    struct Case {
        const char* what;
        CWnd* mainWnd;
    };
    const Case cases[] = {{"no main window", nullptr}, {"main window destroyed", &gone}};
    for (const Case& c : cases) {
        app.m_pMainWnd = c.mainWnd;
        // If Run waited for messages, the guard would post WM_QUIT after 3 seconds and fired()
        // would be true.
        QuitGuard guard(3000);
        app.Run();
        EXPECT_FALSE(guard.fired()) << c.what << ": Run waited for messages";
    }
    app.m_pMainWnd = nullptr;
}

TEST(WinApp, RunPumpsMessagesUntilTheMainWindowIsGone) {
    CWinApp app;
    CWnd mainWnd(MakePlainWindow(L"Glintora principale"));
    ASSERT_NE(mainWnd.m_hWnd, nullptr);
    HWND hMain = mainWnd.m_hWnd;
    app.m_pMainWnd = &mainWnd;
    // The loop has to dispatch this for the window to go.
    PostMessageW(hMain, WM_CLOSE, 0, 0);
    {
        QuitGuard guard(5000);
        app.Run();
        EXPECT_FALSE(guard.fired()) << "Run did not end when its main window closed";
    }
    EXPECT_FALSE(IsWindow(hMain));
    // A loop ended because the main window went leaves the exit code at 0.
    EXPECT_EQ(app.m_nExitCode, 0);
    app.m_pMainWnd = nullptr;
}

TEST(WinApp, QuitMessageEndsRunWithItsCode) {
    CWinApp app;
    CWnd mainWnd(MakePlainWindow(L"Glintora principale"));
    ASSERT_NE(mainWnd.m_hWnd, nullptr);
    app.m_pMainWnd = &mainWnd;
    // The quit message is already queued when Run starts; Run must end with the window still alive
    // and keep 7 as the code ExitInstance returns.
    PostQuitMessage(7);
    {
        QuitGuard guard(5000);
        app.Run();
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_TRUE(IsWindow(mainWnd.m_hWnd));
    EXPECT_EQ(app.ExitInstance(), 7);
    app.m_pMainWnd = nullptr;
    ::DestroyWindow(mainWnd.m_hWnd);
}

// What the entry point called, in order.
class CScriptedApp : public CWinApp {
public:
    CScriptedApp(BOOL initResult, int exitCode) : m_initResult(initResult), m_exitCode(exitCode) {}
    // Sets m_nExitCode so the case's code travels through ExitInstance back out of AfxWinMain.
    BOOL InitInstance() override {
        calls.push_back("InitInstance");
        m_nExitCode = m_exitCode;
        return m_initResult;
    }
    void Run() override {
        calls.push_back("Run");
        // No main window is set, so the base Run is expected to return at once.
        CWinApp::Run();
    }
    int ExitInstance() override {
        calls.push_back("ExitInstance");
        return CWinApp::ExitInstance();
    }
    std::vector<std::string> calls;

private:
    BOOL m_initResult;
    int m_exitCode;
};

TEST(AfxWinMain, RunsTheApplicationObjectAndReturnsItsExitCode) {
    struct Case {
        const char* what;
        BOOL initResult;
        int exitCode;
        std::vector<std::string> calls;
    };
    // When InitInstance returns FALSE, Run is skipped but ExitInstance still runs and its code,
    // 1602 here, is the result.
    const Case cases[] = {
        {"InitInstance went on", TRUE, 0, {"InitInstance", "Run", "ExitInstance"}},
        {"InitInstance went on, code set", TRUE, 3010, {"InitInstance", "Run", "ExitInstance"}},
        {"InitInstance ended the program", FALSE, 1602, {"InitInstance", "ExitInstance"}},
    };
    for (const Case& c : cases) {
        CScriptedApp app(c.initResult, c.exitCode);
        QuitGuard guard(3000);
        // AfxWinMain finds the application through the object just constructed; the guard catches
        // a Run that waits.
        int result = AfxWinMain(GetModuleHandleW(nullptr));
        EXPECT_FALSE(guard.fired()) << c.what << ": Run waited without a main window";
        EXPECT_EQ(result, c.exitCode) << c.what;
        EXPECT_EQ(app.calls, c.calls) << c.what;
    }
}

TEST(AfxWinMain, WithoutAnApplicationObjectFails) {
    ASSERT_EQ(AfxGetApp(), nullptr);
    // With no application object there is nothing to run, and the result must be some nonzero
    // failure code.
    EXPECT_NE(AfxWinMain(GetModuleHandleW(nullptr)), 0);
}

// ---------------------------------------------------------------- modal dialogs

constexpr INT_PTR kWatchdogResult = 4711;

// A modal dialog on the wizard frame's template that records what the framework called. A
// timer of its own ends it if the test's clicks do not, so that a fault cannot hang the run.
class CRecordingDialog : public CDialog {
public:
    CRecordingDialog() : CDialog(IDD_SETUP) {}

    BOOL OnInitDialog() override {
        ++initCount;
        // The base runs before the timer and the published handle, so the user thread acts only on
        // a dialog that has finished its set-up.
        BOOL result = CDialog::OnInitDialog();
        // A 10-second timer whose callback runs through the modal loop and ends the dialog.
        SetTimer(m_hWnd, 1, 10000, Watchdog);
        // Published last and atomically, since the user thread polls it to know when it may post
        // actions.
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
        // false means members to controls, true controls to members; "Next" expects a load at the
        // start and a save on OK.
        exchanges.push_back(pDX->m_bSaveAndValidate != FALSE);
        // A failed save makes OnOK keep the dialog open, as the "Next refused" case checks.
        if (refuseExchange) pDX->Fail();
    }
    BOOL OnCommand(int nControlId, int nNotifyCode) override {
        // Every command id is kept, so the cases can tell a passed-on IDC_BACK from one that ended
        // the dialog.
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
    // Ends the dialog directly by handle, skipping OnOK and OnCancel, so the counts show it was
    // not a user action.
    static void CALLBACK Watchdog(HWND hWnd, UINT, UINT_PTR, DWORD) { ::EndDialog(hWnd, kWatchdogResult); }
};

// What another thread does to the open dialog, like a user would.
constexpr int kCloseBox = -1;   // the close box of the caption
// Negative, so they stay apart from the control ids listed with them.
constexpr int kEscapeKey = -2;  // Escape pressed with the focus on a button

// Runs on another thread, so it posts and never sends. The close box becomes WM_CLOSE and Escape a
// key press on the OK button; the cases expect both to end as IDCANCEL. Any other value is a
// control id clicked with BM_CLICK.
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
    // The user thread must start before DoModal, which blocks until the dialog ends; it waits up
    // to 10 seconds for the handle and then posts the case's actions in order.
    for (const Case& c : cases) {
        CRecordingDialog dlg;
        dlg.refuseExchange = c.refuseExchange;
        std::thread user([&dlg, &c] {
            if (!WaitUntil([&dlg] { return dlg.shownHwnd.load() != nullptr; }, 10000)) return;
            for (int action : c.actions) Act(dlg.shownHwnd, action);
        });
        INT_PTR result = dlg.DoModal();
        user.join();

        // Example: "Back is only passed on" records IDC_BACK and IDOK as commands, yet only IDOK
        // reaches OnOK and ends the dialog, with result IDOK.
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dlg.initCount, 1) << c.what;
        EXPECT_EQ(dlg.okCount, c.okCount) << c.what;
        EXPECT_EQ(dlg.cancelCount, c.cancelCount) << c.what;
        EXPECT_EQ(dlg.commands, c.commands) << c.what;
        EXPECT_EQ(dlg.exchanges, c.exchanges) << c.what;
        // After the dialog ends, the object must drop its handle and the recorded window must be
        // gone.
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
            // EndDialog inside OnInitDialog, before the loop runs, must still make DoModal return
            // 42.
            EndDialog(42);
            return TRUE;
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), 42);
}

TEST(ModalDialog, MissingTemplateFailsWithoutAWindow) {
    // 4242 is no template of the program; DoModal must give -1 and Create false, each without a
    // handle.
    CDialog modal(4242);
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_EQ(modal.m_hWnd, nullptr);

    CDialog page;
    EXPECT_FALSE(page.Create(4242, nullptr));
    EXPECT_EQ(page.m_hWnd, nullptr);
    EXPECT_FALSE(page.UpdateData(TRUE)) << "no window, nothing to exchange";
}

// ---------------------------------------------------------------- child pages

// A modeless frame on the wizard template, recording the commands that reach it.
class CRecordingFrame : public CDialog {
public:
    // These only count, without calling the base, so the commands the tests send never end the
    // frame.
    void OnOK() override { ++okCount; }
    void OnCancel() override { ++cancelCount; }
    int okCount = 0;
    int cancelCount = 0;
};

class CCountingPage : public CDialog {
public:
    BOOL OnInitDialog() override {
        ++initCount;
        return CDialog::OnInitDialog();
    }
    int initCount = 0;
};

class FramePageTest : public testing::Test {
protected:
    // Each test gets its own frame, made modeless from IDD_SETUP with no parent and shown, and
    // destroyed again in TearDown.
    void SetUp() override {
        ASSERT_TRUE(frame.Create(IDD_SETUP, nullptr));
        frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override { frame.DestroyWindow(); }

    // The page's rectangle in screen coordinates, converted to the frame's client area, where the
    // page is placed.
    RECT PageRectInFrame(const CWnd& page) const {
        RECT r;
        page.GetWindowRect(&r);
        frame.ScreenToClient(&r);
        return r;
    }

    CRecordingFrame frame;
};

TEST_F(FramePageTest, PageIsAHiddenChildUntilPlacedBesideThePicture) {
    for (UINT templateId : {IDD_AGREEMENT, IDD_INTO, IDD_FOLDER, IDD_GROUP, IDD_START}) {
        SCOPED_TRACE(testing::Message() << "template " << templateId);
        CCountingPage page;
        // Created as a child of the frame; the checks below expect it hidden, with WS_CHILD and
        // the frame as parent.
        ASSERT_TRUE(page.Create(templateId, &frame));
        ASSERT_NE(page.m_hWnd, nullptr);
        EXPECT_EQ(page.initCount, 1);
        EXPECT_NE(GetWindowLongPtrW(page.m_hWnd, GWL_STYLE) & WS_CHILD, 0);
        EXPECT_EQ(page.GetParent().m_hWnd, frame.m_hWnd);
        EXPECT_FALSE(page.IsWindowVisible());

        // The frame's placing: right of the side picture, top aligned, size kept, shown.
        RECT picture;
        frame.GetDlgItem(IDC_SIDE_PICTURE).GetWindowRect(&picture);
        // Converted to the frame's client area, the same space PageRectInFrame gives.
        frame.ScreenToClient(&picture);
        RECT before = PageRectInFrame(page);
        // SWP_NOSIZE ignores the zero width and height and wndTop raises the page to the top; a
        // picture ending at x 150 places the page at x 154.
        ASSERT_TRUE(page.SetWindowPos(&wndTop, picture.right + 4, picture.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW));
        RECT after = PageRectInFrame(page);
        EXPECT_TRUE(page.IsWindowVisible());
        EXPECT_EQ(after.left, picture.right + 4);
        EXPECT_EQ(after.top, picture.top);
        // A picture rectangle of zeros would give exactly 4, so a larger value shows that the real
        // picture was used.
        EXPECT_GT(after.left, 4) << "the picture's rectangle was not converted to the frame";
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_EQ(GetWindow(frame.m_hWnd, GW_CHILD), page.m_hWnd) << "not at the top of the Z order";

        HWND hPage = page.m_hWnd;
        // Must destroy the window and clear m_hWnd together.
        EXPECT_TRUE(page.DestroyWindow());
        EXPECT_EQ(page.m_hWnd, nullptr);
        EXPECT_FALSE(IsWindow(hPage));
    }
}

TEST_F(FramePageTest, DeletingAPageObjectTakesItsWindowAlong) {
    auto page = std::make_unique<CCountingPage>();
    ASSERT_TRUE(page->Create(IDD_INTO, &frame));
    HWND hPage = page->m_hWnd;
    // Deleting the object alone must destroy its window, and the frame must still answer its own
    // commands afterwards.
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

    // Empty, accented and 700 characters long, so the text must come back whole whatever its
    // length.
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
    // Null is refused, and so is a second attach while a handle is held; Detach returns the handle
    // without destroying the window, so wnd still owns it at the end.
    EXPECT_FALSE(other.Attach(nullptr));
    EXPECT_TRUE(other.Attach(hWnd));
    EXPECT_FALSE(other.Attach(hWnd)) << "attached twice";
    EXPECT_EQ(other.Detach(), hWnd);
    EXPECT_EQ(other.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindow(hWnd)) << "detaching destroyed the window";

    CWnd empty;
    // With no window, the calls give empty text, a null child and a failed destroy.
    EXPECT_EQ(empty.GetWindowText(), L"");
    EXPECT_EQ(empty.GetDlgItem(1).m_hWnd, nullptr);
    EXPECT_FALSE(empty.DestroyWindow());

    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
}

// ---------------------------------------------------------------- data exchange

class CTypePage : public CDialog {
public:
    // The buttons from IDC_TYPE_CURRENT on are numbered 0, 1 and 2 (current, all users, portable);
    // -1 stands for none checked.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Radio(pDX, IDC_TYPE_CURRENT, type); }
    int type = -1;
};

class CGroupPage : public CDialog {
public:
    void DoDataExchange(CDataExchange* pDX) override {
        // Placed first, so a failed exchange on the missing control 4242 stops everything after
        // it; the test checks that no other value moves.
        if (withMissingControl) DDX_Check(pDX, 4242, autoStart);
        // Binds groupEdit to the edit control, so the test can read and write it through the
        // member.
        DDX_Control(pDX, IDC_GROUP_NAME, groupEdit);
        DDX_Check(pDX, IDC_AUTOSTART, autoStart);
        DDX_Check(pDX, IDC_DESKTOP_ICON, desktopIcon);
        DDX_Text(pDX, IDC_GROUP_NAME, groupName);
    }
    bool withMissingControl = false;
    CEdit groupEdit;
    int autoStart = 0;
    int desktopIcon = 0;
    std::wstring groupName;
};

bool IsChecked(const CWnd& dialog, int id) {
    // Only BST_CHECKED counts, so an unchecked or indeterminate button gives false.
    return SendMessageW(dialog.GetDlgItem(id).m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(FramePageTest, RadioLoadChecksOnlyTheButtonAtTheIndex) {
    CTypePage page;
    ASSERT_TRUE(page.Create(IDD_FOLDER, &frame));
    page.ShowWindow(SW_SHOW);
    // In an order where a button left checked by the step before would show.
    for (int value : {2, -1, 0, 1, -1}) {
        page.type = value;
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(IsChecked(page, IDC_TYPE_CURRENT), value == 0) << "value " << value;
        EXPECT_EQ(IsChecked(page, IDC_TYPE_ALLUSERS), value == 1) << "value " << value;
        EXPECT_EQ(IsChecked(page, IDC_TYPE_PORTABLE), value == 2) << "value " << value;
    }
}

TEST_F(FramePageTest, RadioSaveGivesTheIndexOfTheClickedButton) {
    CTypePage page;
    ASSERT_TRUE(page.Create(IDD_FOLDER, &frame));
    page.ShowWindow(SW_SHOW);
    // 7 is no valid index, so a save that left the value untouched would be seen; with nothing
    // checked the save must give -1.
    page.type = 7;
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.type, -1) << "nothing is checked when the page opens";

    struct Case {
        int click;
        int expected;
    };
    // BM_CLICK is sent and handled at once; clicking IDC_TYPE_PORTABLE, for example, must save 2.
    for (Case c : {Case{IDC_TYPE_ALLUSERS, 1}, Case{IDC_TYPE_PORTABLE, 2}, Case{IDC_TYPE_CURRENT, 0}}) {
        page.GetDlgItem(c.click).SendMessage(BM_CLICK);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.type, c.expected) << "clicked " << c.click;
    }
}

TEST_F(FramePageTest, CheckAndTextRoundTripWithTheControls) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    page.ShowWindow(SW_SHOW);
    EXPECT_EQ(page.groupEdit.m_hWnd, page.GetDlgItem(IDC_GROUP_NAME).m_hWnd) << "DDX_Control did not bind the edit";

    struct Case {
        int autoStart;
        int desktopIcon;
        std::wstring name;
    };
    const Case cases[] = {
        {1, 0, L"Glintora 7"},
        {0, 1, L"Démarrage — été à l’ouïe"},
        {0, 0, L""},
        {1, 1, std::wstring(600, L'ç')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "autoStart " << c.autoStart << " desktopIcon " << c.desktopIcon);
        // Members to controls.
        page.autoStart = c.autoStart;
        page.desktopIcon = c.desktopIcon;
        page.groupName = c.name;
        // Load: a member of 1 must tick its box and the name must appear in the bound edit.
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(IsChecked(page, IDC_AUTOSTART), c.autoStart == 1);
        EXPECT_EQ(IsChecked(page, IDC_DESKTOP_ICON), c.desktopIcon == 1);
        EXPECT_EQ(page.groupEdit.GetWindowText(), c.name);

        // Controls to members, after the user changed them all.
        const std::wstring typed = L"Groupe « " + c.name + L" »";
        // Each click toggles its box, so the save must give 1 - value: a loaded 1 comes back as 0.
        page.GetDlgItem(IDC_AUTOSTART).SendMessage(BM_CLICK);
        page.GetDlgItem(IDC_DESKTOP_ICON).SendMessage(BM_CLICK);
        page.groupEdit.SetWindowText(typed);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.autoStart, 1 - c.autoStart);
        EXPECT_EQ(page.desktopIcon, 1 - c.desktopIcon);
        EXPECT_EQ(page.groupName, typed);
    }
}

TEST_F(FramePageTest, CheckLoadsAnyNonzeroValueAsTicked) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    // 5 and -1 are both nonzero, so both boxes tick and a save then gives 1 for each.
    page.autoStart = 5;
    page.desktopIcon = -1;
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_TRUE(IsChecked(page, IDC_AUTOSTART));
    EXPECT_TRUE(IsChecked(page, IDC_DESKTOP_ICON));
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.autoStart, 1);
    EXPECT_EQ(page.desktopIcon, 1);
}

TEST_F(FramePageTest, MissingControlFailsTheExchangeAndStopsIt) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    // The missing control comes first in the exchange, so both directions fail before any value
    // moves.
    page.withMissingControl = true;
    page.groupName = L"ne doit pas arriver";
    EXPECT_FALSE(page.UpdateData(FALSE));
    // The edit of a fresh page stays empty, since the name was never loaded.
    EXPECT_EQ(page.GetDlgItem(IDC_GROUP_NAME).GetWindowText(), L"");

    page.GetDlgItem(IDC_GROUP_NAME).SetWindowText(L"tapé");
    page.groupName = L"avant";
    EXPECT_FALSE(page.UpdateData(TRUE));
    // The typed text must not reach the member after the failed save.
    EXPECT_EQ(page.groupName, L"avant");
}

// ---------------------------------------------------------------- strings and message boxes

TEST(LoadResString, GivesTheWholeEntryOrNothing) {
    struct Case {
        UINT id;
        std::wstring text;
    };
    const Case cases[] = {
        {IDS_APP_TITLE, L"Glintora - Installation"},
        {IDS_CONFIRM_CANCEL, L"Voulez-vous vraiment annuler l'installation d'Glintora 7 ?"},
        {IDS_BAD_FOLDER_NAME,
         L"Le nom de dossier saisi est incorrect. Merci de le corriger.\nSi vous souhaitez créer un "
         L"nouveau dossier, sélectionnez son dossier parent et cliquez sur le bouton \"Créer un "
         L"nouveau dossier\"."},
        {IDS_RESTART_CHECK, L"Redémarrer l’ordinateur lorsque je cliquerai sur \"Terminer\""},
        {5, L""},     // a gap in a block of the table that exists
        {4242, L""},  // a block that does not exist
        {0, L""},
        {65535, L""},
    };
    // Each id must give its whole entry or an empty string: 5 lies where no entry exists, and 0,
    // 4242 and 65535 name no entry at all.
    for (const Case& c : cases) EXPECT_EQ(LoadResString(c.id), c.text) << "string " << c.id;
}

// Finds the message box that this process shows with the application title, reads it and
// answers it, from another thread while the test thread sits in the box.
class BoxAnswerer {
public:
    // The test thread's id is taken before the worker starts, since Loop needs it when no box is
    // found.
    explicit BoxAnswerer(int answer) : m_testThread(GetCurrentThreadId()) {
        m_thread = std::thread([this, answer] { Loop(answer); });
    }
    ~BoxAnswerer() { Join(); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Call once the box has returned; the results below are then complete.
    void Join() {
        // Joining gives the test thread a consistent view of found, text and owner, which the
        // worker writes before it posts the answer.
        if (m_thread.joinable()) m_thread.join();
    }

    bool found = false;
    std::wstring text;
    HWND owner = nullptr;

private:
    // Looks at each top-level window: it must belong to this process, have the dialog class
    // "#32770", the application title as caption, and be visible. A match is stored and FALSE
    // stops the enumeration; longer captions are cut at the buffer size and so do not match.
    static BOOL CALLBACK Match(HWND hWnd, LPARAM lParam) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        wchar_t cls[16] = {};
        wchar_t caption[64] = {};
        GetClassNameW(hWnd, cls, 16);
        GetWindowTextW(hWnd, caption, 64);
        if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" &&
            std::wstring(caption) == L"Glintora - Installation" && IsWindowVisible(hWnd)) {
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    static BOOL CALLBACK Unblock(HWND hWnd, LPARAM) {
        // Posted to each window of the test thread, so anything it shows under another caption
        // still ends and the test goes on.
        PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    void Loop(int answer) {
        HWND box = nullptr;
        // Polls for up to 10 seconds until Match finds the box.
        WaitUntil(
            [&box] {
                EnumWindows(Match, reinterpret_cast<LPARAM>(&box));
                return box != nullptr;
            },
            10000);
        if (box == nullptr) {
            // Whatever the test thread shows instead must not keep it waiting.
            EnumThreadWindows(m_testThread, Unblock, 0);
            return;
        }
        found = true;
        wchar_t buffer[1024] = {};
        GetDlgItemTextW(box, 0xFFFF, buffer, 1024);  // the message text of a box
        text = buffer;
        owner = GetWindow(box, GW_OWNER);
        // Posted last, after the results are stored; the box returns the answer id to its caller.
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    }

    DWORD m_testThread;
    std::thread m_thread;
};

TEST(AfxMessageBox, ShowsTheTextUnderTheApplicationTitleAndReturnsTheAnswer) {
    struct Case {
        const char* what;
        std::wstring text;  // shown as given when id is 0
        UINT id;
        UINT flags;
        int answer;
    };
    const Case cases[] = {
        {"text, answered No", L"Texte d'essai : éàü — fin", 0, MB_YESNO | MB_ICONWARNING, IDNO},
        {"string 11, answered Yes", L"", IDS_CONFIRM_CANCEL, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDYES},
        {"two lines, OK", L"Première ligne\nseconde ligne", 0, MB_OK, IDOK},
    };
    for (const Case& c : cases) {
        // For an id, the expected text is the same table entry that the string test checks.
        const std::wstring expected =
            c.id != 0 ? L"Voulez-vous vraiment annuler l'installation d'Glintora 7 ?" : c.text;
        BoxAnswerer answerer(c.answer);
        // MB_DEFBUTTON2 makes No the default in the second case, yet the posted IDYES is what must
        // come back.
        int result = c.id != 0 ? AfxMessageBox(c.id, c.flags) : AfxMessageBox(c.text, c.flags);
        answerer.Join();
        ASSERT_TRUE(answerer.found) << c.what << ": no box captioned with the application title";
        EXPECT_EQ(answerer.text, expected) << c.what;
        EXPECT_EQ(result, c.answer) << c.what;
    }
}

TEST(AfxMessageBox, IsOwnedByTheMainWindowWhileItExists) {
    CWinApp app;
    CWnd mainWnd(MakePlainWindow(L"Glintora principale"));
    ASSERT_NE(mainWnd.m_hWnd, nullptr);
    app.m_pMainWnd = &mainWnd;
    // Another window of the thread is the active one, so that owner and active window differ.
    CWnd other(MakePlainWindow(L"Autre fenêtre"));
    ASSERT_NE(other.m_hWnd, nullptr);
    // With another window active, a box owned by the active window would fail the owner check.
    SetActiveWindow(other.m_hWnd);
    ASSERT_EQ(GetActiveWindow(), other.m_hWnd);
    {
        BoxAnswerer answerer(IDOK);
        EXPECT_EQ(AfxMessageBox(L"Avec propriétaire", MB_OK), IDOK);
        answerer.Join();
        ASSERT_TRUE(answerer.found);
        EXPECT_EQ(answerer.owner, mainWnd.m_hWnd);
    }

    // A main window that is gone is no owner; the box still comes up.
    HWND hGone = mainWnd.m_hWnd;
    // The window is destroyed directly, so m_pMainWnd still points to an object whose handle is
    // dead.
    ASSERT_TRUE(::DestroyWindow(hGone));
    {
        BoxAnswerer answerer(IDYES);
        EXPECT_EQ(AfxMessageBox(L"Sans propriétaire", MB_YESNO), IDYES);
        answerer.Join();
        ASSERT_TRUE(answerer.found);
        // The box must still appear and answer, only not owned by the dead handle.
        EXPECT_NE(answerer.owner, hGone);
    }
    // Cleared before cleanup so nothing later reads the main window through the application.
    app.m_pMainWnd = nullptr;
    other.DestroyWindow();
}

}  // namespace
