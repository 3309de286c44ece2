// The options record for tests: each test holds its own, as start-up would make it, and hands
// it to the engines; nothing process-wide is changed or put back.
#pragma once

#include "core/setup_options.h"

namespace glt::test {

// The defaults, with the Windows version read as start-up reads it.
SetupOptions StartupOptions();

}  // namespace glt::test
