// The wizard's pages on a frame of their own, one look or rule at a time, and the pure rules
// behind them: the version line, the agreement file, the folder choice, the finished look and
// the finish page's address.
#include "core/diagnostic_log.h"
#include "core/setup_options.h"
#include "core/text_format.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "support/options.h"
#include "support/payload_builder.h"
#include "support/test_support.h"
#include "wizard/folder_page.h"
#include "wizard/group_page.h"
#include "wizard/start_page.h"
#include "wizard/welcome_pages.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// Each test gets a temporary folder that the options point to, and a shown IDD_SETUP frame that
// serves as parent for the pages created on it.
class WizardPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_options.uiMode = UiInteractive;
        // The proposed installation folder and the source folder both lie in the temporary folder.
        // The source folder is where agreement.txt is written.
        m_options.installDir = m_dir.Path(L"Glintora 7");
        m_options.sourceDir = m_dir.path();
        // When an ASSERT fails inside SetUp, the test body does not run.
        ASSERT_TRUE(m_frame.Create(IDD_SETUP, nullptr));
        m_frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override { m_frame.DestroyWindow(); }

    TempDir m_dir;
    CDialog m_frame;

    // A default member initializer, so it runs before SetUp changes these fields.
    SetupOptions m_options = StartupOptions();
};

TEST(FormatText, TakesWideStringsForPercentS) {
    // Here %s takes wide strings, %5s pads to the left up to five characters, and %% gives a
    // literal percent sign followed by the letter s.
    EXPECT_EQ(Narrow(FormatText(L"%s|%5s|%%s|%d|%02d", L"é", L"ab", 3, 7)), "é|   ab|%s|3|07");
}

