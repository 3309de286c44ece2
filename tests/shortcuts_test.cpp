// Shell links written into private folders and read back through the shell, and the program
// group with its shortcuts made below folders that stand for the shell's folders. The real
// start menu, desktop and start-up folders are in shortcuts_serial_test.
#include "install/shortcuts.h"

#include "core/installation_log.h"
#include "core/setup_options.h"

#include "support/shell_links.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <io.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// The caption that the SetPath failure box must carry.
const std::wstring kCaption = L"Glintora - Installation";
// What CreateShortcut returns when the target or the link path is longer than it takes. The buffer
// test shows the limits as 511 characters for a target and 259 for a link.
const HRESULT kTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

// True only when the attributes can be read and the directory bit is set. A missing path gives
// INVALID_FILE_ATTRIBUTES and so false. This is how the clean-up tells a folder from a file.
bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path of exactly length characters below folder, in components the file system takes.
std::wstring PathOfLength(const std::wstring& folder, size_t length, const std::wstring& extension = L"") {
    // Needs a length of at least folder.size() + 1 + extension.size(), since the fill count below
    // is unsigned. For example, with a 40-character folder, length 260 and ".lnk", one
    // 200-character component is added (245 < 260), giving 240. Then 240 + 205 is not below 260,
    // so the loop stops.
    std::wstring path = folder;
    while (path.size() + 1 + 200 + extension.size() < length) path += L"\\" + std::wstring(199, L'd');
    // Continuing the example: the backslash makes 241 characters, 260 - 241 - 4 = 15 'n' follow,
    // and ".lnk" brings the total to exactly 260. The loop condition keeps the last name at no
    // more than 200 characters plus the extension.
    path += L"\\";
    path += std::wstring(length - path.size() - extension.size(), L'n');
    return path + extension;
}

// Every box is recorded and answered with OK.
class AnsweredBoxes {
public:
    AnsweredBoxes() = default;
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    // Only the texts, in recorded order. Tests that expect no box compare this with empty.
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const RecordedBox& box : m_boxes.Boxes()) texts.push_back(box.text);
        return texts;
    }
    // The full records, with caption, buttons and icon, returned by value as they stand at the
    // call. The SetPath test compares the count before and after each call.
    std::vector<RecordedBox> Boxes() const { return m_boxes.Boxes(); }

private:
    // Fifty OK answers, enough for the three boxes the SetPath test raises.
    MessageBoxAnswerer m_boxes{GetCurrentProcessId(), std::vector<int>(50, IDOK)};
};

// A folder with an installation folder (holding the product and its help) and a folder for
// the links.
class CreateShortcutTest : public ::testing::Test {
protected:
    // The product and help files exist, so the links point at real files. An ASSERT here stops the
    // test before its body runs.
    void SetUp() override {
        m_install = m_dir.Path(L"install");
        m_links = m_dir.Path(L"links");
        ASSERT_TRUE(CreateDirectoryW(m_install.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_links.c_str(), nullptr));
        ASSERT_TRUE(m_dir.WriteFile(L"install\\Glintr7.exe", "MZ"));
        ASSERT_TRUE(m_dir.WriteFile(L"install\\Glintr7Man.chm", "ITSF"));
    }

    // CreateShortcut's last argument is m_install, and the log it writes lies there. The test of
    // an unsaved link shows that no file is created until a link is saved.
    std::vector<std::wstring> Log() const { return ReadLogLines(m_install + L"\\GltUnInst.log"); }

    // Lives as long as the fixture, so every box raised during the test body is recorded.
    AnsweredBoxes m_state;
    TempDir m_dir;
    std::wstring m_install, m_links;
};

