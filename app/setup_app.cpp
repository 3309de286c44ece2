#include "app/setup_app.h"

#include "app/install_driver.h"
#include "app/process_objects.h"
#include "app/startup.h"
#include "core/diagnostic_log.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/text_format.h"
#include "framework/message_box.h"
#include "instances/close_running_instances.h"
#include "res/resource.h"
#include "uninstall/self_relocation.h"

int StartupMessageBox(const std::wstring& text, UINT flags) {
    return MessageBoxW(nullptr, text.c_str(), LoadResString(IDS_STARTUP_CAPTION).c_str(), flags);
}

namespace {

const wchar_t* ModeName(UiMode mode) {
    return mode == UiInteractive ? L"interactive"
           : mode == UiSilent    ? L"silent"
                                 : L"silent, ending on the finished page";
}

// Whether this very process is a 32-bit one under WoW64 (IsWow64 answers "64-bit Windows").
bool RunsUnderWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// What a reader of the log needs first: what ran, where, how.
void LogStart(SetupRole role, const SetupOptions& o) {
    if (DiagnosticLogPath().empty()) return;
    LogEvent(L"command line: " + std::wstring(GetCommandLineW()));
    const std::wstring program = OwnProgramPath();
    const ProductVersion v = ReadProductVersion(program);
    LogEvent(L"program: " + program + L", version " + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) +
             L"." + std::to_wstring(v.build) + L"." + std::to_wstring(v.revision) +
             (sizeof(void*) == 8 ? L", 64-bit" : L", 32-bit"));
    LogEvent(L"Windows " + std::to_wstring(o.osVersion.dwMajorVersion) + L"." +
             std::to_wstring(o.osVersion.dwMinorVersion) + L" build " + std::to_wstring(o.osVersion.dwBuildNumber) +
             (RunsUnderWow64() ? L", under WoW64" : L", not under WoW64"));
    LogEvent(std::wstring(L"role: ") + RoleName(role) + L"; mode: " + ModeName(o.uiMode) +
             (o.noMessages ? L"; no message boxes (-nomsg)" : L""));
}

// "<program>.local" beside the program would make Windows take libraries from the program's
// folder, which a standard user may write: such a program does not run with these rights.
bool LibrariesRedirected() { return PathExists(OwnProgramPath() + L".local"); }

// Message 6 of the interactive uninstaller; true when the user goes on.
bool UninstallationConfirmed() {
    return StartupMessageBox(LoadResString(IDS_CONFIRM_UNINSTALL), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// The running copies of the product closed, after the installer's question unless it was
// suppressed. False when the user declined (message 15 has been shown).
bool OtherInstancesClosed(SetupRole role, bool noMessages, int argc, const wchar_t* const* argv) {
    const int count = g_instanceManager.GetInstanceCount();
    if (count - 1 <= 0) return true;
    // Unasked, they are closed: the answer of a run that nobody watches.
    if (role == SetupRole::Installer && !CloseQuestionSuppressed(argc, argv) && !noMessages) {
        const std::wstring text = count - 1 == 1 ? LoadResString(IDS_CLOSE_ONE)
                                                 : FormatText(LoadResString(IDS_CLOSE_MANY).c_str(), count - 1);
        if (StartupMessageBox(text, MB_YESNO | MB_ICONWARNING) != IDYES) {
            StartupMessageBox(LoadResString(IDS_INSTALL_INTERRUPTED), MB_ICONINFORMATION | MB_OK);
            return false;
        }
    }
    CloseRunningInstances(g_instanceManager, count);
    return true;
}

}  // namespace

BOOL CSetupApp::InitInstance() {
    const BOOL result = RunRole();
    LogEvent(L"exit code " + std::to_wstring(m_nExitCode));
    return result;
}

BOOL CSetupApp::RunRole() {
    const int argc = __argc;
    const wchar_t* const* argv = __wargv;
    if (LibrariesRedirected()) {
        m_nExitCode = kExitNotPerformed;
        return FALSE;
    }

    SetupOptions& options = g_options;
    bool silentFlag = false;
    options.uiMode = ScanUiMode(argc, argv, silentFlag);
    const SetupRole role = DecideRole(argc, argv, OwnProgramPath());
    options.uiMode = SettleUiMode(role, options.uiMode, silentFlag);
    options.noMessages = options.uiMode != UiInteractive && NoMessagesAsked(argc, argv);
    if (options.noMessages) AfxSuppressMessageBoxes();
    const std::wstring logPath = LogPathAsked(argc, argv);
    if (!logPath.empty()) StartDiagnosticLog(logPath);
    LogStart(role, options);

    if (role == SetupRole::FinishUninstall) {
        m_nExitCode = FinishUninstall(options, argc, argv);
        return FALSE;
    }
    if (role == SetupRole::Uninstaller && options.uiMode == UiInteractive && !UninstallationConfirmed()) {
        m_nExitCode = kExitUserDeclined;
        return FALSE;
    }
    if (!OtherInstancesClosed(role, options.noMessages, argc, argv)) {
        m_nExitCode = kExitUserDeclined;
        return TRUE;
    }

    if (role == SetupRole::Installer) {
        int exitCode = kExitInstalled;
        const int result = RunInstaller(options, argc, argv, &exitCode);
        m_nExitCode = exitCode;
        return result;
    }

    // The copy's result: without a copy that could be made and started, nothing was removed.
    m_nExitCode = RelocateUninstaller(g_instanceManager, options.uiMode);
    return FALSE;
}
