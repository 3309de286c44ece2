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
