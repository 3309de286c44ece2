// The options record for tests: each test holds its own, as start-up would make it, and hands
// it to the engines; nothing process-wide is changed or put back.
#pragma once

#include "core/setup_options.h"

namespace glt::test {

// The defaults, with the Windows version read as start-up reads it.
SetupOptions StartupOptions();

// The Windows version the record holds, for an engine that chooses by it.
void SetWindowsVersion(SetupOptions& options, DWORD major, DWORD minor);

// What the wizard's tests and pictures start from: an interactive first installation of
// version 7.1.2.0 for the current user, with a desktop shortcut and the group "Glintora 7".
// The folders are the caller's.
SetupOptions WizardOptions();

}  // namespace glt::test
