// Installations over an earlier one from end to end, in a fresh Wine prefix: what the earlier
// installation made is taken over or removed, files in use wait for the restart, and the same
// or an older version is installed again only when the user says so.
#include "support/file_tree.h"
#include "support/installation_checks.h"
#include "support/messages.h"
#include "support/payload_builder.h"
#include "support/restart_support.h"
#include "support/scenario.h"
#include "support/shell_links.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

const std::wstring kOlderPayload =
    L"Glintora v. 7.01.02.03 est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur. Vous tentez d'installer la "
    L"version ant\u00e9rieure n\u00b0 7.01.02.02 .\n\nSouhaitez-vous vraiment continuer ?";

// The values by which an earlier installation is found: its folder and, unless none, its type.
bool RecordEarlierInstallation(const std::wstring& dir, const wchar_t* allUsers) {
    const std::wstring key = kMachineSoftware + L"\\Morvane\\Glintora 7";
    return SetString(HKEY_LOCAL_MACHINE, key, L"Path", dir) &&
           (allUsers == nullptr || SetString(HKEY_LOCAL_MACHINE, key, L"AllUsers", allUsers));
}

class Upgrade : public Scenario {};

// The earlier installation, a current-user one made by hand as an older version left it: its
// group was Outils\Glintora, it has a file the new version declares obsolete, and its start-up
// shortcut lies in the all-users Startup folder only.
TEST_F(Upgrade, TakesOverTypeGroupAndStartUpAndRemovesWhatTheEarlierInstallationMade) {
    const std::wstring dir = DefaultFolder();
    const std::wstring programs = ShellFolder(CSIDL_PROGRAMS);
    const std::wstring oldGroup = programs + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(CopyFileTo(StandInProduct(L"7.1.2.2"), dir + L"\\Glintr7.exe"));
    ASSERT_TRUE(WriteText(dir + L"\\old.dll", "obsolete"));
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(oldGroup + L"\\Aide d'Glintora 7.lnk", "old link"));
    const std::wstring commonStartupLink = ShellFolder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk";
    ASSERT_TRUE(WriteText(commonStartupLink, "old start-up link"));
    ASSERT_TRUE(WriteText(dir + L"\\GltUnInst.log",
                          Lines({"File Copy: Glintr7.exe", "File Copy: old.dll", "", "Made Dir: " + Narrow(oldGroup),
                                 "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk",
                                 "Shell Link: " + Narrow(oldGroup) + "\\Aide d'Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, L"A"));

    MakePayload(kPayload, L"7.1.2.4");
    ASSERT_TRUE(AppendText(std::wstring(kPayload) + L"\\GltUnInst.log", "File Del: old.dll\r\n"));
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());

    EXPECT_FALSE(Exists(dir + L"\\old.dll"));
    ExpectInstalledFiles(dir, kPayload, "7.1.2.4");
    // The group is taken over: made anew, with new shortcuts; the type stays current-user, and
    // the start-up choice follows the all-users Startup folder's shortcut.
    const std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    const std::wstring startup = ShellFolder(CSIDL_STARTUP);
    const std::wstring pictures = ShellFolder(CSIDL_MYPICTURES);
    ExpectLink(oldGroup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(oldGroup + L"\\Aide d'Glintora 7.lnk", dir + L"\\Glintr7Man.chm", L"");
    ExpectLink(desktop + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(startup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    // The all-users start-up shortcut is no part of the log: it stays where it was.
    EXPECT_EQ(FindLinks(ShellFolder(CSIDL_COMMON_PROGRAMS)), std::vector<std::wstring>{commonStartupLink});
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)).empty());
    // The payload log, then an empty line, the group and the shortcuts in their order.
    EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"),
              ReadFileBytes(std::wstring(kPayload) + L"\\GltUnInst.log") +
                  Lines({"", "Made Dir: " + Narrow(oldGroup), "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk",
                         "Shell Link: " + Narrow(oldGroup) + "\\Aide d'Glintora 7.lnk",
                         "Shell Link: " + Narrow(desktop) + "\\Glintora 7.lnk",
                         "Shell Link: " + Narrow(startup) + "\\Glintora 7.lnk"}));
    ExpectRegistration(dir, L"A", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

TEST_F(Upgrade, TheOldGroupFoldersGoWhenTheNewGroupIsAnother) {
    // The earlier installation's log names a group that the new one does not take over,
    // because it lies outside the programs folder of the installation's type: its shortcuts and
    // its empty folders go, and the new group is the default one.
    const std::wstring dir = DefaultFolder();
    const std::wstring oldGroup = ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\other.lnk", "another program's link"));
    ASSERT_TRUE(WriteText(dir + L"\\install.log", Lines({"File Copy: Glintr7.exe", "Made Dir: " + Narrow(oldGroup),
                                                         "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, L"B"));

    MakePayload(kPayload, L"7.1.2.4");
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(oldGroup));
    EXPECT_TRUE(Exists(ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\other.lnk"));
    const std::wstring group = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7";
    ExpectLink(group + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", ShellFolder(CSIDL_MYPICTURES));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_STARTUP)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_STARTUP)).empty());
    ExpectRegistration(dir, L"B", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

// An older version left only the legacy log, naming its group below the user's programs
// folder, and no start-up shortcut anywhere: the group is taken over from that log, and the
// earlier choice not to start with Windows outweighs "-autostart".
TEST_F(Upgrade, TheLegacyLogGivesTheGroupAndTheEarlierStartUpChoiceOutweighsAutostart) {
    const std::wstring dir = DefaultFolder();
    const std::wstring oldGroup = ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(dir + L"\\install.log",
                          Lines({"File Copy: Glintr7.exe", "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, nullptr));

    MakePayload(kPayload, L"7.1.2.4");
    const SetupRun run = RunSetup(kPayload, L"-s -autostart");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    // The legacy log stays for the uninstaller, which undoes it too.
    EXPECT_EQ(ReadFileBytes(dir + L"\\install.log"),
              Lines({"File Copy: Glintr7.exe", "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"}));
    ASSERT_TRUE(DeleteFileW((dir + L"\\install.log").c_str()));
    ExpectInstalledFiles(dir, kPayload, "7.1.2.4");
    // No "AllUsers" recorded: a current-user installation, in the group of the legacy log.
    const std::wstring pictures = ShellFolder(CSIDL_MYPICTURES);
    ExpectLink(oldGroup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(oldGroup + L"\\Aide d'Glintora 7.lnk", dir + L"\\Glintr7Man.chm", L"");
    EXPECT_FALSE(Exists(ShellFolder(CSIDL_PROGRAMS) + L"\\Glintora 7"));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_STARTUP)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_STARTUP)).empty());
    ExpectRegistration(dir, L"A", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

TEST_F(Upgrade, WhileTheProductRunsAndAFileIsLockedTheRestartFinishesIt) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    const std::wstring dir = DefaultFolder();

    ChildProcess product;
    ASSERT_TRUE(product.Start(Quote(dir + L"\\Glintr7.exe"), dir));
    ASSERT_TRUE(WaitForProductEvent(L"ready"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({dir + L"\\Glintr7Man.chm"}, true));

    const std::wstring newer = L"C:\\Glintora Payload 7.1.2.4";
    MakePayload(newer, L"7.1.2.4");
    // "-s" in first place does not spare the question about the running product.
    const SetupRun run = RunSetup(newer, L"-s", {IDYES});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3010u) << "installed, a restart is needed";
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find(L"Une instance d'Glintora est actuellement ouverte."), std::wstring::npos);
    // Closed: asked with WM_CLOSE and terminated 10 ms later, so whether it got to record the
    // request depends on the processor; that it ended does not.
    EXPECT_TRUE(product.Wait(5000));

    // Everything but the locked file is new now; the locked one waits for the restart.
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.exe"), ReadFileBytes(newer + L"\\Glintr7.exe"));
    EXPECT_EQ(ReadFileBytes(dir + L"\\lang\\fr.txt"), "Glintora 7 fr 7.1.2.4\r\n");
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7Man.chm"), "Glintora 7 help 7.1.2.3\r\n");
    EXPECT_FALSE(PendingOperationsIn(dir).empty());

    holder.Release();
    ASSERT_TRUE(RunRestart());
    ExpectInstalledFiles(dir, newer, "7.1.2.4");
    EXPECT_TRUE(PendingOperationsIn(dir).empty());
}

// "-runafter" after a file in use was staged: Windows is asked to restart instead of the
// product being started. Wine carries out the restart's file operations moments after the
// request and lets the processes run on (the held file therefore stays as it was): that the
// pending list empties shows the request.
TEST_F(Upgrade, RunAfterWithAFileStagedForTheRestartRestartsInsteadOfStartingTheProduct) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    const std::wstring dir = DefaultFolder();
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({dir + L"\\Glintr7Man.chm"}, true));

    const std::wstring newer = L"C:\\Glintora Payload 7.1.2.4";
    MakePayload(newer, L"7.1.2.4");
    const SetupRun run = RunSetup(newer, L"-s -runafter");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1641u) << "installed, and a restart was initiated";
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(WaitUntil([&] { return PendingOperationsIn(dir).empty(); }, 15000)) << "the restart was not asked for";
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.exe"), ReadFileBytes(newer + L"\\Glintr7.exe"));
    // The product's registration run of the new version happens; its start for the user does not.
    ASSERT_TRUE(WaitUntil(
        [&] {
            int n = 0;
            for (const auto& e : ProductEvents()) n += e == L"regonly";
            return n == 2;
        },
        15000));
    Sleep(2000);
    for (const auto& e : ProductEvents()) EXPECT_NE(e.rfind(L"ready", 0), 0u) << "the product was started";
}

class InteractiveQuestion : public Scenario {};

TEST_F(InteractiveQuestion, SameOrOlderVersionAsksAndNonChangesNothing) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const std::wstring dir = DefaultFolder();
    const MachineSnapshot before = TakeSnapshot(dir);

    struct Case {
        const wchar_t* version;
        const std::wstring& question;
    } cases[] = {{L"7.1.2.3", kSameVersionText}, {L"7.1.2.2", kOlderPayload}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.version));
        const std::wstring payload = std::wstring(L"C:\\Payload ") + c.version;
        MakePayload(payload, c.version);
        const SetupRun run = RunSetup(payload, L"", {IDNO});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1602u);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(Narrow(run.boxes[0].caption), "Glintora - Installation");
        EXPECT_EQ(Narrow(run.boxes[0].text), Narrow(c.question));
        EXPECT_EQ(run.boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(run.boxes[0].defaultButton, IDYES);
        EXPECT_EQ(Narrow(run.boxes[0].icon), "question");
        const MachineSnapshot after = TakeSnapshot(dir);
        EXPECT_TRUE(after == before) << Describe(after) << "\n  before " << Describe(before);
    }
}

}  // namespace
