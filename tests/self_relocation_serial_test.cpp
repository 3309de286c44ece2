// The uninstaller's hand-over to its temporary copy and the copy's final clean-up, for real:
// this test program, copied into an installation folder as "GltUnInst.exe", is started as the
// uninstaller; it relocates itself, and the copy, started by the run-time with "-delself",
// runs the final clean-up over that folder (with the stand-in product and thumbnail handler)
// and ends the process. What is handed to the next restart is carried out by a simulated
// restart. Serial: the product's keys of the machine are touched (saved and put back).
#include "uninstall/self_relocation.h"

#include "app/process_objects.h"
#include "app/startup.h"
#include "core/installation_log.h"
#include "core/setup_options.h"
#include "install/system_registration.h"

#include "support/file_tree.h"
#include "support/messages.h"
#include "support/options.h"
#include "support/product_keys.h"
#include "support/registry_tree.h"
#include "support/restart_support.h"
#include "support/test_support.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <cstdio>
#include <cwctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// ---- The child side: this program as the uninstaller and as its copy

constexpr const wchar_t* kReportVariable = L"GLT_RELOCATION_REPORT";
constexpr const wchar_t* kModeVariable = L"GLT_RELOCATION_UIMODE";
constexpr const wchar_t* kChildFilter = L"RelocationChild.*";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[2048] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 2048);
    return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

std::vector<std::wstring> OwnArguments() {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(list, list + count);
    LocalFree(list);
    return arguments;
}

// One "key<TAB>value" line, in UTF-8, appended in one write.
void Report(const std::wstring& key, const std::wstring& value) {
    const std::string line = Narrow(key + L"\t" + value) + "\n";
    HANDLE file = CreateFileW(Variable(kReportVariable).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

TEST(RelocationChild, RelocatesOrFinishes) {
    if (Variable(kReportVariable).empty()) GTEST_SKIP() << "runs only as the child of the Relocation tests";
    const std::vector<std::wstring> arguments = OwnArguments();
    if (arguments.size() >= 2 && _wcsicmp(arguments[1].c_str(), kDeleteSelfSwitch) == 0) {
        // The copy, or a program started as one.
        Report(L"copy", std::to_wstring(GetCurrentProcessId()));
        Report(L"module", OwnPath());
        Report(L"line", GetCommandLineW());
        std::vector<const wchar_t*> argv;
        for (const auto& a : arguments) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        std::exit(FinishUninstall(g_options, static_cast<int>(arguments.size()), argv.data()));
    }
    const int result = RelocateUninstaller(g_instanceManager, static_cast<UiMode>(std::stoi(Variable(kModeVariable))));
    Report(L"result", std::to_wstring(result));
    // Its exit code, as the copy's result reaches a caller.
    std::exit(result);
}

// ---- Helpers of the parent side

std::wstring NoTrailingBackslash(std::wstring s) {
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

// The child's report: the lines of each key, in order.
std::vector<std::wstring> Reported(const std::wstring& report, const std::wstring& key) {
    std::vector<std::wstring> values;
    const std::string bytes = ReadFileBytes(report);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string k = line.substr(0, tab), v = line.substr(tab + 1);
        if (Widen(k) == key) values.push_back(Widen(v));
    }
    return values;
}

// "GltUn-" and sixteen lower-case hexadecimal digits.
bool IsCopyFolderName(const std::wstring& path) {
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    return name.size() == 22 && name.compare(0, 6, L"GltUn-") == 0 &&
           name.find_first_not_of(L"0123456789abcdef", 6) == std::wstring::npos;
}

// "uni" and up to four hexadecimal digits, extension TMP.
bool IsTemporaryCopyName(const std::wstring& path) {
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    if (name.size() < 8 || name.size() > 11 || _wcsnicmp(name.c_str(), L"uni", 3) != 0) return false;
    if (!SameText(name.substr(name.size() - 4), L".TMP")) return false;
    for (size_t i = 3; i + 4 < name.size(); ++i)
        if (!iswxdigit(name[i])) return false;
    return true;
}

// An installation folder "Glintora 7" in the test's folder: this program as its uninstaller,
// the stand-in product and thumbnail handler, its installation log, and its registration.
struct Installation {
    explicit Installation(const TempDir& dir) : folder(dir.Path(L"Glintora 7")) {}

    bool Make(const TempDir& dir) const {
        return MakeTree(dir.path(), {L"Glintora 7\\", L"Glintora 7\\x64\\"}) &&
               CopyFileTo(OwnPath(), Path(L"GltUnInst.exe")) &&
               CopyFileTo(TestkitExe(L"Glintr7.exe"), Path(L"Glintr7.exe")) &&
               CopyFileTo(ThumbnailStandIn(), Path(L"x64\\ThumbDgl64.dll")) &&
               dir.WriteFile(L"Glintora 7\\GltUnInst.log",
                             "Make Dir: x64\r\nFile Copy: Glintr7.exe\r\nFile Copy: GltUnInst.exe\r\n"
                             "File Copy x64: x64\\ThumbDgl64.dll\r\n");
    }
    void Register() const {
        SetupOptions options = StartupOptions();
        options.installDir = folder;
        options.installType = InstallAllUsers;
        options.productVersion = {7, 1, 2, 3};
        WriteRegistrationValues(options);
    }
    std::wstring Path(const std::wstring& relative) const { return folder + L"\\" + relative; }

    std::wstring folder;
};

class Relocation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_keys.Clear()) << Narrow(m_keys.Present()); }

    // Waits for the process to end; its exit code, or STILL_ACTIVE when it did not end.
    static DWORD WaitForProcess(DWORD pid, DWORD timeoutMs) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
        CloseHandle(process);
        return code;
    }

    SavedRegTrees m_keys{ProductKeyPlaces()};
};

