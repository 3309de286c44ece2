/*
 * Builds fresh SetupOptions values for tests, each returned by value, so no test shares or changes
 * another's record.
 */
#include "support/options.h"

#include "core/system_entry_points.h"

namespace glt::test {

SetupOptions StartupOptions() {
    SetupOptions options;
    // Fills the Windows version the same way start-up does.
    ReadOsVersion(options.osVersion);
    return options;
}

void SetWindowsVersion(SetupOptions& options, DWORD major, DWORD minor) {
    // Only major and minor change; the record's other version fields keep what they held.
    options.osVersion.dwMajorVersion = major;
    options.osVersion.dwMinorVersion = minor;
}

SetupOptions WizardOptions() {
    SetupOptions options;
    options.uiMode = UiInteractive;
    options.installType = InstallCurrentUser;
    options.freshInstall = 1;
    options.desktopIcon = 1;
    options.groupName = L"Glintora 7";
    options.productVersion = {7, 1, 2, 0};
    return options;
}

}  // namespace glt::test
