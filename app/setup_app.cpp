#include "app/setup_app.h"

#include "app/install_driver.h"
#include "app/process_objects.h"
#include "app/startup.h"
#include "core/text_format.h"
#include "framework/message_box.h"
#include "instances/close_running_instances.h"
#include "res/resource.h"
#include "uninstall/self_relocation.h"

int StartupMessageBox(const std::wstring& text, UINT flags) {
    return MessageBoxW(nullptr, text.c_str(), LoadResString(IDS_STARTUP_CAPTION).c_str(), flags);
}

BOOL CSetupApp::InitInstance() {
    const int argc = __argc;
    const wchar_t* const* argv = __wargv;

    wchar_t module[260] = {};
    GetModuleFileNameW(nullptr, module, 260);

    SetupOptions& options = g_options;
    bool silentFlag = false;
    options.uiMode = ScanUiMode(argc, argv, silentFlag);
    const SetupRole role = DecideRole(argc, argv, module);
    options.uiMode = SettleUiMode(role, options.uiMode, silentFlag);

    if (role == SetupRole::FinishUninstall) {
        m_nExitCode = FinishUninstall(options, argc, argv);
        return FALSE;
    }

    if (role == SetupRole::Uninstaller && options.uiMode == UiInteractive) {
        if (StartupMessageBox(LoadResString(IDS_CONFIRM_UNINSTALL), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
            m_nExitCode = kExitUserDeclined;
            return FALSE;
        }
    }

    const int count = g_instanceManager.GetInstanceCount();
    if (count - 1 > 0) {
        if (role == SetupRole::Installer && !CloseQuestionSuppressed(argc, argv)) {
            const std::wstring text = count - 1 == 1 ? LoadResString(IDS_CLOSE_ONE)
                                                     : FormatText(LoadResString(IDS_CLOSE_MANY).c_str(), count - 1);
            if (StartupMessageBox(text, MB_YESNO | MB_ICONWARNING) != IDYES) {
                StartupMessageBox(LoadResString(IDS_INSTALL_INTERRUPTED), MB_ICONINFORMATION | MB_OK);
                m_nExitCode = kExitUserDeclined;
                return TRUE;
            }
        }
        CloseRunningInstances(g_instanceManager, count);
    }

    if (role == SetupRole::Installer) {
        int exitCode = kExitInstalled;
        const int result = RunInstaller(options, argc, argv, &exitCode);
        m_nExitCode = exitCode;
        return result;
    }

    // Returns only when the temporary copy could not be made or started: nothing was removed.
    RelocateUninstaller(g_instanceManager, options.uiMode);
    m_nExitCode = kExitNotPerformed;
    return FALSE;
}