TEST_F(WizardPages, TheWelcomeLineShowsTheVersionPaddedAndTheCurrentYear) {
    const __time64_t now = _time64(nullptr);
    const int year = _localtime64(&now)->tm_year + 1900;
    const std::string notice =
        "\nCopyright © 2006-" + std::to_string(year) + " Morvane Technology LLC.\nTous droits réservés.";
    struct Case {
        ProductVersion version;
        std::string firstLine;
    };
    // Minor and build are always shown with two digits. A nonzero fourth part adds " Beta n", and
    // a zero one leaves only the trailing space. A minor of 12 stays "12".
    const Case cases[] = {
        {{7, 0, 5, 0}, "Glintora ver. 7.00.05 "},
        {{7, 1, 2, 3}, "Glintora ver. 7.01.02 Beta 3"},
        {{12, 10, 99, 0}, "Glintora ver. 12.10.99 "},
        {{0, 0, 0, 0}, "Glintora ver. 0.00.00 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        m_options.productVersion = c.version;
        // The page reads the options when it is created, so each case builds a new page after
        // changing the version.
        CIntoDlg page(m_options);
        ASSERT_TRUE(page.Create(IDD_INTO, &m_frame));
        EXPECT_EQ(Narrow(page.GetDlgItem(IDC_VERSION_LINE).GetWindowText()), c.firstLine + notice);
    }
}

TEST_F(WizardPages, TheAgreementIsReadAsLittleEndianPairsAndOpensAtTheTopUnselected) {
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring text;
    };
    // 300 lines, each character followed by a zero byte, with the wide string built alongside.
    // This makes the text longer than the edit control can show, so the test can check that it
    // opens at the top.
    std::string longText;
    std::wstring longWide;
    for (int i = 0; i < 300; ++i) {
        const std::string line = "Article " + std::to_string(i) + " de l'accord.\r\n";
        for (char ch : line) {
            longText += ch;
            longText += '\0';
            longWide += static_cast<wchar_t>(ch);
        }
    }
    // An odd trailing byte is dropped: seven bytes give three pairs, "Abc", and the 'd' is lost.
    // FF FE is kept as U+FEFF. Each pair is read low byte first, so E9 00 gives U+00E9 and 01 20
    // gives U+2001.
    const Case cases[] = {
        {"seven bytes: three characters", std::string("A\0b\0c\0d", 7), L"Abc"},
        {"a byte-order mark is a character",
         std::string("\xFF\xFE"
                     "O\0k\0",
                     6),
         L"\xFEFFOk"},
        {"not converted from anything else", std::string("\xE9\x00\x01\x20", 4), L"\x00E9\x2001"},
        {"empty", "", L""},
        {"long", longText, longWide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_dir.WriteFile(L"agreement.txt", c.bytes));
        EXPECT_EQ(ReadAgreementText(m_dir.Path(L"agreement.txt")), c.text);
        CAgreementDlg page(m_options);
        ASSERT_TRUE(page.Create(IDD_AGREEMENT, &m_frame));
        CWnd edit = page.GetDlgItem(IDC_AGREEMENT_TEXT);
        // A window's text stops at the first NUL. When there is none, find returns npos and substr
        // keeps the whole text.
        EXPECT_EQ(edit.GetWindowText(), c.text.substr(0, c.text.find(L'\0')));
        // Both are seeded with different values, so finding them equal proves that EM_GETSEL wrote
        // them.
        DWORD start = 1, end = 2;
        edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, end) << "text selected";
        EXPECT_EQ(edit.SendMessage(EM_GETFIRSTVISIBLELINE), 0);
        EXPECT_TRUE(page.IsWindowVisible());
        RECT r;
        page.GetWindowRect(&r);
        m_frame.ScreenToClient(&r);
        // The agreement page sits at (4, 4) in the frame's client area, the same origin the frame
        // test expects while the side picture is hidden.
        EXPECT_EQ(r.left, 4);
        EXPECT_EQ(r.top, 4);
    }
    ASSERT_TRUE(DeleteFileW(m_dir.Path(L"agreement.txt").c_str()));
    // Without an agreement file the page is still created, with an empty text.
    CAgreementDlg missing(m_options);
    ASSERT_TRUE(missing.Create(IDD_AGREEMENT, &m_frame));
    EXPECT_EQ(missing.GetDlgItem(IDC_AGREEMENT_TEXT).GetWindowText(), L"");
}

TEST_F(WizardPages, TheChosenFolderGetsTheProductsNameUnlessEmptyOrAlreadyTheProducts) {
    // Files holds a file, Folders a subfolder, Product the current executable, Empty nothing, and
    // Five and Six each hold an older product's executable.
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Files"), {{L"notes.txt", "x"}}));
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Folders"), {{L"sub\\", ""}}));
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Product"), {{L"Glintr7.exe", "7"}, {L"x.dll", "x"}}));
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Empty"), {}));
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Five"), {{L"Glintr5.exe", "5"}}));
    ASSERT_TRUE(LayOutTree(m_dir.Path(L"Six"), {{L"Glintr6.exe", "6"}}));
    struct Case {
        std::wstring chosen;
        bool portable;
        std::wstring result;
        int entries;
        bool older;
    };
    // A folder that holds anything other than the current product gets the product's folder name
    // appended. A folder holding the current executable, an empty folder or a missing one is kept,
    // except for portable, which always appends. At a drive root no second backslash is added. An
    // entries value of -1 skips the count for roots, whose contents are not known.
    const Case cases[] = {
        {m_dir.Path(L"Files"), false, m_dir.Path(L"Files\\Glintora 7"), 1, false},
        {m_dir.Path(L"Folders"), false, m_dir.Path(L"Folders\\Glintora 7"), 1, false},
        {m_dir.Path(L"Product"), false, m_dir.Path(L"Product"), 2, false},
        {m_dir.Path(L"Product"), true, m_dir.Path(L"Product\\Glintora 7"), 2, false},
        {m_dir.Path(L"Empty"), false, m_dir.Path(L"Empty"), 0, false},
        {m_dir.Path(L"Empty"), true, m_dir.Path(L"Empty\\Glintora 7"), 0, false},
        {m_dir.Path(L"Missing"), false, m_dir.Path(L"Missing"), 0, false},
        {L"C:\\", false, L"C:\\Glintora 7", -1, false},  // a root: no doubled backslash
        {L"E:\\", true, L"E:\\Glintora 7", -1, false},
        {m_dir.Path(L"Five"), false, m_dir.Path(L"Five\\Glintora 7"), 1, true},
        {m_dir.Path(L"Six"), false, m_dir.Path(L"Six\\Glintora 7"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.chosen) + (c.portable ? " portable" : ""));
        EXPECT_EQ(Narrow(InstallFolderFor(c.chosen, c.portable)), Narrow(c.result));
        if (c.entries >= 0) {
            EXPECT_EQ(CountFolderEntries(c.chosen), c.entries);
        }
        // Only the folders holding the version 5 or version 6 executable count as older.
        EXPECT_EQ(HoldsOlderProduct(c.chosen), c.older);
    }
}

