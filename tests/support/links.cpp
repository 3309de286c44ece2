#include "support/links.h"

#include "support/host_programs.h"
#include "support/test_support.h"

#include <windows.h>

namespace glt::test {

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

// Wine reports a link to a file with its target's attributes: such a link is known by leading to
// the target's very file.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    BY_HANDLE_FILE_INFORMATION infoA = {}, infoB = {};
    auto read = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(file, &info) != FALSE;
        CloseHandle(file);
        return ok;
    };
    return read(a, infoA) && read(b, infoB) && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber &&
           infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

bool MakeLink(const std::wstring& link, const std::wstring& target) {
    const std::wstring hostLink = HostPath(link);
    const std::wstring hostTarget = HostPath(target);
    if (hostLink.empty() || hostTarget.empty()) return false;
    // Wine starts a host program given by its path on the drive that maps the host's root.
    if (!StartHostProgram(L"Z:\\bin\\ln", L"ln -s " + Quote(hostTarget) + L" " + Quote(hostLink))) return false;
    return WaitFor([&] { return IsLink(link) || SameFile(link, target); });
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