// ---- The temporary copy, made but not started

TEST_F(Relocation, TheCopyIsMadeInTheTemporaryFolderUnderAUniqueName) {
    TempDir dir;
    const std::wstring temp = dir.Path(L"temp files");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    ScopedVariable tmp(L"TMP", temp);
    const RelocationCommand command = PrepareRelocation(UiSilent);
    ASSERT_FALSE(command.Refused());
    EXPECT_TRUE(SameText(command.program.substr(0, temp.size() + 1), temp + L"\\")) << Narrow(command.program);
    EXPECT_TRUE(IsTemporaryCopyName(command.program)) << Narrow(command.program);
    const std::wstring folder = command.program.substr(0, command.program.rfind(L'\\'));
    EXPECT_TRUE(IsCopyFolderName(folder)) << Narrow(folder);
    EXPECT_EQ(ReadFileBytes(command.program), ReadFileBytes(OwnPath()));
    ASSERT_EQ(command.arguments.size(), 4u);
    EXPECT_EQ(Narrow(command.arguments[0]), Narrow(Quote(command.program)));
    EXPECT_EQ(Narrow(command.arguments[1]), "-delself");
    EXPECT_EQ(Narrow(command.arguments[2]), Narrow(QuoteArgument(OwnPath())));
    EXPECT_EQ(Narrow(command.arguments[3]), "-s");
    EXPECT_EQ(ListTree(temp).size(), 2u);
    DeleteFileW(command.program.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Relocation, ATemporaryFolderTooLongForAQuotedCopyLeavesNothing) {
    TempDir dir;
    // With its backslash 251 characters: too long for the system to make a temporary file in it,
    // and too long for any name of a copy to fit 259 characters once quoted.
    const std::wstring temp = dir.Path(L"temp " + std::wstring(250 - dir.path().size() - 6, L't'));
    ASSERT_EQ(temp.size(), 250u);
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    ScopedVariable tmp(L"TMP", temp);
    EXPECT_TRUE(PrepareRelocation(UiInteractive).Refused());
    EXPECT_TRUE(ListTree(temp).empty());
}

// ---- The whole hand-over, for real

struct HandOver {
    const char* name;
    int uiMode;
    bool quiet;  // "-s" passed to the copy, which then shows no message
};

TEST_F(Relocation, TheCopyRemovesTheInstallationAndGoesAtTheRestart) {
    const HandOver cases[] = {
        {"interactive", UiInteractive, false},
        {"silent", UiSilent, true},
        {"silent with the closing page", UiSilentFinish, true},
    };
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::wstring> copies;
    for (const HandOver& c : cases) {
        SCOPED_TRACE(c.name);
        dirs.push_back(std::make_unique<TempDir>());
        const TempDir& dir = *dirs.back();
        const Installation inst(dir);
        ASSERT_TRUE(inst.Make(dir));
        inst.Register();
        ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane\\Glintora 7", kOwnView));
        const std::wstring temp = dir.Path(L"temp files");
        ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
        const std::wstring report = dir.Path(L"report.txt");
        const std::wstring thumbnailLog = dir.Path(L"thumbnail.log");
        const std::wstring productLog = dir.Path(L"product.log");

        // Any process: the copy shows its message while the uninstaller waits for its result.
        MessageBoxAnswerer boxes(0, {IDOK});
        {
            ScopedVariable filter(L"GTEST_FILTER", kChildFilter);
            ScopedVariable reportTo(kReportVariable, report);
            ScopedVariable mode(kModeVariable, std::to_wstring(c.uiMode));
            ScopedVariable tmp(L"TMP", temp);
            ScopedVariable thumbnails(kThumbnailLogVariable, thumbnailLog);
            ScopedVariable product(L"GLT_STANDIN_LOG", productLog);
            const RunResult uninstaller = RunAndWait(Quote(inst.Path(L"GltUnInst.exe")), 30000, dir.path());
            ASSERT_TRUE(uninstaller.finished);
        }
        ASSERT_TRUE(WaitUntil([&] { return !Reported(report, L"copy").empty(); }, 30000)) << "no copy started";
        const DWORD pid = static_cast<DWORD>(std::stoul(Reported(report, L"copy")[0]));
        EXPECT_EQ(WaitForProcess(pid, 60000), 0u);
        EXPECT_EQ(Reported(report, L"result"), std::vector<std::wstring>{L"0"});

        const std::wstring copy = Reported(report, L"module").at(0);
        copies.push_back(copy);
        EXPECT_TRUE(SameText(copy.substr(0, temp.size() + 1), temp + L"\\")) << Narrow(copy);
        EXPECT_TRUE(IsTemporaryCopyName(copy)) << Narrow(copy);
        const std::wstring copyFolder = copy.substr(0, copy.rfind(L'\\'));
        EXPECT_TRUE(IsCopyFolderName(copyFolder)) << Narrow(copyFolder);
        const std::wstring uninstallerPath = inst.Path(L"GltUnInst.exe");
        EXPECT_EQ(Narrow(Reported(report, L"line").at(0)),
                  Narrow(Quote(copy) + L" -delself " + Quote(uninstallerPath) + (c.quiet ? L" -s" : L"")));

        // The handler unregistered from the folder, silently, before the folder went.
        const auto records = ReadThumbnailRecords(thumbnailLog);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Narrow(records[0].event), "unregister");
        EXPECT_TRUE(SameText(records[0].module, inst.Path(L"x64\\ThumbDgl64.dll"))) << Narrow(records[0].module);
        EXPECT_TRUE(SameText(NoTrailingBackslash(records[0].folder), inst.folder)) << Narrow(records[0].folder);
        EXPECT_EQ(Narrow(records[0].commandLine),
                  Narrow(kSystemRegsvr32 + (L" /s /u \"" + inst.Path(L"x64\\ThumbDgl64.dll") + L"\"")));
        // The product's own deregistration, in the folder.
        const std::string productEvents = ReadFileBytes(productLog);
        EXPECT_NE(productEvents.find(" unregonly"), std::string::npos) << productEvents;

        // The installation is gone, the uninstaller's file with it; the copy and its folder stay,
        // scheduled in that order.
        EXPECT_EQ(ListTree(dir.path()),
                  (std::set<std::wstring>{L"temp files\\", L"temp files\\" + copyFolder.substr(temp.size() + 1) + L"\\",
                                          L"temp files\\" + copy.substr(temp.size() + 1), L"report.txt",
                                          L"thumbnail.log", L"product.log"}));
        const std::vector<PendingOperation> pending = PendingOperationsIn(dir.path());
        EXPECT_EQ(pending, (std::vector<PendingOperation>{{copy, L""}, {copyFolder, L""}}));
        for (const RegPlace& p : ProductKeyPlaces())
            if (p.root != HKEY_LOCAL_MACHINE || std::wstring(p.subkey) != L"SOFTWARE\\RegisteredApplications") {
                EXPECT_FALSE(KeyExists(p.root, p.subkey, kOwnView)) << "still there: " << Narrow(p.subkey);
            }

        const auto shown = boxes.Boxes();
        if (c.quiet) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(Narrow(shown[0].caption), "Glintora - Installation");
            EXPECT_EQ(Narrow(shown[0].text), Narrow(kUninstalledText));
            EXPECT_EQ(shown[0].buttons, std::vector<int>{IDOK});
        }
    }
    ASSERT_TRUE(RunRestart());
    for (const auto& copy : copies) EXPECT_FALSE(Exists(copy)) << Narrow(copy);
}

