#include "uninstall/self_relocation.h"

#include "core/deferred_operations.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/thumbnail_library.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"
#include "uninstall/uninstall_sequence.h"

#include <windows.h>

#include <process.h>

namespace {

// Paths of this phase are held in buffers of 260 characters.
constexpr DWORD kPathBufferChars = 260;
constexpr DWORD kUninstallerEndWaitMs = 1000;
constexpr DWORD kRegistrationTimeoutMs = 5000;
constexpr const wchar_t* kTempPrefix = L"uni";
constexpr const wchar_t* kQuietSwitch = L"-s";

bool HoldsBlank(const std::wstring& s) { return s.find_first_of(L" \t") != std::wstring::npos; }

// A quote inside would end the quoted argument early; a zero would end the string.
bool Quotable(const std::wstring& s) {
    return !s.empty() && s.find_first_of(std::wstring(L"\"\0", 2)) == std::wstring::npos;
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
                                           UiMode uiMode) {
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

RelocationCommand PrepareRelocation(UiMode uiMode) {
    wchar_t folder[kPathBufferChars] = {};
    const DWORD folderLength = GetTempPathW(kPathBufferChars, folder);
    if (folderLength == 0 || folderLength >= kPathBufferChars) return {};
    // Known before the temporary file is made, so that a refusal leaves nothing behind.
    const std::wstring uninstaller = OwnProgramPath();
    if (ComposeRelocationCommand(uninstaller, uninstaller, uiMode).Refused()) return {};

    wchar_t copy[kPathBufferChars] = {};
    if (GetTempFileNameW(folder, kTempPrefix, 0, copy) == 0) return {};
    RelocationCommand command = ComposeRelocationCommand(copy, uninstaller, uiMode);
    if (command.Refused() || !CopyFileW(uninstaller.c_str(), copy, FALSE)) {
        DeleteFileW(copy);
        return {};
    }
    return command;
}

void RelocateUninstaller(COXInstanceManager& instances, UiMode uiMode) {
    const RelocationCommand command = PrepareRelocation(uiMode);
    if (command.Refused()) return;
    const std::vector<std::wstring>& a = command.arguments;
    // The process ends inside the call, without the normal exit that takes it off the list of
    // running instances: it leaves now. Should the start fail, the normal exit follows anyway.
    instances.RemoveInstance(GetCurrentProcessId());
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
    if (!IsFullPath(folder) || !EndsWithSeparator(folder)) return {};
    return folder;
}

bool IsRelocatedCopy(const std::wstring& programPath) {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH || !IsFullPath(programPath)) return false;
    const std::wstring name = LowerCase(programPath.substr(programPath.rfind(L'\\') + 1));
    const bool named =
        name.size() > 7 && name.compare(0, 3, kTempPrefix) == 0 && name.compare(name.size() - 4, 4, L".tmp") == 0;
    // Compared as the system resolves both, without regard to letter case.
    const std::wstring folder = LowerCase(WithTrailingSeparator(CanonicalPath(std::wstring(temp, length))));
    const std::wstring program = LowerCase(CanonicalPath(programPath));
    return named && program.compare(0, folder.size(), folder) == 0;
}

bool IsUninstallerOfAnInstallation(const std::wstring& uninstallerPath) {
    const std::wstring folder = InstallationFolderOf(uninstallerPath);
    if (folder.empty()) return false;
    const std::wstring name = uninstallerPath.substr(folder.size());
    if (LowerCase(name) != LowerCase(product::kUninstallerExe)) return false;
    if (PathExists(JoinPath(folder, product::kInstallLog)) || PathExists(JoinPath(folder, product::kLegacyLog)))
        return true;
    // An installation whose logs are lost is still the one the machine's key records (a key that
    // only administrators write).
    return IsRecordedInstallationFolder(folder);
}

bool RunFinalCleanUp(const SetupOptions& options, const std::wstring& uninstallerPath) {
    const std::wstring folder = InstallationFolderOf(uninstallerPath);
    if (folder.empty() || !IsUninstallerOfAnInstallation(uninstallerPath)) return false;

    // The uninstaller ends as this process starts; its file is free once it has.
    Sleep(kUninstallerEndWaitMs);
    const std::wstring own = OwnProgramPath();
    if (!own.empty()) DeleteAtRestart(own);

    const std::wstring library = ThumbnailLibrary(IsWow64(), options.osVersion.dwMajorVersion, folder);
    const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
    if (library.size() > 4 && !regsvr32.empty())
        RunProgram(regsvr32 + L" /s /u \"" + library + L"\"", folder, kRegistrationTimeoutMs);

    DeleteFileW(uninstallerPath.c_str());
    RunUninstall(options, folder);
    if (options.uiMode == UiInteractive) AfxMessageBox(IDS_UNINSTALLED, MB_OK);
    return true;
}
