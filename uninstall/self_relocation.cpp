#include "uninstall/self_relocation.h"

#include "app/process_helpers.h"
#include "app/setup_app.h"
#include "app/setup_options.h"
#include "app/startup.h"
#include "install/system_registration.h"
#include "instances/instance_list.h"
#include "res/resource.h"
#include "support/paths.h"
#include "uninstall/deferred_operations.h"
#include "uninstall/uninstall_sequence.h"

#include <windows.h>

#include <process.h>
#include <stdlib.h>

#include <cstdlib>

namespace {

// Paths of this phase are held in buffers of 260 characters.
constexpr DWORD kPathBufferChars = 260;
constexpr DWORD kUninstallerEndWaitMs = 1000;
constexpr DWORD kRegistrationTimeoutMs = 5000;
constexpr const wchar_t* kTempPrefix = L"uni";
constexpr const wchar_t* kQuietSwitch = L"-s";

bool HoldsBlank(const std::wstring& s) { return s.find_first_of(L" \t") != std::wstring::npos; }

// A quote inside would end the quoted argument early; a zero would end the string.
bool Quotable(const std::wstring& s) { return !s.empty() && s.find_first_of(std::wstring(L"\"\0", 2)) == std::wstring::npos; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring OwnModulePath() {
    wchar_t path[kPathBufferChars] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, kPathBufferChars);
    // A path of 260 characters or more comes back cut, and would name another file.
    if (length == 0 || length >= kPathBufferChars) return {};
    return std::wstring(path, length);
}

}  // namespace

std::wstring RelocationCommand::CommandLine() const {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        if (!line.empty()) line += L' ';
        line += argument;
    }
    return line;
}

std::wstring QuoteArgument(const std::wstring& argument) {
    return HoldsBlank(argument) ? L"\"" + argument + L"\"" : argument;
}

RelocationCommand ComposeRelocationCommand(const std::wstring& copyPath, const std::wstring& uninstallerPath,
                                           int uiMode) {
    RelocationCommand command;
    if (!Quotable(copyPath) || !Quotable(uninstallerPath)) return command;
    const std::wstring copyArgument = QuoteArgument(copyPath);
    const std::wstring uninstallerArgument = QuoteArgument(uninstallerPath);
    if (!FitsPath(copyArgument) || !FitsPath(uninstallerArgument)) return command;
    command.program = copyPath;
    command.arguments = {copyArgument, kDeleteSelfSwitch, uninstallerArgument};
    if (uiMode != UiInteractive) command.arguments.push_back(kQuietSwitch);
    return command;
}

RelocationCommand PrepareRelocation() {
    wchar_t folder[kPathBufferChars] = {};
    const DWORD folderLength = GetTempPathW(kPathBufferChars, folder);
    if (folderLength == 0 || folderLength >= kPathBufferChars) return {};
    // Known before the temporary file is made, so that a refusal leaves nothing behind.
    const std::wstring uninstaller = OwnModulePath();
    if (ComposeRelocationCommand(uninstaller, uninstaller, g_options.uiMode).Refused()) return {};

    wchar_t copy[kPathBufferChars] = {};
    if (GetTempFileNameW(folder, kTempPrefix, 0, copy) == 0) return {};
    RelocationCommand command = ComposeRelocationCommand(copy, uninstaller, g_options.uiMode);
    if (command.Refused() || !CopyFileW(uninstaller.c_str(), copy, FALSE)) {
        DeleteFileW(copy);
        return {};
    }
    return command;
}

void RelocateUninstaller() {
    const RelocationCommand command = PrepareRelocation();
    if (command.Refused()) return;
    const std::vector<std::wstring>& a = command.arguments;
    // The process ends inside the call, without the normal exit that takes it off the list of
    // running instances: it leaves now. Should the start fail, the normal exit follows anyway.
    g_instanceManager.RemoveInstance(GetCurrentProcessId());
    if (a.size() > 3)
        _wexecl(command.program.c_str(), a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), nullptr);
    else
        _wexecl(command.program.c_str(), a[0].c_str(), a[1].c_str(), a[2].c_str(), nullptr);
    DeleteFileW(command.program.c_str());
}

std::wstring InstallationFolderOf(const std::wstring& uninstallerPath) {
    if (!FitsPath(uninstallerPath)) return {};
    wchar_t drive[kPathBufferChars] = {};
    wchar_t directory[kPathBufferChars] = {};
    if (_wsplitpath_s(uninstallerPath.c_str(), drive, kPathBufferChars, directory, kPathBufferChars, nullptr, 0,
                      nullptr, 0) != 0)
        return {};
    const std::wstring folder = std::wstring(drive) + directory;
    // A drive with its root, or a share: anything else depends on the current folder.
    const bool onDrive = folder.size() >= 3 && IsDriveLetter(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    const bool onShare = folder.size() >= 3 && folder[0] == L'\\' && folder[1] == L'\\' && folder[2] != L'\\';
    if (!onDrive && !onShare) return {};
    if (folder.back() != L'\\' && folder.back() != L'/') return {};
    return folder;
}

bool RunFinalCleanUp(const std::wstring& uninstallerPath) {
    const std::wstring folder = InstallationFolderOf(uninstallerPath);
    if (folder.empty()) return false;

    // The uninstaller ends as this process starts; its file is free once it has.
    Sleep(kUninstallerEndWaitMs);
    const std::wstring own = OwnModulePath();
    if (!own.empty()) DeleteAtRestart(own);

    const std::wstring library = ThumbnailLibrary(IsWow64(), g_options.osVersion.dwMajorVersion, folder);
    if (library.size() > 4)
        RunProgram(L"regsvr32.exe /s /u \"" + library + L"\"", folder, kRegistrationTimeoutMs);

    DeleteFileW(uninstallerPath.c_str());
    RunUninstall(folder);
    if (g_options.uiMode == UiInteractive) AfxMessageBox(IDS_UNINSTALLED, MB_OK);
    return true;
}

void FinishUninstall(int argc, const wchar_t* const* argv) {
    bool silentFlag = false;
    const int scanned = ScanUiMode(argc, argv, silentFlag);
    g_options.uiMode = SettleUiMode(SetupRole::FinishUninstall, scanned, silentFlag);
    const bool performed = argc >= 3 && argv[1] != nullptr && argv[2] != nullptr &&
                           std::wstring(argv[1]) == kDeleteSelfSwitch && RunFinalCleanUp(argv[2]);
    std::exit(performed ? 0 : kExitNotPerformed);
}