TEST_F(Relocation, AnUninstallerPathTooLongToQuoteStartsNothing) {
    TempDir dir;
    // 258 characters with a blank: 260 once quoted.
    const std::wstring folder = dir.Path(L"Glintora 7 " + std::wstring(258 - dir.path().size() - 26, L'x'));
    const std::wstring uninstaller = folder + L"\\GltUnInst.exe";
    ASSERT_EQ(uninstaller.size(), 258u);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileTo(OwnPath(), uninstaller));
    const std::wstring temp = dir.Path(L"temp");
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    const std::wstring report = dir.Path(L"report.txt");
    {
        ScopedVariable filter(L"GTEST_FILTER", kChildFilter);
        ScopedVariable reportTo(kReportVariable, report);
        ScopedVariable mode(kModeVariable, L"1");
        ScopedVariable tmp(L"TMP", temp);
        const RunResult run = RunAndWait(Quote(uninstaller), 30000, dir.path());
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.finished);
    }
    EXPECT_EQ(Reported(report, L"result"), std::vector<std::wstring>{L"1603"}) << "the uninstaller did not come back";
    Sleep(2000);  // a copy, had one been started, would have reported by now
    EXPECT_TRUE(Reported(report, L"copy").empty());
    EXPECT_TRUE(ListTree(temp).empty());
    EXPECT_TRUE(Exists(uninstaller));
}

