// Removing an installation: the product's own deregistration run, its registry entries, the
// image types given back to the programs that had them, the installation log undone, the
// installation folder, and the shortcuts and program group that a default installation makes,
// for all users and for every user whose profile is loaded. Nothing is reported and no step
// stops the sequence: what fails is skipped, what is in use goes at the next restart.
#pragma once

#include "core/setup_options.h"

#include <windows.h>

#include <string>

// The keys of the Explorer's per-user choices of program, one subkey per extension.
inline constexpr const wchar_t* kFileExtsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

// Deletes subkey of parent with everything below it; true when subkey itself was deleted. A
// subkey that cannot go keeps its place (and so does every key above it), the rest still goes.
// An empty subkey names parent itself and is refused.
bool DeleteRegTree(HKEY parent, const std::wstring& subkey);

// Deletes subkey of parent, with its values, only when it has no subkeys.
void DeleteRegKeyIfNoSubkeys(HKEY parent, const std::wstring& subkey);

// Removes the product key under the maker key (and the maker key when nothing else is left in
// it), for the machine, the current user and every user hive loaded under HKEY_USERS; the
// program's open-with entry; the document and product ProgIDs; the uninstall entry (alone: one
// that has subkeys stays); the application path; and the value of the registered
// applications. A key path that would not fit 511 characters, or an empty name, skips the
// steps that use it: a shortened path would name another key.
void RemoveRegistryEntries(const std::wstring& maker, const std::wstring& product, const std::wstring& uninstallEntry,
                           const std::wstring& programFile);

// Gives the image types of the extension list back. From Windows 6 on a "UserChoice" that names
// "Applications\Glintr7.exe" goes and every "GlintrOld" value goes. Before, an examined value that names "Glintr7.exe"
// gets the text of "GlintrOld" back, or is deleted when there is none, and then "GlintrOld" goes. The examined value is
// "Application" under the per-user FileExts key when that opens, else the default value of the
// extension's key in HKEY_CLASSES_ROOT. The shell is told only when something changed.
void RestoreFileAssociations(DWORD osMajorVersion);

// Deletes the shortcuts that the setup makes by default, by their own names, and the program
// group folder of the product's fixed name when that leaves it empty: in the all-users
// start-up, desktop and programs folders, and in those that the "Shell Folders" key of every
// user hive loaded under HKEY_USERS names (full paths only). Nothing is deleted through a link
// and nothing is handed to the restart: a user may point those values anywhere.
void RemoveDefaultShortcuts();

// Whether the machine's product key records folder as the installation's (a key only
// administrators write); a portable copy is recorded nowhere.
bool IsRecordedInstallationFolder(const std::wstring& folder);

// Uninstalls the installation in folder, a full path (a trailing backslash may be left out);
// the options give the Windows version. The portable starter above the folder is removed only
// for a copy that the machine does not record as its installation.
// Ends with the folder gone or scheduled for removal at the next restart. A folder that is
// not a full path of at most 259 characters is refused and nothing at all is done: every
// file step would act relative to whatever the current folder is. keep names a file of the
// folder that the caller removes itself (the running uninstaller's): it is neither deleted nor
// scheduled, and while it is there the folder is not scheduled either.
void RunUninstall(const SetupOptions& options, const std::wstring& folder, const std::wstring& keep = {});
