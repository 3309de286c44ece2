#include "app/install_driver.h"

#include "app/option_reader.h"
#include "core/diagnostic_log.h"
#include "core/exit_codes.h"
#include "core/handles.h"
#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/system_entry_points.h"
#include "core/text_format.h"
#include "framework/app.h"
#include "framework/message_box.h"
#include "install/existing_installation.h"
#include "install/install_sequence.h"
#include "product/product_names.h"
#include "res/resource.h"
#include "wizard/setup_dlg.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>

namespace {

// Message 16 or 17 with the versions put in; true when the user answers "Oui".
bool ConfirmReinstallation(const ProductVersion& installed, const ProductVersion& payload) {
    const bool older = VersionNumber(payload) < VersionNumber(installed);
    const std::wstring format = LoadResString(older ? IDS_OLDER_PAYLOAD : IDS_SAME_VERSION);
    const std::wstring text =
        older ? FormatText(format.c_str(), installed.major, installed.minor, installed.build, installed.revision,
                           payload.major, payload.minor, payload.build, payload.revision)
              : FormatText(format.c_str(), payload.major, payload.minor, payload.build, payload.revision);
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The wizard as the application's main window while it runs; the result of its modal run.
INT_PTR RunWizard(SetupOptions& options, int startPage) {
    CSetupDlg dlg(options);
    if (startPage >= 0) dlg.m_nPage = startPage;
    CWinApp* app = AfxGetApp();
    if (app) app->m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    if (app) app->m_pMainWnd = nullptr;
    return result;
}

bool RestartWindows() {
    UniqueHandle token;
    if (g_entryPoints.openProcessToken &&
        g_entryPoints.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put()) && token)
        EnablePrivilege(token.get(), L"SeShutdownPrivilege", true);
    return ExitWindowsEx(EWX_REBOOT, 0x80040002) != 0;
}

// The folders where an installation of this type keeps its program group and its start-up
// shortcut; none for a portable one.
void ProgramsAndStartupFolders(InstallType type, std::wstring& programs, std::wstring& startup) {
    if (type == InstallAllUsers) {
        programs = GetKnownFolder(CSIDL_COMMON_PROGRAMS);
        startup = GetKnownFolder(CSIDL_COMMON_STARTUP);
    } else if (type == InstallCurrentUser) {
        programs = GetKnownFolder(CSIDL_PROGRAMS);
        startup = GetKnownFolder(CSIDL_STARTUP);
    }
}

// Where this installation goes and what it is: the earlier installation's folder, else the
// default one (a first installation), the switches on top, the product's name as the group.
// False when the folder given on the command line is no place for an installation.
bool SettleOptions(SetupOptions& o, int argc, const wchar_t* const* argv) {
    o.installDir = FindExistingInstallation();
    o.sourceDir = ParentFolder(OwnProgramPath());
    if (!ReadInstallerOptions(o, argc, argv)) return false;
    if (o.installDir.empty()) {
        o.installDir = JoinPath(DefaultProgramFolder(), product::kProductName);
        o.freshInstall = 1;
    }
    o.groupName = product::kProductName;
    LogEvent(o.freshInstall ? L"no earlier installation found: installing into " + o.installDir
                            : L"earlier installation found in " + o.installDir + L" (the machine's product key)");
    return true;
}

// An update takes over what the earlier installation chose: its type, its program group (from
// its log) and whether it started with Windows.
std::wstring VersionText(const ProductVersion& v) {
    return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." + std::to_wstring(v.build) + L"." +
           std::to_wstring(v.revision);
}

void TakeOverEarlierChoices(SetupOptions& o) {
    if (o.installType < InstallPortable)
        o.installType = ReadRegString(HKEY_LOCAL_MACHINE, product::kProductKey, L"AllUsers") == L"B"
                            ? InstallAllUsers
                            : InstallCurrentUser;
    std::wstring programs, startup;
    ProgramsAndStartupFolders(o.installType, programs, startup);
    const std::wstring currentLog = JoinPath(o.installDir, product::kInstallLog);
    const std::wstring earlierLog =
        LogReader(currentLog).IsOpen() ? currentLog : JoinPath(o.installDir, product::kLegacyLog);
    o.groupName = GroupFromEarlierLog(earlierLog, programs, startup, o.groupName);

    o.autoStart = 0;
    for (int csidl : {CSIDL_COMMON_STARTUP, CSIDL_STARTUP}) {
        const std::wstring folder = GetKnownFolder(csidl);
        if (folder.size() > 4 && PathExists(JoinPath(folder, product::kStartupLinkName))) o.autoStart = 1;
    }
    LogEvent(std::wstring(L"taken over from the earlier installation: ") +
             (o.installType == InstallAllUsers      ? L"for all users"
              : o.installType == InstallCurrentUser ? L"for the current user"
                                                    : L"portable") +
             L", group \"" + o.groupName + L"\", start-up shortcut " + (o.autoStart ? L"yes" : L"no"));
}

// The payload's version against the installed one. False when the user declined to install the
// same or an older version again.
bool ConfirmVersions(SetupOptions& o) {
    const std::wstring payloadExe = JoinPath(o.sourceDir, product::kProductExe);
    if (o.freshInstall == 1) {
        o.productVersion = ReadProductVersion(payloadExe);
        return true;
    }
    const ProductVersion installed = ReadProductVersion(JoinPath(o.installDir, product::kProductExe));
    o.productVersion = ReadProductVersion(payloadExe);
    const std::wstring versions =
        L"installed version " + VersionText(installed) + L", payload version " + VersionText(o.productVersion);
    if (o.uiMode != UiInteractive || VersionNumber(installed) < VersionNumber(o.productVersion)) {
        o.upgradeInstall = 1;
        LogEvent(versions + L": update");
    } else if (!ConfirmReinstallation(installed, o.productVersion)) {
        LogEvent(versions + L": the user declined to install it again");
        return false;
    } else {
        LogEvent(versions + L": installed again, as the user agreed");
    }
    TakeOverEarlierChoices(o);
    return true;
}

bool PayloadIsWhole(const SetupOptions& o) {
    return o.productVersion.major != 0 && PathExists(JoinPath(o.sourceDir, product::kInstallLog));
}

// Silently, or through the wizard. The exit code when the user cancelled or the wizard could not
// open; kExitInstalled when the installation ran.
int Install(SetupOptions& o) {
    if (o.uiMode != UiInteractive) {
        // A silent first installation is always for all users.
        if (o.freshInstall == 1) o.installType = InstallAllUsers;
        RunInstallSequence(o);
        // Straight on the finished page: the installation is done, what it shows is only the
        // choice of running the product or restarting.
        if (o.uiMode == UiSilentFinish) RunWizard(o, CSetupDlg::kReady);
        return kExitInstalled;
    }
    const INT_PTR result = RunWizard(o, -1);
    if (result == IDOK) return kExitInstalled;
    // A wizard that could not even open is no answer of the user's.
    return result == -1 ? kExitNotPerformed : kExitUserDeclined;
}

// The product started, or Windows restarted, as asked; the exit code the run deserves.
int Finish(const SetupOptions& o) {
    // Nothing reports a failed copy, so look at what the installation left: without the product
    // and its log in the folder (a folder that could not be made or written), nothing was
    // installed, whatever else went through.
    const bool installed = PathExists(JoinPath(o.installDir, product::kProductExe)) &&
                           PathExists(JoinPath(o.installDir, product::kInstallLog));
    int code = kExitInstalled;
    SetCurrentDirectoryW(o.installDir.c_str());
    if (o.runAfter == 1) {
        if (o.restartNeeded == 1) {
            code = RestartWindows() ? kExitRestartInitiated : kExitRestartRequired;
        } else {
            // Quoted: an unquoted path with blanks could start another program found on the way.
            RunProgram(L"\"" + JoinPath(o.installDir, product::kProductExe) + L"\"", o.installDir, 0);
        }
    } else if (o.restartNeeded == 1) {
        code = kExitRestartRequired;
    }
    return installed ? code : kExitNotPerformed;
}

}  // namespace

