/*
 * Turns the command line and the program's own path into a role, an interface mode, a log path and
 * the message and close-question switches, and admits the final clean-up phase. Start-up calls
 * ScanUiMode, DecideRole and SettleUiMode in that order, because settling the mode needs the role.
 * FinishUninstall repeats the scan and settle for its own phase and acts only in a relocated copy.
 * Every scan skips argv[0] and null entries.
 */
#include "app/startup.h"

#include "core/exit_codes.h"
#include "core/paths.h"
#include "core/process.h"
#include "uninstall/self_relocation.h"

#include <cwchar>

// The first "-v" or "-sconf" ends the scan, so anything after it is ignored, a later "-s"
// included; a "-s" before it still leaves silentFlag set.
UiMode ScanUiMode(int argc, const wchar_t* const* argv, bool& silentFlag) {
    const UiMode mode = UiSilent;
    silentFlag = false;
    for (int i = 1; i < argc; ++i) {
        const wchar_t* arg = argv[i];
        if (!arg) continue;
        if (_wcsicmp(arg, L"-v") == 0) return UiInteractive;
        if (_wcsicmp(arg, L"-sconf") == 0) return UiSilentFinish;
        if (_wcsicmp(arg, L"-s") == 0) silentFlag = true;
    }
    return mode;
}

SetupRole DecideRole(int argc, const wchar_t* const* argv, const std::wstring& modulePath) {
    // Unlike "-install", "-delself" must match exactly in letter case, and it needs a third
    // argument, the uninstaller's path.
    if (argc >= 3 && argv[1] && wcscmp(argv[1], L"-delself") == 0) return SetupRole::FinishUninstall;
    if (argc >= 2 && argv[1] && _wcsicmp(argv[1], L"-install") == 0) return SetupRole::Installer;
    // The path is lower-cased and searched for a substring, so "C:\Dl\Setup.EXE" and
    // "C:\Dl\mysetup.exe" both make the installer.
    if (LowerCase(modulePath).find(L"setup.exe") != std::wstring::npos) return SetupRole::Installer;
    return SetupRole::Uninstaller;
}

UiMode SettleUiMode(SetupRole role, UiMode scannedMode, bool silentFlag) {
    // With no switches, ScanUiMode gives silent and no flag, so the installer becomes interactive
    // while the uninstaller stays silent.
    if (role != SetupRole::Uninstaller && !silentFlag && scannedMode < UiSilentFinish) return UiInteractive;
    return scannedMode;
}

const wchar_t* RoleName(SetupRole role) {
    switch (role) {
    case SetupRole::Installer:
        return L"installer";
    case SetupRole::Uninstaller:
        return L"uninstaller";
    case SetupRole::FinishUninstall:
        return L"final clean-up phase of an uninstallation";
    }
    return L"?";
}

std::wstring LogPathAsked(int argc, const wchar_t* const* argv) {
    // Stopping at i + 1 < argc means a "-log" given as the last argument is ignored; the first
    // "-log" with a value wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] && argv[i + 1] && _wcsicmp(argv[i], L"-log") == 0) return FullPathName(argv[i + 1]);
    return {};
}

bool NoMessagesAsked(int argc, const wchar_t* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && _wcsicmp(argv[i], L"-nomsg") == 0) return true;
    return false;
}

bool CloseQuestionSuppressed(int argc, const wchar_t* const* argv) {
    // Starting at 2 means an "-s" given as the first argument does not suppress the question.
    for (int i = 2; i < argc; ++i)
        if (argv[i] && (_wcsicmp(argv[i], L"/s") == 0 || _wcsicmp(argv[i], L"-s") == 0)) return true;
    return false;
}

int FinishUninstall(SetupOptions& options, int argc, const wchar_t* const* argv) {
    bool silentFlag = false;
    const UiMode scanned = ScanUiMode(argc, argv, silentFlag);
    options.uiMode = SettleUiMode(SetupRole::FinishUninstall, scanned, silentFlag);
    // Anybody can start a program with these arguments: only the relocated copy acts on them.
    const bool asked = argc >= 3 && argv[1] != nullptr && argv[2] != nullptr &&
                       std::wstring(argv[1]) == kDeleteSelfSwitch && IsRelocatedCopy(OwnProgramPath());
    return asked ? RunFinalCleanUp(options, argv[2]) : kExitNotPerformed;
}
