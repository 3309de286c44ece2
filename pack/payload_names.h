// Names as the payload log and Windows see them: the folder's names decoded, letter case and
// wildcards as FindFirstFileW compares them, and what a Windows name may not hold.
#pragma once

#include <string>

// UTF-8 to code points; false on a malformed sequence, which becomes U+FFFD.
bool DecodeUtf8(const std::string& bytes, std::u32string& text);
std::string EncodeUtf8(const std::u32string& text);
// For messages: UTF-8, control characters shown as \xNN so that a hostile name cannot steer the
// terminal.
std::string Printable(const std::u32string& text);

// A line of the 8-bit log, one character a byte, as code points; and back (nothing above U+00FF).
std::u32string FromLog(const std::wstring& line);
std::string ToLogBytes(const std::u32string& text);
bool FitsLog(const std::u32string& text);

// Letter case as the file system folds it, for the characters the 8-bit log can hold.
char32_t FoldCase(char32_t c);
std::u32string Folded(const std::u32string& text);
bool SameName(const std::u32string& a, const std::u32string& b);

bool HasWildcards(const std::u32string& text);
// Whether a long name matches a pattern the way FindFirstFileW matches it: case-insensitive, "*"
// any run, "?" one character or none before a dot or the end, a ".*" or ".?" at the end also
// matching a name without that dot. Short 8.3 names are not considered.
bool MatchesPattern(const std::u32string& name, const std::u32string& pattern);

// Why one file or folder name cannot stand in the payload (Windows' rules, the 8-bit log); empty
// when it can. Wildcards pass when allowed, for the last part of a pattern.
std::string NameProblem(const std::u32string& name, bool wildcardsAllowed = false);

// Why a relative path of the log cannot name something inside its folder ("..", absolute, "/",
// an empty part, wildcards where they are not expanded, a bad name); empty when it can.
std::string PathProblem(const std::u32string& path, bool wildcardsInLastPart);
