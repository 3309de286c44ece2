// The uninstall sequence as a whole against the machine's real keys and shell folders of this
// Wine prefix (serial: every key it touches is saved first and put back as it was; the
// shortcuts it deletes by their fixed names are made by the tests and checked to be gone again),
// with the stand-in product and a simulated restart for what is handed to it.
#include "uninstall/uninstall_sequence.h"

#include "core/known_folders.h"
#include "core/registry.h"
#include "core/setup_options.h"
#include "install/shortcuts.h"
#include "install/system_registration.h"

#include "support/file_tree.h"
#include "support/options.h"
#include "support/product_keys.h"
#include "support/registry_tree.h"
#include "support/restart_support.h"
#include "support/shell_links.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

constexpr const wchar_t* kProductRunDelayVariable = L"GLT_STANDIN_UNREG_DELAY_MS";
constexpr const wchar_t* kStandInLogVariable = L"GLT_STANDIN_LOG";

std::vector<std::wstring> StandInEvents(const std::wstring& log) {
    std::vector<std::wstring> events;
    const std::string bytes = ReadFileBytes(log);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "<pid> <event>"
        const size_t blank = line.find(' ');
        std::string event = blank == std::string::npos ? line : line.substr(blank + 1);
        events.emplace_back(event.begin(), event.end());
        start = end + 1;
    }
    return events;
}

// A normal installation in a folder of the test: the stand-in product, its payload as the
// installation log lists it, a legacy log, the registration, and real shortcuts made by the
// installation's own routine in a program group of another name than the default one.
class Uninstallation : public ::testing::Test {
protected:
    void SetUp() override { m_keys.Clear(); }

    std::wstring Inst(const std::wstring& relative = L"") const {
        return relative.empty() ? m_dir.Path(L"Glintora 7") : m_dir.Path(L"Glintora 7\\" + relative);
    }
    std::vector<std::wstring> Pending() const {
        std::vector<std::wstring> out;
        for (const PendingOperation& op : PendingOperationsIn(m_dir.path()))
            out.push_back(op.newPath.empty() ? op.path : op.path + L" -> " + op.newPath);
        return out;
    }

    void Install() {
        ASSERT_TRUE(MakeTree(m_dir.path(),
                             {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\lang\\", L"Glintora 7\\readme.txt",
                              L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\lang\\fr.dll", L"Glintora 7\\old.dat",
                              L"Glintora 7\\GltUnInst.exe"}));
        // The earlier setup's shortcut lies where shortcuts lie: on a desktop.
        const std::wstring legacyName = L"Glintora Tests legacy " + std::to_wstring(GetCurrentProcessId()) + L".lnk";
        m_legacyLink = GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\" + legacyName;
        ASSERT_TRUE(MakeTree(GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY), {legacyName}));
        ASSERT_TRUE(CopyFileTo(TestkitExe(L"Glintr7.exe"), Inst(L"Glintr7.exe")));
        ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\install.log",
                                    "File Copy: old.dat\r\nShell Link: " + Narrow(m_legacyLink) + "\r\n"));
        ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log",
                                    "Make Dir: x64\r\nMake Dir: lang\r\n"
                                    "File Copy: Glintr7.exe\r\nFile Copy: GltUnInst.exe\r\nFile Copy: readme.txt\r\n"
                                    "File Copy x64: x64\\ThumbDgl64.dll\r\nFile Copy: lang\\*.dll\r\n"
                                    // The earlier setup's log goes as an obsolete file.
                                    "File Del: install.log\r\n"));

        m_options.installDir = Inst();
        m_options.installType = InstallAllUsers;
        m_options.desktopIcon = 1;
        m_options.autoStart = 1;
        m_options.uiMode = UiSilent;
        m_options.productVersion = {7, 1, 2, 3};
        SetWindowsVersion(m_options, 6, 1);
        m_options.groupName = m_group;
        const std::wstring programs = GetKnownFolder(CSIDL_COMMON_PROGRAMS);
        m_links = {programs + L"\\" + m_group + L"\\Glintora 7.lnk",
                   programs + L"\\" + m_group + L"\\Aide d'Glintora 7.lnk",
                   GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk",
                   GetKnownFolder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk"};
        m_groupFolder = programs + L"\\" + m_group;
        for (const auto& link : m_links) ASSERT_FALSE(Exists(link)) << "already there: " << Narrow(link);
        CreateProgramGroupAndShortcuts(m_options);
        for (const auto& link : m_links) ASSERT_TRUE(ReadShellLink(link).has_value()) << Narrow(link);

        WriteRegistrationValues(m_options);
        // The product's own registration.
        const auto run = RunAndWait(Quote(Inst(L"Glintr7.exe")) + L" -regonly", 30000, Inst());
        ASSERT_TRUE(run.finished);
        ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"GT7.Document", kOwnView));
    }

    void TearDown() override {
        for (const auto& link : m_links) DeleteFileW(link.c_str());
        if (!m_legacyLink.empty()) DeleteFileW(m_legacyLink.c_str());
        if (!m_groupFolder.empty()) RemoveDirectoryW(m_groupFolder.c_str());
    }

    SetupOptions m_options = StartupOptions();
    // The keys the uninstallation removes, emptied for the test and put back after it.
    SavedRegTrees m_keys{ProductKeyPlaces()};
    TempDir m_dir;
    std::wstring m_group = L"Glintora Tests " + std::to_wstring(GetCurrentProcessId());
    std::wstring m_groupFolder;
    std::wstring m_legacyLink;
    std::vector<std::wstring> m_links;
};

