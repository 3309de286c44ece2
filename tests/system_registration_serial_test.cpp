// The values that the registration of a normal installation writes, against the machine's real
// keys under HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT (serial: every key touched is saved first
// and put back as it was).
#include "install/system_registration.h"

#include "core/registry.h"
#include "core/setup_options.h"
#include "support/options.h"
#include "support/product_keys.h"
#include "support/registration_values.h"
#include "support/registry_tree.h"
#include "support/test_support.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace glt::test;
using glt::test::Narrow;
using glt::test::ScopedVariable;

TEST_F(SystemRegistration, WritesEveryValueOfTheTablesAndNothingElse) {
    glt::test::TempDir tmp;
    // Not created: no regsvr32 can start in it, and the values do not depend on the folder.
    const std::wstring dir = tmp.Path(L"Glintora 7");
    const struct {
        const char* name;
        InstallType installType;
        DWORD major, minor;
        const wchar_t* allUsers;
        const wchar_t* association;
    } cases[] = {
        {"all users on Windows 7", InstallAllUsers, 6, 1, L"B", kEarlierAssociation},
        {"current user on Windows 7: the same but AllUsers", InstallCurrentUser, 6, 1, L"A", kEarlierAssociation},
        {"all users on Windows 8", InstallAllUsers, 6, 2, L"B", kWindows8Association},
        {"current user on Windows 10", InstallCurrentUser, 10, 0, L"A", kWindows8Association},
        {"Windows Vista", InstallAllUsers, 6, 0, L"B", kEarlierAssociation},
        {"Windows XP", InstallAllUsers, 5, 1, L"B", kEarlierAssociation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ClearAll());
        Apply({dir, c.installType, c.major, c.minor});
        RegisterWithSystem(m_options);
        RegistrationExpectation e;
        e.allUsers = c.allUsers;
        e.association = c.association;
        ExpectExactly(ExpectedValues(dir, e));
    }
}

TEST_F(SystemRegistration, ValuesComeInTheOrderOfTheSteps) {
    const std::wstring dir = L"C:\\Program Files\\Glintora 7";
    Apply({dir, InstallCurrentUser, 10, 0});
    RegistrationExpectation e;
    e.allUsers = L"A";
    e.association = kWindows8Association;
    std::vector<std::string> expected, planned;
    for (const RegEntry& v : ExpectedValues(dir, e)) expected.push_back(Label(v) + " = " + Render(v));
    for (const RegistrationValue& v : RegistrationValues(m_options)) {
        RegEntry seen{v.root, v.subkey, v.name ? v.name : L"", v.type, v.text, v.number};
        planned.push_back(Label(seen) + " = " + Render(seen));
    }
    EXPECT_EQ(planned, expected);
}

TEST_F(SystemRegistration, VersionTextsPadMinorAndBuildOnly) {
    const std::wstring dir = L"C:\\Program Files\\Glintora 7";
    const struct {
        ProductVersion version;
        const wchar_t* display;
        const wchar_t* major;
        const wchar_t* minor;
    } cases[] = {
        {{7, 1, 3, 9}, L"7.01.03", L"7", L"1"},
        {{7, 12, 345, 0}, L"7.12.345", L"7", L"12"},
        {{10, 0, 0, 0}, L"10.00.00", L"10", L"0"},
        {{0, 0, 0, 0}, L"0.00.00", L"0", L"0"},
        {{65535, 65535, 65535, 65535}, L"65535.65535.65535", L"65535", L"65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.display));
        ASSERT_TRUE(ClearAll());
        Apply({dir, InstallAllUsers, 6, 1, c.version});
        WriteRegistrationValues(m_options);
        const HKEY lm = HKEY_LOCAL_MACHINE;
        for (const RegEntry& v : {RegEntry{lm, kUninstallEntry, L"DisplayVersion", REG_SZ, c.display, 0},
                                  RegEntry{lm, kUninstallEntry, L"VersionMajor", REG_SZ, c.major, 0},
                                  RegEntry{lm, kUninstallEntry, L"VersionMinor", REG_SZ, c.minor, 0},
                                  RegEntry{lm, kUninstallEntry, L"MajorVersion", REG_DWORD, L"", c.version.major},
                                  RegEntry{lm, kUninstallEntry, L"MinorVersion", REG_DWORD, L"", c.version.minor}})
            EXPECT_EQ(ReadBack(v), Render(v)) << Label(v);
    }
}

TEST_F(SystemRegistration, AValueThatCannotBeWrittenIsSkippedAndTheRestFollows) {
    // A volatile key cannot get a lasting subkey: the ProgID's command and the associations
    // fail, everything else must still be written.
    for (const wchar_t* volatileKey : {L"Glintora.7", L"SOFTWARE\\Morvane\\Glintora 7\\Capabilities"}) {
        const HKEY root = volatileKey[0] == L'G' ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(root, volatileKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    const std::wstring dir = L"C:\\Program Files\\Glintora 7";
    Apply({dir, InstallAllUsers, 6, 1});
    WriteRegistrationValues(m_options);
    std::vector<RegEntry> expected;
    for (const RegEntry& v : ExpectedValues(dir, RegistrationExpectation{}))
        if (v.key != kProgIdCommand && v.key != kAssociations) expected.push_back(v);
    ExpectExactly(expected);
}

TEST_F(SystemRegistration, PortableOrFolderlessInstallationRegistersNothing) {
    const struct {
        const char* name;
        InstallType installType;
        bool folder;
    } cases[] = {
        {"portable", InstallPortable, true},
        {"no installation folder", InstallAllUsers, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glt::test::TempDir tmp;
        const std::wstring dir = MakeInstallFolder(tmp);
        ASSERT_FALSE(dir.empty());
        const std::wstring log = tmp.Path(L"thumbnail.log");
        ScopedVariable logTo(glt::test::kThumbnailLogVariable, log);
        Apply({c.folder ? dir : L"", c.installType, 6, 1});
        RegisterWithSystem(m_options);
        EXPECT_EQ(PresentValues(), std::set<std::string>{});
        for (const RegPlace& tree : RegistrationKeyPlaces())
            EXPECT_FALSE(glt::test::ReadRegTree(tree.root, tree.subkey).exists) << Narrow(tree.subkey);
        Sleep(kNoRegistrationWaitMs);
        EXPECT_EQ(glt::test::ReadThumbnailRecords(log).size(), 0u);
    }
}

}  // namespace
