// The install driver: settles the options for one installation, asks what the versions call
// for, refuses a damaged payload, installs, and starts the product or restarts Windows.
#pragma once

#include "core/setup_options.h"

#include <string>

// 0 after a completed run (also after a restart was requested), 1 when the user declined a
// version question or cancelled the wizard, or when the folder given on the command line is no
// usable installation folder (exit code 1603, nothing changed). argv holds the installer's switches. exitCode, when
// given, receives the process exit code that the run deserves (1603 when the product and its
// log are not in the installation folder afterwards). Does not return for a damaged payload.
int RunInstaller(SetupOptions& options, int argc, const wchar_t* const* argv, int* exitCode = nullptr);

// The program group recorded by an earlier installation's log ("Shell Link: " lines below the
// programs folder and outside the start-up folder); fallback when the log names none. The
// folders are compared without regard to letter case, accented capitals included.
std::wstring GroupFromEarlierLog(const std::wstring& logPath, const std::wstring& programsFolder,
                                 const std::wstring& startupFolder, const std::wstring& fallback);

// Shows message 18, opens the maker's web site and ends the process with exit code 1 through
// the normal exit, so that static objects (the instance list entry) go. Quiet ("-nomsg"), it
// shows and opens nothing.
[[noreturn]] void AbortDamagedPayload(bool quiet = false);
