// The diagnostic log asked for with "-log <file>": one UTF-8 line per event, each with the local
// time and the process, appended to the file (the uninstaller's temporary copy appends to the
// same one). Without it nothing is written anywhere; a log that cannot be written changes
// nothing that the setup does.
#pragma once

#include <windows.h>

#include <string>

// From now on this process writes its events to path (a full path; made when missing).
void StartDiagnosticLog(const std::wstring& path);
// The file events go to; empty when no log was asked for.
const std::wstring& DiagnosticLogPath();

// Appends one event; nothing when no log was asked for. The thread's last error is kept, so
// that a caller may still read the error of what it logs.
void LogEvent(const std::wstring& text);

// "error <n>: <the system's text>", for a Win32 error code.
std::wstring ErrorText(DWORD error);
// "HKLM\<subkey>" and its like.
std::wstring KeyName(HKEY root, const std::wstring& subkey);
