// The wizard frame driven like a user would: its own thread runs it modally, the test clicks
// its buttons by control id and reads texts, visibility and captions back. The installation
// step is observed, not run, except for the portable path, which installs into a test folder
// and touches neither the registry nor the start menu. Serial: run beside the tests that install
// and uninstall in the same prefix, the real folder browser here sometimes never reached the
// folder asked for, and their relocated uninstallers sometimes did not start in time.
#include "core/setup_options.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "support/options.h"
#include "support/payload_builder.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

constexpr int kNoAction = 0;

std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// The colours of a rectangle of a device context, read into a 32-bit picture.
std::vector<DWORD> PixelsOf(HDC source, int width, int height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP target = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (target != nullptr) {
        HGDIOBJ old = SelectObject(memory, target);
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        for (const DWORD* p = first; p != first + width * height; ++p) pixels.push_back(*p & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(target);
    }
    DeleteDC(memory);
    return pixels;
}

// A short folder of its own: the folder browser of Wine cannot select a path through a folder
// with a name as long as a test's.
class ShortTempDir {
public:
    ShortTempDir() {
        static int counter = 0;
        CreateDirectoryW(L"C:\\glt-tests", nullptr);
        m_path = L"C:\\glt-tests\\wz" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
        RemoveTree(m_path);
        if (!CreateDirectoryW(m_path.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << Narrow(m_path);
    }
    ~ShortTempDir() { RemoveTree(m_path); }
    ShortTempDir(const ShortTempDir&) = delete;
    ShortTempDir& operator=(const ShortTempDir&) = delete;
    const std::wstring& path() const { return m_path; }
    std::wstring Path(const std::wstring& relative) const { return m_path + L"\\" + relative; }

private:
    std::wstring m_path;
};

class WizardFrame : public ::testing::Test {
protected:
    void SetUp() override {
        m_options = WizardOptions();
        ASSERT_TRUE(CreateDirectoryW(m_dir.Path(L"Programs").c_str(), nullptr));
        m_options.installDir = m_dir.Path(L"Programs\\Glintora 7");
        m_options.sourceDir = m_dir.Path(L"Payload");
        ASSERT_TRUE(BuildPayload(m_options.sourceDir,
                                 {{L"Glintr7.exe", "product"},
                                  {L"StartGT7.exe", "starter"},
                                  {L"agreement.txt", std::string("A\0c\0c\0o\0r\0d\0", 12)}},
                                 {"File Copy: Glintr7.exe", "File Copy prt: StartGT7.exe"}));
    }

    // From the welcome page with Next ("Oui" on the agreement) up to the page.
    static void NextTo(WizardDriver& w, WizardPage page) {
        for (int i = 0; i < 6 && w.Page() != page; ++i) ASSERT_TRUE(w.Click(IDOK));
        ASSERT_EQ(w.Page(), page) << PageName(w.Page());
    }

    static RECT PictureInFrame(const WizardDriver& w) {
        RECT r = {};
        GetWindowRect(GetDlgItem(w.frame(), IDC_SIDE_PICTURE), &r);
        MapWindowPoints(nullptr, w.frame(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    ShortTempDir m_dir;

    SetupOptions m_options;
};

TEST_F(WizardFrame, NextAndBackMoveThroughThePagesWithTheirButtonsCaptionsAndPlaces) {
    const std::wstring title = L"Glintora - Installation";
    const std::wstring agreementCaption = L"Veuillez accepter l'accord de licence";
    struct Step {
        int action;
        WizardPage page;
    };
    const Step steps[] = {
        {kNoAction, WizardPage::Welcome}, {IDOK, WizardPage::Agreement},  {IDC_BACK, WizardPage::Welcome},
        {IDOK, WizardPage::Agreement},    {IDOK, WizardPage::Folder},     {IDC_BACK, WizardPage::Agreement},
        {IDOK, WizardPage::Folder},       {IDOK, WizardPage::Group},      {IDOK, WizardPage::Ready},
        {IDC_BACK, WizardPage::Group},    {IDC_BACK, WizardPage::Folder}, {IDOK, WizardPage::Group},
        {IDOK, WizardPage::Ready},
    };
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    const RECT picture = PictureInFrame(w);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << ", expecting the " << PageName(step.page) << " page");
        if (step.action != kNoAction) {
            ASSERT_TRUE(w.Click(step.action));
        }
        ASSERT_EQ(w.Page(), step.page) << PageName(w.Page());
        const bool agreement = step.page == WizardPage::Agreement;
        EXPECT_EQ(w.Visible(IDC_BACK), step.page != WizardPage::Welcome);
        EXPECT_TRUE(w.Enabled(IDC_BACK));
        EXPECT_TRUE(w.Enabled(IDOK));
        EXPECT_TRUE(w.Enabled(IDCANCEL));
        EXPECT_EQ(Narrow(w.Text(IDOK)), agreement ? "Oui" : "&Suivant >");
        EXPECT_EQ(Narrow(w.Text(IDCANCEL)), agreement ? "Non" : "Annuler");
        EXPECT_EQ(Narrow(w.Caption()), Narrow(agreement ? agreementCaption : title));
        EXPECT_EQ(w.Visible(IDC_SIDE_PICTURE), !agreement);
        const POINT origin = w.PageOrigin();
        EXPECT_EQ(origin.x, agreement ? 4 : picture.right + 4);
        EXPECT_EQ(origin.y, agreement ? 4 : picture.top);
        EXPECT_EQ(GetWindow(w.frame(), GW_CHILD), w.PageWindow()) << "the page is not at the top of the Z order";
    }

    // The installation: installing look painted, every button disabled, the wait cursor.
    ASSERT_TRUE(w.Click(IDOK));
    const InstallMoment m = w.moment();
    EXPECT_EQ(w.installCalls(), 1);
    EXPECT_EQ(m.page, WizardPage::Installing) << PageName(m.page);
    EXPECT_TRUE(m.pagePainted);
    EXPECT_FALSE(m.backEnabled);
    EXPECT_FALSE(m.nextEnabled);
    EXPECT_FALSE(m.cancelEnabled);
    EXPECT_TRUE(m.waitCursor);

    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    EXPECT_EQ(Narrow(w.Text(IDOK)), "&Terminer >");
    EXPECT_TRUE(w.Enabled(IDOK));
    EXPECT_FALSE(w.Enabled(IDC_BACK));
    EXPECT_FALSE(w.Enabled(IDCANCEL));
    EXPECT_EQ(Narrow(w.Caption()), Narrow(title));
    EXPECT_EQ(w.PageOrigin().x, picture.right + 4);

    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);
    EXPECT_EQ(w.installCalls(), 1);
}

// What the screen shows inside the picture's sunken border is bitmap 101 pixel for pixel: a
// border that takes its room from the picture's own size makes the control shrink the picture
// by two pixels each way, which merges rows and columns into stray colours.
TEST_F(WizardFrame, TheSidePictureShowsItsBitmapOneToOneInsideItsBorder) {
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    w.Sync();
    HWND picture = GetDlgItem(w.frame(), IDC_SIDE_PICTURE);
    ASSERT_TRUE(IsWindowVisible(picture));

    // A copy of the bitmap as the control loads it, so that nothing is selected into two
    // device contexts at once.
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SIDE_PICTURE));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    RECT client, window;
    GetClientRect(picture, &client);
    GetWindowRect(picture, &window);
    EXPECT_EQ(client.right, bm.bmWidth);
    EXPECT_EQ(client.bottom, bm.bmHeight);
    EXPECT_GT(window.right - window.left, client.right) << "the sunken border is gone";
    EXPECT_GT(window.bottom - window.top, client.bottom) << "the sunken border is gone";

    const int width = std::min<int>(client.right, bm.bmWidth), height = std::min<int>(client.bottom, bm.bmHeight);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const std::vector<DWORD> expected = PixelsOf(memory, width, height);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ASSERT_EQ(expected.size(), static_cast<size_t>(width * height));
    // Read from the screen, where the frame's thread paints it when it gets to it.
    std::vector<DWORD> shown;
    size_t wrong = 0, first = 0;
    WaitUntil(
        [&] {
            HDC screen = GetDC(picture);
            shown = PixelsOf(screen, width, height);
            ReleaseDC(picture, screen);
            if (shown.size() != expected.size()) return false;
            wrong = 0;
            first = shown.size();
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] != expected[i] && wrong++ == 0) first = i;
            }
            return wrong == 0;
        },
        5000, 100);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(wrong, 0u) << "first at x=" << first % width << " y=" << first / width << ": 0x" << std::hex
                         << (wrong ? shown[first] : 0) << " instead of 0x" << (wrong ? expected[first] : 0);
}