TEST_F(Uninstallation, RemovesTheInstallationItsShortcutsAndItsKeys) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring log = m_dir.Path(L"standin.log");
    ScopedVariable logTo(kStandInLogVariable, log);
    // The product takes its time: the sequence waits for it before it deletes its file.
    ScopedVariable slowly(kProductRunDelayVariable, L"1500");

    const ULONGLONG start = GetTickCount64();
    RunUninstall(m_options, Inst() + L"\\");
    const ULONGLONG took = GetTickCount64() - start;

    EXPECT_EQ(StandInEvents(log), (std::vector<std::wstring>{L"started in " + Inst(), L"unregonly"}));
    EXPECT_GE(took, 1500u);
    // The folder, the legacy log's shortcut, the group made under another name, the desktop
    // and start-up shortcuts: all gone at once, nothing left to the restart.
    EXPECT_EQ(ListTree(m_dir.path()), std::set<std::wstring>{L"standin.log"});
    EXPECT_TRUE(Pending().empty());
    for (const auto& link : m_links) EXPECT_FALSE(Exists(link)) << Narrow(link);
    EXPECT_FALSE(Exists(m_legacyLink));
    EXPECT_FALSE(Exists(m_groupFolder));
    EXPECT_TRUE(Exists(GetKnownFolder(CSIDL_COMMON_PROGRAMS)));

    for (const RegPlace& p :
         {RegPlace{HKEY_LOCAL_MACHINE, kMakerKey}, RegPlace{HKEY_LOCAL_MACHINE, kUninstallEntry},
          RegPlace{HKEY_LOCAL_MACHINE, kAppPath}, RegPlace{HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
          RegPlace{HKEY_CLASSES_ROOT, L"Glintora.7"}, RegPlace{HKEY_CLASSES_ROOT, L"GT7.Document"}})
        EXPECT_FALSE(KeyExists(p.root, p.subkey, kOwnView)) << "still there: " << Narrow(p.subkey);
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"Glintora.7").has_value());
}

