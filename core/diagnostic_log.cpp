#include "core/diagnostic_log.h"

#include "core/handles.h"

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
    // Opened for each line: the uninstaller and its copy append to the same file in turn.
    const UniqueHandle file(CreateFileW(LogPath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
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
