#include "uninstall/uninstall_sequence.h"

#include "core/deferred_operations.h"
#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/known_folders.h"
#include "core/log_replay.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/setup_options.h"
#include "core/thumbnail_library.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <shlobj.h>

#include <array>
#include <cwchar>
#include <vector>

namespace {

// Key paths and subkey names are composed and enumerated in buffers of 512 characters.
constexpr size_t kKeyPathChars = 512;
// Values this sequence reads itself: 1024 bytes.
constexpr DWORD kValueBytes = 1024;
constexpr size_t kValueChars = kValueBytes / sizeof(wchar_t);
// A saved choice of program is kept in up to 511 characters.
constexpr size_t kSavedTextChars = kValueChars - 1;
constexpr DWORD kProductRunTimeoutMs = 5000;

constexpr const wchar_t* kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kAppPathsParentKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr const wchar_t* kUserChoice = L"UserChoice";
constexpr const wchar_t* kUserChoiceProgId = L"Progid";
constexpr const wchar_t* kApplicationValue = L"Application";
constexpr const wchar_t* kClaimedChoice = L"Applications\\Glintr7.exe";

bool FitsKeyPath(const std::wstring& path) { return path.size() < kKeyPathChars; }

// A composed key path that the 512-character buffer holds; empty when it would not.
std::wstring KeyPath(const std::wstring& path) { return FitsKeyPath(path) ? path : std::wstring(); }

// The value's text, read into 1024 bytes. False when it is missing or does not fit; data stored
// without its terminating zero ends at the end of what was read.
bool ReadValue(HKEY key, const wchar_t* name, std::wstring& text) {
    wchar_t buffer[kValueChars] = {};
    DWORD bytes = kValueBytes;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    text.assign(buffer, wcsnlen(buffer, bytes / sizeof(wchar_t)));
    return true;
}

// The subkeys of HKEY_USERS as RegEnumKeyW gives them: every hive that is loaded.
template <class Visit>
void ForEachUserHive(Visit visit) {
    wchar_t name[kKeyPathChars];
    for (DWORD index = 0; RegEnumKeyW(HKEY_USERS, index, name, kKeyPathChars) == ERROR_SUCCESS; ++index) {
        RegKey user;
        if (RegOpenKeyExW(HKEY_USERS, name, 0, KEY_ALL_ACCESS, user.put()) != ERROR_SUCCESS) continue;
        visit(user.get());
    }
}

void DeleteTreeIfNamed(HKEY parent, const std::wstring& subkey) {
    if (!subkey.empty()) DeleteRegTree(parent, subkey);
}

void DeleteIfNoSubkeysIfNamed(HKEY parent, const std::wstring& subkey) {
    if (!subkey.empty()) DeleteRegKeyIfNoSubkeys(parent, subkey);
}

// Opens parentPath of HKEY_LOCAL_MACHINE and hands the key over.
template <class Work>
void WithMachineKey(const wchar_t* parentPath, REGSAM access, Work work) {
    RegKey parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath, 0, access, parent.put()) != ERROR_SUCCESS) return;
    work(parent.get());
}

struct ExtensionState {
    bool claimed = false;
    std::wstring savedText;
};

bool NamesTheProgram(const std::wstring& text) { return text.find(product::kProductExe) != std::wstring::npos; }

