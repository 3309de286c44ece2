// The program group and the shortcuts in the shell's own folders of this Wine prefix, for an
// all-users and a current-user installation. Serial: the desktop and start-up shortcuts carry
// the product's fixed name. Everything made is removed again.
#include "install/shortcuts.h"

#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/setup_options.h"

#include "support/options.h"
#include "support/shell_links.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace glt::test;

// Removes the links and the group's folders (innermost first) whatever the test saw.
class MadeByTheTest {
public:
    // Made before the call under test, so its destructor clears up even when an ASSERT ends the
    // loop body early. Both lists are taken by value and moved in.
    MadeByTheTest(std::vector<std::wstring> links, std::vector<std::wstring> folders)
        : m_links(std::move(links)), m_folders(std::move(folders)) {}
    // Every link is deleted before any folder is removed, and the folders must come innermost
    // first, because RemoveDirectoryW removes only an empty folder.
    ~MadeByTheTest() {
        for (const auto& link : m_links) DeleteFileW(link.c_str());
        for (const auto& folder : m_folders) RemoveDirectoryW(folder.c_str());
        // The checks run only after all removals, so one leftover does not stop the rest from
        // being removed, and each leftover is reported by its path.
        for (const auto& link : m_links) EXPECT_FALSE(Exists(link)) << "left behind: " << Narrow(link);
        for (const auto& folder : m_folders) EXPECT_FALSE(Exists(folder)) << "left behind: " << Narrow(folder);
    }
    // Not copyable, so the clean-up runs once.
    MadeByTheTest(const MadeByTheTest&) = delete;
    MadeByTheTest& operator=(const MadeByTheTest&) = delete;

private:
    std::vector<std::wstring> m_links;
    std::vector<std::wstring> m_folders;
};

TEST(ShortcutsInTheShellFolders, GoWhereTheShellKeepsEachInstallationType) {
    struct Case {
        const char* what;
        InstallType installType;
        int programs;
        int desktop;
        int startup;
    };
    // Each case pairs an installation type with the shell folders that should receive its group,
    // desktop shortcut and start-up shortcut.
    const Case cases[] = {
        {"all users", InstallAllUsers, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTUP},
        {"current user", InstallCurrentUser, CSIDL_PROGRAMS, CSIDL_DESKTOP, CSIDL_STARTUP},
    };
    // Product shortcuts are expected to start in the pictures folder. The four-character minimum
    // here and for each shell folder rules out a drive or a drive root, which the fallback tests
    // show are not used as a programs folder.
    const std::wstring pictures = GetKnownFolder(CSIDL_MYPICTURES);
    ASSERT_GE(pictures.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir install;
        const std::wstring programs = GetKnownFolder(c.programs);
        const std::wstring desktop = GetKnownFolder(c.desktop);
        const std::wstring startup = GetKnownFolder(c.startup);
        for (const auto* folder : {&programs, &desktop, &startup}) ASSERT_GE(folder->size(), 4u) << Narrow(*folder);

        // The process id makes the outer group level this run's own, so the check for existing
        // shortcuts and the clean-up touch nothing else.
        const std::wstring outer = L"GlintoraTests." + std::to_wstring(GetCurrentProcessId());
        const std::wstring group = programs + L"\\" + outer + L"\\Glintora 7";
        // Listed in the order the log is expected to hold them: group product, group help,
        // desktop, start-up.
        const std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk",
                                                 desktop + L"\\Glintora 7.lnk", startup + L"\\Glintora 7.lnk"};
        // Shortcuts of these names that the test did not make are not the test's to replace.
        for (const auto& link : links) ASSERT_FALSE(Exists(link)) << "already there: " << Narrow(link);
        // The group comes before its outer folder, so each folder is empty by the time it is
        // removed.
        MadeByTheTest made(links, {group, programs + L"\\" + outer});

        SetupOptions options = StartupOptions();
        options.installDir = install.path();
        options.installType = c.installType;
        options.desktopIcon = 1;
        options.autoStart = 1;
        options.uiMode = UiSilent;
        // The slash becomes a backslash, giving two levels, the outer one and then Glintora 7.
        // Only the inner one is logged as made.
        options.groupName = outer + L"/Glintora 7";

        // No lookup is passed, so the folders come from the shell of this prefix and not from a
        // test folder.
        const ProgramGroup groupMade = CreateProgramGroupAndShortcuts(options);

        EXPECT_EQ(groupMade.installType, c.installType);
        EXPECT_EQ(ReadLogLines(install.Path(L"GltUnInst.log")),
                  (std::vector<std::wstring>{kMadeDir + group, kShellLink + links[0], kShellLink + links[1],
                                             kShellLink + links[2], kShellLink + links[3]}));
        for (size_t i = 0; i < links.size(); ++i) {
            SCOPED_TRACE(Narrow(links[i]));
            const auto read = ReadShellLink(links[i]);
            ASSERT_TRUE(read.has_value());
            // Index 1 is the help shortcut: it targets the help file and has no working folder.
            // The others target the product and start in the pictures folder.
            const bool help = i == 1;
            EXPECT_EQ(Narrow(read->target), Narrow(install.Path(help ? L"Glintr7Man.chm" : L"Glintr7.exe")));
            EXPECT_EQ(Narrow(read->workingFolder), help ? "" : Narrow(pictures));
            EXPECT_EQ(Narrow(read->description), "");
            EXPECT_EQ(Narrow(read->arguments), "");
            EXPECT_EQ(read->showCommand, SW_SHOWNORMAL);
        }
    }
}

}  // namespace
