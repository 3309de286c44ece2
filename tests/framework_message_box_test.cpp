// The string table and message boxes of the class library: whole entries or nothing, and a box
// under the application title, owned by the main window while it exists.
#include "framework/app.h"
#include "framework/message_box.h"
#include "framework/wnd.h"
#include "res/resource.h"

#include "support/framework_windows.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

using glt::test::MakePlainWindow;
using glt::test::WaitUntil;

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
    for (const Case& c : cases) EXPECT_EQ(LoadResString(c.id), c.text) << "string " << c.id;
}

// Finds the message box that this process shows with the application title, reads it and
// answers it, from another thread while the test thread sits in the box.
class BoxAnswerer {
public:
    explicit BoxAnswerer(int answer) : m_testThread(GetCurrentThreadId()) {
        m_thread = std::thread([this, answer] { Loop(answer); });
    }
    ~BoxAnswerer() { Join(); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    // Call once the box has returned; the results below are then complete.
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

    bool found = false;
    std::wstring text;
    HWND owner = nullptr;

private:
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
        PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    void Loop(int answer) {
        HWND box = nullptr;
        WaitUntil(
            [&box] {
                EnumWindows(Match, reinterpret_cast<LPARAM>(&box));
                return box != nullptr;
            },
            10000, 10);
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
        const std::wstring expected =
            c.id != 0 ? L"Voulez-vous vraiment annuler l'installation d'Glintora 7 ?" : c.text;
        BoxAnswerer answerer(c.answer);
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
    ASSERT_TRUE(::DestroyWindow(hGone));
    {
        BoxAnswerer answerer(IDYES);
        EXPECT_EQ(AfxMessageBox(L"Sans propriétaire", MB_YESNO), IDYES);
        answerer.Join();
        ASSERT_TRUE(answerer.found);
        EXPECT_NE(answerer.owner, hGone);
    }
    app.m_pMainWnd = nullptr;
    other.DestroyWindow();
}

}  // namespace
