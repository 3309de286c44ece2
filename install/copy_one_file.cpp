#include "install/copy_one_file.h"

#include "core/deferred_operations.h"
#include "core/diagnostic_log.h"
#include "core/paths.h"

#include <windows.h>

#include <wchar.h>

namespace {

// The longest suffix a target may get while it is in use: ".old" and "2".
constexpr size_t kLongestSuffixChars = 5;

bool Copy(const std::wstring& source, const std::wstring& target) {
    return CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE;
}

// Source and target spelt differently may still be one file: deleting the target would then
// delete the only copy of the source.
bool SameFile(const std::wstring& source, const std::wstring& target) {
    return _wcsicmp(CanonicalPath(source).c_str(), CanonicalPath(target).c_str()) == 0;
}

}  // namespace

namespace {

bool CopyInPlace(const std::wstring& name, const std::wstring& fromFolder, const std::wstring& toFolder,
                 const std::wstring& newName, int* restartNeeded);

}  // namespace

bool CopyOneFile(const std::wstring& name, const std::wstring& fromFolder, const std::wstring& toFolder,
                 const std::wstring& newName, int* restartNeeded) {
    const bool copied = CopyInPlace(name, fromFolder, toFolder, newName, restartNeeded);
    const std::wstring source = JoinPath(fromFolder, name);
    const std::wstring target = JoinPath(toFolder, newName.empty() ? name : newName);
    LogEvent(copied ? L"file copied: " + source + L" to " + target
                    : L"file not copied: " + source + L" to " + target + L" (" + ErrorText(GetLastError()) + L")");
    return copied;
}

namespace {

bool CopyInPlace(const std::wstring& name, const std::wstring& fromFolder, const std::wstring& toFolder,
                 const std::wstring& newName, int* restartNeeded) {
    const std::wstring fromPath = WithTrailingSeparator(fromFolder);
    const std::wstring toPath = WithTrailingSeparator(toFolder);
    const bool sameFolder = _wcsicmp(fromPath.c_str(), toPath.c_str()) == 0;
    const bool renamed = !newName.empty();
    if (sameFolder && !renamed) return true;

    const std::wstring source = fromPath + name;
    const std::wstring target = toPath + (renamed ? newName : name);
    if (!FitsPath(source) || !FitsPath(target)) return false;
    // Most files of an installation are new: one call puts them in place. It fails when the
    // target is there already or the source is not, and the longer way below decides.
    if (CopyFileW(source.c_str(), target.c_str(), TRUE)) return true;
    if (!PathExists(source)) return false;
    // Only an existing target can be the source itself; resolving both paths is costly, so a
    // fresh installation skips it.
    const bool targetExists = PathExists(target);
    if (targetExists && SameFile(source, target)) return true;
    if (!targetExists) return Copy(source, target);

    // A copy under another name beside the original keeps a target it cannot delete.
    if (sameFolder) return DeleteFileW(target.c_str()) ? Copy(source, target) : true;

    ClearReadOnlyAndHidden(target);
    if (DeleteFileW(target.c_str())) return Copy(source, target);

    // The target is in use. Its aside names must fit as well, or nothing is moved at all.
    if (target.size() + kLongestSuffixChars > kMaxPathChars) return false;

    // A running program or a loaded library can still be renamed within its folder.
    std::wstring old = target + L".old";
    if (PathExists(old) && !DeleteFileW(old.c_str())) {
        DeleteAtRestart(old);
        old += L'2';
        DeleteFileW(old.c_str());
    }
    if (MoveFileW(target.c_str(), old.c_str())) {
        LogEvent(L"file in use moved aside: " + target + L" to " + old);
        DeleteAtRestart(old);
        return Copy(source, target);
    }

    // Neither deletable nor movable: the restart exchanges the files. The target's deletion is
    // scheduled only once its replacement is staged, so that the restart never takes the old
    // file without putting the new one in its place; it comes first, to make room for the rename.
    const std::wstring staged = target + L".new";
    DeleteFileW(staged.c_str());
    if (Copy(source, staged)) {
        DeleteAtRestart(target);
        const bool scheduled = RenameAtRestart(staged, target);
        if (restartNeeded) *restartNeeded = scheduled ? 1 : 0;
    }
    return Copy(source, target);
}

}  // namespace
