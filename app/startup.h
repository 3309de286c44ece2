// The decisions that start-up takes from the command line and the program's own file name.
#pragma once

#include "core/setup_options.h"

#include <string>

enum class SetupRole { Installer, Uninstaller, FinishUninstall };

// The mode scan: "-v" gives interactive and stops, "-sconf" gives silent-finish and stops,
// "-s" sets the silent flag; the mode starts silent.
UiMode ScanUiMode(int argc, const wchar_t* const* argv, bool& silentFlag);

// "-delself" and a path make the final clean-up phase; "-install" or a program file whose
// path contains "setup.exe" make the installer; anything else the uninstaller.
SetupRole DecideRole(int argc, const wchar_t* const* argv, const std::wstring& modulePath);

// The installer and the final clean-up phase are interactive unless "-s" or "-sconf" was seen
// before the scan stopped; the uninstaller keeps the scanned mode.
UiMode SettleUiMode(SetupRole role, UiMode scannedMode, bool silentFlag);

// How the role is named in the diagnostic log and in messages of the tests.
const wchar_t* RoleName(SetupRole role);

// The file that follows "-log" (any letter case), made a full path; empty when there is none.
std::wstring LogPathAsked(int argc, const wchar_t* const* argv);

// Whether "-nomsg" (any letter case) stands anywhere after the program's name.
bool NoMessagesAsked(int argc, const wchar_t* const* argv);

// Whether the installer skips its question about closing other instances: "-s" or "/s"
// anywhere after the first argument.
bool CloseQuestionSuppressed(int argc, const wchar_t* const* argv);

// The final clean-up phase from its command line (argv[1] "-delself", argv[2] the uninstaller):
// settles the options' uiMode from it and, in a relocated copy only (IsRelocatedCopy), runs
// RunFinalCleanUp. The process exit code: its result, or kExitNotPerformed when the phase was
// refused.
int FinishUninstall(SetupOptions& options, int argc, const wchar_t* const* argv);
