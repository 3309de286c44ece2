// The program group with the installation's shortcuts, made below folders that stand for the
// shell's folders: where each shortcut goes, what it holds and how the group name is read.
#include "install/shortcuts.h"

#include "core/installation_log.h"
#include "core/setup_options.h"

#include "support/shell_links.h"
#include "support/shortcut_stage.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

// The cases show the rule: "/" becomes "\", and spaces, tabs, CR, LF and both slashes are trimmed
// from the ends only. Inner repeats are kept, and an input made only of trimmed characters gives
// "".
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
    // The input is printed on failure, since the expected output alone may not identify the case.
    for (const Case& c : cases) EXPECT_EQ(NormaliseGroupName(c.name), c.normalised) << Narrow(c.name);
}

// Shortcuts are made in a fixed order: the product link and the help link in the group, then the
// desktop link, then the start-up link. The log follows that order.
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
        // This one flag chooses the common or the per-user folder for every expected path below.
        const bool all = c.installType == InstallAllUsers;

        const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

        // No group name is set in this test, so the expected "Glintora 7" is the name the Stage
        // supplies by default.
        const std::wstring group = stage.Folder(all ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS) + L"\\Glintora 7";
        std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
        if (c.desktopIcon)
            links.push_back(stage.Folder(all ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP) + L"\\Glintora 7.lnk");
        if (c.autoStart)
            links.push_back(stage.Folder(all ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP) + L"\\Glintora 7.lnk");

        std::vector<std::wstring> expectedLog = {kMadeDir + group};
        for (const auto& line : ShellLinkLines(links)) expectedLog.push_back(line);
        EXPECT_EQ(stage.Log(), expectedLog);
        // Links() reports every shortcut under the stage's folders, so a shortcut made anywhere
        // unexpected makes this comparison fail.
        EXPECT_EQ(stage.Links(), Sorted(links)) << "no shortcut anywhere else";
        // links[1] is always the help link. Every other entry must point at the product.
        ExpectHelpLink(stage, links[1]);
        for (size_t i = 0; i < links.size(); ++i)
            if (i != 1) ExpectProductLink(stage, links[i]);
        // When every folder is usable, the install type comes back unchanged.
        EXPECT_EQ(made.installType, c.installType);
        EXPECT_TRUE(state.BoxTexts().empty());
    }
}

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
        // Each intermediate level must exist, yet the log below holds a single made-dir line, for
        // the deepest level only.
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
    EXPECT_EQ(stage.Log(),
              (std::vector<std::wstring>{kMadeDir + programs + L"\\", kShellLink + links[0], kShellLink + links[1]}));
    EXPECT_EQ(stage.Links(), Sorted(links));
}

// The name with levels is set so that the checks below can show no level was created.
TEST(ProgramGroup, APortableInstallationGetsNoShortcutAndNoGroup) {
    AnsweredBoxes state;
    Stage stage;
    stage.options.installType = InstallPortable;
    stage.options.desktopIcon = 1;
    stage.options.autoStart = 1;
    stage.options.groupName = L" /Outils/Glintora 7";

    const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

    // No shell folder is looked up at all for a portable install.
    EXPECT_TRUE(stage.Asked().empty());
    EXPECT_TRUE(stage.Links().empty());
    // No uninstall log file is written in the installation folder.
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
    // The group exists before the call. It is reused, and it is still logged with a made-dir line
    // below.
    ASSERT_TRUE(CreateDirectoryW(group.c_str(), nullptr));
    // An earlier shortcut of the same name is replaced, a foreign one left alone.
    ASSERT_EQ(CreateShortcut(stage.install() + L"\\Glintr7Man.chm", group + L"\\Glintora 7.lnk", L"old", 3, nullptr,
                             nullptr, stage.install()),
              S_OK);
    ASSERT_EQ(CreateShortcut(stage.install() + L"\\Glintr7Man.chm", group + L"\\Autre.lnk", L"", 1, nullptr, nullptr,
                             stage.install()),
              S_OK);
    // The log is removed here, so stage.Log() holds only what the call under test writes.
    DeleteFileW((stage.install() + L"\\GltUnInst.log").c_str());

    const ProgramGroup made = CreateProgramGroupAndShortcuts(stage.options, stage.Lookup());

    const std::vector<std::wstring> links = {group + L"\\Glintora 7.lnk", group + L"\\Aide d'Glintora 7.lnk"};
    EXPECT_EQ(stage.Log(), (std::vector<std::wstring>{kMadeDir + group, kShellLink + links[0], kShellLink + links[1]}));
    // The foreign Autre.lnk survives next to the two shortcuts the call makes.
    EXPECT_EQ(stage.Links(), Sorted({links[0], links[1], group + L"\\Autre.lnk"}));
    // The earlier Glintora 7.lnk, made with other arguments and icon 3, must now read as a product
    // link.
    ExpectProductLink(stage, links[0]);
}

}  // namespace