TEST_F(WizardFrame, CancellingAsksAndOnlyYesEndsTheWizard) {
    struct Case {
        const char* what;
        WizardPage page;
        int answer;
    };
    const Case cases[] = {
        {"No on the agreement page", WizardPage::Agreement, IDNO},
        {"Yes on the agreement page", WizardPage::Agreement, IDYES},
        {"No on the folder page", WizardPage::Folder, IDNO},
        {"Yes on the welcome page", WizardPage::Welcome, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardDriver w(m_options);
        ASSERT_TRUE(w.Start());
        NextTo(w, c.page);
        const std::wstring next = w.Text(IDOK), cancel = w.Text(IDCANCEL), caption = w.Caption();
        MessageBoxAnswerer answers(GetCurrentProcessId(), {c.answer});
        ASSERT_TRUE(w.Click(IDCANCEL));
        ASSERT_TRUE(answers.WaitFor(1, 5000));
        const RecordedBox box = answers.Boxes()[0];
        EXPECT_EQ(Narrow(box.text), "Voulez-vous vraiment annuler l'installation d'Glintora 7 ?");
        EXPECT_EQ(Narrow(box.caption), "Glintora - Installation");
        EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box.defaultButton, IDNO);
        EXPECT_EQ(Narrow(box.icon), "question");
        if (c.answer == IDYES) {
            EXPECT_EQ(w.WaitResult(), IDCANCEL);
        } else {
            w.Sync();
            EXPECT_FALSE(w.Ended());
            EXPECT_EQ(w.Page(), c.page) << PageName(w.Page());
            EXPECT_EQ(w.Text(IDOK), next);
            EXPECT_EQ(w.Text(IDCANCEL), cancel);
            EXPECT_EQ(w.Caption(), caption);
        }
        EXPECT_EQ(w.installCalls(), 0);
    }
}

