/*
 * Reaches the host system from inside Wine. HostPath asks Wine for the host's name of a Windows
 * path. StartHostProgram launches a host program without waiting for it. SignOnTheHost combines
 * the two: it converts both paths, runs a shell script that signs the file, and polls until the
 * output file appears.
 */
#include "support/host_programs.h"

#include "support/test_support.h"

#include <windows.h>

namespace glt::test {

namespace {

using UnixName = char*(CDECL*)(const wchar_t*);

}  // namespace

std::wstring HostPath(const std::wstring& path) {
    // The function is looked up at run time in kernel32; where it is not exported, the result is
    // an empty path rather than a load failure.
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return {};
    char* name = unixName(path.c_str());
    if (name == nullptr) return {};
    const std::wstring host = Widen(name);
    // The returned buffer is released on the process heap, and only after it has been widened into
    // the result.
    HeapFree(GetProcessHeap(), 0, name);
    return host;
}

bool StartHostProgram(const wchar_t* program, std::wstring command) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command-line buffer, which is why command is taken by
    // value and passed through data().
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Both handles are closed at once; callers learn of completion only from the program's
    // effects.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool SignOnTheHost(const std::wstring& input, const std::wstring& output) {
    const std::wstring hostInput = HostPath(input);
    const std::wstring hostOutput = HostPath(output);
    // An output file that already exists is refused, because the wait below watches for that file
    // to appear and would succeed at once on a stale one.
    if (hostInput.empty() || hostOutput.empty() || Exists(output)) return false;
    // The signed file is written aside and renamed, so that its appearance means it is whole. No
    // double quote inside: the script is one argument of a Windows command line.
    const std::wstring script =
        L"set -e; d=$(mktemp -d); "
        L"openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Morvane test signing' "
        L"-keyout $d/key.pem -out $d/cert.pem 2>/dev/null; "
        L"osslsigncode sign -certs $d/cert.pem -key $d/key.pem -n 'Glintora 7' -h sha256 "
        L"-in '" +
        hostInput +
        L"' -out $d/signed.exe >/dev/null; "
        L"mv $d/signed.exe '" +
        hostOutput + L"'; rm -rf $d";
    // The shell is started through the drive that maps the host's root, with the whole script
    // quoted as its single -c argument.
    if (!StartHostProgram(L"Z:\\bin\\sh", L"sh -c " + Quote(script))) return false;
    // The output file is polled for up to 60000 ms; false means it never appeared.
    return WaitUntil([&] { return Exists(output); }, 60000);
}

}  // namespace glt::test
