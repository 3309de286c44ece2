// Making a normal installation known to Windows: the product's own key, its open commands,
// the image types it can handle, its application path, its uninstall entry, and the thumbnail
// handler of its documents. The uninstallation removes the same keys and walks the same list
// of image types.
#pragma once

#include "core/setup_options.h"

#include <windows.h>

#include <string>
#include <vector>

// One value that the registration writes.
struct RegistrationValue {
    HKEY root = nullptr;
    std::wstring subkey;
    const wchar_t* name = nullptr;  // null: the key's default value
    DWORD type = REG_SZ;            // REG_SZ or REG_DWORD
    std::wstring text;              // the data of a REG_SZ value
    DWORD number = 0;               // the data of a REG_DWORD value
};

// Every value of the registration, in the order in which it is written, made from the options:
// installDir, installType, productVersion, and osVersion (through IsWindows8OrLater) for the
// associations; besides, the uninstall entry's size of the files now in installDir (KB,
// rounded up) and today's local date.
std::vector<RegistrationValue> RegistrationValues(const SetupOptions& options);

// The quoted program in the folder, a blank and the quoted placeholder: "<folder>\Glintr7.exe" "%1".
std::wstring OpenCommand(const std::wstring& installDir);

// Writes RegistrationValues() in their order; a value that cannot be written is skipped.
void WriteRegistrationValues(const SetupOptions& options);

// Starts the system folder's "regsvr32.exe /s" on the library chosen for this system (IsWow64, the major version
// of osVersion) in installDir, working folder installDir, and does not wait for it; its
// outcome is not examined. Nothing is started when no library applies.
void RegisterThumbnailHandler(const SetupOptions& options);

// The install sequence's registration step: the values, then the thumbnail handler. A portable
// installation, or options without an installation folder, register nothing.
void RegisterWithSystem(const SetupOptions& options);
