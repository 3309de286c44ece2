// What the end-to-end scenarios expect of an installation of the sample payload, looked at in
// the prefix afterwards: its files, its registration and its shortcuts; and the text files that
// the scenarios lay out beforehand.
#pragma once

#include "support/scenario.h"

#include <windows.h>

#include <string>
#include <vector>

namespace glt::test {

// Every value the registration writes, held against the whole keys it writes them into (in the
// view that the build's setup writes to).
void ExpectRegistration(const std::wstring& dir, const std::wstring& allUsers, const std::wstring& association,
                        const std::wstring& displayVersion, DWORD major, DWORD minor);

// The link, read through the shell: its target and working folder, no arguments, no description.
void ExpectLink(const std::wstring& link, const std::wstring& target, const std::wstring& workingFolder);

// The lines, each followed by CR LF.
std::string Lines(const std::vector<std::string>& lines);

// The files a normal installation of the sample payload holds, by their content; mark is the
// payload's version as its texts carry it.
void ExpectInstalledFiles(const std::wstring& dir, const std::wstring& payload, const std::string& mark);

// The folder a first installation goes to.
std::wstring DefaultFolder();

// The text added at the end of the file (made when missing), or written as the whole file.
bool AppendText(const std::wstring& path, const std::string& text);
bool WriteText(const std::wstring& path, const std::string& text);

}  // namespace glt::test
