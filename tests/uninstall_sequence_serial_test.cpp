// The uninstall sequence against the machine's real keys and shell folders of this Wine prefix
// (serial: every key it touches is saved first and put back as it was; the shortcuts it
// deletes by their fixed names are made by the tests and checked to be gone again), with the
// stand-in product and a simulated restart for what is handed to it.
#include "uninstall/uninstall_sequence.h"

#include "core/installation_log.h"
#include "core/known_folders.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/setup_options.h"
#include "install/shortcuts.h"
#include "install/system_registration.h"

#include "support/file_tree.h"
#include "support/options.h"
#include "support/registry_tree.h"
#include "support/restart_support.h"
#include "support/shell_links.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <shlobj.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

bool KeyExists(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool MakeKey(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's text, or none when it (or its key) is missing.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& subkey, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    wchar_t buffer[2048] = {};
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(buffer);
}

void SetWindowsVersion(SetupOptions& options, DWORD major, DWORD minor) {
    options.osVersion.dwMajorVersion = major;
    options.osVersion.dwMinorVersion = minor;
}

// A user profile hive of the test's own, loaded under HKEY_USERS as Windows loads the hive of
// a user who is logged on, and unloaded at the end.
class LoadedUserHive {
public:
    explicit LoadedUserHive(const TempDir& dir)
        : m_name(L"GlintoraTests.Hive." + std::to_wstring(GetCurrentProcessId())) {
        const std::wstring file = dir.Path(L"user.hive");
        // Saving and loading hives are privileges that an administrator holds but has to enable.
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
        const bool enabled =
            EnablePrivilege(token, SE_BACKUP_NAME, true) && EnablePrivilege(token, SE_RESTORE_NAME, true);
        CloseHandle(token);
        if (!enabled) {
            ADD_FAILURE() << "cannot enable the backup and restore privileges";
            return;
        }
        TestRegKey source;
        HKEY key = nullptr;
        if (RegOpenKeyExW(source.root(), source.subkey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
        const LSTATUS saved = RegSaveKeyW(key, file.c_str(), nullptr);
        RegCloseKey(key);
        if (saved != ERROR_SUCCESS) {
            ADD_FAILURE() << "RegSaveKeyW: " << saved;
            return;
        }
        const LSTATUS loaded = RegLoadKeyW(HKEY_USERS, m_name.c_str(), file.c_str());
        m_loaded = loaded == ERROR_SUCCESS;
        if (!m_loaded) ADD_FAILURE() << "RegLoadKeyW: " << loaded;
    }
    ~LoadedUserHive() {
        if (m_loaded) RegUnLoadKeyW(HKEY_USERS, m_name.c_str());
    }
    LoadedUserHive(const LoadedUserHive&) = delete;
    LoadedUserHive& operator=(const LoadedUserHive&) = delete;

    bool loaded() const { return m_loaded; }
    // A path below the hive, relative to HKEY_USERS.
    std::wstring Key(const std::wstring& relative) const { return m_name + L"\\" + relative; }

private:
    std::wstring m_name;
    bool m_loaded = false;
};

// ---- DeleteRegTree and DeleteRegKeyIfNoSubkeys

class RegistryKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExW(m_reg.root(), m_reg.subkey().c_str(), 0, KEY_ALL_ACCESS, &m_key), ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(m_key); }

    bool Make(const std::vector<std::wstring>& keys) const {
        for (const auto& k : keys)
            if (!MakeKey(m_key, k)) return false;
        return true;
    }
    bool Value(const std::wstring& subkey, const wchar_t* name) const {
        return WriteRegString(m_key, subkey, name, L"data");
    }
    std::set<std::wstring> Keys() const {
        std::set<std::wstring> keys = ReadRegTree(m_reg.root(), m_reg.subkey()).keys;
        keys.erase(L"");
        return keys;
    }

    TestRegKey m_reg;
    HKEY m_key = nullptr;
};

TEST_F(RegistryKeys, DeleteRegTreeTakesEveryLevelAndEverySibling) {
    // Siblings after a deleted key move down in the enumeration: each of them must go too.
    ASSERT_TRUE(Make({L"tree\\a\\x\\deep", L"tree\\a\\y", L"tree\\b", L"tree\\c\\z", L"tree\\d", L"other\\kept"}));
    ASSERT_TRUE(Value(L"tree", L"v"));
    ASSERT_TRUE(Value(L"tree\\a\\x\\deep", nullptr));
    ASSERT_TRUE(Value(L"tree\\c", L"w"));

    EXPECT_TRUE(DeleteRegTree(m_key, L"tree"));
    EXPECT_EQ(Keys(), (std::set<std::wstring>{L"other", L"other\\kept"}));
}

TEST_F(RegistryKeys, DeleteRegTreeOfAPathTakesItsLastKeyOnly) {
    ASSERT_TRUE(Make({L"outer\\inner\\below", L"outer\\beside"}));
    EXPECT_TRUE(DeleteRegTree(m_key, L"outer\\inner"));
    EXPECT_EQ(Keys(), (std::set<std::wstring>{L"outer", L"outer\\beside"}));
}

TEST_F(RegistryKeys, DeleteRegTreeOfNothingChangesNothing) {
    ASSERT_TRUE(Make({L"kept\\below"}));
    ASSERT_TRUE(Value(L"", L"own"));
    EXPECT_FALSE(DeleteRegTree(m_key, L"missing"));
    // An empty path would name the parent itself, with everything in it.
    EXPECT_FALSE(DeleteRegTree(m_key, L""));
    EXPECT_EQ(Keys(), (std::set<std::wstring>{L"kept", L"kept\\below"}));
    EXPECT_EQ(ReadRegString(m_key, L"", L"own"), L"data");
}

TEST_F(RegistryKeys, DeleteRegKeyIfNoSubkeysLeavesAKeyThatHoldsOne) {
    ASSERT_TRUE(Make({L"empty", L"holding\\product", L"neighbour"}));
    ASSERT_TRUE(Value(L"empty", L"a"));
    ASSERT_TRUE(Value(L"empty", nullptr));
    ASSERT_TRUE(Value(L"holding", L"b"));

    DeleteRegKeyIfNoSubkeys(m_key, L"empty");
    DeleteRegKeyIfNoSubkeys(m_key, L"holding");
    DeleteRegKeyIfNoSubkeys(m_key, L"missing");
    DeleteRegKeyIfNoSubkeys(m_key, L"");
    // Without subkeys it goes with its values; with one it stays, values and all.
    EXPECT_EQ(Keys(), (std::set<std::wstring>{L"holding", L"holding\\product", L"neighbour"}));
    EXPECT_EQ(ReadRegString(m_key, L"holding", L"b"), L"data");
}

// ---- RemoveRegistryEntries

constexpr const wchar_t* kMakerKey = L"SOFTWARE\\Morvane";
constexpr const wchar_t* kProductKey = L"SOFTWARE\\Morvane\\Glintora 7";
constexpr const wchar_t* kOpenWithKey = L"SOFTWARE\\Classes\\Applications\\Glintr7.exe";
constexpr const wchar_t* kUninstallParent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const wchar_t* kUninstallEntry = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7";
constexpr const wchar_t* kAppPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe";
constexpr const wchar_t* kRegistered = L"SOFTWARE\\RegisteredApplications";

struct Place {
    HKEY root;
    std::wstring subkey;
};

// Every key that the registration writes or the clean-up removes, saved for the test.
class RegistryCleanUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_hive.loaded());
        const std::vector<Place> places = {
            {HKEY_LOCAL_MACHINE, kMakerKey},
            {HKEY_CURRENT_USER, kMakerKey},
            {HKEY_USERS, m_hive.Key(kMakerKey)},
            {HKEY_USERS, m_hive.Key(kOpenWithKey)},
            {HKEY_CURRENT_USER, kOpenWithKey},
            {HKEY_LOCAL_MACHINE, kOpenWithKey},
            {HKEY_LOCAL_MACHINE, kUninstallEntry},
            {HKEY_LOCAL_MACHINE, std::wstring(kUninstallParent) + L"\\GlintoraTests.Other"},
            {HKEY_LOCAL_MACHINE, kAppPath},
            {HKEY_LOCAL_MACHINE, kRegistered},
            {HKEY_CLASSES_ROOT, L"GT7.Document"},
            {HKEY_CLASSES_ROOT, L"Glintora.7"},
        };
        for (const Place& p : places) {
            m_saved.push_back(std::make_unique<SavedRegTree>(p.root, p.subkey));
            ASSERT_TRUE(m_saved.back()->Clear()) << Narrow(p.subkey);
        }
    }

    static void Remove() { RemoveRegistryEntries(L"Morvane", L"Glintora 7", L"Glintora 7", L"Glintr7.exe"); }

    TempDir m_dir;
    LoadedUserHive m_hive{m_dir};
    std::vector<std::unique_ptr<SavedRegTree>> m_saved;
};

