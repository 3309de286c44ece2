/*
 * Implements the helpers the end-to-end scenarios share: reading and writing the 64-bit registry
 * view, finding the setup's temporary copies, waiting on running programs through process
 * snapshots, and recording everything an installation leaves behind. Scenario::SetUp must run
 * before the other Scenario methods. It creates the records folder, points http and https at the
 * command recorder, and sets the log variables in this process's environment. The Run methods
 * start a child, answer its boxes through a MessageBoxAnswerer and wait for it to end. The event
 * readers re-read their log files on every call, and the Wait methods poll them through WaitUntil
 * until a match appears or the timeout passes.
 */
#include "support/scenario.h"

#include "support/file_tree.h"
#include "support/payload_builder.h"
#include "support/shell_links.h"
#include "support/thumbnail_standin.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace glt::test {

std::wstring StandInProduct(const std::wstring& version) {
    if (version == L"7.1.2.3") return TestkitExe(L"Glintr7.exe");
    return TestkitExe(L"v" + version + L"\\Glintr7.exe");
}

std::optional<RegValue> ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY h = nullptr;
    // The key is opened with KEY_WOW64_64KEY, so either build reads the 64-bit view. A key that
    // cannot be opened yields none, and so does a missing value.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | kView64, &h) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<RegValue> result;
    // The first query only asks for the size. The buffer gets one extra zeroed wchar_t, so a
    // REG_SZ stored without its terminator still ends in a null.
    if (RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + sizeof(wchar_t), 0);
        if (RegQueryValueExW(h, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            RegValue v;
            v.type = type;
            // A REG_DWORD whose size is not exactly four bytes falls to the text branch, as does
            // every other type.
            if (type == REG_DWORD && size == sizeof(DWORD)) {
                v.number = *reinterpret_cast<const DWORD*>(data.data());
            } else {
                // size counts bytes, and trailing nulls are then stripped: "abc" stored as 8 bytes
                // becomes the 3-character text "abc".
                v.text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
                while (!v.text.empty() && v.text.back() == L'\0') v.text.pop_back();
            }
            result = v;
        }
    }
    // Reached on every path once the key was opened, so the handle is always closed.
    RegCloseKey(h);
    return result;
}

// Creates the key in the 64-bit view when it is missing. The byte count includes the terminating
// null, so 4 characters are written as 10 bytes.
bool SetString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | kView64, nullptr, &h, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
}

// Returns an empty string when the shell cannot give the folder; the buffer is MAX_PATH wide, as
// SHGetFolderPathW requires.
std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

namespace {

// Needs the prefix "uni" and the suffix ".tmp" without regard to case, plus more than seven
// characters. So "uni.tmp" (7 characters) is refused, while "uniA.tmp" (8) passes.
bool IsTemporaryCopyName(const std::wstring& name) {
    return name.size() > 7 && _wcsnicmp(name.c_str(), L"uni", 3) == 0 &&
           _wcsicmp(name.c_str() + name.size() - 4, L".tmp") == 0;
}

}  // namespace

// The shipping build must run under WoW64; the 64-bit build must not.
void ExpectBuildArchitecture(HANDLE process, const std::wstring& cmd) {
    EXPECT_EQ(RunsUnderWow64(process), kShippingBuild)
        << Narrow(cmd) << (kShippingBuild ? " did not run as a 32-bit process under WoW64" : " ran under WoW64");
}

