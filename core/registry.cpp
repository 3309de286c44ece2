#include "core/registry.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"

#include <cwchar>

namespace {

constexpr DWORD kValueChars = 260;  // a path and its terminating zero

bool WriteValue(HKEY root, const std::wstring& subkey, const wchar_t* valueName, DWORD type, const BYTE* data,
                DWORD bytes) {
    // RegCreateKeyExW, not RegCreateKeyW: for an empty subkey the older call may hand back the
    // caller's own handle, which must not be closed here.
    RegKey key;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.get(), valueName, 0, type, data, bytes) == ERROR_SUCCESS;
}

}  // namespace

std::wstring ReadRegString(HKEY root, const std::wstring& subkey, const wchar_t* valueName) {
    RegKey key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    // One spare character: data stored without its terminating zero still ends in one.
    wchar_t buffer[kValueChars + 1] = {};
    DWORD bytes = kValueChars * sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    if (status != ERROR_SUCCESS) return {};
    const size_t length = wcsnlen(buffer, bytes / sizeof(wchar_t));
    // 260 characters without a zero would not have fitted the buffer with one.
    if (length >= kValueChars) return {};
    return std::wstring(buffer, length);
}

bool WriteRegString(HKEY root, const std::wstring& subkey, const wchar_t* valueName, const std::wstring& text) {
    const bool written = WriteValue(root, subkey, valueName, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    LogEvent((written ? L"registry value set: " : L"registry value not set: ") + KeyName(root, subkey) + L" [" +
             (valueName ? valueName : L"") + L"] = \"" + text + L"\"");
    return written;
}

bool WriteRegDword(HKEY root, const std::wstring& subkey, const wchar_t* valueName, DWORD value) {
    const bool written =
        WriteValue(root, subkey, valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    LogEvent((written ? L"registry value set: " : L"registry value not set: ") + KeyName(root, subkey) + L" [" +
             (valueName ? valueName : L"") + L"] = " + std::to_wstring(value));
    return written;
}
