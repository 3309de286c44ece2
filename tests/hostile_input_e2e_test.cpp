// What a standard user can write steers the elevated uninstaller and updater nowhere: lines
// appended to the installation log, a link in place of an installation's folder, and the
// "Shell Folders" values of their own hive. Each scenario keeps a victim of another owner that
// the unsafe reading deletes, and checks that it survives and that nothing of it is left to the
// restart.
#include "support/file_tree.h"
#include "support/links.h"
#include "support/restart_support.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

using namespace glt::test;

class HostileInput : public Scenario {
protected:
    void Install(const std::wstring& args = L"-s") {
        MakePayload(kPayload);
        const SetupRun run = RunSetup(kPayload, args);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0u);
        // The product's own registration run is not waited for by the setup.
        ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    }
    // A link left in the folder (Wine cannot remove one) goes at the restart: 3010 then.
    void Uninstall(const std::wstring& dir, bool linkLeft = false) {
        const SetupRun run = RunUninstaller(dir, L"");
        ASSERT_TRUE(run.finished);
        if (linkLeft)
            EXPECT_TRUE(run.exitCode == 0u || run.exitCode == 3010u) << run.exitCode;
        else
            EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(Exists(dir + L"\\Glintr7.exe")) << "the installation itself was not removed";
    }
    static void ExpectNothingPendingFor(const std::wstring& part) {
        for (const PendingOperation& operation : ReadPendingOperations())
            EXPECT_EQ(LowerCase(operation.path).find(LowerCase(part)), std::wstring::npos) << Narrow(operation.path);
    }
    static std::wstring LowerCase(std::wstring text) {
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
        return text;
    }
};

// An installation in a folder made under C:\ (a standard user may write there on Windows), its
// log lengthened by lines of every kind the uninstaller and the updater act on.
TEST_F(HostileInput, LinesAppendedToTheLogDeleteNothingOutside) {
    const std::wstring dir = L"C:\\Apps\\Glintora 7";
    ASSERT_NO_FATAL_FAILURE(Install(L"-s -instdir \"" + dir + L"\""));
    const std::wstring desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
    const std::string winIni = ReadFileBytes(L"C:\\windows\\win.ini");
    ASSERT_FALSE(winIni.empty());
    ASSERT_TRUE(MakeTree(L"C:\\", {L"victimparent\\", L"victimparent\\child\\", L"Apps\\other.txt"}));
    ASSERT_TRUE(MakeTree(desktop, {L"Autre.lnk"}));
    ASSERT_TRUE(MakeTree(programs, {L"Autre 2.lnk"}));
    // Each is honoured when read the unsafe way: a line cut into pieces, a line cut at a NUL,
    // a portable line outside a portable copy, a shortcut line that names no shortcut, a folder
    // line outside the programs folders.
    const std::string lines =
        "Shell Link: C:\\windows\\win.ini\r\n"
        "Made Dir: C:\\victimparent\\child\r\n"
        "File Copy prt: other.txt\r\n" +
        std::string(511, ' ') + "Shell Link: " + Narrow(desktop) + "\\Autre.lnk\r\n" +
        "Shell Link: " + Narrow(programs) + "\\Autre 2.lnk" + std::string("\0.txt\r\n", 7);
    auto appendLines = [&] {
        FILE* log = _wfopen((dir + L"\\GltUnInst.log").c_str(), L"ab");
        ASSERT_NE(log, nullptr);
        fwrite(lines.data(), 1, lines.size(), log);
        fclose(log);
    };
    auto expectVictims = [&] {
        EXPECT_EQ(ReadFileBytes(L"C:\\windows\\win.ini"), winIni);
        EXPECT_TRUE(Exists(L"C:\\victimparent\\child"));
        EXPECT_TRUE(Exists(L"C:\\Apps\\other.txt"));
        EXPECT_TRUE(Exists(desktop + L"\\Autre.lnk"));
        EXPECT_TRUE(Exists(programs + L"\\Autre 2.lnk"));
        ExpectNothingPendingFor(L"victimparent");
        ExpectNothingPendingFor(L"other.txt");
    };

    // The update over it reads the log first.
    ASSERT_NO_FATAL_FAILURE(appendLines());
    const SetupRun update = RunSetup(kPayload, L"-s -instdir \"" + dir + L"\"");
    ASSERT_TRUE(update.finished);
    EXPECT_EQ(update.exitCode, 0u);
    expectVictims();

    ASSERT_NO_FATAL_FAILURE(appendLines());
    ASSERT_NO_FATAL_FAILURE(Uninstall(dir));
    expectVictims();
}

