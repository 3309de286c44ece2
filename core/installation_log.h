// The installation log "GltUnInst.log" (and its relatives, the payload log and the legacy
// "install.log"): one 8-bit line format, one writer and one reader that every reader uses.
// Older and newer setups read the same files, so both sides are exact to the byte.
#pragma once

#include "core/log_lines.h"

#include <string>

// Appends text and CR LF to the log, creating the file when it is missing; one open, write and
// close per line. Each UTF-16 unit U+0000..U+00FF becomes the byte of that value; any other
// character becomes one "?" (a surrogate pair is one character, so one "?"; a lone surrogate
// too). A log that cannot be opened loses the line without a report.
void AppendLogLine(const std::wstring& logPath, const std::wstring& text);
