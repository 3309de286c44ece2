#include "core/deferred_operations.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/paths.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr DWORD kSectionBlockChars = 16384;
constexpr wchar_t kWininitName[] = L"WININIT.INI";
constexpr wchar_t kRenameSection[] = L"rename";

// The system routines stop at a NUL: such a path would name another, shorter one.
bool HoldsNul(const std::wstring& s) { return s.find(L'\0') != std::wstring::npos; }

// A line break would split the entry into two lines of the file.
bool FitsOneLine(const std::wstring& s) { return s.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos; }

std::wstring WininitPath() {
    wchar_t folder[MAX_PATH + 1] = {};
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return {};
    return JoinPath(folder, kWininitName);
}

enum class FileEncoding { Missing, Utf16, Other };

FileEncoding EncodingOf(const std::wstring& file) {
    const UniqueHandle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return GetLastError() == ERROR_FILE_NOT_FOUND ? FileEncoding::Missing : FileEncoding::Other;
    unsigned char mark[2] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(h.get(), mark, sizeof mark, &read, nullptr);
    return ok && read == 2 && mark[0] == 0xFF && mark[1] == 0xFE ? FileEncoding::Utf16 : FileEncoding::Other;
}

// The profile routines write a new file in the ANSI code page, which turns a character outside
// it into a look-alike: the restart would then delete or overwrite some other file. A file that
// begins with the UTF-16 mark is kept in UTF-16 by them.
bool CreateUtf16File(const std::wstring& file) {
    const UniqueHandle h(
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return false;
    const unsigned char mark[2] = {0xFF, 0xFE};
    DWORD written = 0;
    return WriteFile(h.get(), mark, sizeof mark, &written, nullptr) && written == sizeof mark;
}

bool SurvivesAnsi(const std::wstring& s) {
    const int length = static_cast<int>(s.size());
    int bytes = WideCharToMultiByte(CP_ACP, 0, s.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return false;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, s.data(), length, narrow.data(), bytes, nullptr, nullptr);
    int chars = MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, nullptr, 0);
    if (chars <= 0) return false;
    std::wstring back(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, back.data(), chars);
    return back == s;
}

// The file will carry the entry unchanged: it is UTF-16 (created so when missing), or the entry
// survives the ANSI code page of an existing file.
bool WininitCanCarry(const std::wstring& entry) {
    const std::wstring file = WininitPath();
    if (file.empty()) return false;
    FileEncoding encoding = EncodingOf(file);
    if (encoding == FileEncoding::Missing && CreateUtf16File(file)) encoding = FileEncoding::Utf16;
    return encoding == FileEncoding::Utf16 || SurvivesAnsi(entry);
}

// The folder a search ran in, by its own path: the names inside it were formed with a separator
// that is not part of its name. A drive's root keeps its backslash.
std::wstring SearchedFolder(const std::wstring& prefix) {
    std::wstring folder = prefix;
    if (folder.size() > 1 && folder[folder.size() - 2] != L':') folder = WithoutTrailingSeparator(folder);
    return folder;
}

bool IsKept(const std::wstring& path, const std::wstring& keep) { return !keep.empty() && SamePath(path, keep); }

}  // namespace

bool ScheduleInWininit(const std::wstring& key, const std::wstring& value) {
    // The first "=" of a line ends its key: one in the key would move it into the value.
    if (key.empty() || value.empty() || !FitsOneLine(key) || !FitsOneLine(value) ||
        key.find(L'=') != std::wstring::npos)
        return false;
    const std::wstring entry = key + L'=' + value;
    // The entry, its NUL and the NUL that ends the block.
    if (entry.size() + 2 > kSectionBlockChars || !WininitCanCarry(entry)) return false;

    std::vector<wchar_t> block(kSectionBlockChars, L'\0');
    const size_t used = GetPrivateProfileSectionW(kRenameSection, block.data(), kSectionBlockChars, kWininitName);
    // A section too long for the block comes back cut, 16382 characters long: no entry fits
    // after that, so a cut section is never written back.
    if (used + entry.size() + 2 > kSectionBlockChars) return false;

    std::copy(entry.begin(), entry.end(), block.begin() + static_cast<std::ptrdiff_t>(used));
    block[used + entry.size()] = L'\0';
    block[used + entry.size() + 1] = L'\0';
    return WritePrivateProfileSectionW(kRenameSection, block.data(), kWininitName) != FALSE;
}