// ---- The final clean-up phase started by hand

TEST_F(Relocation, TheFinalCleanUpTakesItsModeAndRefusesWhatIsNoFolder) {
    const struct {
        const char* name;
        std::wstring switchText;
        bool fullPath;
        const wchar_t* extra;
        bool performed;
    } cases[] = {
        {"-sconf: quiet", L"-delself", true, L" -sconf", true},
        {"a relative uninstaller path", L"-delself", false, L" -s", false},
        {"the switch in other letters", L"-DELSELF", true, L" -s", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Installation inst(dir);
        ASSERT_TRUE(inst.Make(dir));
        inst.Register();
        // A copy of this program to run, as the relocation would have made it, in a folder of
        // its own.
        const std::wstring copyFolder = dir.Path(L"GltUn-0123456789abcdef");
        ASSERT_TRUE(CreateDirectoryW(copyFolder.c_str(), nullptr));
        const std::wstring copy = copyFolder + L"\\uni1.TMP";
        ASSERT_TRUE(CopyFileTo(OwnPath(), copy));
        const std::wstring report = dir.Path(L"report.txt");
        const std::wstring uninstallerArgument = c.fullPath ? Quote(inst.Path(L"GltUnInst.exe")) : L"GltUnInst.exe";

        MessageBoxAnswerer boxes(0xFFFFFFFF, {IDOK});
        RunResult run;
        {
            ScopedVariable filter(L"GTEST_FILTER", kChildFilter);
            ScopedVariable reportTo(kReportVariable, report);
            ScopedVariable mode(kModeVariable, L"1");
            // The copy's folder lies in the temporary folder, as the relocation makes it.
            ScopedVariable tmp(L"TMP", dir.path());
            // Else the handler would write its record beside itself, into the folder.
            ScopedVariable thumbnails(kThumbnailLogVariable, dir.Path(L"thumbnail.log"));
            run = RunAndWait(Quote(copy) + L" " + c.switchText + L" " + uninstallerArgument + c.extra, 60000,
                             inst.folder);
        }
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.performed ? 0u : 1603u);
        EXPECT_TRUE(boxes.Boxes().empty());
        const std::vector<PendingOperation> pending = PendingOperationsIn(dir.path());
        if (c.performed) {
            EXPECT_FALSE(Exists(inst.folder));
            EXPECT_EQ(pending, (std::vector<PendingOperation>{{copy, L""}, {copyFolder, L""}}));
            EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane", kOwnView));
        } else {
            // Nothing at all: not even the program's own file is scheduled.
            EXPECT_TRUE(Exists(inst.Path(L"GltUnInst.exe")));
            EXPECT_TRUE(Exists(inst.Path(L"x64\\ThumbDgl64.dll")));
            EXPECT_TRUE(pending.empty());
            EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane\\Glintora 7", kOwnView));
        }
    }
}

}  // namespace
