/*
 * Decides what a path names before the program acts on it. Plain text tests (separators, drive
 * forms, full-path forms, file-name components) make no system call; FullPathName and
 * CanonicalPath resolve text through the system; FinalPath opens the object to learn where links
 * lead. LiesInside chains these: a textual containment test on full paths, then ResolvesInside on
 * the path's parent, so that no link on the way leads out while the last component may itself be a
 * link. StaysInside checks a relative name against its base by resolved text alone.
 */
#include "core/paths.h"

#include "core/handles.h"

#include <windows.h>

std::wstring ParentFolder(const wchar_t* path) {
    if (path == nullptr) return {};
    std::wstring text = path;
    // Only one trailing backslash is dropped: "C:\a\b\" gives "C:\a".
    if (!text.empty() && text.back() == L'\\') text.pop_back();
    const size_t last = text.rfind(L'\\');
    // last == 0 is a path like "\a", whose only backslash is its first character.
    if (last == std::wstring::npos || last == 0) return {};
    return text.substr(0, last);
}

std::wstring ParentFolder(const std::wstring& path) { return ParentFolder(path.c_str()); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    return WithTrailingSeparator(folder) + name;
}

bool FitsPath(const std::wstring& path) {
    return path.size() <= kMaxPathChars && path.find(L'\0') == std::wstring::npos;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EndsWithSeparator(const std::wstring& path) { return !path.empty() && IsSeparator(path.back()); }

std::wstring WithTrailingSeparator(const std::wstring& folder) {
    return EndsWithSeparator(folder) ? folder : folder + L'\\';
}

std::wstring WithoutTrailingSeparator(std::wstring path) {
    if (EndsWithSeparator(path)) path.pop_back();
    return path;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsBareDrive(const std::wstring& path) { return path.size() == 2 && IsDriveLetter(path[0]) && path[1] == L':'; }

bool IsDriveRoot(const std::wstring& path) {
    return path.size() == 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

bool IsFullPath(const std::wstring& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
    // The network form needs a third character that is not a backslash, so a path starting with
    // three backslashes is refused.
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

bool IsFullPathAnySeparator(const std::wstring& path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) return true;
    // Unlike IsFullPath, two leading separators of either kind already count, with nothing
    // required after them.
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

namespace {

// The names Windows gives to devices in every folder, whatever follows a dot or trailing blanks.
bool IsDeviceName(std::wstring name) {
    // Only the part before the first dot counts, then trailing blanks go: "Con .txt" becomes
    // "con", a device.
    const size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    while (!name.empty() && name.back() == L' ') name.pop_back();
    name = LowerCase(name);
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$", L"clock$"})
        if (name == device) return true;
    // A four-character name beginning with com or lpt is a device when its last character is a
    // digit 0 to 9 or one of the three other codes listed; "com" or "com10" is an ordinary name.
    if (name.size() == 4 && (name.compare(0, 3, L"com") == 0 || name.compare(0, 3, L"lpt") == 0))
        return (name[3] >= L'0' && name[3] <= L'9') || name[3] == 0xB9 || name[3] == 0xB2 || name[3] == 0xB3;
    return false;
}

bool IsFileName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L".." || IsDeviceName(name)) return false;
    // Control characters and the nine characters listed make the component unusable.
    for (wchar_t c : name)
        if (c < 0x20 || std::wstring(L"<>:\"/\\|?*").find(c) != std::wstring::npos) return false;
    return true;
}

}  // namespace

bool IsUsableInstallFolder(const std::wstring& folder) {
    // FitsPath also refuses a NUL, so the text checked is the text the system will open.
    if (!FitsPath(folder) || !IsFullPath(folder)) return false;
    // The components after the drive's root, or after the share's server and share names.
    size_t start = 3;
    // For "\\srv\share\app", server indexes the backslash after srv and share the one after share;
    // the loop then starts at "app". An empty server name (server == 2) or share name (share ==
    // server + 1) is refused.
    if (folder[0] == L'\\') {
        const size_t server = folder.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return false;
        const size_t share = folder.find(L'\\', server + 1);
        if (share == server + 1) return false;
        if (!IsFileName(folder.substr(2, server - 2))) return false;
        // "\\srv\share" alone is usable once both names are file names.
        if (share == std::wstring::npos) return IsFileName(folder.substr(server + 1));
        if (!IsFileName(folder.substr(server + 1, share - server - 1))) return false;
        start = share + 1;
    }
    // A trailing backslash ends the last component; two in a row make an empty one, refused.
    for (size_t end; start < folder.size(); start = end + 1) {
        // For "C:\Apps\Tool", start = 3 finds end = 7 and checks "Apps", then start = 8 reaches
        // the end and checks "Tool"; "C:\" alone has no components and passes.
        end = folder.find(L'\\', start);
        if (end == std::wstring::npos) end = folder.size();
        if (!IsFileName(folder.substr(start, end - start))) return false;
    }
    return true;
}

std::wstring FullPathName(const std::wstring& path) {
    // The sizing call counts the terminator, the filling call does not; a second result at or
    // above needed is taken as failure.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    return full;
}

std::wstring CanonicalPath(const std::wstring& path) {
    std::wstring full = FullPathName(path);
    if (full.empty()) full = path;
    // GetLongPathNameW fails for a path that does not exist, and then the full path is kept
    // unchanged.
    if (const DWORD needed = GetLongPathNameW(full.c_str(), nullptr, 0)) {
        std::wstring buffer(needed, L'\0');
        const DWORD length = GetLongPathNameW(full.c_str(), buffer.data(), needed);
        if (length > 0 && length < needed) full = buffer.substr(0, length);
    }
    return full;
}

bool StaysInside(const std::wstring& base, const std::wstring& relative) {
    // Resolved with its separator, as the names are composed: "E:" stands for the root of E:,
    // not for that drive's current folder.
    const std::wstring fullBase = FullPathName(JoinPath(base, L""));
    // For base "C:\App" and relative "..\x" the full name is "C:\x", which does not begin with
    // "C:\App\" and is refused.
    const std::wstring full = FullPathName(JoinPath(base, relative));
    if (fullBase.empty() || full.empty()) return false;
    // Separators on both ends keep "C:\Apple" out of "C:\App", yet let an empty or "." relative
    // name, which is base itself, pass.
    const std::wstring inside = WithTrailingSeparator(fullBase);
    const std::wstring candidate = WithTrailingSeparator(full);
    if (candidate.size() < inside.size()) return false;
    // Only the first inside.size() characters of candidate are compared, ordinally and ignoring
    // case.
    return CompareStringOrdinal(candidate.c_str(), static_cast<int>(inside.size()), inside.c_str(),
                                static_cast<int>(inside.size()), TRUE) == CSTR_EQUAL;
}

namespace {

bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
    if (text.size() < start.size()) return false;
    return CompareStringOrdinal(text.c_str(), static_cast<int>(start.size()), start.c_str(),
                                static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

// Strictly below: the folder with its separator begins the path, and the path is longer.
bool IsBelow(const std::wstring& folder, const std::wstring& path) {
    const std::wstring inside = WithTrailingSeparator(folder);
    // The extra length requirement makes "C:\a\" not below "C:\a".
    return path.size() > inside.size() && StartsWithNoCase(path, inside);
}

bool IsBelowOrSame(const std::wstring& folder, const std::wstring& path) {
    // Trailing separators go first, so "C:\a\" and "C:\a" count as the same folder.
    return IsBelow(folder, path) || SamePath(WithoutTrailingSeparator(folder), WithoutTrailingSeparator(path));
}

}  // namespace

std::wstring FinalPath(const std::wstring& path) {
    // No access is asked for: only the name is read. Folders open only with backup semantics.
    const UniqueHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? FinalPathOf(file.get()) : std::wstring();
}

std::wstring FinalPathOf(void* file) {
    const DWORD needed = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) return {};
    std::wstring final(needed, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, final.data(), needed, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= needed) return {};
    final.resize(length);
    // The UNC form is tested first because it also begins with "\\?\": "\\?\UNC\srv\share" loses
    // eight characters and gets two backslashes back, giving "\\srv\share".
    if (StartsWithNoCase(final, L"\\\\?\\UNC\\")) return L"\\\\" + final.substr(8);
    if (StartsWithNoCase(final, L"\\\\?\\")) return final.substr(4);
    return final;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    // Lengths of -1 compare each text up to its terminating NUL.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool NamesInside(const std::wstring& folder, const std::wstring& path) {
    // Both must already be full, or FullPathName would complete them from the current folder.
    if (!IsFullPathAnySeparator(folder) || !IsFullPathAnySeparator(path)) return false;
    const std::wstring fullFolder = FullPathName(JoinPath(folder, L""));
    const std::wstring full = FullPathName(path);
    return !fullFolder.empty() && !full.empty() && IsBelow(fullFolder, full);
}

bool ResolvesInside(const std::wstring& folder, const std::wstring& subfolder) {
    // A relative path would be taken from whatever the current folder is.
    if (!IsFullPathAnySeparator(folder) || !IsFullPathAnySeparator(subfolder)) return false;
    const std::wstring fullFolder = FullPathName(JoinPath(folder, L""));
    const std::wstring fullSubfolder = FullPathName(JoinPath(subfolder, L""));
    // The textual test comes first; the final paths, which need both folders to exist and open,
    // are compared only after it passes.
    if (fullFolder.empty() || fullSubfolder.empty() || !IsBelowOrSame(fullFolder, fullSubfolder)) return false;
    const std::wstring finalFolder = FinalPath(fullFolder);
    const std::wstring finalSubfolder = FinalPath(fullSubfolder);
    return !finalFolder.empty() && !finalSubfolder.empty() && IsBelowOrSame(finalFolder, finalSubfolder);
}

bool LiesInside(const std::wstring& folder, const std::wstring& path) {
    if (!IsFullPathAnySeparator(folder) || !IsFullPathAnySeparator(path)) return false;
    const std::wstring fullFolder = FullPathName(JoinPath(folder, L""));
    const std::wstring full = FullPathName(path);
    if (fullFolder.empty() || full.empty() || !IsBelow(fullFolder, full)) return false;
    // Only the parent is resolved, so the last component may be a link or may not exist: for
    // "C:\Apps\x.lnk" the folder "C:\Apps" must finally resolve inside folder.
    std::wstring parent = ParentFolder(WithoutTrailingSeparator(full));
    // "C:" would name the drive's current folder.
    if (IsBareDrive(parent)) parent += L'\\';
    return ResolvesInside(fullFolder, parent);
}

// A path whose attributes cannot be read counts as absent.
bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void ClearReadOnlyAndHidden(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD blocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // Nothing to clear is nothing to write: the call costs as much as a deletion.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & blocking)) return;
    // Unreadable attributes are no bits to keep: an all-ones value would set every flag.
    SetFileAttributesW(path.c_str(),
                       attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes & ~blocking);
}

std::wstring LowerCase(std::wstring text) {
    // The length is passed, so the whole text is lowered in place, past any NUL inside it.
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}
