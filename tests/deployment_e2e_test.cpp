// What a deployment tool sees of the uninstaller: it starts "GltUnInst.exe -s", waits for that
// one process and reads its exit code. When it ends, the uninstallation is over and the code
// says how it went.
#include "support/restart_support.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

using namespace glt::test;

class Deployment : public Scenario {
protected:
    void Install() {
        m_clean = TakeSnapshot(m_dir);
        MakePayload(kPayload);
        const SetupRun run = RunSetup(kPayload, L"-s");
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    }
    // Started and waited for as a tool does: that process alone, no box answered.
    DWORD RunAsATool(const std::wstring& args) {
        EXPECT_TRUE(WaitForRegistrationRunsToEnd(60000));
        ChildProcess uninstaller;
        const std::wstring cmd = Quote(m_dir + L"\\GltUnInst.exe") + L" " + args;
        EXPECT_TRUE(uninstaller.Start(cmd, L"C:\\"));
        EXPECT_TRUE(uninstaller.Wait(90000)) << "the uninstaller did not end";
        return uninstaller.ExitCode();
    }

    const std::wstring m_dir = kProgramFilesFolder + L"\\Glintora 7";
    MachineSnapshot m_clean;
};

TEST_F(Deployment, WhenTheUninstallerEndsEverythingIsGoneAndTheCodeIsZero) {
    ASSERT_NO_FATAL_FAILURE(Install());
    EXPECT_EQ(RunAsATool(L"-s"), 0u);
    // At once: the product, its keys, its shortcuts.
    EXPECT_FALSE(Exists(m_dir + L"\\Glintr7.exe"));
    const MachineSnapshot now = TakeSnapshot(m_dir);
    EXPECT_EQ(now.keys, m_clean.keys);
    EXPECT_EQ(now.links, m_clean.links);
    // Shortly after: the uninstaller's own file and the folder, nothing of them left to the
    // restart.
    EXPECT_TRUE(WaitUntil([&] { return !Exists(m_dir); }, 10000)) << Describe(TakeSnapshot(m_dir));
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(30000));
    for (const PendingOperation& operation : ReadPendingOperations())
        EXPECT_EQ(operation.path.find(L"Glintora 7"), std::wstring::npos) << Narrow(operation.path);
}

TEST_F(Deployment, AFileInUseMakesItRestartRequired) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring held = m_dir + L"\\Glintr7Man.chm";
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({held}));
    EXPECT_EQ(RunAsATool(L"-s"), 3010u);
    holder.Release();
    EXPECT_FALSE(Exists(m_dir + L"\\Glintr7.exe"));
    bool scheduled = false;
    for (const PendingOperation& operation : ReadPendingOperations())
        scheduled |= CompareStringOrdinal(operation.path.c_str(), -1, held.c_str(), -1, TRUE) == CSTR_EQUAL;
    EXPECT_TRUE(scheduled) << "the file in use is not left to the restart";
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(30000));
}

TEST_F(Deployment, DeclinedItEndsWith1602AndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const MachineSnapshot installed = TakeSnapshot(m_dir);
    MessageBoxAnswerer answerer(0, {IDNO});
    EXPECT_EQ(RunAsATool(L"-v"), 1602u);
    EXPECT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_TRUE(TakeSnapshot(m_dir) == installed) << Describe(TakeSnapshot(m_dir));
    EXPECT_TRUE(TemporaryCopies().empty());
}

// The entry's silent command, run as the app list or a package manager runs it: the whole
// command line, with no box and the uninstallation's result.
TEST_F(Deployment, TheQuietUninstallStringRemovesItSilently) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const auto quiet =
        ReadValue(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7",
                  L"QuietUninstallString");
    ASSERT_TRUE(quiet);
    MessageBoxAnswerer answerer(0, {});
    ChildProcess uninstaller;
    ASSERT_TRUE(uninstaller.Start(quiet->text, L"C:\\"));
    ASSERT_TRUE(uninstaller.Wait(90000));
    EXPECT_EQ(uninstaller.ExitCode(), 0u);
    EXPECT_TRUE(answerer.Boxes().empty());
    EXPECT_FALSE(Exists(m_dir + L"\\Glintr7.exe"));
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(30000));
}