TEST_F(WizardFrame, TheGroupPageRefusesShortAndStartupNamesForwardsAndBackwards) {
    wchar_t startup[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, 0, startup)));
    const std::wstring startupName = LastPart(startup);
    ASSERT_GE(startupName.size(), 3u) << Narrow(startup);
    std::wstring shouted = startupName;
    CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));

    const std::wstring tooShort = LoadResString(IDS_GROUP_TOO_SHORT);
    const std::wstring isStartup = LoadResString(IDS_GROUP_IS_STARTUP);
    ASSERT_FALSE(tooShort.empty());
    ASSERT_FALSE(isStartup.empty());
    struct Case {
        std::wstring typed;
        std::wstring message;
    };
    const Case refused[] = {
        {L"ab", tooShort},
        {L"  ab  ", tooShort},
        {L"   ", tooShort},
        {L"", tooShort},
        {startupName, isStartup},
        {shouted, isStartup},
        {L" " + startupName + L" ", isStartup},
    };

    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Group);
    EXPECT_EQ(Narrow(w.PageText(IDC_GROUP_NAME)), "Glintora 7");
    EXPECT_EQ(w.PageCheck(IDC_AUTOSTART), BST_UNCHECKED);
    EXPECT_EQ(w.PageCheck(IDC_DESKTOP_ICON), BST_CHECKED);
    // Ticked and unticked on the page: stored only by a close that succeeds.
    ASSERT_TRUE(w.ClickOnPage(IDC_AUTOSTART));
    ASSERT_TRUE(w.ClickOnPage(IDC_DESKTOP_ICON));

    MessageBoxAnswerer answers(GetCurrentProcessId(), std::vector<int>(2 * std::size(refused), IDOK));
    size_t seen = 0;
    for (const Case& c : refused) {
        for (int button : {IDOK, IDC_BACK}) {
            SCOPED_TRACE(testing::Message()
                         << "\"" << Narrow(c.typed) << "\" with " << (button == IDOK ? "Next" : "Back"));
            w.SetPageText(IDC_GROUP_NAME, c.typed);
            ASSERT_TRUE(w.Click(button));
            ASSERT_TRUE(answers.WaitFor(++seen, 5000));
            const RecordedBox box = answers.Boxes().back();
            EXPECT_EQ(Narrow(box.text), Narrow(c.message));
            EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
            w.Sync();
            EXPECT_EQ(w.Page(), WizardPage::Group) << PageName(w.Page());
            EXPECT_EQ(w.PageText(IDC_GROUP_NAME), c.typed) << "the edit shows the text as typed";
            EXPECT_EQ(Narrow(w.Text(IDOK)), "&Suivant >");
            EXPECT_EQ(Narrow(m_options.groupName), "Glintora 7");
            EXPECT_EQ(m_options.autoStart, 0);
            EXPECT_EQ(m_options.desktopIcon, 1);
        }
    }

    // Mended: stored trimmed, with the check boxes; Back comes back to what was stored.
    w.SetPageText(IDC_GROUP_NAME, L"  " + startupName + L" 2\\Glintora \t");
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    EXPECT_EQ(Narrow(m_options.groupName), Narrow(startupName + L" 2\\Glintora"));
    EXPECT_EQ(m_options.autoStart, 1);
    EXPECT_EQ(m_options.desktopIcon, 0);
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Group) << PageName(w.Page());
    EXPECT_EQ(Narrow(w.PageText(IDC_GROUP_NAME)), Narrow(startupName + L" 2\\Glintora"));
    EXPECT_EQ(w.PageCheck(IDC_AUTOSTART), BST_CHECKED);
    EXPECT_EQ(w.PageCheck(IDC_DESKTOP_ICON), BST_UNCHECKED);
    w.SetPageText(IDC_GROUP_NAME, L"a b");  // three characters with a blank inside
    ASSERT_TRUE(w.Click(IDC_BACK));
    EXPECT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    EXPECT_EQ(Narrow(m_options.groupName), "a b");
    EXPECT_EQ(answers.Boxes().size(), seen) << "an accepted name showed a message";
}

