#include "core/diagnostic_log.h"

#include "core/handles.h"
#include "core/paths.h"

#include <cwchar>

namespace {

std::wstring& LogPath() {
    static std::wstring path;
    return path;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The long form of an existing path, so that a short name given on the command line still
// compares equal to the name the system reports; the path itself when it has none.
std::wstring LongName(const std::wstring& path) {
    const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) return path;
    std::wstring name(needed, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), name.data(), needed);
    if (length == 0 || length >= needed) return path;
    name.resize(length);
    return name;
}

// The log may be named in a folder every user can write, where a link, a second name of a
// system file, or a linked folder would lead the elevated setup to write elsewhere: the file is
// written only when it is reached under the very name asked for, and has no other name.
bool FolderReachedAsNamed(const std::wstring& path) {
    std::wstring folder = ParentFolder(path);
    if (IsBareDrive(folder)) folder += L'\\';
    const std::wstring final = FinalPath(folder);
    return !final.empty() && SamePath(WithoutTrailingSeparator(final), WithoutTrailingSeparator(LongName(folder)));
}

bool FileReachedAsNamed(HANDLE file, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file, &information) || information.nNumberOfLinks != 1 ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const std::wstring final = FinalPathOf(file);
    return !final.empty() && SamePath(final, LongName(path));
}

}  // namespace

void StartDiagnosticLog(const std::wstring& path) { LogPath() = path; }

const std::wstring& DiagnosticLogPath() { return LogPath(); }

void LogEvent(const std::wstring& text) {
    if (LogPath().empty()) return;
    const DWORD lastError = GetLastError();
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t stamp[64] = {};
    std::swprintf(stamp, 64, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId());
    // One line, whatever the text holds.
    std::wstring line = stamp + text;
    for (wchar_t& c : line)
        if (c == L'\r' || c == L'\n') c = L' ';
    const std::string bytes = Utf8(line) + "\r\n";
    // Opened for each line: the uninstaller and its copy append to the same file in turn. A link in
    // the last place is opened itself, never followed.
    const UniqueHandle file(FolderReachedAsNamed(LogPath())
                                ? CreateFileW(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                                : INVALID_HANDLE_VALUE);
    if (file && FileReachedAsNamed(file.get(), LogPath())) {
        DWORD written = 0;
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    SetLastError(lastError);
}

std::wstring ErrorText(DWORD error) {
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const LocalMemory owned(message);
    std::wstring text = L"error " + std::to_wstring(error);
    if (message != nullptr) {
        std::wstring detail = message;
        while (!detail.empty() && (detail.back() == L'\n' || detail.back() == L'\r' || detail.back() == L' '))
            detail.pop_back();
        if (!detail.empty()) text += L": " + detail;
    }
    return text;
}

std::wstring KeyName(HKEY root, const std::wstring& subkey) {
    const wchar_t* name = root == HKEY_LOCAL_MACHINE  ? L"HKLM"
                          : root == HKEY_CURRENT_USER ? L"HKCU"
                          : root == HKEY_CLASSES_ROOT ? L"HKCR"
                          : root == HKEY_USERS        ? L"HKU"
                                                      : L"(key)";
    return subkey.empty() ? std::wstring(name) : std::wstring(name) + L"\\" + subkey;
}
