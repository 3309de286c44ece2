// One installation, from settled options: the earlier installation's leftovers, the payload,
// the installation log, shortcuts and registration, carried configuration, the product's own
// registration run.
#pragma once

#include "core/setup_options.h"

// Asks nothing and always returns 0; what cannot be done is skipped. When the product is not in
// the installation folder after the payload copy, the sequence stops there. What the installation
// learns goes back into the options: the type and group name the program group was made with,
// whether a file waits for the restart (restartNeeded), whether a configuration was carried.
int RunInstallSequence(SetupOptions& options);
