// Says in plain words what an installation of Glintora 7 left on this machine, for the demo:
//
//   installation_report.exe run <program> [arguments...]   runs it, waits for it (and for the
//                                                           temporary copy an uninstaller hands
//                                                           over to) and prints its exit code
//   installation_report.exe show <installation folder>     the folder's files, the installation
//                                                           log, the shortcuts with their targets,
//                                                           the product's registry values and what
//                                                           waits for the next restart
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

void Line(const std::wstring& text) { wprintf(L"%ls\n", text.c_str()); }

bool IsTemporaryCopy(const wchar_t* name) {
    const size_t n = wcslen(name);
    return n > 7 && _wcsnicmp(name, L"uni", 3) == 0 && _wcsicmp(name + n - 4, L".tmp") == 0;
}

bool TemporaryCopyRuns() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool runs = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        runs = runs || IsTemporaryCopy(entry.szExeFile);
    CloseHandle(snapshot);
    return runs;
}

int Run(int argc, wchar_t** argv) {
    std::wstring command;
    for (int i = 2; i < argc; ++i) {
        if (!command.empty()) command += L' ';
        const bool blank = wcschr(argv[i], L' ') != nullptr;
        command += blank ? L"\"" + std::wstring(argv[i]) + L"\"" : std::wstring(argv[i]);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        Line(L"could not start: " + command);
        return 1;
    }
    WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 600 && TemporaryCopyRuns(); ++i) Sleep(100);
    wprintf(L"exit code %lu\n", code);
    return 0;
}

void Files(const std::wstring& folder, const std::wstring& relative) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Files(folder, relative + name + L"\\");
        } else {
            wprintf(L"    %-28ls %8lu bytes\n", (relative + name).c_str(), found.nFileSizeLow);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

// Every shortcut below folder, once: the start-up folders lie inside the programs folders.
void Links(const std::wstring& folder, std::set<std::wstring>& listed) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        const std::wstring path = folder + L"\\" + name;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Links(path, listed);
            continue;
        }
        if (name.size() < 4 || _wcsicmp(name.c_str() + name.size() - 4, L".lnk") != 0) continue;
        std::wstring key = path;
        CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
        if (!listed.insert(key).second) continue;
        IShellLinkW* link = nullptr;
        IPersistFile* file = nullptr;
        wchar_t target[MAX_PATH] = {}, work[MAX_PATH] = {};
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link)))) {
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
                if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
                    link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
                    link->GetWorkingDirectory(work, MAX_PATH);
                }
                file->Release();
            }
            link->Release();
        }
        Line(L"    " + path);
        Line(L"        opens   " + std::wstring(target));
        if (*work) Line(L"        starts in " + std::wstring(work));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The registry as 64-bit Windows shows it, in either build: the 32-bit report names the keys
// that WoW64 redirected the 32-bit setup to.
constexpr REGSAM kView64 = KEY_WOW64_64KEY;
const std::wstring kMachineSoftware = sizeof(void*) == 4 ? L"SOFTWARE\\WOW6432Node" : L"SOFTWARE";

void Values(HKEY root, const wchar_t* rootName, const std::wstring& key, bool below) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | kView64, &h) != ERROR_SUCCESS) return;
    Line(L"    [" + std::wstring(rootName) + L"\\" + key + L"]");
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256, type = 0;
        BYTE data[2048] = {};
        DWORD bytes = sizeof data - 2;
        if (RegEnumValueW(h, i, name, &nameChars, nullptr, &type, data, &bytes) != ERROR_SUCCESS) break;
        const std::wstring shown = *name ? name : L"(default)";
        if (type == REG_DWORD)
            wprintf(L"        %-16ls REG_DWORD %lu\n", shown.c_str(), *reinterpret_cast<DWORD*>(data));
        else
            wprintf(L"        %-16ls REG_SZ    %ls\n", shown.c_str(), reinterpret_cast<wchar_t*>(data));
    }
    if (below) {
        for (DWORD i = 0;; ++i) {
            wchar_t sub[256];
            if (RegEnumKeyW(h, i, sub, 256) != ERROR_SUCCESS) break;
            Values(root, rootName, key + L"\\" + sub, true);
        }
    }
    RegCloseKey(h);
}