TEST_F(RegistryCleanUp, WhatTheRegistrationWroteIsGone) {
    SetupOptions options = StartupOptions();
    options.installDir = L"C:\\Program Files\\Glintora 7";
    options.installType = InstallAllUsers;
    options.productVersion = {7, 1, 3, 0};
    SetWindowsVersion(options, 6, 1);
    WriteRegistrationValues(options);
    // What the product registers for itself.
    ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, L"GT7.Document\\shell\\open\\command", nullptr, L"x"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kRegistered, L"GlintoraTests.Other", L"kept"));
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"));

    Remove();

    for (const Place& p : {Place{HKEY_LOCAL_MACHINE, kMakerKey}, Place{HKEY_LOCAL_MACHINE, kUninstallEntry},
                           Place{HKEY_LOCAL_MACHINE, kAppPath}, Place{HKEY_LOCAL_MACHINE, kOpenWithKey},
                           Place{HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
                           Place{HKEY_CLASSES_ROOT, L"Glintora.7"}, Place{HKEY_CLASSES_ROOT, L"GT7.Document"}})
        EXPECT_FALSE(KeyExists(p.root, p.subkey)) << "still there: " << Narrow(p.subkey);
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"Glintora.7").has_value());
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"GlintoraTests.Other").value_or(L"(gone)"), L"kept");
}

