#include "install/payload_copy.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/installation_log.h"
#include "core/paths.h"
#include "core/process.h"
#include "install/copy_one_file.h"

#include <windows.h>

#include <algorithm>

namespace {

std::wstring Backslashed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Whether the system provides the library: an image of that name in the system folder, opened
// as data. Nothing else is searched (the current folder, PATH and the setup's own folder are
// anybody's), and no code of what is found runs with the installer's rights.
bool SystemProvidesLibrary(const std::wstring& name) {
    if (name.empty() || name.find_first_of(std::wstring(L"\\/:\0", 4)) != std::wstring::npos) return false;
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring path = JoinPath(std::wstring(system, length), name);
    if (!FitsPath(path)) return false;
    // A damaged image must not stop a silent installation with a system error box.
    const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const LoadedModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    SetErrorMode(errorMode);
    return static_cast<bool>(module);
}

void CopyEntry(SetupOptions& options, const std::wstring& operand, const std::wstring& destinationFolder) {
    const FileSpecification fileSpec = SplitFileSpecification(operand);
    if (fileSpec.hasDestination)
        CopyOneFile(fileSpec.source, options.sourceDir, destinationFolder, fileSpec.destination,
                    &options.restartNeeded);
    else
        CopyMatchingFiles(operand, options.sourceDir, destinationFolder, &options.restartNeeded);
}

void MakeOneFolder(const std::wstring& path) {
    if (FitsPath(path) && CreateDirectoryW(path.c_str(), nullptr)) LogEvent(L"folder made: " + path);
}

}  // namespace

void CopyPayload(SetupOptions& options, const std::wstring& listPath) { CopyPayload(options, listPath, IsWow64()); }

void CopyPayload(SetupOptions& options, const std::wstring& listPath, bool onWow64) {
    LogReader list(listPath);
    if (!list.IsOpen()) return;
    // An empty folder would turn every destination into a path on the current drive's root.
    const std::wstring installDir = options.installDir;
    if (installDir.empty() || options.sourceDir.empty()) return;
    const bool portable = options.installType == InstallPortable;
    const std::wstring parentDir = ParentFolder(installDir);

    std::wstring line, operand;
    while (list.NextLine(line)) {
        if (TakePrefix(line, kFileCopy, operand)) {
            CopyEntry(options, operand, installDir);
        } else if (TakePrefix(line, kFileCopyX64, operand)) {
            if (onWow64 || portable) CopyEntry(options, operand, installDir);
        } else if (TakePrefix(line, kFileCopyPrt, operand)) {
            // A drive's root has no folder above it to take the entry.
            if (portable && !parentDir.empty()) CopyEntry(options, operand, parentDir);
        } else if (TakePrefix(line, kFileCopyInd, operand)) {
            if (portable || !SystemProvidesLibrary(SplitFileSpecification(operand).source))
                CopyEntry(options, operand, installDir);
        } else if (TakePrefix(line, kMakeDir, operand)) {
            MakeOneFolder(JoinPath(installDir, operand));
        }
    }
}

// A failure is mostly a folder that exists.
void MakeFolders(std::wstring folder) {
    if (PathExists(folder)) return;
    while (!folder.empty() && (IsBlank(folder.back()) || folder.back() == L'\\')) folder.pop_back();
    // Leading backslashes stay: without them a network path "\\server\share\..." would become a
    // path relative to the current folder.
    size_t start = 0;
    while (start < folder.size() && IsBlank(folder[start])) ++start;
    folder.erase(0, start);
    for (size_t at = folder.find(L'\\', 1); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        if (CreateDirectoryW(folder.substr(0, at).c_str(), nullptr)) LogEvent(L"folder made: " + folder.substr(0, at));
    if (CreateDirectoryW(folder.c_str(), nullptr))
        LogEvent(L"folder made: " + folder);
    else if (!PathExists(folder))
        LogEvent(L"folder not made: " + folder + L" (" + ErrorText(GetLastError()) + L")");
}

int CopyMatchingFiles(const std::wstring& pattern, const std::wstring& fromFolder, const std::wstring& toFolder,
                      int* restartNeeded) {
    const std::wstring normalised = Backslashed(pattern);
    const std::wstring searchPath = JoinPath(fromFolder, normalised);

    // The destination folder that corresponds to the pattern's own subfolder, with its backslash.
    std::wstring targetFolder = WithTrailingSeparator(Backslashed(toFolder)) + normalised;
    targetFolder.erase(targetFolder.rfind(L'\\') + 1);
    if (!FitsPath(searchPath) || !FitsPath(targetFolder)) return 0;

    const std::wstring sourceFolder =
        normalised.find(L'\\') == std::wstring::npos ? fromFolder : searchPath.substr(0, searchPath.rfind(L'\\'));

    // A plain name needs no search, which costs half as much as the copy itself: the one file
    // is there or not.
    const std::wstring lastName = normalised.substr(normalised.rfind(L'\\') + 1);
    if (lastName.find_first_of(L"*?") == std::wstring::npos) {
        const DWORD attributes = GetFileAttributesW(searchPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
        MakeFolders(targetFolder);
        return CopyOneFile(lastName, sourceFolder, targetFolder, {}, restartNeeded) ? 1 : 0;
    }

    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileW(searchPath.c_str(), &data));
    if (!find) return 0;
    int copied = 0;
    bool targetMade = false;
    do {
        // A matching folder (".", ".." included) is no file to copy; the files after it still are.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!targetMade) {
            MakeFolders(targetFolder);
            targetMade = true;
        }
        if (!CopyOneFile(data.cFileName, sourceFolder, targetFolder, {}, restartNeeded)) break;
        ++copied;
    } while (FindNextFileW(find.get(), &data));
    return copied;
}
