// The lookup of an earlier installation and of the default program folder, against the real
// keys of the product, of App Paths and of ProgramFilesDir: serial, and everything changed is
// put back as it was.
#include "install/existing_installation.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using glt::test::Narrow;

// One real value: saved at construction, with the keys of its path that did not exist yet,
// and restored (or removed again, with those keys) at destruction.
class SavedValue {
public:
    SavedValue(HKEY root, std::wstring subkey, const wchar_t* name)
        : m_root(root), m_subkey(std::move(subkey)), m_name(name ? name : L""), m_isDefault(name == nullptr) {
        // The loop visits each prefix of the subkey, ending with the whole path. For
        // "SOFTWARE\\Morvane\\Glintora 7" it checks "SOFTWARE", then "SOFTWARE\\Morvane", then the
        // full path, and breaks after the pass where find returned npos. Each prefix that is
        // missing goes to the front of the list, so the destructor deletes child keys before their
        // parents.
        for (size_t at = m_subkey.find(L'\\');; at = m_subkey.find(L'\\', at + 1)) {
            std::wstring level = m_subkey.substr(0, at);
            if (!Exists(level)) m_missingLevels.insert(m_missingLevels.begin(), level);  // deepest first
            if (at == std::wstring::npos) break;
        }
        // The value is captured before any Set call, so the destructor has the original existence,
        // type and bytes to put back.
        std::tie(m_existed, m_data) = Read(&m_type);
    }