TEST_F(RegistryCleanUp, TheMakerKeyGoesOnlyWhenNoOtherProductIsLeftInIt) {
    // In each place the clean-up visits: the machine, the current user and a loaded user hive.
    const std::vector<Place> makers = {
        {HKEY_LOCAL_MACHINE, kMakerKey}, {HKEY_CURRENT_USER, kMakerKey}, {HKEY_USERS, m_hive.Key(kMakerKey)}};
    for (bool otherProduct : {false, true}) {
        SCOPED_TRACE(otherProduct ? "another product beside" : "this product alone");
        for (const Place& m : makers) {
            ASSERT_TRUE(MakeKey(m.root, m.subkey + L"\\Glintora 7\\Capabilities\\FileAssociations"));
            ASSERT_TRUE(WriteRegString(m.root, m.subkey + L"\\Glintora 7", L"Path", L"C:\\Glintora 7"));
            ASSERT_TRUE(WriteRegString(m.root, m.subkey, L"Owner", L"maker's own value"));
            if (otherProduct) {
                ASSERT_TRUE(WriteRegString(m.root, m.subkey + L"\\Glintora 6", L"Path", L"C:\\G6"));
            }
        }
        Remove();
        for (const Place& m : makers) {
            SCOPED_TRACE(Narrow(m.subkey));
            EXPECT_FALSE(KeyExists(m.root, m.subkey + L"\\Glintora 7"));
            EXPECT_EQ(KeyExists(m.root, m.subkey), otherProduct);
            if (otherProduct) {
                EXPECT_EQ(ReadText(m.root, m.subkey, L"Owner").value_or(L"(gone)"), L"maker's own value");
                EXPECT_EQ(ReadText(m.root, m.subkey + L"\\Glintora 6", L"Path").value_or(L"(gone)"), L"C:\\G6");
                DeleteRegTree(m.root, m.subkey);
            }
        }
    }
}

TEST_F(RegistryCleanUp, EveryLoadedUserHiveLosesTheOpenWithEntry) {
    for (const Place& p : {Place{HKEY_USERS, m_hive.Key(kOpenWithKey)}, Place{HKEY_CURRENT_USER, kOpenWithKey}})
        ASSERT_TRUE(WriteRegString(p.root, p.subkey + L"\\shell\\open\\command", nullptr, L"x"));
    ASSERT_TRUE(MakeKey(HKEY_USERS, m_hive.Key(L"SOFTWARE\\Classes\\Applications\\Other.exe")));
    Remove();
    EXPECT_FALSE(KeyExists(HKEY_USERS, m_hive.Key(kOpenWithKey)));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOpenWithKey));
    EXPECT_TRUE(KeyExists(HKEY_USERS, m_hive.Key(L"SOFTWARE\\Classes\\Applications\\Other.exe")));
}

TEST_F(RegistryCleanUp, AnUninstallEntryWithSubkeysStays) {
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, L"DisplayName", L"Glintora 7"));
    ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kUninstallEntry) + L"\\Component"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, std::wstring(kUninstallParent) + L"\\GlintoraTests.Other",
                               L"DisplayName", L"Other"));
    Remove();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallEntry) + L"\\Component"));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kUninstallEntry, L"DisplayName").value_or(L"(gone)"), L"Glintora 7");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallParent) + L"\\GlintoraTests.Other"));
}

// ---- RestoreFileAssociations

// The shell's notifications of changed associations that reach this process.
class AssociationNotifications {
public:
    AssociationNotifications() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GlintoraTestsNotifications";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SHChangeNotifyEntry everything = {nullptr, TRUE};
        m_id = SHChangeNotifyRegister(m_window, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ASSOCCHANGED, kMessage,
                                      1, &everything);
        m_count = 0;
    }
    ~AssociationNotifications() {
        if (m_id) SHChangeNotifyDeregister(m_id);
        if (m_window) DestroyWindow(m_window);
    }
    AssociationNotifications(const AssociationNotifications&) = delete;
    AssociationNotifications& operator=(const AssociationNotifications&) = delete;

    bool registered() const { return m_id != 0; }
    // How many arrived, with time for late ones to come in.
    int Take() {
        const ULONGLONG end = GetTickCount64() + 500;
        while (GetTickCount64() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
        return m_count.exchange(0);
    }

private:
    static constexpr UINT kMessage = WM_APP + 17;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        if (message == kMessage && (static_cast<LONG>(lp) & SHCNE_ASSOCCHANGED)) ++m_count;
        return DefWindowProcW(hwnd, message, wp, lp);
    }
    static inline std::atomic<int> m_count{0};
    HWND m_window = nullptr;
    ULONG m_id = 0;
};