namespace {

std::vector<std::wstring>& HandedToRestart() {
    static std::vector<std::wstring> paths;
    return paths;
}

}  // namespace

const std::vector<std::wstring>& PathsHandedToRestart() { return HandedToRestart(); }

void DeleteAtRestart(const std::wstring& path) {
    if (HoldsNul(path)) return;
    if (MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) || ScheduleInWininit(L"NUL", path)) {
        HandedToRestart().push_back(path);
        LogEvent(L"left to the restart: delete " + path);
    } else {
        LogEvent(L"could not be left to the restart: delete " + path + L" (" + ErrorText(GetLastError()) + L")");
    }
}

bool RenameAtRestart(const std::wstring& existingPath, const std::wstring& newPath) {
    // Without a new name the system would delete the file instead.
    if (existingPath.empty() || newPath.empty() || HoldsNul(existingPath) || HoldsNul(newPath)) return false;
    const bool scheduled = MoveFileExW(existingPath.c_str(), newPath.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT) ||
                           ScheduleInWininit(newPath, existingPath);
    if (scheduled) HandedToRestart().push_back(existingPath);
    LogEvent((scheduled ? L"left to the restart: rename " : L"could not be left to the restart: rename ") +
             existingPath + L" to " + newPath);
    return scheduled;
}

int DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern, const std::wstring& keep) {
    // An empty folder stays empty: the pattern is then relative to the current folder.
    const std::wstring base = folder.empty() ? folder : WithTrailingSeparator(folder);
    const std::wstring search = base + pattern;
    if (search.size() > kMaxPathChars || HoldsNul(search)) return 0;

    // The search also accepts "/" between names: the found names are inside that subfolder too.
    const size_t lastSeparator = pattern.find_last_of(L"\\/");
    const std::wstring prefix =
        base + (lastSeparator == std::wstring::npos ? L"" : pattern.substr(0, lastSeparator + 1));
    // A subfolder that is a link, or lies below one, would have the files of its target deleted.
    if (lastSeparator != std::wstring::npos && !base.empty() && !ResolvesInside(base, prefix)) return 0;

    // A plain name needs no search, which costs as much as the deletion: deleting it at once is
    // what the walk would do with its one entry. Anything else (read-only, locked, a folder,
    // missing) takes the walk below.
    const bool plainName = pattern.find_first_of(L"*?") == std::wstring::npos;
    if (plainName && !IsKept(search, keep) && DeleteFileW(search.c_str())) {
        LogEvent(L"file deleted: " + search);
        return 1;
    }

    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileW(search.c_str(), &data));
    if (!find) return 0;

    int deleted = 0;
    bool searchedFolderMatched = false;
    do {
        const std::wstring name = data.cFileName;
        // ".." is the parent, which the setup never made (for a program group, the start
        // menu's own programs folder).
        if (name == L"..") continue;
        if (name == L".") {
            searchedFolderMatched = true;
            continue;
        }
        const std::wstring path = prefix + name;
        if (path.size() > kMaxPathChars || IsKept(path, keep)) continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link goes itself, never what it points to: no attribute is changed through it
            // and it is not handed to the restart, which would follow it.
            const bool removed = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                                    : DeleteFileW(path.c_str());
            if (removed) ++deleted;
            continue;
        }
        ClearReadOnlyAndHidden(path);
        if (DeleteFileW(path.c_str())) {
            ++deleted;
            LogEvent(L"file deleted: " + path);
        } else {
            LogEvent(L"file not deleted: " + path + L" (" + ErrorText(GetLastError()) + L")");
            DeleteAtRestart(path);
        }
    } while (FindNextFileW(find.get(), &data));

    // Scheduled after what it holds, so that the restart removes the folder once those are gone.
    // A search relative to the current folder gives it no path of its own to schedule.
    const std::wstring own = SearchedFolder(prefix);
    if (searchedFolderMatched && !own.empty()) {
        ClearReadOnlyAndHidden(own);
        DeleteAtRestart(own);
    }
    return deleted;
}
