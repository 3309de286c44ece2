// Programs of the host system, run from a test under Wine: for what Wine has no call for (making
// a link) or what only the build machine has (signing a file).
#pragma once

#include <string>

namespace glt::test {

// The host's path of a Windows path; empty when Wine cannot say.
std::wstring HostPath(const std::wstring& path);

// Runs a host program, given by its path under the host's root, on the host paths; true when
// it could be started. A host process gives Wine no handle to wait on: callers wait for its
// effect instead.
bool StartHostProgram(const wchar_t* program, std::wstring command);

// Signs a program with Authenticode as a release engineer does, with a certificate made for the
// occasion (openssl and osslsigncode on the host); true when the signed file is there.
bool SignOnTheHost(const std::wstring& input, const std::wstring& output);

}  // namespace glt::test
