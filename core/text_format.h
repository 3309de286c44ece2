// printf-style formatting of the wizard's texts, whose formats come from the string table and
// the dialog templates.
#pragma once

#include <string>

// The format filled in with the arguments, by printf rules. A "%s" of the format takes a wide
// string (const wchar_t*) whatever the run-time library's own reading of it in wide
// functions. Empty when the result cannot be made.
std::wstring FormatText(const wchar_t* format, ...);
