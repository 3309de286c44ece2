// The uninstaller cannot delete its own file, nor the folder it lies in, while it runs: it
// hands over to a copy of itself in the temporary folder, which waits for it to end and then
// removes the installation, the uninstaller's file included.
#pragma once

#include "core/setup_options.h"
#include "instances/instance_list.h"

#include <string>
#include <vector>

// The switch that makes a program the final clean-up phase, followed by the uninstaller's path.
inline constexpr const wchar_t* kDeleteSelfSwitch = L"-delself";

// The command that starts the temporary copy as the final clean-up phase.
struct RelocationCommand {
    std::wstring program;                 // the copy's path, unquoted: what is started; empty when refused
    std::vector<std::wstring> arguments;  // the copy, "-delself", the uninstaller, and "-s" in a quiet run

    bool Refused() const { return program.empty(); }
    // The arguments joined by single blanks: the command line that the copy receives.
    std::wstring CommandLine() const;
};

// The argument in double quotes when it holds a blank or a tab, else as it is.
std::wstring QuoteArgument(const std::wstring& argument);

// The command for the copy at copyPath of the uninstaller at uninstallerPath; "-s" is passed
// exactly when uiMode is not UiInteractive. Refused when either path is empty, holds a double
// quote or a zero character, or does not fit 259 characters once quoted (so at most 257
// characters of a path with a blank): no shortened path is ever started.
RelocationCommand ComposeRelocationCommand(const std::wstring& copyPath, const std::wstring& uninstallerPath,
                                           UiMode uiMode);

// Copies the running program to a new unique file "uni<hex>.TMP" in a new folder
// "GltUn-<16 random characters>" of the temporary folder, made so that only administrators
// and SYSTEM may write there, and composes the command for it; starts nothing. Refused when
// the temporary folder, the random name, the folder, the copy or the program's own path
// cannot be had, does not fit its buffer of 260 characters or cannot be quoted to fit: then
// nothing is left behind.
RelocationCommand PrepareRelocation(UiMode uiMode);

// Starts the prepared copy, held open against writing and checked to be this program from
// then until it runs, and waits for its result: 0 uninstalled, 3010 uninstalled with something
// left to the restart, 1603 when the copy could not be made, checked or started (nothing is
// uninstalled and no copy left) or ended without a result. This process leaves the list of
// running instances once the copy is about to start; the copy removes this program's file
// once this process has ended.
int RelocateUninstaller(COXInstanceManager& instances, UiMode uiMode);

// The installation folder of the uninstaller's full path: its drive and directory, ending with
// a backslash. Empty when the path does not fit 259 characters or is not a full path.
std::wstring InstallationFolderOf(const std::wstring& uninstallerPath);

// Whether the program at programPath is a temporary copy as RelocateUninstaller makes them: a
// "uni*.tmp" file in a "GltUn-*" folder right below the temporary folder. Only such a copy runs
// the final clean-up phase.
bool IsRelocatedCopy(const std::wstring& programPath);

// Whether the path names an installation's uninstaller: a full path whose file is
// "GltUnInst.exe" (any letter case) in a folder that holds an installation log ("GltUnInst.log"
// or the legacy "install.log") or that the machine's product key records as the installation.
bool IsUninstallerOfAnInstallation(const std::wstring& uninstallerPath);

// The work of the final clean-up phase, in a process started by RelocateUninstaller:
// schedules this program's own file and then its folder for deletion at the next restart,
// unregisters the thumbnail handler, uninstalls the uninstaller's folder (the uninstaller's
// own file left for later: it runs until it has this result), shows message 20 when the
// options' uiMode is UiInteractive, and sends the result (0, or 3010 when anything else was
// left to the restart) to the uninstaller through this program's standard output when that is
// a pipe. Then it waits for the uninstaller's process to end (started it, at most 30 s), deletes
// its file with a few short retries (the restart as the last resort) and removes the folder.
// Returns the result; 1603, with nothing done, when the path is no installation's uninstaller
// (IsUninstallerOfAnInstallation).
int RunFinalCleanUp(const SetupOptions& options, const std::wstring& uninstallerPath);
