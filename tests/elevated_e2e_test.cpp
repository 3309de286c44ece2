// The setup and its uninstaller run with administrator rights: what a standard user can write
// (the payload's Downloads folder, %TEMP%, the current folder, a folder above an installation)
// must never get its code run by them. Each attack plants the test kit's planted.exe, which
// leaves "<its path>.ran" when its code runs; a control run first shows that the planted
// program does run when it is started the unsafe way, so that its absence afterwards proves
// something.
#include "support/payload_builder.h"
#include "support/restart_support.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace glt::test;

class PlantedPrograms : public Scenario {
protected:
    // Copies the planted program to path; its marker is path + ".ran".
    static void Plant(const std::wstring& path) {
        ASSERT_TRUE(CopyFileTo(TestkitExe(L"planted.exe"), path)) << Narrow(path);
        DeleteFileW((path + L".ran").c_str());
    }
    static bool Ran(const std::wstring& path) { return Exists(path + L".ran"); }

    // Starts commandLine by CreateProcessW without an application name, as Windows starts a
    // command it is given, from the current folder folder, and waits for it.
    static RunResult RunFrom(const std::wstring& folder, const std::wstring& commandLine) {
        wchar_t saved[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, saved);
        SetCurrentDirectoryW(folder.c_str());
        const RunResult run = RunAndWait(commandLine, 30000);
        SetCurrentDirectoryW(saved);
        return run;
    }

    // Plants regsvr32.exe in folder, and shows that a bare "regsvr32.exe" started from there
    // runs it: its absence afterwards then proves something.
    static void PlantRegsvr32(const std::wstring& folder) {
        const std::wstring planted = folder + L"\\regsvr32.exe";
        Plant(planted);
        ASSERT_TRUE(RunFrom(folder, L"regsvr32.exe /s nothing.dll").finished);
        ASSERT_TRUE(Ran(planted)) << "the planted regsvr32 is not found by its bare name: this test proves nothing";
        DeleteFileW((planted + L".ran").c_str());
    }

    static std::wstring TemporaryFolder() {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        std::wstring path = folder;
        if (!path.empty() && path.back() == L'\\') path.pop_back();
        return path;
    }

    const std::wstring m_dir = kProgramFilesFolder + L"\\Glintora 7";
};

// The thumbnail handler's registration starts regsvr32: by its bare name, the one lying beside
// setup.exe in a Downloads folder would run first, with the installer's rights.
TEST_F(PlantedPrograms, ARegsvr32BesideTheSetupNeverRuns) {
    MakePayload(kPayload);
    ASSERT_NO_FATAL_FAILURE(PlantRegsvr32(kPayload));
    const std::wstring planted = std::wstring(kPayload) + L"\\regsvr32.exe";

    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(WaitForThumbnailEvent(L"register " + m_dir + L"\\x64\\ThumbDgl64.dll"));
    EXPECT_FALSE(Ran(planted)) << "the setup ran the planted regsvr32.exe";
}

// The relocated uninstaller runs from the user's %TEMP%, and unregisters the handler from there.
TEST_F(PlantedPrograms, ARegsvr32InTheTemporaryFolderNeverRunsInTheUninstaller) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForThumbnailEvent(L"register " + m_dir + L"\\x64\\ThumbDgl64.dll"));
    ASSERT_NO_FATAL_FAILURE(PlantRegsvr32(TemporaryFolder()));
    const std::wstring planted = TemporaryFolder() + L"\\regsvr32.exe";

    const SetupRun run = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(WaitForThumbnailEvent(L"unregister " + m_dir + L"\\x64\\ThumbDgl64.dll"));
    EXPECT_FALSE(Ran(planted)) << "the uninstaller ran the planted regsvr32.exe";
}

// Windows starts the uninstall entry as a command line: unquoted, a path with blanks names
// "C:\My.exe" first, then "C:\My Apps\Glintora.exe", before the uninstaller itself.
TEST_F(PlantedPrograms, TheQuotedUninstallEntryStartsTheUninstallerAndNothingElse) {
    MakePayload(kPayload);
    const std::wstring dir = L"C:\\My Apps\\Glintora 7";
    ASSERT_EQ(RunSetup(kPayload, L"-s -instdir \"" + dir + L"\"").exitCode, 0u);
    const std::wstring first = L"C:\\My.exe", second = L"C:\\My Apps\\Glintora.exe";
    Plant(first);
    Plant(second);
    ASSERT_TRUE(RunFrom(L"C:\\", dir + L"\\GltUnInst.exe -v").finished);
    ASSERT_TRUE(Ran(first)) << "an unquoted path does not reach the planted program: this test proves nothing";
    DeleteFileW((first + L".ran").c_str());

    const auto entry =
        ReadValue(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7",
                  L"UninstallString");
    ASSERT_TRUE(entry);
    EXPECT_EQ(Narrow(entry->text), Narrow(Quote(dir + L"\\GltUnInst.exe")));
    ChildProcess uninstaller;
    ASSERT_TRUE(uninstaller.Start(entry->text));
    ASSERT_TRUE(uninstaller.Wait(90000));
    ASSERT_TRUE(WaitForTemporaryCopiesToEnd(90000));
    EXPECT_FALSE(Ran(first));
    EXPECT_FALSE(Ran(second));
    EXPECT_FALSE(Exists(dir + L"\\Glintr7.exe")) << "the entry did not start the uninstaller";
}

