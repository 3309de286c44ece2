#include "support/options.h"

#include "core/system_entry_points.h"

namespace glt::test {

SetupOptions StartupOptions() {
    SetupOptions options;
    ReadOsVersion(options.osVersion);
    return options;
}

}  // namespace glt::test
