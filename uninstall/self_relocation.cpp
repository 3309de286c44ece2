#include "uninstall/self_relocation.h"

#include "core/deferred_operations.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/security.h"
#include "core/thumbnail_library.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"
#include "uninstall/uninstall_sequence.h"

#include <windows.h>

namespace {

// Paths of this phase are held in buffers of 260 characters.
constexpr DWORD kPathBufferChars = 260;
constexpr DWORD kUninstallerEndWaitMs = 1000;
constexpr DWORD kRegistrationTimeoutMs = 5000;
constexpr const wchar_t* kTempPrefix = L"uni";
// The copy's own folder in the temporary folder: this, then random characters.
constexpr const wchar_t* kFolderPrefix = L"GltUn-";
constexpr size_t kRandomChars = 16;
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
    wchar_t temp[kPathBufferChars] = {};
    const DWORD tempLength = GetTempPathW(kPathBufferChars, temp);
    if (tempLength == 0 || tempLength >= kPathBufferChars) return {};
    // Known before anything is made, so that a refusal leaves nothing behind.
    const std::wstring uninstaller = OwnProgramPath();
    if (ComposeRelocationCommand(uninstaller, uninstaller, uiMode).Refused()) return {};

    // A folder of its own that nobody can foresee, which only administrators may write: the
    // temporary folder itself is open to every program of the user.
    const std::wstring random = RandomHex(kRandomChars);
    if (random.empty()) return {};
    const std::wstring folder = JoinPath(temp, kFolderPrefix + random);
    if (!FitsPath(folder + L"\\uniFFFF.tmp") || !CreateProtectedFolder(folder)) return {};

    wchar_t copy[kPathBufferChars] = {};
    if (GetTempFileNameW(folder.c_str(), kTempPrefix, 0, copy) == 0) {
        RemoveDirectoryW(folder.c_str());
        return {};
    }
    RelocationCommand command = ComposeRelocationCommand(copy, uninstaller, uiMode);
    if (command.Refused() || !CopyFileW(uninstaller.c_str(), copy, FALSE)) {
        DeleteFileW(copy);
        RemoveDirectoryW(folder.c_str());
        return {};
    }
    return command;
}

namespace {

std::string ReadWhole(HANDLE file) {
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    return bytes;
}

// The copy opened so that nobody may write, rename or delete it while the handle lives, and
// checked to be, byte for byte, the program that made it: whatever replaced it between its
// writing and this opening is refused. Empty when it cannot be had so.
UniqueHandle HoldCopy(const std::wstring& copy, const std::wstring& original) {
    UniqueHandle held(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    const UniqueHandle source(CreateFileW(original.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held || !source) return {};
    const std::string expected = ReadWhole(source.get());
    if (expected.empty() || ReadWhole(held.get()) != expected) return {};
    return held;
}

void RemoveCopy(const std::wstring& copy) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(ParentFolder(copy).c_str());
}

}  // namespace

bool RelocateUninstaller(COXInstanceManager& instances, UiMode uiMode) {
    const RelocationCommand command = PrepareRelocation(uiMode);
    if (command.Refused()) return false;
    const UniqueHandle held = HoldCopy(command.program, OwnProgramPath());
    if (!held) {
        RemoveCopy(command.program);
        return false;
    }
    // This process ends without the normal exit that takes it off the list of running
    // instances: it leaves now. Should the start fail, the normal exit follows anyway.
    instances.RemoveInstance(GetCurrentProcessId());
    std::wstring commandLine = command.CommandLine();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(command.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        RemoveCopy(command.program);
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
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
    // In a folder of the copy's own right below the temporary folder, compared as the system
    // resolves both, without regard to letter case.
    const std::wstring folder = LowerCase(CanonicalPath(ParentFolder(programPath)));
    const std::wstring tempFolder = LowerCase(WithoutTrailingSeparator(CanonicalPath(std::wstring(temp, length))));
    const std::wstring prefix = LowerCase(kFolderPrefix);
    return named && ParentFolder(folder) == tempFolder &&
           folder.compare(tempFolder.size() + 1, prefix.size(), prefix) == 0;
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
    // The copy's folder after the copy, so that the restart finds it empty.
    if (!own.empty()) {
        DeleteAtRestart(own);
        DeleteAtRestart(ParentFolder(own));
    }

    const std::wstring library = ThumbnailLibrary(IsWow64(), options.osVersion.dwMajorVersion, folder);
    const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
    if (library.size() > 4 && !regsvr32.empty())
        RunProgram(regsvr32 + L" /s /u \"" + library + L"\"", folder, kRegistrationTimeoutMs);

    DeleteFileW(uninstallerPath.c_str());
    RunUninstall(options, folder);
    if (options.uiMode == UiInteractive) AfxMessageBox(IDS_UNINSTALLED, MB_OK);
    return true;
}