// Each case writes its own numbered link and reads it back through the shell. It checks that
// quotes around the target, even unbalanced ones, are dropped, and that null arguments or working
// folder read back as empty.
TEST_F(CreateShortcutTest, WritesTheLinkAsAskedAndLogsIt) {
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    const std::wstring pictures = m_dir.path();
    struct Case {
        const char* what;
        std::wstring target;
        std::wstring description;
        int showCommand;
        const wchar_t* arguments;
        const wchar_t* workingFolder;
        std::wstring storedTarget;
    };
    // The non-ASCII description checks that wide characters survive the round trip. The empty
    // arguments in the last case should read back like null ones.
    const Case cases[] = {
        {"plain, as the installation asks", exe, L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"quoted", L"\"" + exe + L"\"", L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"leading quote only", L"\"" + exe, L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"trailing quote only", exe + L"\"", L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"everything given", exe, L"Capture d'\u00e9cran", SW_SHOWMAXIMIZED, L"-regonly", pictures.c_str(), exe},
        {"minimised", m_install + L"\\Glintr7Man.chm", L"Aide", SW_SHOWMINNOACTIVE, L"", m_install.c_str(),
         m_install + L"\\Glintr7Man.chm"},
    };
    std::vector<std::wstring> expectedLog;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Numbered from 1, so each case has its own file and its own log line.
        const std::wstring link = m_links + L"\\link" + std::to_wstring(++n) + L".lnk";
        EXPECT_EQ(CreateShortcut(c.target, link, c.description, c.showCommand, c.arguments, c.workingFolder, m_install),
                  S_OK);
        // One shell-link line per saved link, in the order of creation.
        expectedLog.push_back(kShellLink + link);

        const auto read = ReadShellLink(link);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Narrow(read->target), Narrow(c.storedTarget));
        EXPECT_EQ(Narrow(read->description), Narrow(c.description));
        EXPECT_EQ(read->showCommand, c.showCommand);
        EXPECT_EQ(Narrow(read->arguments), Narrow(c.arguments ? c.arguments : L""));
        EXPECT_EQ(Narrow(read->workingFolder), Narrow(c.workingFolder ? c.workingFolder : L""));
    }
    // Checked once after all cases, so a dropped or reordered line fails.
    EXPECT_EQ(Log(), expectedLog);
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

// The second call writes to the same path, so both its target and its empty description replace
// the first call's.
TEST_F(CreateShortcutTest, ReplacesAnEarlierLinkOfTheSameName) {
    const std::wstring link = m_links + L"\\Glintora 7.lnk";
    ASSERT_EQ(CreateShortcut(m_install + L"\\Glintr7Man.chm", link, L"old", SW_SHOWNORMAL, nullptr, nullptr, m_install),
              S_OK);
    ASSERT_EQ(CreateShortcut(m_install + L"\\Glintr7.exe", link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install),
              S_OK);
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(m_install + L"\\Glintr7.exe"));
    EXPECT_EQ(Narrow(read->description), "");
}

// 511 and 259 characters are taken and one more is refused, for the target and for the link alike.
// A refusal leaves no file and no log line.
TEST_F(CreateShortcutTest, RefusesPathsLongerThanItsBuffersWithoutAnyTrace) {
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    struct Case {
        size_t targetLength;  // 0: the product
        size_t linkLength;    // 0: a short one
        bool accepted;
    };
    const Case cases[] = {
        {511, 0, true}, {512, 0, false}, {0, 259, true}, {0, 260, false}, {512, 260, false},
    };
    std::vector<std::wstring> expectedLog;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.targetLength << ", link " << c.linkLength);
        // The long target is never created, so the accepted 511 case also shows that the target
        // need not exist.
        const std::wstring target = c.targetLength ? PathOfLength(m_install, c.targetLength) : exe;
        // n is incremented in both branches, so every link gets its own name. A long link sits
        // below its own numbered folder under m_links.
        const std::wstring link = c.linkLength
                                      ? PathOfLength(m_links + L"\\" + std::to_wstring(++n), c.linkLength, L".lnk")
                                      : m_links + L"\\short" + std::to_wstring(++n) + L".lnk";
        // Guards the boundary: if PathOfLength counted wrongly, the case would not test the
        // intended length.
        ASSERT_EQ(target.size(), c.targetLength ? c.targetLength : exe.size());
        if (c.linkLength) {
            ASSERT_EQ(link.size(), c.linkLength);
        }
        // The link's folder exists: only the length can stop it.
        const std::wstring folder = link.substr(0, link.rfind(L'\\'));
        // The result is ignored because the folder may already exist. For a short link it is
        // m_links itself.
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(Exists(folder));

        const HRESULT hr = CreateShortcut(target, link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install);
        if (c.accepted) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(Exists(link));
            expectedLog.push_back(kShellLink + link);
        } else {
            // Refused with the length error, and no file is left behind.
            EXPECT_EQ(hr, kTooLong);
            EXPECT_FALSE(Exists(link));
        }
        // Checked after every case, so a refused case that wrote a line fails at once.
        EXPECT_EQ(Log(), expectedLog);
    }
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

