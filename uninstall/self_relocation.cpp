#include "uninstall/self_relocation.h"

#include "core/deferred_operations.h"
#include "core/diagnostic_log.h"
#include "core/exit_codes.h"
#include "core/handles.h"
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

#include <tlhelp32.h>

#include <cstdlib>
#include <string>

namespace {

// Paths of this phase are held in buffers of 260 characters.
constexpr DWORD kPathBufferChars = 260;
// How long the uninstaller is waited for once this copy has sent its result, and how its file
// is tried after that: about three seconds in all.
constexpr DWORD kUninstallerEndWaitMs = 30000;
constexpr int kDeleteAttempts = 13;
// What begins the copy's result line on its standard output.
constexpr const char* kResultMarker = "GLT-UNINSTALL-RESULT";
constexpr DWORD kDeleteRetryMs = 250;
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
    // The copy appends to the same diagnostic log.
    const std::wstring& log = DiagnosticLogPath();
    if (!command.Refused() && !log.empty() && Quotable(log)) {
        command.arguments.push_back(L"-log");
        command.arguments.push_back(QuoteArgument(log));
    }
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

// The copy's result as it wrote it, once it has written it or ended; a copy that ended without
// one (it died, or was killed) could not finish: 1603. Anything else the copy's output carries
// is read past.
int ReadCopyResult(HANDLE results, HANDLE copy) {
    const std::string marker = std::string(kResultMarker) + " ";
    std::string text;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(results, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text.append(buffer, read);
        const size_t at = text.find(marker);
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            const int code = std::atoi(text.c_str() + at + marker.size());
            if (code == kExitUninstalled || code == kExitRestartRequired || code == kExitNotPerformed) return code;
            break;
        }
        // Only the tail can still hold the start of the marker.
        if (text.size() > 4096) text.erase(0, text.size() - marker.size());
    }
    WaitForSingleObject(copy, INFINITE);
    return kExitNotPerformed;
}

void RemoveCopy(const std::wstring& copy) {
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(ParentFolder(copy).c_str());
}

}  // namespace

int RelocateUninstaller(COXInstanceManager& instances, UiMode uiMode) {
    const RelocationCommand command = PrepareRelocation(uiMode);
    if (command.Refused()) return kExitNotPerformed;
    const UniqueHandle held = HoldCopy(command.program, OwnProgramPath());
    if (!held) {
        RemoveCopy(command.program);
        return kExitNotPerformed;
    }
    // The copy tells its result through its standard output, a pipe read here.
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        RemoveCopy(command.program);
        return kExitNotPerformed;
    }
    const UniqueHandle results(readEnd);
    UniqueHandle copyEnd(writeEnd);
    SetHandleInformation(results.get(), HANDLE_FLAG_INHERIT, 0);

    // The copy waits for this process to end before it deletes its file: this process leaves
    // the list of running instances now, as the copy closes the product's copies itself.
    instances.RemoveInstance(GetCurrentProcessId());
    std::wstring commandLine = command.CommandLine();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = copyEnd.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(command.program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        RemoveCopy(command.program);
        return kExitNotPerformed;
    }
    const UniqueHandle copy(process.hProcess);
    const UniqueHandle copyThread(process.hThread);
    // Only the copy holds the writing end now: its end, however it comes, ends the reading.
    copyEnd.reset();
    return ReadCopyResult(results.get(), copy.get());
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

namespace {

// The channel the uninstaller reads the result from: this program's standard output when the
// uninstaller made it a pipe. Taken out of the standard handles, so that no program started
// from here holds it open after this process has ended.
UniqueHandle TakeResultChannel() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_PIPE) return {};
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE))
        return {};
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    return UniqueHandle(own);
}

void SendResult(const UniqueHandle& channel, int code) {
    if (!channel) return;
    const std::string text = std::string(kResultMarker) + " " + std::to_string(code) + "\n";
    DWORD written = 0;
    WriteFile(channel.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The process that started this one, for as long as it runs: the uninstaller, whose file is
// free once it has ended.
UniqueHandle OpenStarter() {
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == GetCurrentProcessId())
            return UniqueHandle(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ParentProcessID));
    return {};
}

// Deletes the uninstaller's file once its process has ended, with a few short retries; the
// restart takes it, and the folder after it, when it still cannot go.
void RemoveUninstaller(const UniqueHandle& uninstaller, const std::wstring& path, const std::wstring& folder) {
    const std::wstring own = IsDriveRoot(folder) ? folder : WithoutTrailingSeparator(folder);
    auto fileGone = [&] { return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; };
    // The folder lets go a little after the process has ended.
    auto folderGone = [&] { return IsDriveRoot(own) || RemoveDirectoryW(own.c_str()) || !PathExists(own); };
    bool deleted = fileGone();
    if (!deleted && uninstaller) WaitForSingleObject(uninstaller.get(), kUninstallerEndWaitMs);
    bool removed = false;
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        deleted = deleted || fileGone();
        removed = deleted && folderGone();
        if (removed) break;
        Sleep(kDeleteRetryMs);
    }
    if (deleted) LogEvent(L"the uninstaller's file deleted: " + path);
    if (removed && !IsDriveRoot(own)) LogEvent(L"folder removed: " + own);
    if (!deleted) DeleteAtRestart(path);
    if (!removed && !IsDriveRoot(own)) DeleteAtRestart(own);
}

}  // namespace

int RunFinalCleanUp(const SetupOptions& options, const std::wstring& uninstallerPath) {
    const std::wstring folder = InstallationFolderOf(uninstallerPath);
    if (folder.empty() || !IsUninstallerOfAnInstallation(uninstallerPath)) return kExitNotPerformed;
    UniqueHandle results = TakeResultChannel();
    const UniqueHandle uninstaller = OpenStarter();

    const std::wstring own = OwnProgramPath();
    // The copy's folder after the copy, so that the restart finds it empty.
    if (!own.empty()) {
        DeleteAtRestart(own);
        DeleteAtRestart(ParentFolder(own));
    }
    const size_t ownOperations = PathsHandedToRestart().size();

    const std::wstring library = ThumbnailLibrary(IsWow64(), options.osVersion.dwMajorVersion, folder);
    const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
    if (library.size() > 4 && !regsvr32.empty())
        RunProgram(regsvr32 + L" /s /u \"" + library + L"\"", folder, kRegistrationTimeoutMs);

    // The uninstaller's file is in use until the uninstaller, which waits for this result, ends.
    RunUninstall(options, folder, uninstallerPath);
    const std::vector<std::wstring>& scheduled = PathsHandedToRestart();
    bool restartNeeded = false;
    for (size_t i = ownOperations; i < scheduled.size(); ++i)
        if (!SamePath(scheduled[i], uninstallerPath)) restartNeeded = true;
    if (options.uiMode == UiInteractive) AfxMessageBox(IDS_UNINSTALLED, MB_OK);

    const int code = restartNeeded ? kExitRestartRequired : kExitUninstalled;
    SendResult(results, code);
    results.reset();
    RemoveUninstaller(uninstaller, uninstallerPath, folder);
    return code;
}