bool KeyThere(HKEY root, const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | kView64, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

void Pending() {
    HKEY h = nullptr;
    std::vector<wchar_t> data;
    DWORD type = 0, size = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &h) ==
        ERROR_SUCCESS) {
        if (RegQueryValueExW(h, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            data.assign(size / sizeof(wchar_t) + 2, L'\0');
            RegQueryValueExW(h, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size);
        }
        RegCloseKey(h);
    }
    int count = 0;
    const size_t length = size / sizeof(wchar_t);
    for (size_t i = 0; i + 1 < length || (i < length && data[i]);) {
        std::wstring from(data.data() + i);
        i += from.size() + 1;
        std::wstring to = i < length ? std::wstring(data.data() + i) : L"";
        i += to.size() + 1;
        if (from.empty()) break;
        if (from.rfind(L"\\??\\", 0) == 0) from.erase(0, 4);
        if (to.rfind(L"!\\??\\", 0) == 0) to.erase(1, 4);
        if (to.rfind(L"\\??\\", 0) == 0) to.erase(0, 4);
        Line(to.empty() ? L"    delete " + from : L"    move   " + from + L" -> " + to);
        ++count;
    }
    if (count == 0) Line(L"    nothing");
}

int Show(const std::wstring& dir) {
    Line(L"Installation folder " + dir + L":");
    if (GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES)
        Line(L"    (no such folder)");
    else
        Files(dir, L"");

    Line(L"");
    Line(L"Installation log GltUnInst.log:");
    if (FILE* log = _wfopen((dir + L"\\GltUnInst.log").c_str(), L"r")) {
        char text[1024];
        while (fgets(text, sizeof text, log)) {
            std::string s = text;
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            wprintf(L"    | %hs\n", s.c_str());
        }
        fclose(log);
    } else {
        Line(L"    (none)");
    }

    Line(L"");
    Line(L"Shortcuts (start menu, desktop and start-up folders, for all users and for this user):");
    std::set<std::wstring> links;
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_STARTUP, CSIDL_PROGRAMS,
                      CSIDL_DESKTOPDIRECTORY, CSIDL_STARTUP})
        Links(Folder(csidl), links);
    if (links.empty()) Line(L"    none");

    Line(L"");
    Line(L"Registry values of the product:");
    const struct {
        HKEY root;
        const wchar_t* rootName;
        std::wstring key;
    } keys[] = {
        {HKEY_LOCAL_MACHINE, L"HKLM", kMachineSoftware + L"\\Morvane"},
        {HKEY_LOCAL_MACHINE, L"HKLM",
         kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"},
        {HKEY_LOCAL_MACHINE, L"HKLM",
         kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe"},
        {HKEY_CLASSES_ROOT, L"HKCR", L"Glintora.7"},
        {HKEY_CLASSES_ROOT, L"HKCR", L"Applications\\Glintr7.exe"},
        {HKEY_CLASSES_ROOT, L"HKCR", L"GT7.Document"},
    };
    bool any = false;
    for (const auto& k : keys) {
        if (!KeyThere(k.root, k.key)) continue;
        any = true;
        Values(k.root, k.rootName, k.key, true);
    }
    HKEY apps = nullptr;
    const std::wstring registered = kMachineSoftware + L"\\RegisteredApplications";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, registered.c_str(), 0, KEY_READ | kView64, &apps) == ERROR_SUCCESS) {
        wchar_t data[512] = {};
        DWORD bytes = sizeof data - 2;
        if (RegQueryValueExW(apps, L"Glintora.7", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) ==
            ERROR_SUCCESS) {
            any = true;
            Line(L"    [HKLM\\" + registered + L"]");
            wprintf(L"        %-16ls REG_SZ    %ls\n", L"Glintora.7", data);
        }
        RegCloseKey(apps);
    }
    if (!any) Line(L"    none");

    Line(L"");
    Line(L"Waiting for the next restart of Windows:");
    Pending();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    CoInitialize(nullptr);
    if (argc >= 3 && wcscmp(argv[1], L"run") == 0) return Run(argc, argv);
    if (argc == 3 && wcscmp(argv[1], L"show") == 0) return Show(argv[2]);
    fwprintf(stderr, L"usage: installation_report run <program> [arguments...] | show <folder>\n");
    return 2;
}