// Three ways to fail the save: a folder that does not exist, a file used as a folder, and an empty
// path. None of them may create the log at all.
TEST_F(CreateShortcutTest, ALinkThatCannotBeSavedIsNotLogged) {
    ASSERT_TRUE(m_dir.WriteFile(L"links\\plain file", "x"));
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    // Whatever the reason, the result only has to be a failure; the code is not checked.
    const std::wstring linkPaths[] = {
        m_links + L"\\no such folder\\Glintora 7.lnk",
        m_links + L"\\plain file\\Glintora 7.lnk",
        L"",
    };
    for (const std::wstring& link : linkPaths) {
        SCOPED_TRACE(Narrow(link));
        EXPECT_TRUE(FAILED(CreateShortcut(exe, link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install)));
        // An empty path names no file to look for.
        if (!link.empty()) {
            EXPECT_FALSE(Exists(link));
        }
    }
    EXPECT_FALSE(Exists(m_install + L"\\GltUnInst.log"));
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

TEST_F(CreateShortcutTest, AFailingSetPathIsShownInEveryModeAndTheLinkStillMade) {
    // A target of blanks only is one that the shell link object refuses; find out first that
    // it does so here, so that the test shows the program's answer to a real failure.
    const std::wstring blanks = L"   ";
    {
        // The probe needs its own COM initialisation, ended again before the code under test runs.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        IShellLinkW* probe = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&probe)),
                  S_OK);
        const HRESULT refused = probe->SetPath(blanks.c_str());
        probe->Release();
        CoUninitialize();
        // GTEST_SKIP ends the test here, so a shell that takes blanks yields a skip and not a
        // false pass.
        if (SUCCEEDED(refused)) GTEST_SKIP() << "SetPath takes a target of blanks on this system";
    }

    // The box is expected in the silent modes as well as the interactive one.
    const int modes[] = {UiInteractive, UiSilent, UiSilentFinish};
    std::vector<std::wstring> expectedLog;
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        // The count is taken per mode, so each call must add exactly one box.
        const size_t before = m_state.Boxes().size();
        const std::wstring link = m_links + L"\\mode" + std::to_wstring(mode) + L".lnk";
        // Quoted, so that the quotes are gone before the shell sees the blanks.
        EXPECT_EQ(CreateShortcut(L"\"" + blanks + L"\"", link, L"kept", SW_SHOWMAXIMIZED, L"-a", m_install.c_str(),
                                 m_install),
                  S_OK);
        // The call still returns S_OK, so this box is the only sign of the failure.
        const auto boxes = m_state.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(Narrow(boxes.back().text), "SetPath failed!");
        EXPECT_EQ(Narrow(boxes.back().caption), Narrow(kCaption));
        EXPECT_EQ(boxes.back().buttons, std::vector<int>{IDOK});
        // Wine shows a blank icon control in a box without icon: no system icon is what counts.
        EXPECT_TRUE(!boxes.back().hasIcon || boxes.back().icon == L"other") << Narrow(boxes.back().icon);

        // The rest of the request went through, and the saved link is logged.
        const auto read = ReadShellLink(link);
        ASSERT_TRUE(read.has_value());
        // The target is not checked: only the fields set after the failed SetPath are.
        EXPECT_EQ(Narrow(read->description), "kept");
        EXPECT_EQ(read->showCommand, SW_SHOWMAXIMIZED);
        EXPECT_EQ(Narrow(read->arguments), "-a");
        EXPECT_EQ(Narrow(read->workingFolder), Narrow(m_install));
        expectedLog.push_back(kShellLink + link);
    }
    // All three links are logged in mode order despite the failure.
    EXPECT_EQ(Log(), expectedLog);
}

// Ends the thread's apartment to count it, and puts it back.
TEST_F(CreateShortcutTest, InitialisesComOnceAndLeavesItInitialised) {
    // If each call initialised COM without ending it, the apartment count would be three, and the
    // single CoUninitialize below would leave the multithreaded request failing.
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CreateShortcut(exe, m_links + L"\\c" + std::to_wstring(i) + L".lnk", L"", SW_SHOWNORMAL, nullptr,
                                 nullptr, m_install),
                  S_OK);
    // Still in the single-threaded apartment of the first call...
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // ...held once: one release ends it, whatever the number of shortcuts made.
    CoUninitialize();
    // S_OK shows that the thread had no apartment left after that one release.
    const HRESULT afterOneRelease = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(afterOneRelease, S_OK);
    if (SUCCEEDED(afterOneRelease)) CoUninitialize();
    // Whatever happened, the thread gets its apartment back for the shortcuts made after this.
    while (CoInitialize(nullptr) == RPC_E_CHANGED_MODE) CoUninitialize();
    // The loop ends once CoInitialize no longer reports a mode conflict, so the thread is back in
    // a single-threaded apartment before this call.
    EXPECT_EQ(CreateShortcut(exe, m_links + L"\\after.lnk", L"", SW_SHOWNORMAL, nullptr, nullptr, m_install), S_OK);
}

