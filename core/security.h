// Folders that only administrators may change, and names nobody can guess: what an elevated
// program makes where a standard user could otherwise write.
#pragma once

#include <string>

// Administrators and SYSTEM may do anything, users may read and run; everything made inside
// inherits it, and nothing is inherited from above: the protection of the program files folder.
inline constexpr wchar_t kProtectedFolderSddl[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;GRGX;;;BU)";

// Makes a new folder with that protection; false when it exists already or cannot be made.
bool CreateProtectedFolder(const std::wstring& path);
// Gives an existing folder, and what it holds, that protection.
bool ProtectFolder(const std::wstring& path);

// hexChars characters 0-9a-f from the system's cryptographic generator; empty when it fails.
std::wstring RandomHex(size_t hexChars);