HWND FindWizard(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    // The callback returns FALSE at the first match, which stops EnumWindows, so the first
    // matching visible window wins. A match needs child controls with ID 3 and IDOK; with pid 0
    // the owning process is not checked.
    EnumWindows(
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if ((s->pid == 0 || owner == s->pid) && IsWindowVisible(w) && GetDlgItem(w, 3) && GetDlgItem(w, IDOK)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::wstring> TemporaryCopies() {
    wchar_t temp[MAX_PATH] = {};
    // GetTempPathW's result ends in a backslash, so names are appended to it directly.
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> copies;
    // Right in the temporary folder (as an earlier uninstaller made them) and in folders of
    // their own below it.
    std::vector<std::wstring> folders = {temp};
    WIN32_FIND_DATAW found;
    // Collects only the immediate subfolders, one level deep, skipping "." and "..".
    HANDLE search = FindFirstFileW((std::wstring(temp) + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
                folders.push_back(std::wstring(temp) + name + L"\\");
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    for (const std::wstring& folder : folders) {
        search = FindFirstFileW((folder + L"uni*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            // Each wildcard hit is checked again with IsTemporaryCopyName, which also enforces the
            // minimum length.
            if (IsTemporaryCopyName(found.cFileName)) copies.push_back(folder + found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return copies;
}

namespace {

// Waits until no process whose program file name the predicate accepts runs.
template <class Accept>
bool WaitForProcessesToEnd(Accept accept, DWORD timeoutMs) {
    return WaitUntil(
        [&] {
            // Each poll takes a fresh process snapshot. A failed snapshot returns false, so the
            // wait goes on instead of reporting that nothing runs.
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            if (snapshot == INVALID_HANDLE_VALUE) return false;
            PROCESSENTRY32W entry{};
            entry.dwSize = sizeof entry;
            bool running = false;
            // szExeFile holds only the program's file name, which is what the predicates compare
            // against.
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
                if (accept(entry.szExeFile)) running = true;
            CloseHandle(snapshot);
            return !running;
        },
        timeoutMs, 100);
}

}  // namespace

// A copy runs under its own uni*.tmp file name, so the file-name test serves for process names
// too.
bool WaitForTemporaryCopiesToEnd(DWORD timeoutMs) { return WaitForProcessesToEnd(IsTemporaryCopyName, timeoutMs); }

bool WaitForRegistrationRunsToEnd(DWORD timeoutMs) {
    // Matches by file name only, so every regsvr32 on the machine is waited for, not only the
    // setup's.
    return WaitForProcessesToEnd([](const wchar_t* name) { return _wcsicmp(name, L"regsvr32.exe") == 0; }, timeoutMs);
}

void SetWindowsVersion(const wchar_t* version) {
    HKEY h = nullptr;
    // Written without a view flag under HKCU. A failure here ends the test through ASSERT_EQ,
    // which returns from this void function at once.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

MachineSnapshot TakeSnapshot(const std::wstring& installDir) {
    MachineSnapshot s;
    // Files are read first, then the product's keys, each as a whole tree in the 64-bit view.
    // Absent keys still take their slot, so two snapshots compare position by position.
    s.files = ReadTree(installDir);
    // The current user's software keys are not redirected; the machine's are (kMachineSoftware).
    const std::pair<HKEY, std::wstring> keys[] = {
        {HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane"},
        {HKEY_CURRENT_USER, L"SOFTWARE\\Morvane"},
        {HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"},
        {HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe"},
        {HKEY_CLASSES_ROOT, L"Glintora.7"},
        {HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
        {HKEY_CLASSES_ROOT, L"GT7.Document"},
    };
    for (const auto& [root, key] : keys) s.keys.push_back(ReadRegTree(root, key, kView64));
    // The RegisteredApplications entry is one value in a shared key. It is recorded as a tree of
    // its own holding only that value's type, with no data, and exists is set only when the value
    // is found.
    RegTree registered;
    if (auto v = ReadValue(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\RegisteredApplications", L"Glintora.7")) {
        registered.exists = true;
        registered.values[{L"", L"Glintora.7"}] = RegData{v->type, {}};
    }
    s.keys.push_back(registered);
    // The six shell folders are always visited in this fixed order, so equal machines yield equal
    // link lists.
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY,
                      CSIDL_COMMON_STARTUP, CSIDL_STARTUP})
        for (const auto& link : FindLinks(ShellFolder(csidl))) s.links.push_back(link);
    return s;
}

// Keys are reported only as present or absent, in the order TakeSnapshot read them, e.g. "keys
// present: yes no yes".
std::string Describe(const MachineSnapshot& snapshot) {
    std::string d = "files:";
    for (const auto& f : snapshot.files) d.append(" ").append(Narrow(f.first));
    d += "\n  keys present:";
    for (const auto& k : snapshot.keys) d += k.exists ? " yes" : " no";
    d += "\n  links:";
    for (const auto& l : snapshot.links) d.append(" ").append(Narrow(l));
    return d;
}

void Scenario::SetUp() {
    // The records folder may already exist; a failure of CreateDirectoryW is ignored.
    CreateDirectoryW(kRecords, nullptr);
    // Web addresses open the command recorder of the test kit, never a browser: what the setup
    // opens is recorded, and nothing reaches the host.
    const std::wstring handler = Quote(TestkitExe(L"command_recorder.exe")) + L" " +
                                 Quote(std::wstring(kRecords) + L"\\opened.txt") + L" \"%1\"";
    // The recorder command becomes the default value of each scheme's shell\open\command key; "%1"
    // is where the shell puts the address.
    for (const wchar_t* scheme : {L"http", L"https"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(scheme) + L"\\shell\\open\\command").c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(handler.c_str()),
                       static_cast<DWORD>((handler.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Set in this process's environment before any child starts, so children inherit them and
    // write their logs under kRecords.
    _wputenv((std::wstring(L"GLT_STANDIN_LOG=") + kRecords + L"\\product.log").c_str());
    _wputenv((std::wstring(kThumbnailLogVariable) + L"=" + kRecords + L"\\thumbnail.log").c_str());
    // Assigning nothing removes sfxname from the environment.
    _wputenv(L"sfxname=");
}

void Scenario::MakePayload(const std::wstring& folder, const std::wstring& version, const std::wstring& mark) {
    std::wstring cmd = Quote(TestkitExe(L"sample_payload.exe")) + L" " + Quote(folder) + L" -product " +
                       Quote(StandInProduct(version)) + L" -mark " + Quote(mark.empty() ? version : mark);
    const RunResult run = RunAndWait(cmd, 30000);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u) << "the sample payload could not be laid out in " << Narrow(folder);
}

SetupRun Scenario::RunSetup(const std::wstring& folder, const std::wstring& args, std::vector<int> answers,
                            const std::wstring& program, DWORD timeoutMs) {
    SetupRun run;
    // The answerer is made before the child and bound to the child's process ID only once the
    // start has succeeded.
    MessageBoxAnswerer answerer(0xFFFFFFFF, std::move(answers));
    ChildProcess setup;
    const std::wstring cmd = Quote(folder + L"\\" + program) + (args.empty() ? L"" : L" " + args);
    // A failed start returns the default SetupRun, with finished false and no boxes.
    if (!setup.Start(cmd, folder)) {
        ADD_FAILURE() << "could not start " << Narrow(cmd);
        return run;
    }
    answerer.SetProcess(setup.pid());
    ExpectBuildArchitecture(setup.handle(), cmd);
    run.finished = setup.Wait(timeoutMs);
    EXPECT_TRUE(run.finished) << Narrow(cmd) << " did not end";
    // The exit code is read even after a timeout, so callers must check finished before trusting
    // it.
    run.exitCode = setup.ExitCode();
    run.boxes = answerer.Boxes();
    return run;
}

SetupRun Scenario::RunUninstaller(const std::wstring& installDir, const std::wstring& args, std::vector<int> answers,
                                  DWORD timeoutMs) {
    SetupRun run;
    // A timed-out wait only adds a failure; the uninstaller is started anyway.
    EXPECT_TRUE(WaitForRegistrationRunsToEnd(60000)) << "the thumbnail handler's registration did not end";
    // Any process: the boxes of the temporary copy count too.
    MessageBoxAnswerer answerer(0, std::move(answers));
    ChildProcess uninstaller;
    const std::wstring cmd = Quote(installDir + L"\\GltUnInst.exe") + (args.empty() ? L"" : L" " + args);
    if (!uninstaller.Start(cmd, installDir)) {
        ADD_FAILURE() << "could not start " << Narrow(cmd);
        return run;
    }
    ExpectBuildArchitecture(uninstaller.handle(), cmd);
    // The copy wait starts only after the uninstaller itself ended, and each wait gets the full
    // timeout, so the total can reach twice timeoutMs.
    run.finished = uninstaller.Wait(timeoutMs) && WaitForTemporaryCopiesToEnd(timeoutMs);
    EXPECT_TRUE(run.finished) << Narrow(cmd) << " or its temporary copy did not end";
    // This is the uninstaller's exit code, not its temporary copy's.
    run.exitCode = uninstaller.ExitCode();
    run.boxes = answerer.Boxes();
    return run;
}

std::vector<std::wstring> Scenario::ProductEvents() const {
    std::vector<std::wstring> events;
    FILE* f = _wfopen((std::wstring(kRecords) + L"\\product.log").c_str(), L"r");
    if (!f) return events;
    wchar_t line[1024];
    // A line longer than 1023 characters arrives in pieces across fgetws calls, and each piece
    // becomes its own event.
    while (fgetws(line, 1024, f)) {
        std::wstring s = line;
        while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
        const size_t blank = s.find(L' ');
        // Everything up to the first blank is dropped: "12 added 5" gives "added 5". A line
        // without a blank is kept whole.
        events.push_back(blank == std::wstring::npos ? s : s.substr(blank + 1));
    }
    fclose(f);
    return events;
}

bool Scenario::WaitForProductEvent(const std::wstring& event, DWORD timeoutMs) const {
    return WaitUntil(
        [&] {
            for (const auto& e : ProductEvents())
                if (e == event || e.rfind(event + L" ", 0) == 0) return true;
            return false;
        },
        timeoutMs, 100);
}

std::vector<std::wstring> Scenario::OpenedAddresses() const {
    std::vector<std::wstring> addresses;
    const std::string record = ReadFileBytes(std::wstring(kRecords) + L"\\opened.txt");
    size_t start = 0;
    while (start < record.size()) {
        size_t end = record.find('\n', start);
        if (end == std::string::npos) end = record.size();
        const std::string line = record.substr(start, end - start);
        if (line.rfind("arg=", 0) == 0) addresses.push_back(Widen(line.substr(4)));
        // After the last line, end + 1 passes the size, which ends the loop.
        start = end + 1;
    }
    return addresses;
}

bool Scenario::WaitForOpenedAddress(DWORD timeoutMs) const {
    return WaitUntil([&] { return !OpenedAddresses().empty(); }, timeoutMs, 100);
}

// Deleting the record makes OpenedAddresses empty until the recorder writes again.
void Scenario::ForgetOpenedAddresses() const { DeleteFileW((std::wstring(kRecords) + L"\\opened.txt").c_str()); }

std::vector<std::wstring> Scenario::ThumbnailEvents() const {
    std::vector<std::wstring> events;
    for (const auto& r : ReadThumbnailRecords(std::wstring(kRecords) + L"\\thumbnail.log"))
        events.push_back(r.event + L" " + r.module);
    return events;
}

bool Scenario::WaitForThumbnailEvent(const std::wstring& event, DWORD timeoutMs) const {
    return WaitUntil(
        [&] {
            // Unlike WaitForProductEvent, only an exact match counts here.
            for (const auto& e : ThumbnailEvents())
                if (e == event) return true;
            return false;
        },
        timeoutMs, 100);
}

}  // namespace glt::test