// The cases fix the rules. Forward slashes become backslashes. Spaces, tabs, CR, LF and slashes of
// either kind are trimmed from both ends. Inner doubled backslashes, no-break space and form feed
// are kept.
TEST(NormaliseGroupName, TurnsSlashesAndTrimsBothEnds) {
    struct Case {
        std::wstring name;
        std::wstring normalised;
    };
    const Case cases[] = {
        {L"Glintora 7", L"Glintora 7"},
        {L" /Outils/Glintora 7\\ ", L"Outils\\Glintora 7"},
        {L"\t\r\nOutils\\Glintora 7\r\n", L"Outils\\Glintora 7"},
        {L"A/B/C", L"A\\B\\C"},
        {L"//\\\\Glintora//", L"Glintora"},
        {L"Outils / Glintora", L"Outils \\ Glintora"},  // only the ends are trimmed
        {L"A\\\\B", L"A\\\\B"},
        {L"\u00a0Glintora\f", L"\u00a0Glintora\f"},  // other white space is part of the name
        {L" \t/\\\r\n", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(NormaliseGroupName(c.name), c.normalised) << Narrow(c.name);
}

// The shell's folders, stood for by folders of a private folder; the lookup records what is
// asked. Each stage is one installation.
class Stage {
public:
    Stage() {
        // The start-up folders lie inside their programs folders. The pictures folder is the
        // working folder expected for product shortcuts.
        const std::pair<int, const wchar_t*> standIns[] = {
            {CSIDL_COMMON_PROGRAMS, L"common\\Programs"},
            {CSIDL_COMMON_DESKTOPDIRECTORY, L"common\\Desktop"},
            {CSIDL_COMMON_STARTUP, L"common\\Programs\\StartUp"},
            {CSIDL_PROGRAMS, L"user\\Programs"},
            {CSIDL_DESKTOP, L"user\\Desktop"},
            {CSIDL_STARTUP, L"user\\Programs\\StartUp"},
            {CSIDL_MYPICTURES, L"user\\Pictures"},
        };
        // Each relative path is made level by level under the private folder.
        for (const auto& [csidl, relative] : standIns) m_folders[csidl] = MakeFolders(relative);
        m_install = MakeFolders(L"Program Files\\Glintora 7");
        options.installDir = m_install;
        options.groupName = L"Glintora 7";
        options.uiMode = UiSilent;
    }

    // The options of this installation.
    SetupOptions options;

    // The folder the lookup gives for csidl from now on.
    void SetFolder(int csidl, const std::wstring& folder) { m_folders[csidl] = folder; }
    // at() throws for a csidl that was never set. A folder set to "" comes back as "".
    std::wstring Folder(int csidl) const { return m_folders.at(csidl); }
    const std::wstring& path() const { return m_dir.path(); }
    const std::wstring& install() const { return m_install; }

    // The lambda captures this, so the Stage must outlive the lookup. Every csidl asked is
    // recorded, found or not, and an unknown one gives "", the same as a folder set to "".
    KnownFolderLookup Lookup() {
        return [this](int csidl) {
            m_asked.push_back(csidl);
            auto found = m_folders.find(csidl);
            return found == m_folders.end() ? std::wstring() : found->second;
        };
    }
    // Order and repeats are kept, so tests can count how often a folder was asked for.
    const std::vector<int>& Asked() const { return m_asked; }

    std::vector<std::wstring> Log() const { return ReadLogLines(m_install + L"\\GltUnInst.log"); }
    // Every link found anywhere below the private folder, which lets a test show that no shortcut
    // landed elsewhere.
    std::vector<std::wstring> Links() const { return FindLinks(m_dir.path()); }

private:
    // For "common\Programs\StartUp" this makes common, then common\Programs, then
    // common\Programs\StartUp. A failure for a level that already exists is ignored, so a later
    // "common\Desktop" still works.
    std::wstring MakeFolders(const std::wstring& relative) {
        std::wstring path = m_dir.path();
        size_t start = 0;
        for (;;) {
            const size_t end = relative.find(L'\\', start);
            path += L"\\" + relative.substr(start, end - start);
            CreateDirectoryW(path.c_str(), nullptr);
            // With end at npos, the substr above took the rest of the string, so the last level
            // has been made.
            if (end == std::wstring::npos) return path;
            start = end + 1;
        }
    }

    TempDir m_dir;
    // csidl to folder. SetFolder may replace an entry with "".
    std::map<int, std::wstring> m_folders;
    std::wstring m_install;
    std::vector<int> m_asked;
};

// What every product shortcut of the installation holds; the help shortcut, its own.
void ExpectProductLink(const Stage& stage, const std::wstring& link) {
    // The ASSERT returns only from this helper, so the caller goes on to its next check.
    SCOPED_TRACE(Narrow(link));
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(stage.install() + L"\\Glintr7.exe"));
    EXPECT_EQ(Narrow(read->workingFolder), Narrow(stage.Folder(CSIDL_MYPICTURES)));
    EXPECT_EQ(Narrow(read->description), "");
    EXPECT_EQ(Narrow(read->arguments), "");
    EXPECT_EQ(read->showCommand, SW_SHOWNORMAL);
}

// The help shortcut has no working folder, unlike the product shortcuts.
void ExpectHelpLink(const Stage& stage, const std::wstring& link) {
    SCOPED_TRACE(Narrow(link));
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(stage.install() + L"\\Glintr7Man.chm"));
    EXPECT_EQ(Narrow(read->workingFolder), "");
    EXPECT_EQ(Narrow(read->description), "");
    EXPECT_EQ(Narrow(read->arguments), "");
    EXPECT_EQ(read->showCommand, SW_SHOWNORMAL);
}