    ~SavedValue() {
        if (m_existed) {
            // The original bytes are written back with their original type. Store recreates the
            // key if a case removed it.
            Store(m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
        } else {
            // Remove reports success when the key or the value is already gone, so restoring never
            // fails on an absent value.
            Remove();
            // Only empty keys go: another saved value may still be using one of them.
            for (const auto& level : m_missingLevels) RegDeleteKeyW(m_root, level.c_str());
        }
        // Read is called without a type pointer here, so this check compares only existence and
        // data bytes, not the value type.
        if (Read() != std::make_pair(m_existed, m_data)) ADD_FAILURE() << "not put back: " << Narrow(m_subkey);
    }

    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

    // Text stored as the installation stores it (REG_SZ, terminating zero included), or no value.
    bool Set(const std::optional<std::wstring>& text) {
        if (!text) return Remove();
        return Store(REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                     static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    }

private:
    // A null name passed to the constructor is remembered in m_isDefault. Name then hands nullptr
    // to the registry calls, which selects the key's default value.
    const wchar_t* Name() const { return m_isDefault ? nullptr : m_name.c_str(); }

    // Whether the value exists, and its data.
    std::pair<bool, std::vector<BYTE>> Read(DWORD* type = nullptr) const {
        // An unopenable key, or a failed first query, yields {false, empty}, which is read as "no
        // value".
        std::pair<bool, std::vector<BYTE>> value{false, {}};
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_root, m_subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
        DWORD bytes = 0;
        // The first query passes no buffer and only learns the size. The second query fills the
        // buffer, and the resize after it trims to the byte count that call reported.
        if (RegQueryValueExW(key, Name(), nullptr, type, nullptr, &bytes) == ERROR_SUCCESS) {
            value.second.resize(bytes);
            value.first = RegQueryValueExW(key, Name(), nullptr, type, value.second.data(), &bytes) == ERROR_SUCCESS;
            value.second.resize(bytes);
        }
        RegCloseKey(key);
        return value;
    }

    // A key that exists but cannot be opened for reading is counted as missing here.
    bool Exists(const std::wstring& subkey) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(m_root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    bool Store(DWORD type, const BYTE* data, DWORD bytes) {
        HKEY key = nullptr;
        // RegCreateKeyExW opens the key, or creates it together with any missing parent keys.
        // Those created parents are the levels the constructor recorded.
        if (RegCreateKeyExW(m_root, m_subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        bool ok = RegSetValueExW(key, Name(), 0, type, data, bytes) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }

    bool Remove() {
        HKEY key = nullptr;
        // If the key cannot be opened, there is no value to remove, so this counts as success.
        if (RegOpenKeyExW(m_root, m_subkey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return true;
        LSTATUS status = RegDeleteValueW(key, Name());
        RegCloseKey(key);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }

    HKEY m_root;
    std::wstring m_subkey;
    std::wstring m_name;
    bool m_isDefault;
    // Holds the prefixes of m_subkey that did not exist at construction, deepest first.
    std::vector<std::wstring> m_missingLevels;
    // Records whether the value existed at construction. It decides between restoring the value
    // and removing it.
    bool m_existed = false;
    DWORD m_type = REG_NONE;
    std::vector<BYTE> m_data;
};

constexpr const wchar_t* kProductKey = L"SOFTWARE\\Morvane\\Glintora 7";
constexpr const wchar_t* kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe";
constexpr const wchar_t* kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

using Text = std::optional<std::wstring>;  // nullopt: the value does not exist

TEST(FindExistingInstallation, ProductPathElseTheFolderOfTheAppPathsCommand) {
    // All three values are saved before any case writes, and they are put back in reverse order of
    // construction when the test ends.
    SavedValue path(HKEY_LOCAL_MACHINE, kProductKey, L"Path");
    SavedValue command(HKEY_LOCAL_MACHINE, kAppPaths, nullptr);
    SavedValue commandPath(HKEY_LOCAL_MACHINE, kAppPaths, L"Path");
    const struct {
        const char* name;
        Text path, command, commandPath;
        std::wstring expected;
    } cases[] = {
        {"Path wins over App Paths", L"C:\\Program Files\\Glintora 7", L"C:\\Outils\\Glintora 7\\Glintr7.exe",
         std::nullopt, L"C:\\Program Files\\Glintora 7"},
        {"Path is not checked on disk", L"Q:\\Nowhere\\Glintora 7", std::nullopt, std::nullopt,
         L"Q:\\Nowhere\\Glintora 7"},
        {"App Paths command", std::nullopt, L"C:\\Outils\\Glintora 7\\Glintr7.exe", std::nullopt,
         L"C:\\Outils\\Glintora 7"},
        {"other letter case gives nothing", std::nullopt, L"C:\\Outils\\Glintora 7\\GLINTR7.EXE", std::nullopt, L""},
        {"recorded drive root", L"D:\\", std::nullopt, std::nullopt, L"D:"},
        {"App Paths on a drive root", std::nullopt, L"D:\\Glintr7.exe", std::nullopt, L"D:"},
        {"only one trailing backslash goes", L"C:\\Glintora 7\\\\", std::nullopt, std::nullopt, L"C:\\Glintora 7\\"},
        {"empty Path counts as none", L"", L"E:\\Glintora 7\\Glintr7.exe", std::nullopt, L"E:\\Glintora 7"},
        {"Path too long to read counts as none", std::wstring(260, L'p'), L"E:\\X\\Glintr7.exe", std::nullopt,
         L"E:\\X"},
        {"the first occurrence counts", std::nullopt, L"C:\\A\\Glintr7.exe\\B\\Glintr7.exe", std::nullopt, L"C:\\A"},
        {"the name without a backslash", std::nullopt, L"Glintr7.exe", std::nullopt, L""},
        {"the App Paths Path value is not read", std::nullopt, std::nullopt, L"C:\\Z", L""},
        {"nothing recorded", std::nullopt, std::nullopt, std::nullopt, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets or removes all three values, so nothing left over from the previous case
        // can change the result.
        ASSERT_TRUE(path.Set(c.path));
        ASSERT_TRUE(command.Set(c.command));
        ASSERT_TRUE(commandPath.Set(c.commandPath));
        EXPECT_EQ(Narrow(FindExistingInstallation()), Narrow(c.expected));
    }
}

TEST(DefaultProgramFolder, ProgramFilesDirElseProgramFilesOnTheWindowsDrive) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The fallback cases expect "C:\\Program Files", so the test stops unless the Windows folder
    // starts with "C:\\". An rfind at position 0 that returns 0 is a prefix test.
    ASSERT_EQ(std::wstring(windows).rfind(L"C:\\", 0), 0u) << "the cases below assume Windows on C:";

    SavedValue programFiles(HKEY_LOCAL_MACHINE, kCurrentVersion, L"ProgramFilesDir");
    const struct {
        const char* name;
        Text programFilesDir;
        std::wstring expected;
    } cases[] = {
        {"as recorded", L"D:\\Programmes", L"D:\\Programmes"},
        {"one trailing backslash goes", L"D:\\Programmes\\", L"D:\\Programmes"},
        {"a drive root", L"E:\\", L"E:"},
        {"missing", std::nullopt, L"C:\\Program Files"},
        {"empty", L"", L"C:\\Program Files"},
        {"too long to read", std::wstring(300, L'q'), L"C:\\Program Files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing nullopt removes ProgramFilesDir, which is how the "missing" case is produced.
        ASSERT_TRUE(programFiles.Set(c.programFilesDir));
        EXPECT_EQ(Narrow(DefaultProgramFolder()), Narrow(c.expected));
    }
}

}  // namespace
