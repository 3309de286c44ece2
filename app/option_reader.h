// The installer's switches.
#pragma once

#include "core/setup_options.h"

// Reads the installer's options (-instdir, -instport, -runafter, -allusers, -autostart,
// -nodeskico) from the argument vector into the options. argv[0] is the program.
void ReadInstallerOptions(SetupOptions& options, int argc, const wchar_t* const* argv);