// "-instdir" with what is no folder for an installation: a device, a path of a device, one too
// long to be held whole, or a relative one. Each run ends with 1603 and changes nothing: no
// file, no registry value or uninstall entry, no shortcut; the next plain run installs where it
// always would.
TEST_F(PlantedPrograms, FoldersThatAreNoFoldersChangeNothing) {
    MakePayload(kPayload);
    const std::wstring defaultFolder = kProgramFilesFolder + L"\\Glintora 7";
    const MachineSnapshot before = TakeSnapshot(defaultFolder);
    const std::wstring tooLong = L"C:\\" + std::wstring(150, L'l') + L"\\" + std::wstring(150, L'm');
    for (const std::wstring& folder :
         {std::wstring(L"CON"), std::wstring(L"NUL"), std::wstring(L"\\\\.\\NUL"), std::wstring(L"C:\\Temp\\COM1"),
          std::wstring(L"C:\\Temp\\lpt1.txt\\Glintora 7"), tooLong, std::wstring(L"Glintora relative"),
          std::wstring(L"C:\\Temp\\..\\Glintora 7")}) {
        SCOPED_TRACE(Narrow(folder.substr(0, 60)));
        const SetupRun run = RunSetup(kPayload, L"-s -instdir \"" + folder + L"\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1603u);
        EXPECT_TRUE(TakeSnapshot(defaultFolder) == before) << Describe(TakeSnapshot(defaultFolder));
        EXPECT_FALSE(Exists(std::wstring(kPayload) + L"\\Glintora relative"));
        EXPECT_FALSE(Exists(L"C:\\Temp\\COM1"));
    }
    const SetupRun plain = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(plain.finished);
    EXPECT_EQ(plain.exitCode, 0u);
    EXPECT_TRUE(Exists(defaultFolder + L"\\Glintr7.exe"));
}

// "setup.exe.local" beside the program would make Windows take its libraries from the folder.
TEST_F(PlantedPrograms, ALocalRedirectionBesideTheSetupStopsIt) {
    MakePayload(kPayload);
    ASSERT_TRUE(CreateDirectoryW((std::wstring(kPayload) + L"\\setup.exe.local").c_str(), nullptr));
    const MachineSnapshot before = TakeSnapshot(m_dir);
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1603u);
    EXPECT_TRUE(TakeSnapshot(m_dir) == before) << Describe(TakeSnapshot(m_dir));
}

// The same for the uninstaller: a "GltUnInst.exe.local" in the installation folder stops it
// before it changes anything.
TEST_F(PlantedPrograms, ALocalRedirectionBesideTheUninstallerStopsIt) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    ASSERT_TRUE(WaitForThumbnailEvent(L"register " + m_dir + L"\\x64\\ThumbDgl64.dll"));
    ASSERT_TRUE(CreateDirectoryW((m_dir + L"\\GltUnInst.exe.local").c_str(), nullptr));
    const MachineSnapshot before = TakeSnapshot(m_dir);
    const SetupRun run = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1603u);
    EXPECT_TRUE(TemporaryCopies().empty()) << "a temporary copy was made";
    EXPECT_TRUE(TakeSnapshot(m_dir) == before) << Describe(TakeSnapshot(m_dir));
}