// What an extension's key holds of what the restore looks at; "-" for what is missing.
struct Association {
    const wchar_t* userChoice = L"-";  // "Progid" of its "UserChoice" subkey
    const wchar_t* examined = L"-";    // "Application" under FileExts, the default value under HKEY_CLASSES_ROOT
    const wchar_t* saved = L"-";       // "GlintrOld"
};

std::wstring Render(const Association& a) {
    return std::wstring(L"UserChoice=") + a.userChoice + L" examined=" + a.examined + L" GlintrOld=" + a.saved;
}

struct ExtensionCase {
    const wchar_t* extension;
    Association before;
    Association after;
};

struct AssociationRun {
    const char* name;
    DWORD major, minor;
    bool fileExtsRoot;  // else the per-user FileExts key does not exist
    std::vector<ExtensionCase> extensions;
    int notifications;
};

constexpr const wchar_t* kClaimed = L"Applications\\Glintr7.exe";

class FileAssociations : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved.push_back(std::make_unique<SavedRegTree>(HKEY_CURRENT_USER, kFileExtsKey));
        // Under HKEY_CLASSES_ROOT only extensions that the prefix does not know of itself.
        for (const wchar_t* extension : kClassesExtensions)
            m_saved.push_back(std::make_unique<SavedRegTree>(HKEY_CLASSES_ROOT, extension));
    }

    void Prepare(const AssociationRun& run) {
        for (const auto& tree : m_saved) ASSERT_TRUE(tree->Clear());
        if (run.fileExtsRoot) {
            ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, kFileExtsKey));
        }
        for (const ExtensionCase& c : run.extensions) {
            const HKEY root = run.fileExtsRoot ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
            const std::wstring key = Key(run, c.extension);
            const wchar_t* examined = run.fileExtsRoot ? L"Application" : nullptr;
            ASSERT_TRUE(MakeKey(root, key));
            if (std::wstring(c.before.userChoice) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key + L"\\UserChoice", L"Progid", c.before.userChoice));
            }
            if (std::wstring(c.before.examined) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key, examined, c.before.examined));
            }
            if (std::wstring(c.before.saved) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key, L"GlintrOld", c.before.saved));
            }
        }
    }

    static std::wstring Key(const AssociationRun& run, const wchar_t* extension) {
        return run.fileExtsRoot ? std::wstring(kFileExtsKey) + L"\\" + extension : std::wstring(extension);
    }

    static std::wstring Seen(const AssociationRun& run, const wchar_t* extension) {
        const HKEY root = run.fileExtsRoot ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
        const std::wstring key = Key(run, extension);
        const auto userChoice = ReadText(root, key + L"\\UserChoice", L"Progid");
        const auto examined = ReadText(root, key, run.fileExtsRoot ? L"Application" : nullptr);
        const auto saved = ReadText(root, key, L"GlintrOld");
        const std::wstring u = userChoice.value_or(L"-"), e = examined.value_or(L"-"), s = saved.value_or(L"-");
        return Render({u.c_str(), e.c_str(), s.c_str()});
    }

    void Check(const std::vector<AssociationRun>& runs) {
        AssociationNotifications notifications;
        ASSERT_TRUE(notifications.registered());
        // The observer must be able to see a notification at all, or its zero would prove nothing.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        ASSERT_EQ(notifications.Take(), 1) << "the notification cannot be observed here";
        for (const AssociationRun& run : runs) {
            SCOPED_TRACE(run.name);
            Prepare(run);
            RestoreFileAssociations(run.major);
            for (const ExtensionCase& c : run.extensions)
                EXPECT_EQ(Narrow(Seen(run, c.extension)), Narrow(Render(c.after))) << Narrow(c.extension);
            EXPECT_EQ(notifications.Take(), run.notifications);
        }
    }

    static constexpr const wchar_t* kClassesExtensions[] = {L".cmp", L".wpg", L".j2k", L".dgl"};
    std::vector<std::unique_ptr<SavedRegTree>> m_saved;
};

TEST_F(FileAssociations, FromWindows6OnAUserChoiceOfTheProductGoesAndEverySavedChoice) {
    Check({
        {"Windows 7, FileExts",
         6,
         1,
         true,
         {
             {L".bmp", {kClaimed, L"-", L"PhotoViewer.dll"}, {L"-", L"-", L"-"}},
             {L".gif",
              {L"Applications\\OtherViewer.exe", L"-", L"old"},
              {L"Applications\\OtherViewer.exe", L"-", L"-"}},
             // Compared case-sensitively.
             {L".png", {L"applications\\glintr7.exe", L"-", L"-"}, {L"applications\\glintr7.exe", L"-", L"-"}},
             {L".jpg", {L"-", L"-", L"old"}, {L"-", L"-", L"-"}},
             // The value of earlier Windows is not looked at.
             {L".tif", {L"-", L"Glintr7.exe", L"-"}, {L"-", L"Glintr7.exe", L"-"}},
             // Not one of the image types.
             {L".txt", {kClaimed, L"-", L"old"}, {kClaimed, L"-", L"old"}},
         },
         1},
        {"Windows 10, nothing claimed: saved choices go, and the shell is not told",
         10,
         0,
         true,
         {
             {L".gif",
              {L"Applications\\OtherViewer.exe", L"-", L"old"},
              {L"Applications\\OtherViewer.exe", L"-", L"-"}},
             {L".dgl", {L"-", L"-", L"old"}, {L"-", L"-", L"-"}},
         },
         0},
        {"Windows 7 without FileExts: the keys of HKEY_CLASSES_ROOT",
         6,
         1,
         false,
         {
             {L".j2k", {kClaimed, L"j2kfile", L"old"}, {L"-", L"j2kfile", L"-"}},
             {L".cmp", {L"Applications\\OtherViewer.exe", L"-", L"-"}, {L"Applications\\OtherViewer.exe", L"-", L"-"}},
         },
         1},
    });
}

