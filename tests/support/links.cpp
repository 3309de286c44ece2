#include "support/links.h"

#include "support/test_support.h"

#include <windows.h>

namespace glt::test {

namespace {

using UnixName = char*(CDECL*)(const wchar_t*);

// The host's path of a Windows path, through Wine's own export.
std::wstring HostPath(const std::wstring& path) {
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return {};
    char* name = unixName(path.c_str());
    if (name == nullptr) return {};
    const std::wstring host = Widen(name);
    HeapFree(GetProcessHeap(), 0, name);
    return host;
}

}  // namespace

// Runs a host program, given by its path under the host's root, on the host paths; true when
// it could be started. A host process gives Wine no handle to wait on: callers wait for its
// effect instead.
bool StartHostProgram(const wchar_t* program, std::wstring command) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

template <class Done>
bool WaitFor(Done done) {
    for (int tries = 0; tries < 100; ++tries) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

bool IsLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeLink(const std::wstring& link, const std::wstring& target) {
    const std::wstring hostLink = HostPath(link);
    const std::wstring hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty()) return false;
    // Wine starts a host program given by its path on the drive that maps the host's root.
    if (!StartHostProgram(L"Z:\\bin\\ln", L"ln -s " + Quote(hostTarget) + L" " + Quote(hostLink))) return false;
    return WaitFor([&] { return IsLink(link); });
}

bool RemoveLink(const std::wstring& link) {
    if (!IsLink(link)) return false;
    // Wine's own calls refuse a link to a folder.
    if (RemoveDirectoryW(link.c_str()) || DeleteFileW(link.c_str())) return true;
    const std::wstring hostLink = HostPath(link);
    if (hostLink.empty() || !StartHostProgram(L"Z:\\bin\\rm", L"rm -f " + Quote(hostLink))) return false;
    return WaitFor([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace glt::test