// A payload without its list is damaged: a run that nobody watches ends with 1 at once, shows
// no box and opens no web page, whichever silent mode it runs in.
TEST_F(Deployment, WithNomsgADamagedPayloadEndsAtOnceShowingAndOpeningNothing) {
    MakePayload(kPayload);
    ASSERT_TRUE(DeleteFileW((std::wstring(kPayload) + L"\\GltUnInst.log").c_str()));
    for (const wchar_t* args : {L"-s -nomsg", L"-sconf -NoMsg"}) {
        SCOPED_TRACE(Narrow(args));
        const ULONGLONG start = GetTickCount64();
        const SetupRun run = RunSetup(kPayload, args, {}, L"setup.exe", 30000);
        ASSERT_TRUE(run.finished) << "the run waits on a person";
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_LT(GetTickCount64() - start, 15000u);
        EXPECT_TRUE(run.boxes.empty()) << Narrow(run.boxes.empty() ? L"" : run.boxes[0].text);
        EXPECT_FALSE(WaitForOpenedAddress(3000)) << "a web page was opened";
    }
}

// "-log": what a silent installation did, line by line: every file of the folder it copied,
// every value of the uninstall entry, its exit code; the uninstaller and its copy append theirs.
TEST_F(Deployment, TheLogNamesEachFileEachValueAndTheExitCode) {
    MakePayload(kPayload);
    ASSERT_TRUE(CreateDirectoryW(L"C:\\logs", nullptr));
    const std::wstring log = L"C:\\logs\\glintora 7.log";
    const SetupRun run = RunSetup(kPayload, L"-s -log \"" + log + L"\"");
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const std::string text = ReadFileBytes(log);
    ASSERT_FALSE(text.empty()) << "no log";
    auto has = [&](const std::string& part) { return text.find(part) != std::string::npos; };
    EXPECT_TRUE(has("command line: ")) << text;
    EXPECT_TRUE(has("role: installer; mode: silent"));
    EXPECT_TRUE(has(kShippingBuild ? ", 32-bit" : ", 64-bit"));
    EXPECT_TRUE(has(kShippingBuild ? "under WoW64" : "not under WoW64"));
    EXPECT_TRUE(has("no earlier installation found: installing into " + Narrow(m_dir)));
    for (const wchar_t* file : {L"Glintr7.exe", L"GltUnInst.exe", L"LisezMoi.txt", L"x64\\ThumbDgl64.dll"})
        EXPECT_TRUE(has(" to " + Narrow(m_dir + L"\\" + file))) << Narrow(std::wstring(file)) << " is not named";
    const RegTree entry = ReadRegTree(
        HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7", kView64);
    ASSERT_FALSE(entry.values.empty());
    // As the setup names it, in its own view of the registry.
    const std::string entryKey =
        "registry value set: HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7 [";
    for (const auto& value : entry.values)
        EXPECT_TRUE(has(entryKey + Narrow(value.first.second) + "]")) << Narrow(value.first.second) << " is not named";
    EXPECT_TRUE(has("program started: "));
    EXPECT_EQ(text.substr(text.size() - std::string("exit code 0\r\n").size()), "exit code 0\r\n");
    // Every line begins with the date and time.
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        ASSERT_GT(text.size(), at + 24);
        EXPECT_TRUE(text[at + 4] == '-' && text[at + 10] == ' ' && text[at + 13] == ':' && text[at + 19] == '.')
            << text.substr(at, 40);
        if (text.find('\n', at) == std::string::npos) break;
    }

    EXPECT_EQ(RunAsATool(L"-s -log \"" + log + L"\""), 0u);
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(30000));
    const std::string after = ReadFileBytes(log);
    EXPECT_EQ(after.compare(0, text.size(), text), 0) << "the log was not appended to";
    EXPECT_NE(after.find("role: uninstaller"), std::string::npos);
    EXPECT_NE(after.find("role: final clean-up phase"), std::string::npos);
    EXPECT_NE(after.find("file deleted: " + Narrow(m_dir + L"\\Glintr7.exe")), std::string::npos);
    EXPECT_NE(after.find("registry key removed: "), std::string::npos);
}

TEST_F(Deployment, ALogThatCannotBeWrittenChangesNothingElse) {
    MakePayload(kPayload);
    const SetupRun run = RunSetup(kPayload, L"-s -log \"C:\\no such folder\\glintora.log\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(Exists(m_dir + L"\\Glintr7.exe"));
    EXPECT_FALSE(Exists(L"C:\\no such folder"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE,
                          kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"));
}

}  // namespace
