#include "install/install_sequence.h"

#include "core/installation_log.h"
#include "core/log_replay.h"
#include "core/paths.h"
#include "core/process.h"
#include "install/copy_one_file.h"
#include "install/payload_copy.h"
#include "install/shortcuts.h"
#include "install/system_registration.h"
#include "product/product_names.h"

#include <cstdlib>

int RunInstallSequence(SetupOptions& o) {
    const std::wstring installLog = JoinPath(o.installDir, product::kInstallLog);
    const std::wstring payloadLog = JoinPath(o.sourceDir, product::kInstallLog);

    // The earlier installation in this folder: its shortcuts and group first, then the files
    // that the new payload declares obsolete.
    if (o.freshInstall == 0) {
        RemoveLinksAndMadeDirs(JoinPath(o.installDir, product::kLegacyLog));
        RemoveLinksAndMadeDirs(installLog);
        ReplayLog(payloadLog, o.installDir, kFileDel);
    }

    CopyPayload(o, payloadLog);
    CopyMatchingFiles(product::kInstallLog, o.sourceDir, o.installDir, &o.restartNeeded);
    // Without the product in its folder (a folder that could not be made or written) nothing was
    // installed: no shortcut, registry value or uninstall entry may point at it.
    if (!PathExists(JoinPath(o.installDir, product::kProductExe))) return 0;
    // What the setup appends starts on a line of its own, whatever the payload log ended with.
    AppendLogLine(installLog, L"");

    if (o.installType != InstallPortable) {
        // No common start menu turns an all-users installation into a current-user one.
        const ProgramGroup group = CreateProgramGroupAndShortcuts(o);
        o.installType = group.installType;
        o.groupName = group.groupName;
        RegisterWithSystem(o);
    }

    const std::wstring archiveFolder = ParentFolder(_wgetenv(product::kSfxNameVariable));
    if (!archiveFolder.empty()) {
        o.configCarried = CopyOneFile(product::kCarriedIni, archiveFolder, o.installDir, {}, &o.restartNeeded) ? 1 : 0;
        CopyOneFile(product::kCarriedReg, archiveFolder, o.installDir, {}, &o.restartNeeded);
    }

    if (o.installType == InstallCurrentUser || o.installType == InstallAllUsers)
        RunProgram(L"\"" + JoinPath(o.installDir, product::kProductExe) + L"\" " + product::kRegisterOnly, o.installDir,
                   0);
    return 0;
}
