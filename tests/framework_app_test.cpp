// The application object of the class library and its entry point, run for real under a
// display: which object is the application, its message loop and its exit code.
#include "framework/app.h"
#include "framework/wnd.h"

#include "support/framework_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using glt::test::MakePlainWindow;

// Ends a message loop of the test thread that fails to end by itself, so that a fault shows
// as a failed test and not as a hang.
class QuitGuard {
public:
    // Keeps the id of the constructing thread, because PostThreadMessageW needs that thread's
    // queue. The watcher thread waits on m_done for up to timeoutMs. On timeout it sets m_fired
    // and posts WM_QUIT, which ends any GetMessage loop on the test thread.
    explicit QuitGuard(DWORD timeoutMs) : m_threadId(GetCurrentThreadId()) {
        m_thread = std::thread([this, timeoutMs] {
            if (WaitForSingleObject(m_done, timeoutMs) == WAIT_TIMEOUT) {
                m_fired = true;
                PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
            }
        });
    }
    // SetEvent wakes the watcher early. Joining before CloseHandle means the watcher never waits
    // on a closed handle. The loop then drops any WM_QUIT still queued, including one posted just
    // as Run returned, so it cannot end the next case's loop at once.
    ~QuitGuard() {
        SetEvent(m_done);
        m_thread.join();
        CloseHandle(m_done);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }
    QuitGuard(const QuitGuard&) = delete;
    QuitGuard& operator=(const QuitGuard&) = delete;
    bool fired() const { return m_fired; }

private:
    DWORD m_threadId;
    HANDLE m_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> m_fired{false};
    // Declared last and started in the constructor body, so m_done and m_fired already exist when
    // the watcher uses them.
    std::thread m_thread;
};

// The expectations fix three rules. The first live CWinApp is the one AfxGetApp returns, and a
// second one does not replace it. ExitInstance returns m_nExitCode. AfxGetApp is null again once
// the first is destroyed.
TEST(WinApp, AfxGetAppIsTheFirstLiveApplicationObject) {
    ASSERT_EQ(AfxGetApp(), nullptr) << "a test program has no application object of its own";
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.m_hInstance, GetModuleHandleW(nullptr));
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        {
            CWinApp second;
            EXPECT_EQ(AfxGetApp(), &app);
        }
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.ExitInstance(), 0);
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
    // The expectation is that destroying the CWnd clears the application's pointer to it.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(WinApp, RunReturnsAtOnceWithoutAnExistingMainWindow) {
    CWinApp app;
    CWnd gone(MakePlainWindow(L"Fenêtre éphémère"));
    ASSERT_NE(gone.m_hWnd, nullptr);
    HWND hGone = gone.m_hWnd;
    // The window is destroyed while gone still holds its handle, which gives a main window object
    // whose window no longer exists.
    ASSERT_TRUE(::DestroyWindow(hGone));

    struct Case {
        const char* what;
        CWnd* mainWnd;
    };
    const Case cases[] = {{"no main window", nullptr}, {"main window destroyed", &gone}};
    for (const Case& c : cases) {
        app.m_pMainWnd = c.mainWnd;
        QuitGuard guard(3000);
        // With no usable main window, Run is expected to return on its own. If the guard had to
        // post WM_QUIT, fired() reports it.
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
    EXPECT_EQ(app.m_nExitCode, 0);
    app.m_pMainWnd = nullptr;
}

TEST(WinApp, QuitMessageEndsRunWithItsCode) {
    CWinApp app;
    CWnd mainWnd(MakePlainWindow(L"Glintora principale"));
    ASSERT_NE(mainWnd.m_hWnd, nullptr);
    app.m_pMainWnd = &mainWnd;
    // WM_QUIT is queued before Run starts. Run is expected to stop on it with code 7 while the
    // main window still exists.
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
    BOOL InitInstance() override {
        calls.push_back("InitInstance");
        // Setting m_nExitCode here lets the CWinApp::ExitInstance call below return the scripted
        // code.
        m_nExitCode = m_exitCode;
        return m_initResult;
    }
    void Run() override {
        calls.push_back("Run");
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
    const Case cases[] = {
        {"InitInstance went on", TRUE, 0, {"InitInstance", "Run", "ExitInstance"}},
        {"InitInstance went on, code set", TRUE, 3010, {"InitInstance", "Run", "ExitInstance"}},
        {"InitInstance ended the program", FALSE, 1602, {"InitInstance", "ExitInstance"}},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each case's object is the only live application while
        // AfxWinMain runs. It is destroyed before the next case.
        CScriptedApp app(c.initResult, c.exitCode);
        QuitGuard guard(3000);
        // No main window is set, so the Run step, when reached, must return at once rather than
        // wait.
        int result = AfxWinMain(GetModuleHandleW(nullptr));
        EXPECT_FALSE(guard.fired()) << c.what << ": Run waited without a main window";
        EXPECT_EQ(result, c.exitCode) << c.what;
        EXPECT_EQ(app.calls, c.calls) << c.what;
    }
}

TEST(AfxWinMain, WithoutAnApplicationObjectFails) {
    ASSERT_EQ(AfxGetApp(), nullptr);
    EXPECT_NE(AfxWinMain(GetModuleHandleW(nullptr)), 0);
}

}  // namespace