TEST_F(FileAssociations, BeforeWindows6TheSavedProgramComesBack) {
    Check({
        {"Windows XP, FileExts",
         5,
         1,
         true,
         {
             {L".bmp", {L"-", L"Glintr7.exe", L"mspaint.exe"}, {L"-", L"mspaint.exe", L"-"}},
             {L".gif", {L"-", L"C:\\Program Files\\Glintora 7\\Glintr7.exe", L"-"}, {L"-", L"-", L"-"}},
             // An empty saved text is no saved program.
             {L".png", {L"-", L"Glintr7.exe", L""}, {L"-", L"-", L"-"}},
             // Another program's keeps its value and the saved one.
             {L".jpg", {L"-", L"OtherViewer.exe", L"mspaint.exe"}, {L"-", L"OtherViewer.exe", L"mspaint.exe"}},
             {L".tiff", {L"-", L"glintr7.exe", L"old"}, {L"-", L"glintr7.exe", L"old"}},
             // The choice of Windows 6 is not looked at.
             {L".tga", {kClaimed, L"-", L"old"}, {kClaimed, L"-", L"old"}},
         },
         1},
        {"Windows XP, nothing claimed",
         5,
         1,
         true,
         {
             {L".jpg", {L"-", L"OtherViewer.exe", L"mspaint.exe"}, {L"-", L"OtherViewer.exe", L"mspaint.exe"}},
         },
         0},
        {"Windows 2000 without FileExts: the default values of HKEY_CLASSES_ROOT",
         5,
         0,
         false,
         {
             {L".cmp", {L"-", L"Glintr7.exe", L"cmpfile"}, {L"-", L"cmpfile", L"-"}},
             {L".wpg", {L"-", L"Glintr7.exe", L"-"}, {L"-", L"-", L"-"}},
             {L".dgl", {L"-", L"GT7.Document", L"old"}, {L"-", L"GT7.Document", L"old"}},
         },
         1},
    });
}

// ---- The default shortcuts and program groups

// Files and folders made in the shell's folders, removed again whatever the test saw.
class MadeInShellFolders {
public:
    ~MadeInShellFolders() {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
            if (it->back() == L'\\')
                RemoveDirectoryW(it->c_str());
            else
                DeleteFileW(it->c_str());
        }
    }
    // A name ending with "\" is a folder. What is there already is not the test's to make.
    bool Make(const std::wstring& path) {
        if (Exists(path)) {
            ADD_FAILURE() << "already there: " << Narrow(path);
            return false;
        }
        m_made.push_back(path);
        if (path.back() == L'\\') return CreateDirectoryW(path.c_str(), nullptr) != 0;
        FILE* f = _wfopen(path.c_str(), L"wb");
        if (!f) return false;
        fputs("link", f);
        return fclose(f) == 0;
    }

private:
    std::vector<std::wstring> m_made;
};