std::wstring GroupFromEarlierLog(const std::wstring& logPath, const std::wstring& programsFolder,
                                 const std::wstring& startupFolder, const std::wstring& fallback) {
    LogReader log(logPath);
    if (!log.IsOpen()) return fallback;
    const std::wstring programs = LowerCase(WithTrailingSeparator(programsFolder));
    const std::wstring startup = LowerCase(startupFolder);
    std::wstring group = fallback;
    std::wstring line, link;
    while (log.NextLine(line)) {
        if (!TakePrefix(line, kShellLink, link)) continue;
        const std::wstring lower = LowerCase(link);
        if (lower.compare(0, programs.size(), programs) != 0 || lower.find(startup) != std::wstring::npos) continue;
        group = ParentFolder(link.substr(programs.size()));
    }
    return group;
}

void AbortDamagedPayload(bool quiet) {
    LogEvent(L"the payload is damaged (no GltUnInst.log beside the setup, or no version in Glintr7.exe)");
    LogEvent(L"exit code " + std::to_wstring(kExitDamagedPayload));
    if (!quiet) {
        AfxMessageBox(IDS_DAMAGED_PAYLOAD, MB_ICONERROR);
        ShellExecuteW(nullptr, L"open", product::kMakerSite, nullptr, nullptr, SW_SHOW);
    }
    std::exit(kExitDamagedPayload);
}

int RunInstaller(SetupOptions& options, int argc, const wchar_t* const* argv, int* exitCode) {
    if (!SettleOptions(options, argc, argv)) {
        if (exitCode) *exitCode = kExitNotPerformed;
        return 1;
    }
    if (!ConfirmVersions(options)) {
        if (exitCode) *exitCode = kExitUserDeclined;
        return 1;
    }
    if (!PayloadIsWhole(options)) AbortDamagedPayload(options.noMessages);
    const int installed = Install(options);
    if (installed != kExitInstalled) {
        if (exitCode) *exitCode = installed;
        return 1;
    }
    const int code = Finish(options);
    if (exitCode) *exitCode = code;
    return 0;
}
