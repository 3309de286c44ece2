// The installer's switches.
#pragma once

#include "core/setup_options.h"

// Reads the installer's options (-instdir, -instport, -runafter, -allusers, -autostart,
// -nodeskico) from the argument vector into the options. argv[0] is the program. False when the
// folder given with "-instdir" or "-instport" is no usable installation folder
// (IsUsableInstallFolder): the folder is then left as it was and the run must not go on.
bool ReadInstallerOptions(SetupOptions& options, int argc, const wchar_t* const* argv);