TEST(DefaultShortcuts, GoForAllUsersAndEveryLoadedUser) {
    TempDir dir;
    LoadedUserHive hive(dir);
    ASSERT_TRUE(hive.loaded());
    // The other user's folders, as that user's "Shell Folders" key names them.
    const std::wstring other = dir.Path(L"other user");
    ASSERT_TRUE(MakeTree(dir.path(), {L"other user\\", L"other user\\Start up\\", L"other user\\Bureau\\",
                                      L"other user\\Programmes\\"}));
    const std::wstring shellFolders = hive.Key(kShellFoldersKey);
    ASSERT_TRUE(WriteRegString(HKEY_USERS, shellFolders, L"Startup", other + L"\\Start up"));
    ASSERT_TRUE(WriteRegString(HKEY_USERS, shellFolders, L"Desktop", other + L"\\Bureau"));
    ASSERT_TRUE(WriteRegString(HKEY_USERS, shellFolders, L"Programs", other + L"\\Programmes"));

    const std::wstring neighbour = L"GlintoraTests." + std::to_wstring(GetCurrentProcessId()) + L".lnk";
    std::vector<std::wstring> gone, kept;
    MadeInShellFolders made;
    auto linkIn = [&](const std::wstring& folder) {
        ASSERT_GE(folder.size(), 5u);
        ASSERT_TRUE(made.Make(folder + L"\\Glintora 7.lnk"));
        ASSERT_TRUE(made.Make(folder + L"\\" + neighbour));
        gone.push_back(folder + L"\\Glintora 7.lnk");
        kept.push_back(folder + L"\\" + neighbour);
    };
    auto groupIn = [&](const std::wstring& programs) {
        ASSERT_GE(programs.size(), 5u);
        const std::wstring group = programs + L"\\Glintora 7\\";
        ASSERT_TRUE(made.Make(group));
        for (const wchar_t* name : {L"Glintora 7.lnk", L"Aide d'Glintora 7.lnk"}) {
            ASSERT_TRUE(made.Make(group + name));
            gone.push_back(group + name);
        }
        // Removed by their own names: the user's file stays, and with it the group.
        ASSERT_TRUE(made.Make(group + L"notes of the user.txt"));
        kept.push_back(group + L"notes of the user.txt");
        kept.push_back(group);
        ASSERT_TRUE(made.Make(programs + L"\\" + neighbour));
        kept.push_back(programs + L"\\" + neighbour);
    };
    linkIn(GetKnownFolder(CSIDL_COMMON_STARTUP));
    linkIn(GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY));
    groupIn(GetKnownFolder(CSIDL_COMMON_PROGRAMS));
    // The current user's, through the hive of HKEY_USERS that is theirs.
    linkIn(ReadRegString(HKEY_CURRENT_USER, kShellFoldersKey, L"Startup"));
    linkIn(ReadRegString(HKEY_CURRENT_USER, kShellFoldersKey, L"Desktop"));
    groupIn(ReadRegString(HKEY_CURRENT_USER, kShellFoldersKey, L"Programs"));
    linkIn(other + L"\\Start up");
    linkIn(other + L"\\Bureau");
    groupIn(other + L"\\Programmes");
    if (HasFatalFailure()) return;

    RemoveDefaultShortcuts();
    for (const auto& path : gone) EXPECT_FALSE(Exists(path)) << "still there: " << Narrow(path);
    for (const auto& path : kept) EXPECT_TRUE(Exists(path)) << "gone: " << Narrow(path);
}

// ---- RunUninstall

constexpr const wchar_t* kProductRunDelayVariable = L"GLT_STANDIN_UNREG_DELAY_MS";
constexpr const wchar_t* kStandInLogVariable = L"GLT_STANDIN_LOG";

std::vector<std::wstring> StandInEvents(const std::wstring& log) {
    std::vector<std::wstring> events;
    const std::string bytes = ReadFileBytes(log);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "<pid> <event>"
        const size_t blank = line.find(' ');
        std::string event = blank == std::string::npos ? line : line.substr(blank + 1);
        events.emplace_back(event.begin(), event.end());
        start = end + 1;
    }
    return events;
}

// Keys that the uninstallation removes, saved for the test and put back after it.
class SavedProductKeys {
public:
    SavedProductKeys() {
        for (const Place& p : {Place{HKEY_LOCAL_MACHINE, kMakerKey}, Place{HKEY_CURRENT_USER, kMakerKey},
                               Place{HKEY_LOCAL_MACHINE, kOpenWithKey}, Place{HKEY_LOCAL_MACHINE, kUninstallEntry},
                               Place{HKEY_LOCAL_MACHINE, kAppPath}, Place{HKEY_LOCAL_MACHINE, kRegistered},
                               Place{HKEY_CLASSES_ROOT, L"GT7.Document"}, Place{HKEY_CLASSES_ROOT, L"Glintora.7"}}) {
            m_saved.push_back(std::make_unique<SavedRegTree>(p.root, p.subkey));
            m_saved.back()->Clear();
        }
    }

private:
    std::vector<std::unique_ptr<SavedRegTree>> m_saved;
};

// A normal installation in a folder of the test: the stand-in product, its payload as the
// installation log lists it, a legacy log, the registration, and real shortcuts made by the
// installation's own routine in a program group of another name than the default one.
class Uninstallation : public ::testing::Test {
protected:
    std::wstring Inst(const std::wstring& relative = L"") const {
        return relative.empty() ? m_dir.Path(L"Glintora 7") : m_dir.Path(L"Glintora 7\\" + relative);
    }
    std::vector<std::wstring> Pending() const {
        std::vector<std::wstring> out;
        for (const PendingOperation& op : PendingOperationsIn(m_dir.path()))
            out.push_back(op.newPath.empty() ? op.path : op.path + L" -> " + op.newPath);
        return out;
    }