// A window that keeps what the browser's callback sends it.
struct BrowserStandIn {
    // Records the wParam and path of each BFFM_SETSELECTIONW. The string is copied at once because
    // lp points into the caller's memory. Every other message goes to the default procedure.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == BFFM_SETSELECTIONW) {
            received.push_back({wp, reinterpret_cast<const wchar_t*>(lp)});
            return TRUE;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    // Static, so the window procedure, which has no instance, can reach it. It is cleared before
    // each use in the test.
    static inline std::vector<std::pair<WPARAM, std::wstring>> received;
};

TEST_F(WizardPages, TheBrowserCallbackPreselectsInstallDirAndKeepsTheBrowserOpenOnABadName) {
    // Wine's browser takes whatever is selected and never asks its callback about a typed name,
    // so the callback is called here the way the browser calls it.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BrowserStandIn::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GltBrowserStandIn";
    // The result is not checked, so when the class is already registered, CreateWindowW below
    // still uses it.
    RegisterClassW(&wc);
    HWND browser = CreateWindowW(L"GltBrowserStandIn", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(browser, nullptr);
    BrowserStandIn::received.clear();
    // The page hands the folder to preselect as the callback's data.
    EXPECT_EQ(FolderBrowserCallback(browser, BFFM_INITIALIZED, 0, 0), 0);
    EXPECT_TRUE(BrowserStandIn::received.empty());
    const std::wstring proposed = L"D:\\Outils\\Glintora 7";
    EXPECT_EQ(FolderBrowserCallback(browser, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(proposed.c_str())), 0);
    // wParam TRUE tells the shell's browser that lParam is a path string rather than an item id
    // list.
    ASSERT_EQ(BrowserStandIn::received.size(), 1u);
    EXPECT_EQ(BrowserStandIn::received[0].first, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(Narrow(BrowserStandIn::received[0].second), "D:\\Outils\\Glintora 7");

    // Answers the first message box in this process with OK, so the modal box that the callback
    // shows does not block the test.
    MessageBoxAnswerer answers(GetCurrentProcessId(), {IDOK});
    // Here the third argument is the callback's lParam, the name that was typed. Returning nonzero
    // keeps the shell's browser open after the error box.
    EXPECT_EQ(FolderBrowserCallback(browser, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(L"Nulle part"), 0), 1);
    ASSERT_TRUE(answers.WaitFor(1, 5000));
    EXPECT_EQ(Narrow(answers.Boxes()[0].text), Narrow(LoadResString(IDS_BAD_FOLDER_NAME)));
    EXPECT_EQ(answers.Boxes()[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(FolderBrowserCallback(browser, BFFM_SELCHANGED, 0, 0), 0);
    // A selection change sends nothing: the one message from initialization is still the only one.
    EXPECT_EQ(BrowserStandIn::received.size(), 1u);
    DestroyWindow(browser);
}

TEST_F(WizardPages, TheFolderHintFollowsTheTypeAndAnEarlierInstallation) {
    // The product's executable in the proposed folder makes it look like an earlier installation.
    ASSERT_TRUE(LayOutTree(m_options.installDir, {{L"Glintr7.exe", "7"}}));
    const std::wstring saved =
        L"Pour installer dans un autre dossier, cliquez sur le bouton Parcourir puis sélectionnez le dossier.";
    struct Case {
        const char* what;
        int freshInstall;
        int installType;
        std::wstring hintAtOpening;
    };
    // An update into a folder that holds the product gets IDS_FOLDER_HAS_PRODUCT. A first
    // installation gets the browse hint even though the same executable is there.
    const Case cases[] = {
        {"update in the proposed folder", 0, InstallCurrentUser, LoadResString(IDS_FOLDER_HAS_PRODUCT)},
        {"first installation", 1, InstallAllUsers, saved},
        // Opened with no radio button selected: the portable rule waits for a click.
        {"portable update", 0, InstallPortable, LoadResString(IDS_FOLDER_HAS_PRODUCT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.freshInstall = c.freshInstall;
        m_options.installType = static_cast<InstallType>(c.installType);
        CFolderDlg page(m_options);
        ASSERT_TRUE(page.Create(IDD_FOLDER, &m_frame));
        CWnd hint = page.GetDlgItem(IDC_FOLDER_HINT);
        EXPECT_EQ(Narrow(hint.GetWindowText()), Narrow(c.hintAtOpening));
        EXPECT_EQ(page.GetDlgItem(IDC_DESTINATION).GetWindowText(), m_options.installDir);
        // This relies on the type radio buttons having consecutive ids in the same order as the
        // InstallType values.
        EXPECT_EQ(page.GetDlgItem(IDC_TYPE_CURRENT + c.installType).SendMessage(BM_GETCHECK), BST_CHECKED);

        // Choosing portable empties the destination and shows the portable hint. Going back to all
        // users restores the proposed folder, and the hint again depends on freshInstall.
        page.GetDlgItem(IDC_TYPE_PORTABLE).SendMessage(BM_CLICK);
        EXPECT_EQ(page.GetDlgItem(IDC_DESTINATION).GetWindowText(), L"");
        EXPECT_EQ(Narrow(hint.GetWindowText()), Narrow(LoadResString(IDS_PORTABLE_HINT)));
        page.GetDlgItem(IDC_TYPE_ALLUSERS).SendMessage(BM_CLICK);
        EXPECT_EQ(page.GetDlgItem(IDC_DESTINATION).GetWindowText(), m_options.installDir);
        EXPECT_EQ(Narrow(hint.GetWindowText()), Narrow(c.freshInstall ? saved : LoadResString(IDS_FOLDER_HAS_PRODUCT)));
        // The close check stores the type selected last.
        EXPECT_TRUE(page.DestroyWindow());
        EXPECT_EQ(m_options.installType, InstallAllUsers);
    }
}

TEST_F(WizardPages, TheFinishedLookTellsVersionRestartAndWhereThePortableStarterIs) {
    struct Case {
        const char* what;
        int installType;
        std::wstring installDir;
        int restartNeeded;
        ProductVersion version;
        std::string finished;
        std::string closing;
        std::string check;  // its text; empty: hidden
        int checked;
        std::string portableMessage;  // empty: hidden
    };
    const std::string starter =
        "Pour démarrer la version portable d'Glintora, double-cliquez sur l'icône 'StartGT7' disponible ici :\n";
    const std::string done = "Cliquez sur le bouton Terminer pour quitter cette installation.";
    const std::string restart = Narrow(LoadResString(IDS_RESTART_HINT));
    const std::string restartCheck = "Redémarrer l’ordinateur lorsque je cliquerai sur \"Terminer\"";
    // A needed restart replaces the closing line with IDS_RESTART_HINT and checks the restart box.
    // Portable hides that box, though it stays checked. The portable message names the folder
    // above installDir: "E:\Outils\Glintora 7" gives "E:\Outils", and "E:\Glintora 7\" with its
    // trailing backslash gives "E:".
    const Case cases[] = {
        {"current user",
         InstallCurrentUser,
         L"C:\\Program Files\\Glintora 7",
         0,
         {7, 0, 5, 0},
         "Glintora 7.00.05 a été correctement installé.",
         done,
         "Lancer Glintora 7",
         BST_UNCHECKED,
         ""},
        {"all users, restart needed",
         InstallAllUsers,
         L"C:\\Program Files\\Glintora 7",
         1,
         {7, 12, 3, 4},
         "Glintora 7.12.03 a été correctement installé.",
         restart,
         restartCheck,
         BST_CHECKED,
         ""},
        {"portable",
         InstallPortable,
         L"E:\\Outils\\Glintora 7",
         0,
         {7, 1, 2, 0},
         "Glintora 7.01.02 a été correctement installé.",
         done,
         "",
         BST_UNCHECKED,
         starter + "E:\\Outils"},
        {"portable at a root, restart needed",
         InstallPortable,
         L"E:\\Glintora 7\\",
         1,
         {7, 1, 2, 0},
         "Glintora 7.01.02 a été correctement installé.",
         restart,
         "",
         BST_CHECKED,
         starter + "E:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.installType = static_cast<InstallType>(c.installType);
        m_options.installDir = c.installDir;
        m_options.restartNeeded = c.restartNeeded;
        m_options.productVersion = c.version;
        CStartDlg page;
        ASSERT_TRUE(page.Create(IDD_START, &m_frame));
        page.ShowWindow(SW_SHOW);
        // The installing look comes first, so the finished look has to show the ready line and
        // hint again and reuse or hide IDC_INSTALLING.
        ShowInstallingLook(page);
        EXPECT_FALSE(page.GetDlgItem(IDC_READY_LINE).IsWindowVisible());
        EXPECT_FALSE(page.GetDlgItem(IDC_READY_HINT).IsWindowVisible());
        EXPECT_TRUE(page.GetDlgItem(IDC_INSTALLING).IsWindowVisible());
        EXPECT_FALSE(page.GetDlgItem(IDC_RUN_OR_RESTART).IsWindowVisible());

        ShowFinishedLook(page, m_options);
        EXPECT_TRUE(page.GetDlgItem(IDC_READY_LINE).IsWindowVisible());
        EXPECT_TRUE(page.GetDlgItem(IDC_READY_HINT).IsWindowVisible());
        EXPECT_EQ(Narrow(page.GetDlgItem(IDC_READY_LINE).GetWindowText()), c.finished);
        EXPECT_EQ(Narrow(page.GetDlgItem(IDC_READY_HINT).GetWindowText()), c.closing);
        CWnd check = page.GetDlgItem(IDC_RUN_OR_RESTART);
        EXPECT_EQ(check.IsWindowVisible() != FALSE, !c.check.empty());
        if (!c.check.empty()) {
            EXPECT_EQ(Narrow(check.GetWindowText()), c.check);
        }
        EXPECT_EQ(check.SendMessage(BM_GETCHECK), c.checked) << "the state counts even when hidden";
        CWnd message = page.GetDlgItem(IDC_INSTALLING);
        EXPECT_EQ(message.IsWindowVisible() != FALSE, !c.portableMessage.empty());
        if (!c.portableMessage.empty()) {
            EXPECT_EQ(Narrow(message.GetWindowText()), c.portableMessage);
        }
    }
}

// An installation that left no product in its folder is no success: the page says it failed
// and where, offers nothing to run or restart, and the web page is not opened.
TEST_F(WizardPages, AfterAFailedInstallationTheFinishedLookSaysSo) {
    m_options.installType = InstallAllUsers;
    // A restart is marked as needed here, yet after a failure the restart box stays hidden and
    // unchecked.
    m_options.installDir = L"C:\\Bloque\\Glintora 7";
    m_options.restartNeeded = 1;
    m_options.productVersion = {7, 1, 2, 3};
    m_options.installFailed = 1;
    CStartDlg page;
    ASSERT_TRUE(page.Create(IDD_START, &m_frame));
    page.ShowWindow(SW_SHOW);
    ShowInstallingLook(page);
    ShowFinishedLook(page, m_options);
    EXPECT_EQ(Narrow(page.GetDlgItem(IDC_READY_LINE).GetWindowText()),
              "L'installation d'Glintora 7 a \u00e9chou\u00e9 : le programme n'a pas pu \u00eatre copi\u00e9 dans le "
              "dossier\nC:\\Bloque\\Glintora 7\nV\u00e9rifiez que ce dossier peut \u00eatre cr\u00e9\u00e9 et "
              "modifi\u00e9, puis relancez l'installation.");
    EXPECT_TRUE(page.GetDlgItem(IDC_READY_LINE).IsWindowVisible());
    EXPECT_EQ(Narrow(page.GetDlgItem(IDC_READY_HINT).GetWindowText()),
              "Cliquez sur le bouton Terminer pour quitter cette installation.");
    EXPECT_FALSE(page.GetDlgItem(IDC_RUN_OR_RESTART).IsWindowVisible());
    EXPECT_EQ(page.GetDlgItem(IDC_RUN_OR_RESTART).SendMessage(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_FALSE(page.GetDlgItem(IDC_INSTALLING).IsWindowVisible());
    // These are the values that would open the finish page after a success; a failure alone keeps
    // it closed.
    m_options.uiMode = UiInteractive;
    m_options.freshInstall = 1;
    EXPECT_FALSE(ShouldOpenFinishPage(m_options));

    // With a diagnostic log, the closing line says where it is.
    TempDir dir;
    // The log is started only around ShowFinishedLook, so the closing line must have taken the
    // log's path at that moment.
    StartDiagnosticLog(dir.Path(L"glintora.log"));
    ShowFinishedLook(page, m_options);
    StartDiagnosticLog(L"");
    EXPECT_EQ(Narrow(page.GetDlgItem(IDC_READY_HINT).GetWindowText()),
              "Le journal de l'installation indique ce qui s'est pass\u00e9 :\n" + Narrow(dir.Path(L"glintora.log")));
}

TEST(FinishPage, TheAddressCarriesTheHomePagesQueryAndLanguage) {
    const std::string base = "http://www.morvane.com/gtqx/InstScript.asp";
    struct Case {
        const char* what;
        std::vector<std::wstring> lines;
        std::string address;
    };
    const Case cases[] = {
        {"no file", {}, base},
        {"query and language",
         {L"[InternetShortcut]\n", L"URL=http://www.morvane.com/?src=setup\n",
          L"Update=http://www.morvane.com/upd/fr\n"},
         base + "?src=setup&Lang=FR"},
        {"blanks around the lines",
         {L"  URL=http://x.com/p?a=1&b=2  \r\n", L"\tUpdate=http://x.com/de \n"},
         base + "?a=1&b=2&Lang=DE"},
        {"an update ending in a digit",
         {L"URL=http://x.com/?src=setup\n", L"Update=http://x.com/v7\n"},
         base + "?src=setup"},
        {"a URL without a query", {L"URL=http://x.com/index.html\n", L"Update=http://x.com/it\n"}, base + "?Lang=IT"},
        {"update before URL: replaced", {L"Update=http://x.com/fr\n", L"URL=http://x.com/?src=a\n"}, base + "?src=a"},
        {"update before a URL without query: kept",
         {L"Update=http://x.com/fr\n", L"URL=http://x.com/\n"},
         base + "?Lang=FR"},
        {"the first question mark starts the query", {L"URL=http://x.com/?a=b?c\n"}, base + "?a=b?c"},
        {"other schemes and cases do not count",
         {L"URL=https://x.com/?s=1\n", L"url=http://x.com/?s=2\n", L"Update=ftp://x/fr\n"},
         base},
        {"two updates", {L"Update=http://x.com/fr\n", L"Update=http://x.com/es\n"}, base + "?Lang=FR&Lang=ES"},
        {"characters that cannot stand in an address",
         {L"URL=http://x.com/?n=a b\"c\x00e9\n"},
         base + "?n=a%20b%22c%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Narrow(FinishPageAddress(c.lines)), c.address);
    }
}

TEST(FinishPage, TheFileIsReadInPiecesOfAtMost259Characters) {
    TempDir dir;
    // The URL line is 17 + 300 + 7 = 324 characters, plus its newline.
    const std::string longUrl = "URL=http://x.com/" + std::string(300, 'a') + "?tail=1";
    ASSERT_TRUE(WriteLines(dir.Path(L"HomePage.url"), {"[InternetShortcut]", longUrl, "Update=http://x.com/fr"}, "\n"));
    const auto lines = ReadHomePageLines(dir.Path(L"HomePage.url"));
    // The title line, a first piece of 259 characters, the remaining 66 characters with the
    // newline, and the Update line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), 259u);
    EXPECT_EQ(Narrow(lines[1] + lines[2]), longUrl + "\n");
    // The query's piece does not start with "URL=http://": only the language is passed on.
    EXPECT_EQ(Narrow(FinishPageAddress(lines)), "http://www.morvane.com/gtqx/InstScript.asp?Lang=FR");
    // A missing file gives no lines, which yields the bare address, as in the "no file" case.
    EXPECT_TRUE(ReadHomePageLines(dir.Path(L"none.url")).empty());
}

TEST(FinishPage, OpensOnlyAfterAnInteractiveFirstInstallationOrUpdateWithoutCarriedSettings) {
    struct Case {
        int uiMode, freshInstall, upgradeInstall, configCarried;
        bool opens;
    };
    // The page opens only in interactive mode, after a first installation or an update, and only
    // when no settings were carried over.
    const Case cases[] = {
        {UiInteractive, 1, 0, 0, true},  {UiInteractive, 0, 1, 0, true}, {UiInteractive, 0, 0, 0, false},
        {UiInteractive, 1, 0, 1, false}, {UiSilent, 1, 0, 0, false},     {UiSilentFinish, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SetupOptions o = StartupOptions();
        o.uiMode = static_cast<UiMode>(c.uiMode);
        o.freshInstall = c.freshInstall;
        o.upgradeInstall = c.upgradeInstall;
        o.configCarried = c.configCarried;
        EXPECT_EQ(ShouldOpenFinishPage(o), c.opens)
            << c.uiMode << " " << c.freshInstall << " " << c.upgradeInstall << " " << c.configCarried;
    }
}

TEST(GroupNames, TrimmedAndComparedByTheirLastPart) {
    // Blanks, tabs, CR and LF are removed at both ends, inner backslashes are kept, and a name
    // made only of blanks becomes empty.
    EXPECT_EQ(TrimmedName(L" \t Outils\\Glintora \r\n"), L"Outils\\Glintora");
    EXPECT_EQ(TrimmedName(L"   "), L"");
    // Takes the part after the last backslash and lowercases it, non-ASCII letters included.
    // Without a backslash the whole string is taken.
    EXPECT_EQ(LowerLastPart(L"C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Démarrage"),
              L"démarrage");
    EXPECT_EQ(LowerLastPart(L"StartUp"), L"startup");
    EXPECT_EQ(LowerLastPart(L""), L"");
}

}  // namespace
