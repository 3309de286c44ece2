#include "core/log_replay.h"

#include "core/deferred_operations.h"
#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/paths.h"

#include <shlobj.h>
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

bool IsShortcutFile(const std::wstring& path) {
    return path.size() > 4 && LowerCase(path.substr(path.size() - 4)) == L".lnk";
}

bool InsideAny(const std::vector<std::wstring>& folders, const std::wstring& path) {
    for (const std::wstring& folder : folders)
        if (!folder.empty() && LiesInside(folder, path)) return true;
    return false;
}

// The programs folder that holds path, or empty.
std::wstring ProgramsFolderOf(const std::vector<std::wstring>& folders, const std::wstring& path) {
    for (const std::wstring& folder : folders)
        if (!folder.empty() && LiesInside(folder, path)) return folder;
    return {};
}

void DeleteNamedFiles(const std::wstring& base, const std::wstring& fileSpec, const std::wstring& keep) {
    // With an empty base the entry would be taken relative to the current folder.
    if (base.empty() || fileSpec.empty() || !StaysInside(base, fileSpec)) return;
    DeleteMatchingFiles(base, fileSpec, keep);
}

void RemovePayloadFolder(const std::wstring& folder, const std::wstring& relative) {
    if (folder.empty()) return;
    const std::wstring path = JoinPath(folder, relative);
    if (path.size() > kMaxPathChars || !StaysInside(folder, relative) || !LiesInside(folder, path)) return;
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

ShortcutFolders SystemShortcutFolders() {
    ShortcutFolders folders;
    for (int csidl : {CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                      CSIDL_STARTUP, CSIDL_COMMON_STARTUP})
        folders.linkFolders.push_back(SystemFolder(csidl));
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) folders.programsFolders.push_back(SystemFolder(csidl));
    return folders;
}

void RemoveLinksAndMadeDirs(const std::wstring& logPath, const ShortcutFolders& folders) {
    LogReader log(logPath);
    if (!log.IsOpen()) return;
    std::wstring line;
    std::wstring rest;

    // Shortcuts first, so that the group folders are empty when their turn comes.
    while (log.NextWholeLine(line))
        if (TakePrefix(line, kShellLink, rest) && IsUsableFullPath(rest) && IsShortcutFile(rest) &&
            InsideAny(folders.linkFolders, rest))
            DeleteFileW(rest.c_str());

    log.Rewind();
    while (log.NextWholeLine(line)) {
        if (!TakePrefix(line, kMadeDir, rest) || !IsUsableFullPath(rest)) continue;
        const std::wstring programs = ProgramsFolderOf(folders.programsFolders, rest);
        if (programs.empty()) continue;
        // Up through the parents that this leaves empty; the first that still holds something
        // (a maker folder shared with another product) ends it, and the programs folder always.
        for (std::wstring current = rest; LiesInside(programs, current); current = ParentFolder(current))
            if (!RemoveDirectoryW(current.c_str())) break;
    }
}

void ReplayLog(const std::wstring& logPath, const std::wstring& folder, const wchar_t* kind, bool portable,
               const std::wstring& keep) {
    const std::vector<const wchar_t*> kinds = KindsToReplay(kind);
    LogReader log(logPath);
    if (!log.IsOpen()) return;
    const std::wstring parent = ParentFolder(folder);
    std::wstring line;
    std::wstring rest;

    // Every file before any folder, so that a folder is empty when it is attempted.
    while (log.NextWholeLine(line)) {
        for (const wchar_t* fileKind : kinds) {
            if (!TakePrefix(line, fileKind, rest)) continue;
            const bool portableLine = std::wcscmp(fileKind, kFileCopyPrt) == 0;
            // The folder above a portable copy is the user's; above any other installation it is
            // a shared one (the program files folder), where this line names nothing of ours.
            if (portableLine && !portable) break;
            DeleteNamedFiles(portableLine ? parent : folder, FileSpecificationOf(line, fileKind), keep);
            break;
        }
    }

    // In the order of the log: a folder listed before its own subfolder is not empty yet and is
    // left to the restart, which removes it after the subfolder.
    log.Rewind();
    while (log.NextWholeLine(line))
        if (TakePrefix(line, kMakeDir, rest)) RemovePayloadFolder(folder, rest);
}