    void Install() {
        ASSERT_TRUE(MakeTree(m_dir.path(),
                             {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\lang\\", L"Glintora 7\\readme.txt",
                              L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\lang\\fr.dll", L"Glintora 7\\old.dat",
                              L"Glintora 7\\GltUnInst.exe"}));
        // The earlier setup's shortcut lies where shortcuts lie: on a desktop.
        const std::wstring legacyName = L"Glintora Tests legacy " + std::to_wstring(GetCurrentProcessId()) + L".lnk";
        m_legacyLink = GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\" + legacyName;
        ASSERT_TRUE(MakeTree(GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY), {legacyName}));
        ASSERT_TRUE(CopyFileTo(TestkitExe(L"Glintr7.exe"), Inst(L"Glintr7.exe")));
        ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\install.log",
                                    "File Copy: old.dat\r\nShell Link: " + Narrow(m_legacyLink) + "\r\n"));
        ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log",
                                    "Make Dir: x64\r\nMake Dir: lang\r\n"
                                    "File Copy: Glintr7.exe\r\nFile Copy: GltUnInst.exe\r\nFile Copy: readme.txt\r\n"
                                    "File Copy x64: x64\\ThumbDgl64.dll\r\nFile Copy: lang\\*.dll\r\n"
                                    // The earlier setup's log goes as an obsolete file.
                                    "File Del: install.log\r\n"));

        m_options.installDir = Inst();
        m_options.installType = InstallAllUsers;
        m_options.desktopIcon = 1;
        m_options.autoStart = 1;
        m_options.uiMode = UiSilent;
        m_options.productVersion = {7, 1, 2, 3};
        SetWindowsVersion(m_options, 6, 1);
        m_options.groupName = m_group;
        const std::wstring programs = GetKnownFolder(CSIDL_COMMON_PROGRAMS);
        m_links = {programs + L"\\" + m_group + L"\\Glintora 7.lnk",
                   programs + L"\\" + m_group + L"\\Aide d'Glintora 7.lnk",
                   GetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk",
                   GetKnownFolder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk"};
        m_groupFolder = programs + L"\\" + m_group;
        for (const auto& link : m_links) ASSERT_FALSE(Exists(link)) << "already there: " << Narrow(link);
        CreateProgramGroupAndShortcuts(m_options);
        for (const auto& link : m_links) ASSERT_TRUE(ReadShellLink(link).has_value()) << Narrow(link);

        WriteRegistrationValues(m_options);
        // The product's own registration.
        const auto run = RunAndWait(Quote(Inst(L"Glintr7.exe")) + L" -regonly", 30000, Inst());
        ASSERT_TRUE(run.finished);
        ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"GT7.Document"));
    }

    void TearDown() override {
        for (const auto& link : m_links) DeleteFileW(link.c_str());
        if (!m_legacyLink.empty()) DeleteFileW(m_legacyLink.c_str());
        if (!m_groupFolder.empty()) RemoveDirectoryW(m_groupFolder.c_str());
    }

    SetupOptions m_options = StartupOptions();
    SavedProductKeys m_keys;
    TempDir m_dir;
    std::wstring m_group = L"Glintora Tests " + std::to_wstring(GetCurrentProcessId());
    std::wstring m_groupFolder;
    std::wstring m_legacyLink;
    std::vector<std::wstring> m_links;
};

TEST_F(Uninstallation, RemovesTheInstallationItsShortcutsAndItsKeys) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::wstring log = m_dir.Path(L"standin.log");
    ScopedVariable logTo(kStandInLogVariable, log);
    // The product takes its time: the sequence waits for it before it deletes its file.
    ScopedVariable slowly(kProductRunDelayVariable, L"1500");

    const ULONGLONG start = GetTickCount64();
    RunUninstall(m_options, Inst() + L"\\");
    const ULONGLONG took = GetTickCount64() - start;

    EXPECT_EQ(StandInEvents(log), (std::vector<std::wstring>{L"started in " + Inst(), L"unregonly"}));
    EXPECT_GE(took, 1500u);
    // The folder, the legacy log's shortcut, the group made under another name, the desktop
    // and start-up shortcuts: all gone at once, nothing left to the restart.
    EXPECT_EQ(ListTree(m_dir.path()), std::set<std::wstring>{L"standin.log"});
    EXPECT_TRUE(Pending().empty());
    for (const auto& link : m_links) EXPECT_FALSE(Exists(link)) << Narrow(link);
    EXPECT_FALSE(Exists(m_legacyLink));
    EXPECT_FALSE(Exists(m_groupFolder));
    EXPECT_TRUE(Exists(GetKnownFolder(CSIDL_COMMON_PROGRAMS)));

    for (const Place& p : {Place{HKEY_LOCAL_MACHINE, kMakerKey}, Place{HKEY_LOCAL_MACHINE, kUninstallEntry},
                           Place{HKEY_LOCAL_MACHINE, kAppPath}, Place{HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
                           Place{HKEY_CLASSES_ROOT, L"Glintora.7"}, Place{HKEY_CLASSES_ROOT, L"GT7.Document"}})
        EXPECT_FALSE(KeyExists(p.root, p.subkey)) << "still there: " << Narrow(p.subkey);
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"Glintora.7").has_value());
}

