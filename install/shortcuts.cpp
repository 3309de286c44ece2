#include "install/shortcuts.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/paths.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

namespace {

// Set by the first shortcut; COM is never uninitialised again, so later calls find the
// apartment of the first one.
bool s_comInitialised = false;

// Anything shorter is empty or a bare drive: no place for a group or a shortcut.
constexpr size_t kMinUsableFolderChars = 4;

bool IsUsableFolder(const std::wstring& folder) { return folder.size() >= kMinUsableFolderChars; }

// A log of no folder would land in the root of whatever drive is current.
void AppendToInstallationLog(const std::wstring& installDir, const std::wstring& text) {
    if (installDir.empty()) return;
    AppendLogLine(JoinPath(installDir, product::kInstallLog), text);
}

std::wstring WithoutOuterQuotes(std::wstring text) {
    if (!text.empty() && text.front() == L'"') text.erase(0, 1);
    if (!text.empty() && text.back() == L'"') text.pop_back();
    return text;
}

// The product's shortcut in folder, started in the user's pictures folder.
void CreateProductShortcut(const std::wstring& installDir, const std::wstring& folder, const std::wstring& pictures) {
    CreateShortcut(JoinPath(installDir, product::kProductExe),
                   JoinPath(folder, LoadResString(IDS_PRODUCT_NAME) + L".lnk"), L"", SW_SHOWNORMAL, nullptr,
                   IsUsableFolder(pictures) ? pictures.c_str() : nullptr, installDir);
}

}  // namespace

HRESULT CreateShortcut(const std::wstring& target, const std::wstring& linkPath, const std::wstring& description,
                       int showCommand, const wchar_t* arguments, const wchar_t* workingFolder,
                       const std::wstring& installDir) {
    // Cut short, either path would name another file than the one asked for.
    if (target.size() > kMaxShortcutTargetChars || linkPath.size() > kMaxShortcutLinkPathChars)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

    if (!s_comInitialised) {
        CoInitialize(nullptr);
        s_comInitialised = true;
    }

    ComPtr<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.put()));
    if (FAILED(hr)) return hr;
    ComPtr<IPersistFile> file;
    hr = link->QueryInterface(IID_PPV_ARGS(file.put()));
    if (FAILED(hr)) return hr;

    // These two are told even to a silent installation: the link is made, but not as asked.
    if (FAILED(link->SetPath(WithoutOuterQuotes(target).c_str()))) AfxMessageBox(L"SetPath failed!", MB_OK);
    if (FAILED(link->SetDescription(description.c_str()))) AfxMessageBox(L"SetDescription failed!", MB_OK);
    if (showCommand != SW_SHOWNORMAL) link->SetShowCmd(showCommand);
    if (arguments != nullptr) link->SetArguments(arguments);
    if (workingFolder != nullptr) link->SetWorkingDirectory(workingFolder);

    hr = file->Save(linkPath.c_str(), TRUE);
    // The uninstaller deletes what these lines name, so only a file that was written is named.
    if (SUCCEEDED(hr)) AppendToInstallationLog(installDir, kShellLink + linkPath);
    LogEvent((SUCCEEDED(hr) ? L"shortcut made: " : L"shortcut not made: ") + linkPath + L" to " + target);
    return hr;
}

std::wstring NormaliseGroupName(std::wstring name) {
    std::replace(name.begin(), name.end(), L'/', L'\\');
    constexpr const wchar_t* kTrimmed = L" \t\r\n\\";
    const size_t first = name.find_first_not_of(kTrimmed);
    if (first == std::wstring::npos) return {};
    const size_t last = name.find_last_not_of(kTrimmed);
    return name.substr(first, last - first + 1);
}

ProgramGroup CreateProgramGroupAndShortcuts(const SetupOptions& options, const KnownFolderLookup& knownFolder) {
    ProgramGroup made{options.installType, NormaliseGroupName(options.groupName)};
    if (options.installType == InstallPortable) return {options.installType, options.groupName};

    std::wstring base;
    if (made.installType == InstallAllUsers) {
        base = knownFolder(CSIDL_COMMON_PROGRAMS);
        // No common start menu: everything of this installation goes to the user's folders.
        if (!IsUsableFolder(base)) made.installType = InstallCurrentUser;
    }
    const bool allUsers = made.installType == InstallAllUsers;
    if (!allUsers) base = knownFolder(CSIDL_PROGRAMS);

    const std::wstring& installDir = options.installDir;
    if (IsUsableFolder(base)) {
        const std::wstring& group = made.groupName;
        // The levels above the group first; the uninstaller climbs back up from the group.
        for (size_t at = group.find(L'\\', 1); at != std::wstring::npos; at = group.find(L'\\', at + 1))
            CreateDirectoryW(JoinPath(base, group.substr(0, at)).c_str(), nullptr);
        const std::wstring folder = JoinPath(base, group);
        CreateDirectoryW(folder.c_str(), nullptr);
        // Logged also when it existed before: it is this installation's group now.
        AppendToInstallationLog(installDir, kMadeDir + folder);

        if (PathExists(folder)) {
            CreateProductShortcut(installDir, folder, knownFolder(CSIDL_MYPICTURES));
            CreateShortcut(JoinPath(installDir, product::kHelpFile),
                           JoinPath(folder, LoadResString(IDS_HELP_NAME) + L".lnk"), L"", SW_SHOWNORMAL, nullptr,
                           nullptr, installDir);
        }
    }

    if (options.desktopIcon) {
        const std::wstring desktop = knownFolder(allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOP);
        if (IsUsableFolder(desktop)) CreateProductShortcut(installDir, desktop, knownFolder(CSIDL_MYPICTURES));
    }
    if (options.autoStart) {
        const std::wstring startup = knownFolder(allUsers ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP);
        if (IsUsableFolder(startup)) CreateProductShortcut(installDir, startup, knownFolder(CSIDL_MYPICTURES));
    }
    return made;
}

ProgramGroup CreateProgramGroupAndShortcuts(const SetupOptions& options) {
    return CreateProgramGroupAndShortcuts(options, GetKnownFolder);
}
