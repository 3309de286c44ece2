#include "core/process.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/paths.h"
#include "core/system_entry_points.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Every caller builds its command from one path and a short fixed text; a longer one is a
// mistake, and starting it cut would run something else.
constexpr size_t kCommandLineChars = 520;

}  // namespace

BOOL RunProgram(const std::wstring& commandLine, const std::wstring& workingFolder, DWORD timeoutMs) {
    if (commandLine.size() >= kCommandLineChars || commandLine.find(L'\0') != std::wstring::npos) return 0;

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};

    // CreateProcessW may write into its command line.
    wchar_t buffer[kCommandLineChars] = {};
    commandLine.copy(buffer, commandLine.size());

    const BOOL started = CreateProcessW(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr,
                                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
    if (!started) {
        LogEvent(L"program not started: " + commandLine + L" (" + ErrorText(GetLastError()) + L")");
        return 0;
    }
    LogEvent(L"program started: " + commandLine);
    const UniqueHandle processHandle(process.hProcess);
    const UniqueHandle threadHandle(process.hThread);
    if (timeoutMs != 0) {
        if (WaitForSingleObject(processHandle.get(), timeoutMs) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(processHandle.get(), &code);
            LogEvent(L"program ended with " + std::to_wstring(code) + L": " + commandLine);
        } else {
            LogEvent(L"program still running after " + std::to_wstring(timeoutMs) + L" ms: " + commandLine);
        }
    }
    return started;
}

namespace {

// The file's whole version information; empty when it has none.
std::vector<BYTE> VersionBlock(const std::wstring& path) {
    const SystemEntryPoints& e = g_entryPoints;
    if (!e.getFileVersionInfoSize || !e.getFileVersionInfo || !e.verQueryValue) return {};
    DWORD ignored = 0;
    const DWORD size = e.getFileVersionInfoSize(path.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    if (!e.getFileVersionInfo(path.c_str(), 0, size, block.data())) return {};
    return block;
}

}  // namespace

ProductVersion ReadProductVersion(const std::wstring& path) {
    ProductVersion version;
    std::vector<BYTE> block = VersionBlock(path);
    if (block.empty()) return version;
    void* found = nullptr;
    UINT length = 0;
    if (!g_entryPoints.verQueryValue(block.data(), L"\\", &found, &length) || found == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return version;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
    version.major = HIWORD(fixed->dwFileVersionMS);
    version.minor = LOWORD(fixed->dwFileVersionMS);
    version.build = HIWORD(fixed->dwFileVersionLS);
    version.revision = LOWORD(fixed->dwFileVersionLS);
    return version;
}

std::wstring ReadVersionText(const std::wstring& path, const wchar_t* name) {
    std::vector<BYTE> block = VersionBlock(path);
    if (block.empty()) return {};
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* found = nullptr;
    UINT length = 0;
    if (!g_entryPoints.verQueryValue(block.data(), L"\\VarFileInfo\\Translation", &found, &length) ||
        found == nullptr || length < sizeof(Translation))
        return {};
    const auto* translation = static_cast<const Translation*>(found);
    wchar_t query[64] = {};
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, name);
    if (!g_entryPoints.verQueryValue(block.data(), query, &found, &length) || found == nullptr || length == 0)
        return {};
    const auto* text = static_cast<const wchar_t*>(found);
    // The length counts the terminating zero when there is one; the block ends the text anyway.
    return std::wstring(text, wcsnlen(text, length));
}

unsigned VersionNumber(unsigned major, unsigned minor, unsigned build, unsigned revision) {
    return ((major * 100u + minor) * 100u + build) * 100u + revision;
}

unsigned VersionNumber(const ProductVersion& v) { return VersionNumber(v.major, v.minor, v.build, v.revision); }

bool IsWindows8OrLater(const OSVERSIONINFOW& os) {
    return os.dwMajorVersion > 6 || (os.dwMajorVersion == 6 && os.dwMinorVersion >= 2);
}

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return L"\"" + JoinPath(std::wstring(folder, length), name) + L"\"";
}

std::wstring OwnProgramPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path of 260 characters or more comes back cut, and would name another file.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(path, length);
}

bool Wow64ProcessAnswer(BOOL(WINAPI* isWow64Process)(HANDLE, PBOOL)) {
    if (isWow64Process == nullptr) return false;
    BOOL wow64 = FALSE;
    isWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

bool IsWow64() {
#ifdef _WIN64
    // A 64-bit setup runs on 64-bit Windows by definition; IsWow64Process would say false.
    return true;
#else
    return Wow64ProcessAnswer(g_entryPoints.isWow64Process);
#endif
}

bool EnablePrivilege(HANDLE token, const std::wstring& name, bool enable) {
    if (g_entryPoints.lookupPrivilegeValue == nullptr || g_entryPoints.adjustTokenPrivileges == nullptr) return false;
    // A windowed program has no console: these lines are seen only when someone gives it one.
    LUID luid = {};
    if (!g_entryPoints.lookupPrivilegeValue(nullptr, name.c_str(), &luid)) {
        std::printf("LookupPrivilegeValue error: %lu\n", GetLastError());
        return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    // The missing privilege is told only by the last error of a successful call.
    SetLastError(ERROR_SUCCESS);
    if (!g_entryPoints.adjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr)) {
        std::printf("AdjustTokenPrivileges error: %lu\n", GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        std::printf("The token does not have the specified privilege. \n");
        return false;
    }
    return true;
}