void ExaminePass(HKEY root, const wchar_t* examined, bool windows6, const wchar_t* extension, ExtensionState& state) {
    state = {};
    RegKey key;
    if (RegOpenKeyExW(root, extension, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return;
    if (windows6) {
        state.claimed =
            ReadRegString(key.get(), kUserChoice, kUserChoiceProgId).find(kClaimedChoice) != std::wstring::npos;
    } else {
        std::wstring text;
        if (ReadValue(key.get(), examined, text) && !text.empty() && NamesTheProgram(text)) {
            state.claimed = true;
            std::wstring saved;
            // A choice that does not fit is not kept: written back cut, it would name another
            // program.
            if (ReadValue(key.get(), product::kSavedChoiceValue, saved) && saved.size() <= kSavedTextChars)
                state.savedText = saved;
        }
    }
}

// True when something was changed.
bool RestorePass(HKEY root, const wchar_t* examined, bool windows6, const wchar_t* extension,
                 const ExtensionState& state) {
    RegKey key;
    if (RegOpenKeyExW(root, extension, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return false;
    bool changed = false;
    if (windows6) {
        if (state.claimed) {
            RegDeleteKeyW(key.get(), kUserChoice);
            changed = true;
        }
        RegDeleteValueW(key.get(), product::kSavedChoiceValue);
    } else {
        std::wstring text;
        if (ReadValue(key.get(), examined, text) && NamesTheProgram(text)) {
            changed = true;
            if (!state.savedText.empty()) {
                RegSetValueExW(key.get(), examined, 0, REG_SZ, reinterpret_cast<const BYTE*>(state.savedText.c_str()),
                               static_cast<DWORD>((state.savedText.size() + 1) * sizeof(wchar_t)));
            } else {
                RegDeleteValueW(key.get(), examined);
            }
            RegDeleteValueW(key.get(), product::kSavedChoiceValue);
        }
    }
    return changed;
}

// The shell folder's path read into 1024 bytes; empty unless it is a full path with room for
// what is appended to it.
std::wstring ShellFolderValue(HKEY shellFolders, const wchar_t* name) {
    std::wstring path;
    if (!ReadValue(shellFolders, name, path) || !IsFullPath(path)) return {};
    return path;
}

// The names the setup gives its shortcuts: the product's, then the help file's.
std::vector<std::wstring> DefaultShortcutNames() {
    return {product::kStartupLinkName, LoadResString(IDS_HELP_NAME) + L".lnk"};
}

// A shortcut of the setup's own name in folder, deleted unless a link leads there: the link
// file itself may be a link, which goes then, never what it points to.
void DeleteLinkIn(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return;
    const std::wstring link = JoinPath(folder, name);
    if (FitsPath(link) && LiesInside(folder, link)) DeleteFileW(link.c_str());
}

// The group's shortcuts by their own names, then the group if that leaves it empty. Whatever
// else a user put there stays, and nothing is handed to the restart.
void RemoveGroupIn(const std::wstring& programs) {
    if (programs.empty()) return;
    const std::wstring group = JoinPath(programs, product::kProductName);
    if (!FitsPath(group + L"\\") || !LiesInside(programs, group)) return;
    const DWORD attributes = GetFileAttributesW(group.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    for (const std::wstring& name : DefaultShortcutNames()) DeleteLinkIn(group, name);
    RemoveDirectoryW(group.c_str());
}

// Known all-users folders shorter than this are taken as unknown.
constexpr size_t kMinKnownFolderChars = 5;

std::wstring AllUsersFolder(int csidl) {
    const std::wstring folder = GetKnownFolder(csidl);
    return folder.size() >= kMinKnownFolderChars ? folder : std::wstring();
}

}  // namespace

bool DeleteRegTree(HKEY parent, const std::wstring& subkey) {
    if (subkey.empty()) return false;
    RegKey key;
    if (RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_ALL_ACCESS, key.put()) == ERROR_SUCCESS) {
        wchar_t name[kKeyPathChars];
        DWORD index = 0;
        while (RegEnumKeyW(key.get(), index, name, kKeyPathChars) == ERROR_SUCCESS) {
            ++index;
            // The subkeys after a deleted one move down by one.
            if (DeleteRegTree(key.get(), name)) --index;
        }
    }
    const bool deleted = RegDeleteKeyW(parent, subkey.c_str()) == ERROR_SUCCESS;
    // The tree is named once, by its root; its subkeys go with it.
    const bool namedRoot = parent == HKEY_LOCAL_MACHINE || parent == HKEY_CURRENT_USER || parent == HKEY_CLASSES_ROOT ||
                           parent == HKEY_USERS;
    if (deleted && namedRoot) LogEvent(L"registry key removed: " + KeyName(parent, subkey));
    return deleted;
}

void DeleteRegKeyIfNoSubkeys(HKEY parent, const std::wstring& subkey) {
    if (subkey.empty()) return;
    bool hasSubkeys = false;
    {
        RegKey key;
        if (RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return;
        wchar_t name[kKeyPathChars];
        hasSubkeys = RegEnumKeyW(key.get(), 0, name, kKeyPathChars) == ERROR_SUCCESS;
    }
    // Closed first: an open key cannot be deleted everywhere.
    if (!hasSubkeys) RegDeleteKeyW(parent, subkey.c_str());
}

void RemoveRegistryEntries(const std::wstring& maker, const std::wstring& product, const std::wstring& uninstallEntry,
                           const std::wstring& programFile) {
    const std::wstring productKey =
        maker.empty() || product.empty() ? std::wstring() : KeyPath(L"SOFTWARE\\" + maker + L"\\" + product);
    const std::wstring makerKey = maker.empty() ? std::wstring() : KeyPath(L"SOFTWARE\\" + maker);
    const std::wstring openWithKey =
        programFile.empty() ? std::wstring() : KeyPath(L"SOFTWARE\\Classes\\Applications\\" + programFile);

    DeleteTreeIfNamed(HKEY_LOCAL_MACHINE, productKey);
    DeleteTreeIfNamed(HKEY_CURRENT_USER, productKey);
    DeleteIfNoSubkeysIfNamed(HKEY_LOCAL_MACHINE, makerKey);
    DeleteIfNoSubkeysIfNamed(HKEY_CURRENT_USER, makerKey);
    DeleteTreeIfNamed(HKEY_LOCAL_MACHINE, openWithKey);
    ForEachUserHive([&](HKEY user) {
        DeleteTreeIfNamed(user, productKey);
        DeleteIfNoSubkeysIfNamed(user, makerKey);
        DeleteTreeIfNamed(user, openWithKey);
    });

    DeleteRegTree(HKEY_CLASSES_ROOT, product::kDocumentProgId);
    DeleteRegTree(HKEY_CLASSES_ROOT, product::kProgId);

    // The entry alone: the panel's entry of another program may hang below it.
    if (!uninstallEntry.empty() && FitsKeyPath(std::wstring(kUninstallKey) + L"\\" + uninstallEntry))
        WithMachineKey(kUninstallKey, KEY_ALL_ACCESS,
                       [&](HKEY parent) { RegDeleteKeyW(parent, uninstallEntry.c_str()); });
    if (!programFile.empty() && FitsKeyPath(std::wstring(kAppPathsParentKey) + L"\\" + programFile))
        WithMachineKey(kAppPathsParentKey, KEY_ALL_ACCESS, [&](HKEY parent) { DeleteRegTree(parent, programFile); });
    WithMachineKey(product::kRegisteredApplicationsKey, KEY_ALL_ACCESS,
                   [](HKEY key) { RegDeleteValueW(key, product::kProgId); });
}

void RestoreFileAssociations(DWORD osMajorVersion) {
    const bool windows6 = osMajorVersion >= 6;
    RegKey root;
    const wchar_t* examined = nullptr;  // the default value of the extension's key
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFileExtsKey, 0, KEY_ALL_ACCESS, root.put()) == ERROR_SUCCESS) {
        examined = kApplicationValue;
    } else if (RegOpenKeyExW(HKEY_CLASSES_ROOT, nullptr, 0, KEY_ALL_ACCESS, root.put()) != ERROR_SUCCESS) {
        return;
    }

    std::array<ExtensionState, product::kImageExtensions.size()> states;
    for (size_t i = 0; i < product::kImageExtensions.size(); ++i)
        ExaminePass(root.get(), examined, windows6, product::kImageExtensions[i], states[i]);
    bool changed = false;
    for (size_t i = 0; i < product::kImageExtensions.size(); ++i)
        changed |= RestorePass(root.get(), examined, windows6, product::kImageExtensions[i], states[i]);

    if (changed) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void RemoveDefaultShortcuts() {
    const std::wstring productLink = DefaultShortcutNames().front();
    DeleteLinkIn(AllUsersFolder(CSIDL_COMMON_STARTUP), productLink);
    DeleteLinkIn(AllUsersFolder(CSIDL_COMMON_DESKTOPDIRECTORY), productLink);
    RemoveGroupIn(AllUsersFolder(CSIDL_COMMON_PROGRAMS));

    ForEachUserHive([&](HKEY user) {
        std::wstring programs;
        {
            RegKey shellFolders;
            if (RegOpenKeyExW(user, kShellFoldersKey, 0, KEY_ALL_ACCESS, shellFolders.put()) != ERROR_SUCCESS) return;
            DeleteLinkIn(ShellFolderValue(shellFolders.get(), L"Startup"), productLink);
            DeleteLinkIn(ShellFolderValue(shellFolders.get(), L"Desktop"), productLink);
            programs = ShellFolderValue(shellFolders.get(), L"Programs");
        }
        RemoveGroupIn(programs);
    });
}

bool IsRecordedInstallationFolder(const std::wstring& folder) {
    const std::wstring recorded = ReadRegString(HKEY_LOCAL_MACHINE, product::kProductKey, L"Path");
    return !recorded.empty() && !folder.empty() &&
           LowerCase(WithTrailingSeparator(recorded)) == LowerCase(WithTrailingSeparator(folder));
}

void RunUninstall(const SetupOptions& options, const std::wstring& folder, const std::wstring& keep) {
    if (!FitsPath(folder) || !IsFullPath(folder)) return;

    // Asked before the registry entries go: only a portable copy has none.
    const bool portable = !IsRecordedInstallationFolder(folder);
    RunProgram(L"\"" + JoinPath(folder, product::kProductExe) + L"\" " + product::kUnregisterOnly, folder,
               kProductRunTimeoutMs);
    RemoveRegistryEntries(product::kMakerName, product::kProductName, product::kProductName, product::kProductExe);
    RestoreFileAssociations(options.osVersion.dwMajorVersion);

    const std::wstring legacyLog = JoinPath(folder, product::kLegacyLog);
    const std::wstring installationLog = JoinPath(folder, product::kInstallLog);
    RemoveLinksAndMadeDirs(legacyLog);
    RemoveLinksAndMadeDirs(installationLog);
    ReplayLog(legacyLog, folder, nullptr, portable, keep);
    ReplayLog(installationLog, folder, nullptr, portable, keep);
    DeleteMatchingFiles(folder, product::kInstallLog);

    // The process's current folder would keep the installation folder from going.
    SetCurrentDirectoryW(L"\\");
    const std::wstring x64 = JoinPath(folder, product::kX64Folder);
    if (FitsPath(x64)) RemoveDirectoryW(x64.c_str());
    const std::wstring own = IsDriveRoot(folder) ? folder : WithoutTrailingSeparator(folder);
    // An installation made at the root of a drive names the drive itself as its folder: that is
    // never handed to the restart.
    // A folder that still holds the caller's kept file is the caller's to remove.
    if (RemoveDirectoryW(own.c_str()))
        LogEvent(L"folder removed: " + own);
    else if (!IsDriveRoot(own) && !(!keep.empty() && PathExists(keep)))
        DeleteAtRestart(own);

    RemoveDefaultShortcuts();
}