// A group or a shortcut made from a folder that the shell could not name lands in the root of
// a drive: found there, it fails the test and is removed.
void ExpectNothingInTheRoots(const std::wstring& groupName) {
    // Both the C: root and the root of the current drive are checked. A stray is first reported
    // and then removed, so the next case and run start clean.
    for (const wchar_t* root : {L"C:\\", L"\\"}) {
        for (const std::wstring& name : {groupName, std::wstring(L"Glintora 7.lnk")}) {
            const std::wstring stray = root + name;
            EXPECT_FALSE(Exists(stray)) << Narrow(stray);
            // Checked as a folder first, because a group needs RemoveTree and a link needs
            // DeleteFileW.
            if (IsFolder(stray))
                RemoveTree(stray);
            else if (Exists(stray))
                DeleteFileW(stray.c_str());
        }
    }
}

// A group name that no other program uses, so that a stray one is this test's own.
std::wstring UniqueGroupName() { return L"glt-tests-group." + std::to_wstring(GetCurrentProcessId()); }

// Takes a copy and sorts it, so expectations built in creation order can be compared with Links().
std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Log lines for the links, in the same order as the list.
std::vector<std::wstring> ShellLinkLines(const std::vector<std::wstring>& links) {
    std::vector<std::wstring> lines;
    for (const auto& link : links) lines.push_back(kShellLink + link);
    return lines;
}

