#include "core/log_replay.h"

#include "core/deferred_operations.h"
#include "core/installation_log.h"
#include "core/paths.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace {

// The shortcut and group lines hold full paths: a relative one would be resolved against
// whatever the current folder of the uninstaller happens to be. No path the setup makes is
// longer than 259 characters; a longer one may be the first piece of a line past 511
// characters, which names some other, shorter path.
bool IsUsableFullPath(const std::wstring& path) { return path.size() <= kMaxPathChars && IsFullPathAnySeparator(path); }

// The file entry of a file line: the remark cut off first, so that neither its text nor
// a ">" in it ever reaches the names; then the destination when there is one.
std::wstring FileSpecificationOf(const std::wstring& line, const wchar_t* prefix) {
    const std::wstring cut = CutRemark(line);
    const size_t prefixLength = std::wcslen(prefix);
    // A remark may begin at the blank that ends the prefix.
    const std::wstring rest = cut.size() > prefixLength ? cut.substr(prefixLength) : std::wstring();
    if (rest.find(L'>') == std::wstring::npos) return rest;
    return SplitFileSpecification(rest).destination;
}

void DeleteNamedFiles(const std::wstring& base, const std::wstring& fileSpec) {
    // With an empty base the entry would be taken relative to the current folder.
    if (base.empty() || fileSpec.empty() || !StaysInside(base, fileSpec)) return;
    DeleteMatchingFiles(base, fileSpec);
}

void RemovePayloadFolder(const std::wstring& folder, const std::wstring& relative) {
    if (folder.empty()) return;
    const std::wstring path = JoinPath(folder, relative);
    if (path.size() > kMaxPathChars || !StaysInside(folder, relative)) return;
    if (RemoveDirectoryW(path.c_str())) return;
    // A folder line never hands a file to the restart, which would delete it; a folder that does
    // not exist yet is scheduled all the same, and goes only if it is made and empty by then.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    DeleteAtRestart(path);
}

// The kinds that the first pass acts on, in the replay's order.
std::vector<const wchar_t*> KindsToReplay(const wchar_t* kind) {
    std::vector<const wchar_t*> kinds;
    for (const wchar_t* fileKind : kFileKinds)
        if (kind == nullptr || *kind == L'\0' || std::wcscmp(kind, fileKind) == 0) kinds.push_back(fileKind);
    return kinds;
}

}  // namespace

void RemoveLinksAndMadeDirs(const std::wstring& logPath) {
    LogReader log(logPath);
    if (!log.IsOpen()) return;
    std::wstring line;
    std::wstring rest;

    // Shortcuts first, so that the group folders are empty when their turn comes.
    while (log.NextLine(line))
        if (TakePrefix(line, kShellLink, rest) && IsUsableFullPath(rest)) DeleteFileW(rest.c_str());

    log.Rewind();
    while (log.NextLine(line)) {
        if (!TakePrefix(line, kMadeDir, rest) || !IsUsableFullPath(rest)) continue;
        // Up through the parents that this leaves empty; the first that still holds something
        // (the start menu's programs folder, a maker folder shared with another product) ends it.
        for (std::wstring current = rest; !current.empty() && !IsBareDrive(current); current = ParentFolder(current))
            if (!RemoveDirectoryW(current.c_str())) break;
    }
}

void ReplayLog(const std::wstring& logPath, const std::wstring& folder, const wchar_t* kind) {
    const std::vector<const wchar_t*> kinds = KindsToReplay(kind);
    LogReader log(logPath);
    if (!log.IsOpen()) return;
    const std::wstring parent = ParentFolder(folder);
    std::wstring line;
    std::wstring rest;

    // Every file before any folder, so that a folder is empty when it is attempted.
    while (log.NextLine(line)) {
        for (const wchar_t* fileKind : kinds) {
            if (!TakePrefix(line, fileKind, rest)) continue;
            const bool portable = std::wcscmp(fileKind, kFileCopyPrt) == 0;
            DeleteNamedFiles(portable ? parent : folder, FileSpecificationOf(line, fileKind));
            break;
        }
    }

    // In the order of the log: a folder listed before its own subfolder is not empty yet and is
    // left to the restart, which removes it after the subfolder.
    log.Rewind();
    while (log.NextLine(line))
        if (TakePrefix(line, kMakeDir, rest)) RemovePayloadFolder(folder, rest);
}
