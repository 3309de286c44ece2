#include "install/install_sequence.h"

#include "core/diagnostic_log.h"
#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/log_replay.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/security.h"
#include "install/copy_one_file.h"
#include "install/payload_copy.h"
#include "install/shortcuts.h"
#include "install/system_registration.h"
#include "product/product_names.h"

#include <shlobj.h>

#include <cstdlib>

namespace {

bool LiesInProgramFiles(const std::wstring& folder) {
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
        const std::wstring programFiles = SystemFolder(csidl);
        if (!programFiles.empty() && NamesInside(programFiles, folder)) return true;
    }
    return false;
}

// A folder outside the program files folder takes whatever its parent allows (below C:\, any
// user may write): it gets the program files folder's protection before anything is copied
// into it, so that what is copied inherits it. A drive's root is left as it is.
void ProtectInstallFolder(const std::wstring& folder) {
    if (IsDriveRoot(WithTrailingSeparator(folder)) || LiesInProgramFiles(folder)) return;
    if (PathExists(folder)) {
        ProtectFolder(folder);
        return;
    }
    MakeFolders(ParentFolder(WithoutTrailingSeparator(folder)));
    CreateProtectedFolder(WithoutTrailingSeparator(folder));
}

}  // namespace

int RunInstallSequence(SetupOptions& o) {
    LogEvent(L"installing " +
             std::wstring(o.installType == InstallAllUsers      ? L"for all users"
                          : o.installType == InstallCurrentUser ? L"for the current user"
                                                                : L"as a portable copy") +
             L" into " + o.installDir + L" from " + o.sourceDir +
             (o.installType == InstallPortable ? L"" : L", program group \"" + o.groupName + L"\""));
    const std::wstring installLog = JoinPath(o.installDir, product::kInstallLog);
    const std::wstring payloadLog = JoinPath(o.sourceDir, product::kInstallLog);

    // The earlier installation in this folder: its shortcuts and group first, then the files
    // that the new payload declares obsolete.
    if (o.freshInstall == 0) {
        RemoveLinksAndMadeDirs(JoinPath(o.installDir, product::kLegacyLog));
        RemoveLinksAndMadeDirs(installLog);
        ReplayLog(payloadLog, o.installDir, kFileDel);
    }

    if (o.installType != InstallPortable) ProtectInstallFolder(o.installDir);
    CopyPayload(o, payloadLog);
    CopyMatchingFiles(product::kInstallLog, o.sourceDir, o.installDir, &o.restartNeeded);
    // Without the product in its folder (a folder that could not be made or written) nothing was
    // installed: no shortcut, registry value or uninstall entry may point at it.
    o.installFailed = PathExists(JoinPath(o.installDir, product::kProductExe)) ? 0 : 1;
    if (o.installFailed) {
        LogEvent(L"the product is not in " + o.installDir + L" after the copy: nothing more is done");
        return 0;
    }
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
