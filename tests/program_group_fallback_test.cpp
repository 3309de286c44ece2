// The program group when a shell folder cannot be used: no usable common programs folder, a
// folder the shell cannot name, shortcuts that cannot be made. What can be made still is, and
// nothing lands in the root of a drive.
#include "install/shortcuts.h"

#include "core/installation_log.h"
#include "core/setup_options.h"

#include "support/shortcut_stage.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// The first three cases give a common programs folder with no usable folder part (empty, a bare
// drive, a drive root), and each switches the install to the current user. The fourth gives a real
// folder path that cannot be created, so the install stays for all users and only the group is
// lost.
TEST(ProgramGroup, WithoutAUsableCommonProgramsFolderInstallsForTheCurrentUser) {
    struct Case {
        const char* what;
        std::wstring commonPrograms;
        bool fallsBack;
    };
    const Case cases[] = {
        {"none", L"", true},
        {"a drive", L"C:", true},
        {"a drive's root", L"C:\\", true},
        // Four characters are a folder: here one that cannot be made, so the group is missing.
        {"a folder on no drive", L"Q:\\x", false},
    };
    // The last case needs CreateDirectoryW under Q:\x to fail. If Q: were a real drive the group
    // could be made and that case's expectations would not hold.
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR)) << "the test needs Q: to be no drive";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweredBoxes state;
        Stage stage;
        // Desktop and start-up shortcuts are both asked for, so each branch can show which root,
        // common or per-user, they end up in.
        stage.options.installType = InstallAllUsers;
        stage.options.desktopIcon = 1;
        stage.options.autoStart = 1;
        stage.SetFolder(CSIDL_COMMON_PROGRAMS, c.commonPrograms);
        // The expected paths below call UniqueGroupName() again, so the test relies on it giving
        // the same name at every call within a case.
        stage.options.groupName = UniqueGroupName();

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // In the fallback, the log holds the made-dir line for the user's group, then one
        // shell-link line per shortcut in this order: product link, help link, desktop, start-up.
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
            // Once the install has switched to the current user, the common desktop and common
            // start-up folders must never be looked up.
            for (int common : {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTUP})
                EXPECT_EQ(std::count(stage.Asked().begin(), stage.Asked().end(), common), 0);
        } else {
            // The made-dir line is still logged for the group under Q:\x, although no group folder
            // exists. Only the desktop and start-up shortcuts follow it.
            EXPECT_EQ(made.installType, InstallAllUsers);
            const std::vector<std::wstring> links = {stage.Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk",
                                                     stage.Folder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk"};
            std::vector<std::wstring> expectedLog = {kMadeDir + c.commonPrograms + L"\\" + UniqueGroupName()};
            for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
            EXPECT_EQ(stage.Log(), expectedLog);
            EXPECT_EQ(stage.Links(), Sorted(links));
            // A group that fails for all users does not send the lookup to the per-user programs
            // folder.
            EXPECT_EQ(std::count(stage.Asked().begin(), stage.Asked().end(), CSIDL_PROGRAMS), 0);
        }
        EXPECT_TRUE(state.BoxTexts().empty());
        // This catches a group folder made from the bare drive cases, such as "C:" joined to the
        // name, landing in a drive root.
        ExpectNothingInTheRoots(UniqueGroupName());
    }
}

// The group folder either cannot be made or cannot hold its shortcuts. The made-dir line is logged
// anyway, and the desktop shortcut is still made.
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
        // Start-up is off, so the desktop link is the only shortcut expected outside the group.
        stage.options.autoStart = 0;
        const std::wstring programs = stage.Folder(CSIDL_PROGRAMS);
        // 245 characters: a folder that can be made, but "\\Glintora 7.lnk" takes it to 260.
        stage.options.groupName = c.fileInTheWay ? L"Glintora 7" : std::wstring(245 - programs.size() - 1, L'g');
        // For the long name the path is programs.size() + 1 + (245 - programs.size() - 1) = 245
        // characters, whatever the programs folder's length. For a 60-character folder that is 60
        // + 1 + 184.
        const std::wstring group = programs + L"\\" + stage.options.groupName;
        // A plain file takes the group's path, so creating the directory there fails.
        if (c.fileInTheWay) {
            FILE* file = _wfopen(group.c_str(), L"wb");
            ASSERT_NE(file, nullptr);
            fclose(file);
        }

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // In the file case the file is left as a file and is not replaced by a folder.
        EXPECT_EQ(IsFolder(group), !c.fileInTheWay);
        const std::wstring desktop = stage.Folder(CSIDL_DESKTOP) + L"\\Glintora 7.lnk";
        // Neither group link was made, yet the made-dir line stays ahead of the desktop link.
        EXPECT_EQ(stage.Log(), (std::vector<std::wstring>{kMadeDir + group, kShellLink + desktop}));
        EXPECT_EQ(stage.Links(), std::vector<std::wstring>{desktop});
        EXPECT_TRUE(state.BoxTexts().empty());
    }
}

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
        // With the user's programs folder empty, the common one is emptied too. This way neither
        // install type has a programs folder to put the group in.
        if (c.emptyFolder == CSIDL_PROGRAMS) stage.SetFolder(CSIDL_COMMON_PROGRAMS, L"");

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // The expected roots follow the install type the call returned, not the one requested,
        // since the result may differ from the options.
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
        // Every case expects a start-up link, because start-up is on and no case empties a
        // start-up folder.
        links.push_back(stage.Folder(all ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP) + L"\\Glintora 7.lnk");
        for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
        EXPECT_EQ(stage.Log(), expectedLog);
        EXPECT_EQ(stage.Links(), Sorted(links));
        // An empty folder must not turn into a group or shortcuts in a drive root.
        ExpectNothingInTheRoots(groupName);
    }
}

}  // namespace