TEST_F(WizardFrame, PortablePathSkipsTheGroupPageBothWaysAndInstallsBesideItsStarter) {
    const std::wstring removable = m_dir.Path(L"Removable");
    ASSERT_TRUE(CreateDirectoryW(removable.c_str(), nullptr));
    const std::wstring proposed = m_options.installDir;
    WizardDriver w(m_options, -1, true);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Folder);
    EXPECT_EQ(w.PageText(IDC_DESTINATION), proposed);

    // The portable type before any Browse: no destination, and no leaving the page.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), "");
    EXPECT_EQ(Narrow(w.PageText(IDC_FOLDER_HINT)), Narrow(LoadResString(IDS_PORTABLE_HINT)));
    {
        MessageBoxAnswerer answers(GetCurrentProcessId(), {IDOK, IDOK});
        for (int button : {IDOK, IDC_BACK}) {
            ASSERT_TRUE(w.Click(button));
            w.Sync();
            EXPECT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
        }
        ASSERT_TRUE(answers.WaitFor(2, 5000));
        for (const RecordedBox& box : answers.Boxes()) {
            EXPECT_EQ(Narrow(box.text),
                      "Veuillez tout d’abord cliquer sur le bouton Parcourir puis sélectionner le "
                      "dossier pour l’installation portable.");
            EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        }
        EXPECT_EQ(m_options.installType, InstallCurrentUser) << "a refused close stored the type";
    }

    // A folder chosen for the portable type always gets the product's folder name, even empty.
    const auto browsed = w.Browse(removable);
    ASSERT_TRUE(browsed.selected) << "the browser showed \"" << Narrow(browsed.lastShown) << "\", first \""
                                  << Narrow(browsed.preselectedName) << "\"";
    const std::wstring portableDir = removable + L"\\Glintora 7";
    EXPECT_EQ(Narrow(m_options.installDir), Narrow(portableDir));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    EXPECT_EQ(Narrow(w.PageText(IDC_FOLDER_HINT)), Narrow(LoadResString(IDS_PORTABLE_HINT)));
    // Another type and back keeps the chosen folder while the page lives.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));

    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    EXPECT_EQ(m_options.installType, InstallPortable);
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    EXPECT_EQ(w.PageCheck(IDC_TYPE_PORTABLE), BST_CHECKED);
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    // A new page: the flag is reset, so the portable button blanks the destination again.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), "");
    ASSERT_TRUE(w.Browse(removable).selected);
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());

    ASSERT_TRUE(w.Click(IDOK, 60000));
    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    EXPECT_EQ(w.installCalls(), 1);
    EXPECT_EQ(Narrow(w.PageText(IDC_INSTALLING)),
              "Pour démarrer la version portable d'Glintora, double-cliquez sur l'icône 'StartGT7' disponible ici :\n" +
                  Narrow(removable));
    EXPECT_TRUE(w.PageVisible(IDC_INSTALLING));
    EXPECT_FALSE(w.PageVisible(IDC_RUN_OR_RESTART));
    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);

    EXPECT_EQ(ReadFileBytes(portableDir + L"\\Glintr7.exe"), "product");
    EXPECT_EQ(ReadFileBytes(removable + L"\\StartGT7.exe"), "starter");
    EXPECT_TRUE(Exists(portableDir + L"\\GltUnInst.log"));
    EXPECT_FALSE(Exists(proposed)) << "the proposed folder was made and left";
}