// What is still in use, or not the installation's, is handed to the restart, which removes a
// folder only once it is empty.
TEST_F(Uninstallation, WhatIsInUseGoesAtTheRestart) {
    struct Case {
        const char* name;
        std::vector<std::wstring> tree;  // below the case's folder
        std::string log;                 // its "GltUnInst.log"; none when empty
        std::vector<std::wstring> held;
        std::set<std::wstring> now;           // what the folder holds after the uninstallation
        std::vector<std::wstring> scheduled;  // in order, relative to the case's folder
        std::set<std::wstring> afterRestart;
    };
    const std::vector<Case> cases = {
        {"no log, empty folder", {L"Glintora 7\\"}, "", {}, {}, {}, {}},
        {"no log, a file of the user's",
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"},
         "",
         {},
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"},
         {L"Glintora 7"},
         {L"Glintora 7\\", L"Glintora 7\\mine.txt"}},
        {"a listed file in use",
         {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\readme.txt"},
         "Make Dir: x64\r\nFile Copy: readme.txt\r\nFile Copy x64: x64\\ThumbDgl64.dll\r\n",
         {L"Glintora 7\\x64\\ThumbDgl64.dll"},
         {L"Glintora 7\\", L"Glintora 7\\x64\\", L"Glintora 7\\x64\\ThumbDgl64.dll"},
         {L"Glintora 7\\x64\\ThumbDgl64.dll", L"Glintora 7\\x64", L"Glintora 7"},
         {}},
    };
    std::vector<std::unique_ptr<TempDir>> folders;
    FileHolder holder;
    std::vector<std::wstring> held;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folders.push_back(std::make_unique<TempDir>());
        const TempDir& f = *folders.back();
        ASSERT_TRUE(MakeTree(f.path(), c.tree));
        if (!c.log.empty()) {
            ASSERT_TRUE(f.WriteFile(L"Glintora 7\\GltUnInst.log", c.log));
        }
        for (const auto& h : c.held) held.push_back(f.Path(h));
    }
    if (!held.empty()) {
        ASSERT_TRUE(holder.Hold(held));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TempDir& f = *folders[i];
        RunUninstall(m_options, f.Path(L"Glintora 7\\"));
        EXPECT_EQ(ListTree(f.path()), cases[i].now);
        std::vector<std::wstring> expected, seen;
        for (const auto& s : cases[i].scheduled) expected.push_back(f.Path(s));
        for (const PendingOperation& op : PendingOperationsIn(f.path())) seen.push_back(op.path + op.newPath);
        EXPECT_EQ(seen, expected);
    }
    holder.Release();
    ASSERT_TRUE(RunRestart());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ListTree(folders[i]->path()), cases[i].afterRestart);
    }
}

// A product run that outlasts its 5000 ms: the sequence goes on, and the program's file, still
// running, goes at the restart.
TEST_F(Uninstallation, AProductRunThatOutlastsItsTimeLeavesItsFileToTheRestart) {
    ASSERT_TRUE(MakeTree(m_dir.path(), {L"Glintora 7\\"}));
    ASSERT_TRUE(CopyFileTo(TestkitExe(L"Glintr7.exe"), Inst(L"Glintr7.exe")));
    ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log", "File Copy: Glintr7.exe\r\n"));
    const std::wstring log = m_dir.Path(L"standin.log");
    ScopedVariable logTo(kStandInLogVariable, log);
    ScopedVariable slowly(kProductRunDelayVariable, L"9000");

    const ULONGLONG start = GetTickCount64();
    RunUninstall(m_options, Inst() + L"\\");
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 8500u);
    EXPECT_EQ(StandInEvents(log), (std::vector<std::wstring>{L"started in " + Inst()}));
    EXPECT_EQ(Pending(), (std::vector<std::wstring>{Inst(L"Glintr7.exe"), Inst()}));

    // Until the late run has ended and let its file go: its process ID leads the record.
    const DWORD pid = static_cast<DWORD>(std::strtoul(ReadFileBytes(log).c_str(), nullptr, 10));
    HANDLE late = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (late) {
        EXPECT_EQ(WaitForSingleObject(late, 20000), WAIT_OBJECT_0);
        CloseHandle(late);
    }
    ASSERT_TRUE(WaitUntil([&] { return StandInEvents(log).size() == 2; }, 20000));
    ASSERT_TRUE(RunRestart());
    EXPECT_EQ(ListTree(m_dir.path()), std::set<std::wstring>{L"standin.log"});
}

// Relative to the current folder every file step would act on whatever lies there.
TEST_F(Uninstallation, AFolderThatIsNotAFullPathIsRefused) {
    ASSERT_TRUE(MakeTree(m_dir.path(), {L"Glintora 7\\", L"Glintora 7\\readme.txt", L"GltUnInst.log"}));
    ASSERT_TRUE(m_dir.WriteFile(L"Glintora 7\\GltUnInst.log", "File Copy: readme.txt\r\n"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Path", Inst()));
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(m_dir.path().c_str()));
    for (const wchar_t* folder : {L"Glintora 7\\", L"", L"\\glt-tests\\", L"C:Glintora 7\\"}) {
        SCOPED_TRACE(Narrow(folder));
        RunUninstall(m_options, folder);
    }
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(ListTree(m_dir.path()), (std::set<std::wstring>{L"Glintora 7\\", L"Glintora 7\\readme.txt",
                                                              L"Glintora 7\\GltUnInst.log", L"GltUnInst.log"}));
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Path"), Inst());
}

}  // namespace