// What is still in use, or not the installation's, is handed to the restart, which removes a
// folder only once it is empty.
TEST_F(Uninstallation, WhatIsInUseGoesAtTheRestart) {
    struct Case {
        const char* name;
        std::vector<std::wstring> tree;  // below the case's folder
        std::string log;                 // its "GltUnInst.log"; none when empty
        std::vector<std::wstring> held;
        std::set<std::wstring> now;           // what the folder holds after the uninstallation
        std::vector<std::wstring> scheduled;  // in order, relative to the case's folder
        std::set<std::wstring> afterRestart;
    };
    const std::vector<Case> cases = {
        {"no log, empty folder", {L"Glintora 7\\"}, "", {}, {}, {}, {}},
        {"no log, a file of the user's",
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"},
         "",
         {},
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"},
         {L"Glintora 7"},
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"}},
        {"a listed file in use",
         {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\readme.txt"},
         "Make Dir: x64\r\nFile Copy: readme.txt\r\nFile Copy x64: x64\\ThumbDgl64.dll\r\n",
         {L"Glintora 7\\x64\\ThumbDgl64.dll"},
         {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\x64\\ThumbDgl64.dll"},
         {L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\x64", L"Glintora 7"},
         {}},
    };
    std::vector<std::unique_ptr<TempDir>> folders;
    FileHolder holder;
    std::vector<std::wstring> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folders.push_back(std::make_unique<TempDir>());
        const TempDir& f = *folders.back();
        ASSERT_TRUE(MakeTree(f.path(), c.tree));
        if (!c.log.empty()) {
            ASSERT_TRUE(f.WriteFile(L"Glintora 7\\GltUnInst.log", c.log));
        }
        for (const auto& h : c.held) held.push_back(f.Path(h));
    }
    if (!held.empty()) {
        ASSERT_TRUE(holder.Hold(held));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TempDir& f = *folders[i];
        RunUninstall(m_options, f.Path(L"Glintora 7\\"));
        EXPECT_EQ(ListTree(f.path()), cases[i].now);
        std::vector<std::wstring> expected, seen;
        for (const auto& s : cases[i].scheduled) expected.push_back(f.Path(s));
        for (const PendingOperation& op : PendingOperationsIn(f.path())) seen.push_back(op.path + op.newPath);
        EXPECT_EQ(seen, expected);
    }
    holder.Release();
    ASSERT_TRUE(RunRestart());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ListTree(folders[i]->path()), cases[i].afterRestart);
    }
}

// A product run that outlasts its 5000 ms: the sequence goes on, and the program's file, still
// running, goes at the restart.
TEST_F(Uninstallation, AProductRunThatOutlastsItsTimeLeavesItsFileToTheRestart) {
    ASSERT_TRUE(MakeTree(m_dir.path(), {L"Glintora 7\\"}));
    ASSERT_TRUE(CopyFileTo(TestkitExe(L"Glintr7.exe"), Inst(L"Glintr7.exe")));
    ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log", "File Copy: Glintr7.exe\r\n"));
    const std::wstring log = m_dir.Path(L"standin.log");
    ScopedVariable logTo(kStandInLogVariable, log);
    ScopedVariable slowly(kProductRunDelayVariable, L"9000");

    const ULONGLONG start = GetTickCount64();
    RunUninstall(m_options, Inst() + L"\\");
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 8500u);
    EXPECT_EQ(StandInEvents(log), (std::vector<std::wstring>{L"started in " + Inst()}));
    EXPECT_EQ(Pending(), (std::vector<std::wstring>{Inst(L"Glintr7.exe"), Inst()}));

    // Until the late run has ended and let its file go: its process ID leads the record.
    const DWORD pid = static_cast<DWORD>(std::strtoul(ReadFileBytes(log).c_str(), nullptr, 10));
    HANDLE late = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (late) {
        EXPECT_EQ(WaitForSingleObject(late, 20000), WAIT_OBJECT_0);
        CloseHandle(late);
    }
    ASSERT_TRUE(WaitUntil([&] { return StandInEvents(log).size() == 2; }, 20000));
    ASSERT_TRUE(RunRestart());
    EXPECT_EQ(ListTree(m_dir.path()), std::set<std::wstring>{L"standin.log"});
}

// Relative to the current folder every file step would act on whatever lies there.
TEST_F(Uninstallation, AFolderThatIsNotAFullPathIsRefused) {
    ASSERT_TRUE(MakeTree(m_dir.path(), {L"Glintora 7\\", L"Glintora 7\\readme.txt", L"GltUnInst.log"}));
    ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log", "File Copy: readme.txt\r\n"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Path", Inst()));
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(m_dir.path().c_str()));
    for (const wchar_t* folder : {L"Glintora 7\\", L"", L"\\glt-tests\\", L"C:Glintora 7\\"}) {
        SCOPED_TRACE(Narrow(folder));
        RunUninstall(m_options, folder);
    }
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(ListTree(m_dir.path()), (std::set<std::wstring>{L"Glintora 7\\", L"Glintora 7\\readme.txt",
                                                              L"Glintora 7\\GltUnInst.log", L"GltUnInst.log"}));
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Path"), Inst());
}

}  // namespace
