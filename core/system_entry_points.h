// Entry points looked up by name at start-up, so that the setup still starts on systems that
// lack them; a missing one is null. The version functions come from the system folder's
// VERSION.dll, loaded by its full path: that library is no known DLL, and in the import table
// it would be looked for beside the program first, where a standard user may have put one.
#pragma once

#include <windows.h>

struct SystemEntryPoints {
    BOOL(WINAPI* lookupPrivilegeValue)(LPCWSTR, LPCWSTR, PLUID) = nullptr;
    BOOL(WINAPI* adjustTokenPrivileges)(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) = nullptr;
    BOOL(WINAPI* openProcessToken)(HANDLE, DWORD, PHANDLE) = nullptr;
    BOOL(WINAPI* isWow64Process)(HANDLE, PBOOL) = nullptr;
    DWORD(WINAPI* getFileVersionInfoSize)(LPCWSTR, LPDWORD) = nullptr;
    BOOL(WINAPI* getFileVersionInfo)(LPCWSTR, DWORD, DWORD, LPVOID) = nullptr;
    BOOL(WINAPI* verQueryValue)(LPCVOID, LPCWSTR, LPVOID*, PUINT) = nullptr;
};

SystemEntryPoints LookUpEntryPoints();

// Libraries are loaded from the system folder only, from now on: never from this program's own
// folder (a Downloads folder), the current folder or PATH. False on a system without the call.
bool RestrictLibrarySearch();

// Fills the record once with the size of OSVERSIONINFOW; returns the call's success.
bool ReadOsVersion(OSVERSIONINFOW& version);

extern SystemEntryPoints g_entryPoints;
