// The registration of a normal installation as the tests expect it, value by value, read back
// from the machine's real keys, and the fixture that saves those keys around each test.
#pragma once

#include "core/setup_options.h"

#include "support/options.h"
#include "support/product_keys.h"
#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace glt::test {

// What the image types are associated with: the open-with entry before Windows 8, the ProgID
// from Windows 8 on.
inline constexpr const wchar_t* kEarlierAssociation = L"Applications\\Glintr7.exe";
inline constexpr const wchar_t* kWindows8Association = L"Glintora.7";

// One value as the tests write it out.
struct RegEntry {
    HKEY root;
    std::wstring key;
    std::wstring name;  // empty: the default value
    DWORD type;
    std::wstring text;
    DWORD number;
};

std::string Label(HKEY root, const std::wstring& key, const std::wstring& name);
std::string Label(const RegEntry& v);

// Data as a comparable text: a REG_SZ must be stored with its terminating zero, and only one.
std::string Render(DWORD type, const std::vector<BYTE>& bytes);
std::string Render(const RegEntry& v);

// The value as the machine holds it, rendered; "(no key)" or "(no value)" when missing.
std::string ReadBack(const RegEntry& v);

// Every value present in the trees, by label.
std::set<std::string> PresentValues();

// What a case hands to the registration.
struct RegistrationCase {
    std::wstring dir;
    InstallType installType = InstallAllUsers;
    DWORD osMajor = 6, osMinor = 1;
    ProductVersion version = {7, 1, 3, 9};
};

// What the values depend on.
struct RegistrationExpectation {
    std::wstring allUsers = L"B";
    std::wstring association = kEarlierAssociation;
    std::wstring displayVersion = L"7.01.03";
    std::wstring versionMajor = L"7", versionMinor = L"1";
    DWORD major = 7, minor = 1;
};

// The size of the files below folder in KB, rounded up (0 when it is missing), and today's
// local date as "YYYYMMDD": what the uninstall entry tells the app list.
DWORD FolderSizeKb(const std::wstring& folder);
std::wstring TodayLocal();

// The values of the tables, in the order of the registration's steps.
std::vector<RegEntry> ExpectedValues(const std::wstring& dir, const RegistrationExpectation& e);

// Every expected value is there with its type and data, and nothing else is in the trees.
void ExpectExactly(const std::vector<RegEntry>& expected);

// An installation folder (with a blank in its name) holding the stand-in under all three names
// of the thumbnail handler; empty when it could not be made.
std::wstring MakeInstallFolder(const TempDir& tmp);

// Long enough for a regsvr32 run that was started to have recorded: the runs that do register
// record within a second here.
inline constexpr DWORD kNoRegistrationWaitMs = 3000;

class SystemRegistration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ClearAll()); }

    bool ClearAll() const { return m_trees.Clear() && PresentValues().empty(); }

    void Apply(const RegistrationCase& c) {
        m_options.installDir = c.dir;
        m_options.installType = c.installType;
        SetWindowsVersion(m_options, c.osMajor, c.osMinor);
        m_options.productVersion = c.version;
    }

    SetupOptions m_options = StartupOptions();
    // The trees in which all of those values lie; saved, emptied for each case, and put back.
    SavedRegTrees m_trees{RegistrationKeyPlaces()};
};

}  // namespace glt::test
