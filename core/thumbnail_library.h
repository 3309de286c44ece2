// Which thumbnail handler library an installation registers: the installer registers it and
// the uninstaller unregisters it by the same rule.
#pragma once

#include <windows.h>

#include <string>

// The thumbnail handler library of an installation in installDir (with or without a trailing
// backslash) on a system of that kind: x64\ThumbDgl64.dll on 64-bit Windows 6 or later,
// nothing (empty) on 64-bit Windows before 6, ThumbDgl32.dll on 32-bit Windows 6 or later and
// ThumbDglXP32.dll on 32-bit Windows before 6. The uninstallation unregisters by the same rule.
std::wstring ThumbnailLibrary(bool windows64, DWORD osMajorVersion, const std::wstring& installDir);