TEST_F(WizardFrame, TheBrowserChoiceDecidesTheFolderOrIsRefused) {
    const std::wstring older = m_dir.Path(L"Older"), full = m_dir.Path(L"Full"), empty = m_dir.Path(L"Empty"),
                       product = m_dir.Path(L"Product");
    ASSERT_TRUE(LayOutTree(older, {{L"Glintr6.exe", "6"}, {L"readme.txt", "x"}}));
    ASSERT_TRUE(LayOutTree(full, {{L"notes.txt", "x"}}));
    ASSERT_TRUE(LayOutTree(empty, {}));
    ASSERT_TRUE(LayOutTree(product, {{L"Glintr7.exe", "7"}, {L"other.dll", "x"}}));
    const std::wstring proposed = m_options.installDir;
    struct Case {
        const char* what;
        std::wstring chosen;
        std::wstring installDir;  // afterwards
        bool refused;
        bool chosenStays;
        bool makeInBrowser;
    };
    const Case cases[] = {
        {"a folder of version 6", older, proposed, true, true, false},
        {"a folder with files", full, full + L"\\Glintora 7", false, true, false},
        {"a folder holding the product", product, product, false, true, false},
        {"an empty folder that was there: taken and kept", empty, empty, false, true, false},
        {"a folder made in the browser: taken, removed until the installation makes it", full, L"", false, false, true},
    };
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.installDir = proposed;
        ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));  // shows installDir again
        MessageBoxAnswerer answers(GetCurrentProcessId(), {IDOK});
        const auto browsed = w.Browse(c.chosen, c.makeInBrowser);
        ASSERT_TRUE(browsed.opened);
        ASSERT_TRUE(browsed.selected);
        ASSERT_EQ(c.makeInBrowser, !browsed.madeName.empty());
        const std::wstring chosen = c.makeInBrowser ? c.chosen + L"\\" + browsed.madeName : c.chosen;
        const std::wstring expected = c.makeInBrowser ? chosen : c.installDir;
        EXPECT_EQ(Narrow(browsed.title), Narrow(LoadResString(IDS_BROWSE_TITLE)));
        // Where the browser opens is the callback's preselection, held in wizard_pages_test: Wine's
        // browser does not always honour it while other programs keep the machine busy.
        if (c.refused) {
            ASSERT_TRUE(answers.WaitFor(1, 5000));
            EXPECT_EQ(Narrow(answers.Boxes()[0].text), Narrow(LoadResString(IDS_OLDER_VERSION_FOLDER)));
        }
        w.Sync();
        EXPECT_EQ(answers.Boxes().size(), c.refused ? 1u : 0u);
        EXPECT_EQ(Narrow(m_options.installDir), Narrow(expected));
        EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(expected));
        EXPECT_EQ(Exists(chosen), c.chosenStays);
        EXPECT_FALSE(Exists(proposed)) << "made for the browser and not removed";
    }
    // Cancelling the browser changes nothing.
    m_options.installDir = full + L"\\Glintora 7";
    const auto cancelled = w.Browse(L"");
    ASSERT_TRUE(cancelled.opened);
    w.Sync();
    EXPECT_EQ(Narrow(m_options.installDir), Narrow(full + L"\\Glintora 7"));
    EXPECT_FALSE(Exists(full + L"\\Glintora 7")) << "made for the browser and not removed";
    // The user's own empty folder, proposed again and browsed from, is not taken away.
    m_options.installDir = empty;
    const auto again = w.Browse(L"");
    ASSERT_TRUE(again.opened);
    w.Sync();
    EXPECT_TRUE(Exists(empty));
}