// The installation's "lang" folder replaced by a link to another folder, one of whose files is
// in use: the genuine "File Copy: lang\*.txt" line must not reach through it, now or at the
// restart.
TEST_F(HostileInput, ALinkedSubfolderOfTheInstallationKeepsItsTarget) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
    ASSERT_TRUE(Exists(dir + L"\\lang"));
    ASSERT_TRUE(RemoveTree(dir + L"\\lang"));
    ASSERT_TRUE(MakeTree(L"C:\\", {L"victimlang\\", L"victimlang\\a.txt", L"victimlang\\held.txt"}));
    ASSERT_TRUE(MakeLink(dir + L"\\lang", L"C:\\victimlang"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({L"C:\\victimlang\\held.txt"}));

    ASSERT_NO_FATAL_FAILURE(Uninstall(dir, true));
    holder.Release();
    EXPECT_TRUE(Exists(L"C:\\victimlang\\a.txt"));
    EXPECT_TRUE(Exists(L"C:\\victimlang\\held.txt"));
    ExpectNothingPendingFor(L"victimlang");
}

// A user points their own start menu's programs folder at a folder of theirs, where a link
// named like the program group leads to a victim folder.
TEST_F(HostileInput, SteeredShellFoldersDeleteNothingThroughALink) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
    ASSERT_TRUE(MakeTree(L"C:\\", {L"userprograms\\", L"victim\\", L"victim\\precious.txt", L"victim\\Glintora 7.lnk",
                                   L"victim\\held.txt"}));
    ASSERT_TRUE(MakeLink(L"C:\\userprograms\\Glintora 7", L"C:\\victim"));
    // Both keys, so that the shell reports the same folder as the one the hive names.
    const std::wstring explorer = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, explorer + L"User Shell Folders", L"Programs", L"C:\\userprograms"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, explorer + L"Shell Folders", L"Programs", L"C:\\userprograms"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({L"C:\\victim\\held.txt"}));

    ASSERT_NO_FATAL_FAILURE(Uninstall(dir));
    holder.Release();
    for (const wchar_t* victim : {L"C:\\victim\\precious.txt", L"C:\\victim\\Glintora 7.lnk", L"C:\\victim\\held.txt"})
        EXPECT_TRUE(Exists(victim)) << Narrow(victim);
    ExpectNothingPendingFor(L"victim");
}

// Any program of the session can take the instance list's mutex and keep it: the setup and
// the uninstaller wait for it a few seconds, then go on as if no copy of the product ran.
// "-log" named in a folder every user can write: a user puts a link there, or a second name of a
// system file, or links the folder itself elsewhere. The elevated setup appends to none of them,
// and installs all the same.
TEST_F(HostileInput, ALogReachedThroughALinkWritesNothingThere) {
    MakePayload(kPayload);
    const std::wstring victim = L"C:\\windows\\win.ini";
    const std::string victimBefore = ReadFileBytes(victim);
    ASSERT_FALSE(victimBefore.empty());
    ASSERT_TRUE(MakeTree(L"C:\\users\\Public", {L"logs\\"}));
    ASSERT_TRUE(MakeLink(L"C:\\users\\Public\\logs\\linked.log", victim));
    ASSERT_TRUE(CreateHardLinkW(L"C:\\users\\Public\\logs\\second-name.log", victim.c_str(), nullptr));
    ASSERT_TRUE(MakeLink(L"C:\\users\\Public\\steered", L"C:\\windows"));
    const wchar_t* const logs[] = {L"C:\\users\\Public\\logs\\linked.log", L"C:\\users\\Public\\logs\\second-name.log",
                                   L"C:\\users\\Public\\steered\\glintora-setup.log"};
    for (const wchar_t* log : logs) {
        SCOPED_TRACE(Narrow(log));
        const SetupRun run = RunSetup(kPayload, L"-s -log \"" + std::wstring(log) + L"\"");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(Exists(kProgramFilesFolder + L"\\Glintora 7\\Glintr7.exe"));
    }
    EXPECT_EQ(ReadFileBytes(victim), victimBefore);
    EXPECT_FALSE(Exists(L"C:\\windows\\glintora-setup.log"));
}

TEST_F(HostileInput, AHeldInstanceListDoesNotHangTheSetupOrTheUninstaller) {
    MakePayload(kPayload);
    ChildProcess squatter;
    ASSERT_TRUE(squatter.Start(Quote(TestkitExe(L"list_squatter.exe")) + L" -mutex"));
    ASSERT_TRUE(WaitUntil(
        [] {
            HANDLE mutex =
                OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\COXInstanceManager_InstanceList_Mutex_Morvane.Glintora-QX.v4");
            if (mutex) CloseHandle(mutex);
            return mutex != nullptr;
        },
        10000));

    const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
    ULONGLONG start = GetTickCount64();
    const SetupRun run = RunSetup(kPayload, L"-s", {}, L"setup.exe", 60000);
    ASSERT_TRUE(run.finished) << "the setup waits for the list's mutex";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_LT(GetTickCount64() - start, 45000u);
    EXPECT_TRUE(Exists(dir + L"\\Glintr7.exe"));

    start = GetTickCount64();
    const SetupRun removal = RunUninstaller(dir, L"", {}, 60000);
    ASSERT_TRUE(removal.finished) << "the uninstaller waits for the list's mutex";
    EXPECT_EQ(removal.exitCode, 0u);
    EXPECT_LT(GetTickCount64() - start, 45000u);
    EXPECT_FALSE(Exists(dir + L"\\Glintr7.exe"));
    squatter.Kill();
}

}  // namespace