// "-delself <path>" is the relocated copy's own command: started by anybody on any path, it
// deleted the file, ran a "Glintr7.exe" beside it with "-unregonly", removed the product's
// registry values and scheduled the folder for the restart.
TEST_F(PlantedPrograms, DelselfActsOnlyAsTheRelocatedCopyOnAnInstallationsUninstaller) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    // The product's own registration run is not waited for by the setup.
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    ASSERT_TRUE(WaitForThumbnailEvent(L"register " + m_dir + L"\\x64\\ThumbDgl64.dll"));
    const std::wstring victim = L"C:\\victim";
    ASSERT_TRUE(CreateDirectoryW(victim.c_str(), nullptr));
    ASSERT_TRUE(CopyFileTo(TestkitExe(L"planted.exe"), victim + L"\\Glintr7.exe"));
    ASSERT_TRUE(LayOutTree(victim, {{L"precious.txt", "precious"}}));
    // An uninstaller's name without an installation log beside it is no uninstaller either.
    ASSERT_TRUE(CopyFileTo(std::wstring(kPayload) + L"\\GltUnInst.exe", victim + L"\\GltUnInst.exe"));
    const MachineSnapshot before = TakeSnapshot(m_dir);
    for (const std::wstring& target :
         {victim + L"\\precious.txt", victim + L"\\GltUnInst.exe", m_dir + L"\\GltUnInst.exe"}) {
        SCOPED_TRACE(Narrow(target));
        const SetupRun run = RunSetup(kPayload, L"-delself \"" + target + L"\" -s");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1603u);
    }
    EXPECT_EQ(ReadFileBytes(victim + L"\\precious.txt"), "precious");
    EXPECT_TRUE(Exists(victim + L"\\GltUnInst.exe"));
    EXPECT_FALSE(Ran(victim + L"\\Glintr7.exe")) << "the planted product was run with -unregonly";
    EXPECT_TRUE(TakeSnapshot(m_dir) == before) << Describe(TakeSnapshot(m_dir));
    for (const PendingOperation& operation : ReadPendingOperations())
        EXPECT_EQ(operation.path.find(L"victim"), std::wstring::npos) << Narrow(operation.path);
}

// VERSION.dll is no known DLL: named in the import table, Windows would load the one beside the
// program (a Downloads folder, or %TEMP% for the relocated uninstaller). Wine is told to search
// as Windows does (its own version.dll only when no file of that name is found), through the
// prefix's DllOverrides key: its WINEDLLOVERRIDES variable does not reach programs started
// from a Windows program.
TEST_F(PlantedPrograms, AVersionLibraryBesideTheSetupOrItsCopyNeverLoads) {
    // Wine reads this at the start of every program of the prefix.
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", L"version", L"native,builtin"));
    MakePayload(kPayload);
    const std::wstring temp = TemporaryFolder();
    for (const std::wstring& folder : {std::wstring(kPayload), temp}) {
        SCOPED_TRACE(Narrow(folder));
        ASSERT_TRUE(CopyFileTo(TestkitExe(L"planted.dll"), folder + L"\\version.dll"));
        // Control: a program of that folder that imports VERSION.dll loads the planted one.
        const std::wstring probe = folder + L"\\version_sample.exe";
        ASSERT_TRUE(CopyFileTo(TestkitExe(L"version_sample.exe"), probe));
        ASSERT_TRUE(RunFrom(folder, Quote(probe)).finished);
        ASSERT_TRUE(Ran(folder + L"\\version.dll")) << "the planted library is not loaded: this test proves nothing";
        DeleteFileW((folder + L"\\version.dll.ran").c_str());
        DeleteFileW(probe.c_str());
    }
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Ran(std::wstring(kPayload) + L"\\version.dll")) << "the setup loaded the planted version.dll";
    const SetupRun removal = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(removal.finished);
    EXPECT_EQ(removal.exitCode, 0u);
    EXPECT_FALSE(Exists(m_dir + L"\\Glintr7.exe"));
    EXPECT_FALSE(Ran(temp + L"\\version.dll")) << "the relocated uninstaller loaded the planted version.dll";
}

// "File Copy ind: " installs a library only where the system lacks it. Asked by loading it by
// its name, a library of that name on PATH (or in the current folder) would run with the
// installer's rights, and the payload's own copy would not be installed.
TEST_F(PlantedPrograms, ALibraryOnThePathNeverRunsAndThePayloadsCopyIsInstalled) {
    MakePayload(kPayload);
    const std::wstring path = L"C:\\glt-path";
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    const std::wstring planted = path + L"\\GltRuntime.dll";
    ASSERT_TRUE(CopyFileTo(TestkitExe(L"planted.dll"), planted));
    wchar_t old[4096] = {};
    GetEnvironmentVariableW(L"PATH", old, 4096);
    ScopedVariable search(L"PATH", path + L";" + old);
    // Control: a library loaded by its name is found there, and its code runs.
    if (HMODULE loaded = LoadLibraryW(L"GltRuntime.dll")) FreeLibrary(loaded);
    ASSERT_TRUE(Ran(planted)) << "the planted library is not found on PATH: this test proves nothing";
    DeleteFileW((planted + L".ran").c_str());

    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Ran(planted)) << "the setup ran the planted library";
    EXPECT_EQ(ReadFileBytes(m_dir + L"\\GltRuntime.dll"), ReadFileBytes(std::wstring(kPayload) + L"\\GltRuntime.dll"));
}

}  // namespace