// The group always holds the product and help shortcuts. The desktop and start-up ones follow only
// when asked for. The log starts with the group's made-dir line, followed by the links in creation
// order.
TEST(ProgramGroup, MakesTheShortcutsOfTheInstallationInTheirOrder) {
    struct Case {
        const char* what;
        int installType;
        int desktopIcon;
        int autoStart;
    };
    const Case cases[] = {
        {"all users, group only", InstallAllUsers, 0, 0},
        {"all users, everything", InstallAllUsers, 1, 1},
        {"current user, desktop", InstallCurrentUser, 1, 0},
        {"current user, start-up", InstallCurrentUser, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweredBoxes state;
        Stage stage;
        stage.options.installType = static_cast<InstallType>(c.installType);
        stage.options.desktopIcon = c.desktopIcon;
        stage.options.autoStart = c.autoStart;
        const bool all = c.installType == InstallAllUsers;

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // All-users installations use the common folders throughout, current-user ones the user
        // folders.
        const std::wstring group = stage.Folder(all ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + L"\\Glintora 7";
        std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
        if (c.desktopIcon)
            links.push_back(stage.Folder(all ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + L"\\Glintora 7.lnk");
        if (c.autoStart)
            links.push_back(stage.Folder(all ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP) + L"\\Glintora 7.lnk");

        std::vector<std::wstring> expectedLog = {kMadeDir + group};
        for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
        EXPECT_EQ(stage.Log(), expectedLog);
        // Compares every link below the private folder, so a shortcut anywhere else fails the
        // test.
        EXPECT_EQ(stage.Links(), Sorted(links)) << "no shortcut anywhere else";
        ExpectHelpLink(stage, links[1]);
        for (size_t i = 0; i < links.size(); ++i)
            if (i != 1) ExpectProductLink(stage, links[i]);
        EXPECT_EQ(made.installType, c.installType);
        EXPECT_TRUE(state.BoxTexts().empty());
    }
}

TEST(ProgramGroup, WithoutAUsableCommonProgramsFolderInstallsForTheCurrentUser) {
    struct Case {
        const char* what;
        std::wstring commonPrograms;
        bool fallsBack;
    };
    // "", "C:" and "C:\" are not taken as a common programs folder, so the installation becomes
    // current-user. "Q:\x" is taken, although the group cannot be made on a drive that does not
    // exist.
    const Case cases[] = {
        {"none", L"", true},
        {"a drive", L"C:", true},
        {"a drive's root", L"C:\\", true},
        // Four characters are a folder: here one that cannot be made, so the group is missing.
        {"a folder on no drive", L"Q:\\x", false},
    };
    // The last case depends on Q: not existing.
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << "the test needs Q: to be no drive";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweredBoxes state;
        Stage stage;
        stage.options.installType = InstallAllUsers;
        stage.options.desktopIcon = 1;
        stage.options.autoStart = 1;
        stage.SetFolder(CSIDL_COMMON_PROGRAMS, c.commonPrograms);
        // A name unique to this process, so ExpectNothingInTheRoots can tell that a stray is this
        // test's own.
        stage.options.groupName = UniqueGroupName();

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        if (c.fallsBack) {
            EXPECT_EQ(made.installType, InstallCurrentUser);
            const std::wstring group = stage.Folder(CSIDL_PROGRAMS) + L"\\" + UniqueGroupName();
            const std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk",
                                                     stage.Folder(CSIDL_DESKTOP) + L"\\Glintora 7.lnk",
                                                     stage.Folder(CSIDL_STARTUP) + L"\\Glintora 7.lnk"};
            std::vector<std::wstring> expectedLog = {kMadeDir + group};
            for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
            EXPECT_EQ(stage.Log(), expectedLog);
            EXPECT_EQ(stage.Links(), Sorted(links));
            // Once the installation has fallen back, the common desktop and start-up folders are
            // never asked for.
            for (int common : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTUP})
                EXPECT_EQ(std::count(stage.Asked().begin(), stage.Asked().end(), common), 0);
        } else {
            EXPECT_EQ(made.installType, InstallAllUsers);
            const std::vector<std::wstring> links = {stage.Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk",
                                                     stage.Folder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk"};
            // The made-dir line is logged even though the group on Q: could not be made, and the
            // group shortcuts are neither made nor logged.
            std::vector<std::wstring> expectedLog = {kMadeDir + c.commonPrograms + L"\\" + UniqueGroupName()};
            for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
            EXPECT_EQ(stage.Log(), expectedLog);
            EXPECT_EQ(stage.Links(), Sorted(links));
            // While staying all-users, the user programs folder is never asked for.
            EXPECT_EQ(std::count(stage.Asked().begin(), stage.Asked().end(), CSIDL_PROGRAMS), 0);
        }
        EXPECT_TRUE(state.BoxTexts().empty());
        ExpectNothingInTheRoots(UniqueGroupName());
    }
}

// Every level of the normalised name is created, but only the innermost group goes into the log,
// and the returned name is the normalised one.
TEST(ProgramGroup, MakesEveryLevelOfTheNormalisedGroupName) {
    struct Case {
        std::wstring name;
        std::wstring group;
        std::vector<std::wstring> levels;
    };
    const Case cases[] = {
        {L" /Outils/Glintora 7\\ ", L"Outils\\Glintora 7", {L"Outils", L"Outils\\Glintora 7"}},
        {L"\tA/B/C\r\n", L"A\\B\\C", {L"A", L"A\\B", L"A\\B\\C"}},
        {L"Glintora 7", L"Glintora 7", {L"Glintora 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        AnsweredBoxes state;
        Stage stage;
        stage.options.installType = InstallCurrentUser;
        stage.options.desktopIcon = 0;
        stage.options.autoStart = 0;
        stage.options.groupName = c.name;

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        EXPECT_EQ(made.groupName, c.group);
        const std::wstring programs = stage.Folder(CSIDL_PROGRAMS);
        for (const auto& level : c.levels) {
            EXPECT_TRUE(IsFolder(programs + L"\\" + level)) << Narrow(level);
        }
        const std::wstring group = programs + L"\\" + c.group;
        const std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
        EXPECT_EQ(stage.Log(),
                  (std::vector<std::wstring>{kMadeDir + group, kShellLink + links[0], kShellLink + links[1]}));
        EXPECT_EQ(stage.Links(), Sorted(links));
    }
}

// " \" trims to "", so the shortcuts go directly into the common programs folder.
TEST(ProgramGroup, AnEmptyGroupNamePutsTheShortcutsIntoTheProgramsFolder) {
    AnsweredBoxes state;
    Stage stage;
    stage.options.installType = InstallAllUsers;
    stage.options.desktopIcon = 0;
    stage.options.autoStart = 0;
    stage.options.groupName = L" \\ ";

    const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

    EXPECT_EQ(made.groupName, L"");
    const std::wstring programs = stage.Folder(CSIDL_COMMON_PROGRAMS);
    const std::vector<std::wstring> links = {programs + L"\\Glintora 7.lnk", programs + L"\\Aide d'Glintora 7.lnk"};
    // The empty name is appended after a backslash, so the made-dir line ends in one.
    EXPECT_EQ(stage.Log(),
              (std::vector<std::wstring>{kMadeDir + programs + L"\\", kShellLink + links[0], kShellLink + links[1]}));
    EXPECT_EQ(stage.Links(), Sorted(links));
}

// Whether the group is blocked by a file or its links are too long, the made-dir line is still
// logged. The group shortcuts are neither made nor logged, and the desktop shortcut still follows.
TEST(ProgramGroup, GroupShortcutsThatCannotBeMadeLeaveTheMadeDirLineAndTheRestGoesOn) {
    struct Case {
        const char* what;
        bool fileInTheWay;  // else a group folder that fits, with links in it that would not
    };
    const Case cases[] = {
        {"a file where the group would be", true},
        {"links too long for their buffer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweredBoxes state;
        Stage stage;
        stage.options.installType = InstallCurrentUser;
        stage.options.desktopIcon = 1;
        stage.options.autoStart = 0;
        // The length below assumes this folder is shorter than 244 characters.
        const std::wstring programs = stage.Folder(CSIDL_PROGRAMS);
        // 245 characters: a folder that can be made, but "\\Glintora 7.lnk" takes it to 260.
        stage.options.groupName = c.fileInTheWay ? L"Glintora 7" : std::wstring(245 - programs.size() - 1, L'g');
        // Example: with programs at P characters, the name has 244 - P, so the group has 245. The
        // help link adds "\Aide d'Glintora 7.lnk", which takes it to 267, so both group links are
        // over the 259 that a link may have.
        const std::wstring group = programs + L"\\" + stage.options.groupName;
        if (c.fileInTheWay) {
            // Creates an empty file at the group's path, so the group folder cannot be made there.
            FILE* file = _wfopen(group.c_str(), L"wb");
            ASSERT_NE(file, nullptr);
            fclose(file);
        }

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // The group folder exists only in the case with long links.
        EXPECT_EQ(IsFolder(group), !c.fileInTheWay);
        const std::wstring desktop = stage.Folder(CSIDL_DESKTOP) + L"\\Glintora 7.lnk";
        EXPECT_EQ(stage.Log(), (std::vector<std::wstring>{kMadeDir + group, kShellLink + desktop}));
        EXPECT_EQ(stage.Links(), std::vector<std::wstring>{desktop});
        EXPECT_TRUE(state.BoxTexts().empty());
    }
}

// A folder that the lookup gives as "" is not used. No group or shortcut is made from it, and
// ExpectNothingInTheRoots checks that none landed in a drive root. The start-up shortcut is made
// in every case.
TEST(ProgramGroup, AFolderTheShellCannotNameIsNotUsed) {
    const std::wstring groupName = UniqueGroupName();
    struct Case {
        const char* what;
        int installType;
        int emptyFolder;  // given as "" by the lookup
        bool groupMade;
        bool desktopMade;
    };
    const Case cases[] = {
        {"current user without a programs folder", InstallCurrentUser, CSIDL_PROGRAMS, false, true},
        {"all users without any programs folder", InstallAllUsers, CSIDL_PROGRAMS, false, true},
        {"current user without a desktop", InstallCurrentUser, CSIDL_DESKTOP, true, false},
        {"all users without a common desktop", InstallAllUsers, CSIDL_COMMON_DESKTOPDIRECTORY, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweredBoxes state;
        Stage stage;
        stage.options.installType = static_cast<InstallType>(c.installType);
        stage.options.desktopIcon = 1;
        stage.options.autoStart = 1;
        stage.options.groupName = groupName;
        stage.SetFolder(c.emptyFolder, L"");
        // Without both programs folders, an all-users installation has no programs folder left
        // after it falls back.
        if (c.emptyFolder == CSIDL_PROGRAMS) stage.SetFolder(CSIDL_COMMON_PROGRAMS, L"");

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // Taken from the result, not the case: with the common programs folder empty, the
        // all-users case ends up current-user.
        const bool all = made.installType == InstallAllUsers;
        std::vector<std::wstring> links;
        std::vector<std::wstring> expectedLog;
        if (c.groupMade) {
            const std::wstring group = stage.Folder(all ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + L"\\" + groupName;
            links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
            expectedLog.push_back(kMadeDir + group);
        }
        if (c.desktopMade)
            links.push_back(stage.Folder(all ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + L"\\Glintora 7.lnk");
        links.push_back(stage.Folder(all ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP) + L"\\Glintora 7.lnk");
        for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
        EXPECT_EQ(stage.Log(), expectedLog);
        EXPECT_EQ(stage.Links(), Sorted(links));
        ExpectNothingInTheRoots(groupName);
    }
}

TEST(ProgramGroup, APortableInstallationGetsNoShortcutAndNoGroup) {
    AnsweredBoxes state;
    Stage stage;
    stage.options.installType = InstallPortable;
    stage.options.desktopIcon = 1;
    stage.options.autoStart = 1;
    stage.options.groupName = L" /Outils/Glintora 7";

    const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

    // A portable installation never asks the lookup for any folder, makes no link, no group level
    // and no log.
    EXPECT_TRUE(stage.Asked().empty());
    EXPECT_TRUE(stage.Links().empty());
    EXPECT_FALSE(Exists(stage.install() + L"\\GltUnInst.log"));
    EXPECT_FALSE(Exists(stage.Folder(CSIDL_PROGRAMS) + L"\\Outils"));
    EXPECT_EQ(made.installType, InstallPortable);
}

TEST(ProgramGroup, AnExistingGroupIsUsedAndLoggedAsMade) {
    AnsweredBoxes state;
    Stage stage;
    stage.options.installType = InstallCurrentUser;
    stage.options.desktopIcon = 0;
    stage.options.autoStart = 0;
    const std::wstring group = stage.Folder(CSIDL_PROGRAMS) + L"\\Glintora 7";
    // The group already exists before the call.
    ASSERT_TRUE(CreateDirectoryW(group.c_str(), nullptr));
    // An earlier shortcut of the same name is replaced, a foreign one left alone.
    ASSERT_EQ(CreateShortcut(stage.install() + L"\\Glintr7Man.chm", group + L"\\Glintora 7.lnk", L"old", 3, nullptr,
                             nullptr, stage.install()),
              S_OK);
    // A link with a different name in the group, which must survive the call.
    ASSERT_EQ(CreateShortcut(stage.install() + L"\\Glintr7Man.chm", group + L"\\Autre.lnk", L"", 1, nullptr, nullptr,
                             stage.install()),
              S_OK);
    // The preparing calls wrote log lines of their own. Deleting the log leaves only the lines
    // from the call under test.
    DeleteFileW((stage.install() + L"\\GltUnInst.log").c_str());

    const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

    const std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
    // An existing group still gets its made-dir line.
    EXPECT_EQ(stage.Log(), (std::vector<std::wstring>{kMadeDir + group, kShellLink + links[0], kShellLink + links[1]}));
    // The foreign link is kept beside the two written by the call.
    EXPECT_EQ(stage.Links(), Sorted({links[0], links[1], group + L"\\Autre.lnk"}));
    // The link made earlier for the help file is now a product link.
    ExpectProductLink(stage, links[0]);
}

}  // namespace