TEST_F(WizardFrame, SilentFinishOpensOnTheFinishedPageAndInstallsNothing) {
    m_options.uiMode = UiSilentFinish;
    WizardDriver w(m_options, 4);
    ASSERT_TRUE(w.Start());
    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    EXPECT_FALSE(w.Enabled(IDC_BACK));
    EXPECT_FALSE(w.Enabled(IDCANCEL));
    EXPECT_TRUE(w.Enabled(IDOK));
    EXPECT_EQ(Narrow(w.Text(IDOK)), "&Terminer >");
    EXPECT_EQ(Narrow(w.PageText(IDC_READY_LINE)), "Glintora 7.01.02 a été correctement installé.");
    EXPECT_EQ(w.installCalls(), 0);

    // Nothing is left to cancel: the close box and Escape do nothing.
    MessageBoxAnswerer answers(GetCurrentProcessId(), {IDNO, IDNO});
    PostMessageW(w.frame(), WM_CLOSE, 0, 0);
    PostMessageW(w.frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Sleep(300);
    w.Sync();
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_FALSE(w.Ended());

    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);
    EXPECT_TRUE(w.OpenedAddresses().empty()) << "a silent installation opened the web page";
}

TEST_F(WizardFrame, FinishingStoresTheCheckBoxAndOpensThePageAfterAFirstInstallation) {
    ASSERT_TRUE(LayOutTree(
        m_options.installDir,
        {{L"HomePage.url",
          "[InternetShortcut]\nURL=http://www.morvane.com/?src=setup\nUpdate=http://www.morvane.com/upd/fr\n"}}));
    struct Case {
        const char* what;
        int restartNeeded;
        int freshInstall;
        bool tick;  // flip the check box before finishing
        int runAfter;
        bool opens;
        bool portable = false;
    };
    const Case cases[] = {
        {"first installation, run left unticked", 0, 1, false, 0, true},
        {"first installation, run ticked", 0, 1, true, 1, true},
        {"restart ticked by the page", 1, 1, false, 1, true},
        {"restart unticked by the user, same version again", 1, 0, true, 0, false},
        // Hidden for a portable copy, the ticked box still asks for the restart.
        {"portable, restart needed", 1, 1, false, 1, true, true},
        {"portable, no restart needed", 0, 1, false, 0, true, true},
    };
    const InstallType type = m_options.installType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.restartNeeded = c.restartNeeded;
        m_options.freshInstall = c.freshInstall;
        m_options.installType = c.portable ? InstallPortable : type;
        m_options.runAfter = -1;
        WizardDriver w(m_options, 4);
        ASSERT_TRUE(w.Start());
        ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
        EXPECT_EQ(w.installCalls(), 1);
        EXPECT_EQ(w.PageVisible(IDC_RUN_OR_RESTART), !c.portable);
        EXPECT_EQ(w.PageCheck(IDC_RUN_OR_RESTART), c.restartNeeded ? BST_CHECKED : BST_UNCHECKED);
        if (c.tick) {
            ASSERT_TRUE(w.ClickOnPage(IDC_RUN_OR_RESTART));
        }
        ASSERT_TRUE(w.Click(IDOK));
        EXPECT_EQ(w.WaitResult(), IDOK);
        EXPECT_EQ(m_options.runAfter, c.runAfter);
        EXPECT_EQ(w.OpenedAddresses(),
                  c.opens ? std::vector<std::wstring>{L"http://www.morvane.com/gtqx/InstScript.asp?src=setup&Lang=FR"}
                          : std::vector<std::wstring>{});
    }
}

}  // namespace
