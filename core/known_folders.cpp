/*
 * Turns a CSIDL number into a folder path. GetKnownFolder asks the shell, creating the folder if
 * needed, and on failure reads the path from the registry through kFallbacks. SystemFolder asks
 * the shell only and returns an empty string on failure.
 */
#include "core/known_folders.h"

#include "core/registry.h"

#include <shlobj.h>
#include <windows.h>

namespace {

// One row of the fallback table: a CSIDL number, the registry value that holds its path, and which
// root to read it under.
struct FallbackEntry {
    int csidl;
    const wchar_t* valueName;
    bool allUsers;  // a flag, not the HKEY: the table stays constant-initialised
};

constexpr FallbackEntry kFallbacks[] = {
    {CSIDL_DESKTOP, L"Desktop", false},
    {CSIDL_PROGRAMS, L"Programs", false},
    {CSIDL_PERSONAL, L"Personal", false},
    {CSIDL_STARTUP, L"Startup", false},
    {CSIDL_COMMON_PROGRAMS, L"Common Programs", true},
    {CSIDL_COMMON_STARTUP, L"Common Startup", true},
    {CSIDL_COMMON_DESKTOPDIRECTORY, L"Common Desktop", true},
    {CSIDL_APPDATA, L"AppData", false},
    {CSIDL_COMMON_APPDATA, L"Common AppData", true},
    {CSIDL_MYPICTURES, L"MyPictures", false},
    {CSIDL_COMMON_DOCUMENTS, L"Common Documents", true},
    {CSIDL_COMMON_PICTURES, L"CommonPictures", true},
};

}  // namespace

std::wstring GetKnownFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE has the shell create a missing folder. SHGetFolderPathW needs a MAX_PATH
    // buffer.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return buffer;
    return KnownFolderFallback(csidl);
}

std::wstring SystemFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    // No create flag and no registry fallback.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
    return buffer;
}

std::wstring KnownFolderFallback(int csidl) {
    for (const FallbackEntry& entry : kFallbacks) {
        if (entry.csidl != csidl) continue;
        // All-users folders are read under HKEY_LOCAL_MACHINE, per-user folders under
        // HKEY_CURRENT_USER.
        HKEY root = entry.allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        return ReadRegString(root, kShellFoldersKey, entry.valueName);
    }
    return ReadRegString(HKEY_CURRENT_USER, kShellFoldersKey, nullptr);
}
