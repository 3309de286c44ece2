/*
 * Helpers for tests of deferred file operations. They check whether a file is held open against
 * deletion and keep files held by a separate helper process. They also read what the system has
 * queued for the next restart, both from the session manager's PendingFileRenameOperations value
 * and from WININIT.INI, and trigger a restart run through wineboot.
 */
#include "support/restart_support.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace glt::test {

namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring WithoutNtPrefix(const std::wstring& s) {
    if (s.rfind(L"!\\??\\", 0) == 0) return L"!" + s.substr(5);
    if (s.rfind(L"\\??\\", 0) == 0) return s.substr(4);
    return s;
}

bool Inside(const std::wstring& path, const std::wstring& folderLower) {
    std::wstring p = Lower(path);
    if (!p.empty() && p[0] == L'!') p.erase(0, 1);
    // The comparison ignores case and requires a backslash after the folder, so C:\dir\x is inside
    // C:\dir but C:\dir2 is not. folderLower must already be lower case.
    return p == folderLower || p.rfind(folderLower + L"\\", 0) == 0;
}

}  // namespace

bool IsDeletionBlocked(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    // Only a sharing violation counts as blocked, so a missing file or denied access returns
    // false.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FileHolder::Hold(const std::vector<std::wstring>& paths, bool denyWrite) {
    std::wstring command = Quote(TestkitExe(L"file_holder.exe")) + (denyWrite ? L" -denywrite" : L"");
    for (const auto& p : paths) command += L" " + Quote(p);
    if (!m_process.Start(command)) return false;
    // A holder that could not open a file at once (another program had it open for a moment)
    // has ended: it is started again until the time is up.
    return WaitUntil(
        [&] {
            // A holder that has ended is started again. If that fails, this pass reports false and
            // polling continues.
            if (!m_process.Running() && !m_process.Start(command)) return false;
            for (const auto& p : paths)
                if (!IsDeletionBlocked(p)) return false;
            return true;
        },
        30000, 50);
}

void FileHolder::Release() { m_process.Kill(); }

std::vector<PendingOperation> ReadPendingOperations() {
    std::vector<PendingOperation> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return out;
    DWORD type = 0, size = 0;
    std::vector<wchar_t> data;
    LONG result = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        // Two NULs beyond the reported size keep the last string terminated even when the stored
        // data lacks its terminator.
        data.assign(size / sizeof(wchar_t) + 2, L'\0');
        result = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_MULTI_SZ) return out;

    // A deletion's empty second name is an empty string inside the list: the data's size, not
    // a double NUL, tells where the list ends.
    std::vector<std::wstring> names;
    const size_t length = size / sizeof(wchar_t);
    // Splits at each NUL up to the data's size. Pairs (A,B) and (C,"") stored as A\0B\0C\0\0\0
    // give A, B, C, "", "". The pair loop leaves the final "" out because it has no partner.
    for (size_t i = 0; i < length;) {
        std::wstring name(data.data() + i);
        i += name.size() + 1;
        names.push_back(name);
    }
    for (size_t i = 0; i + 1 < names.size(); i += 2) {
        if (names[i].empty()) break;  // the list's own end
        out.push_back({WithoutNtPrefix(names[i]), WithoutNtPrefix(names[i + 1])});
    }
    return out;
}

std::vector<PendingOperation> PendingOperationsIn(const std::wstring& folder) {
    const std::wstring lower = Lower(folder);
    std::vector<PendingOperation> out;
    for (const auto& op : ReadPendingOperations())
        if (Inside(op.path, lower) || Inside(op.newPath, lower)) out.push_back(op);
    return out;
}

std::wstring WininitPath() {
    wchar_t folder[MAX_PATH] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\WININIT.INI";
}

bool ReadWininitBytes(std::string& bytes) {
    bytes.clear();
    if (GetFileAttributesW(WininitPath().c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    bytes = ReadFileBytes(WininitPath());
    return true;
}

std::vector<std::wstring> ReadWininitLines() {
    std::string bytes;
    if (!ReadWininitBytes(bytes)) return {};
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Data that starts with the UTF-16 byte-order mark is read as UTF-16 without the mark, and
        // an odd last byte is dropped. Anything else is converted from the ANSI code page.
        text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    } else if (!bytes.empty()) {
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        text.assign(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // A CR before each LF is removed and blank lines are dropped, so CRLF and LF files give
        // the same lines.
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool RunRestart() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    RunResult r = RunAndWait(Quote(std::wstring(system) + L"\\wineboot.exe") + L" -r", 60000);
    // True only when wineboot started, finished within the wait and exited with 0.
    return r.started && r.finished && r.exitCode == 0;
}

}  // namespace glt::test
