// Small operations that the installer and the uninstaller share: starting programs, reading a
// product's version, telling which Windows runs, and privileges.
#pragma once

#include "core/setup_options.h"

#include <windows.h>

#include <string>

// Starts the command line in the working folder (none: this process's current folder) and
// waits up to timeoutMs for it to end (0: not at all). A program still running at the time-out goes on running. Nonzero
// when the program was started. A command line longer than 519 characters, or one with a zero character inside, is
// refused: nothing is started and the result is 0.
BOOL RunProgram(const std::wstring& commandLine, const std::wstring& workingFolder = {}, DWORD timeoutMs = 0);

// The file's fixed file version; 0.0.0.0 when the file is missing or has no version
// information.
ProductVersion ReadProductVersion(const std::wstring& path);

// A text of the file's version information ("ProductName", ...) in the first language it
// lists; empty when the file is missing or has none.
std::wstring ReadVersionText(const std::wstring& path, const wchar_t* name);

// ((major × 100 + minor) × 100 + build) × 100 + revision, as an unsigned 32-bit number: the
// order in which versions are compared.
unsigned VersionNumber(unsigned major, unsigned minor, unsigned build, unsigned revision);
unsigned VersionNumber(const ProductVersion& version);

// Windows 6.2 or later.
bool IsWindows8OrLater(const OSVERSIONINFOW& os);

// A program of the system folder, by its full path and quoted, to begin a command line: a bare
// name would be looked for first beside this program and in the current folder, where a
// standard user may have put one of that name. Under WoW64 the system folder is SysWOW64.
// Empty when the system folder cannot be had.
std::wstring SystemProgram(const wchar_t* name);

// This program's own full path; empty when it does not fit 259 characters.
std::wstring OwnProgramPath();

// Whether the setup runs on 64-bit Windows: always in the 64-bit build; in the 32-bit build
// the answer of the looked-up IsWow64Process, false when it is missing.
bool IsWow64();

// What a 32-bit process learns from the given IsWow64Process (which may be null) about
// itself; the call's own result is not examined.
bool Wow64ProcessAnswer(BOOL(WINAPI* isWow64Process)(HANDLE, PBOOL));

// Enables or disables one privilege of the token (opened with TOKEN_ADJUST_PRIVILEGES). True
// only when its state was changed as asked: false when the looked-up entry points are
// missing, the name is unknown, the adjustment fails or the token lacks the privilege.
bool EnablePrivilege(HANDLE token, const std::wstring& name, bool enable);
