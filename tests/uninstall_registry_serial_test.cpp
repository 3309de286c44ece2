// The uninstallation's removal of the product's registry entries, against the machine's real
// keys and a user hive loaded for the test (serial: every key it touches is saved first and put
// back as it was).
#include "uninstall/uninstall_sequence.h"

#include "core/registry.h"
#include "core/setup_options.h"
#include "install/system_registration.h"

#include "support/options.h"
#include "support/product_keys.h"
#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// Every key that the registration writes or the clean-up removes, saved for the test.
class RegistryCleanUp : public ::testing::Test {
protected:
    // The hive must be loaded before anything is saved, because two of the saved places are paths
    // inside it built by m_hive.Key. A failed assertion here ends the test before any key is saved
    // or cleared.
    void SetUp() override {
        ASSERT_TRUE(m_hive.loaded());
        // Saves every tree the registration writes or the clean-up deletes. This includes a
        // sibling uninstall entry of another program and the hive's own maker and open-with keys,
        // so any test may touch them.
        m_saved = std::make_unique<SavedRegTrees>(std::vector<RegPlace>{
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
        });
        // Each test starts with none of the saved places present. If clearing fails, the message
        // names what Present still reports.
        ASSERT_TRUE(m_saved->Clear()) << Narrow(m_saved->Present());
    }

    // Each test builds its expected keys from these same names: "Glintora 7" below kMakerKey, and
    // Applications\Glintr7.exe below the classes root.
    static void Remove() { RemoveRegistryEntries(L"Morvane", L"Glintora 7", L"Glintora 7", L"Glintr7.exe"); }

    // Members are built in this order, so the hive gets an existing folder. m_saved is declared
    // last and is therefore destroyed first, while the hive is still loaded.
    TempDir m_dir;
    LoadedUserHive m_hive{m_dir};
    std::unique_ptr<SavedRegTrees> m_saved;
};

TEST_F(RegistryCleanUp, WhatTheRegistrationWroteIsGone) {
    SetupOptions options = StartupOptions();
    options.installDir = L"C:\\Program Files\\Glintora 7";
    options.installType = InstallAllUsers;
    options.productVersion = {7, 1, 3, 0};
    SetWindowsVersion(options, 6, 1);
    // With an all-users installation the registration writes the machine-wide keys. The class-root
    // keys below are then written by hand, as the product would write them for itself.
    WriteRegistrationValues(options);
    // What the product registers for itself.
    ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, L"GT7.Document\\shell\\open\\command", nullptr, L"x"));
    // Another program's value beside the product's own, so the test can show that only
    // "Glintora.7" is removed from this key.
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kRegistered, L"GlintoraTests.Other", L"kept"));
    // These preconditions make the absence checked after Remove prove a removal rather than a key
    // that never existed.
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry, kOwnView));
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe", kOwnView));

    Remove();

    for (const RegPlace& p : {RegPlace{HKEY_LOCAL_MACHINE, kMakerKey}, RegPlace{HKEY_LOCAL_MACHINE, kUninstallEntry},
                              RegPlace{HKEY_LOCAL_MACHINE, kAppPath}, RegPlace{HKEY_LOCAL_MACHINE, kOpenWithKey},
                              RegPlace{HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
                              RegPlace{HKEY_CLASSES_ROOT, L"Glintora.7"}, RegPlace{HKEY_CLASSES_ROOT, L"GT7.Document"}})
        EXPECT_FALSE(KeyExists(p.root, p.subkey, kOwnView)) << "still there: " << Narrow(p.subkey);
    EXPECT_FALSE(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"Glintora.7").has_value());
    // value_or turns a removed value into the readable text "(gone)" in the failure message.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kRegistered, L"GlintoraTests.Other").value_or(L"(gone)"), L"kept");
}

TEST_F(RegistryCleanUp, TheMakerKeyGoesOnlyWhenNoOtherProductIsLeftInIt) {
    // In each place the clean-up visits: the machine, the current user and a loaded user hive.
    const std::vector<RegPlace> makers = {
        {HKEY_LOCAL_MACHINE, kMakerKey}, {HKEY_CURRENT_USER, kMakerKey}, {HKEY_USERS, m_hive.Key(kMakerKey)}};
    for (bool otherProduct : {false, true}) {
        SCOPED_TRACE(otherProduct ? "another product beside" : "this product alone");
        for (const RegPlace& m : makers) {
            ASSERT_TRUE(MakeKey(m.root, m.subkey + L"\\Glintora 7\\Capabilities\\FileAssociations"));
            ASSERT_TRUE(WriteRegString(m.root, m.subkey + L"\\Glintora 7", L"Path", L"C:\\Glintora 7"));
            ASSERT_TRUE(WriteRegString(m.root, m.subkey, L"Owner", L"maker's own value"));
            if (otherProduct) {
                ASSERT_TRUE(WriteRegString(m.root, m.subkey + L"\\Glintora 6", L"Path", L"C:\\G6"));
            }
        }
        Remove();
        for (const RegPlace& m : makers) {
            SCOPED_TRACE(Narrow(m.subkey));
            EXPECT_FALSE(KeyExists(m.root, m.subkey + L"\\Glintora 7", kOwnView));
            // The maker key survives exactly when another product's subkey is left in it. Its own
            // value survives with it.
            EXPECT_EQ(KeyExists(m.root, m.subkey, kOwnView), otherProduct);
            if (otherProduct) {
                EXPECT_EQ(ReadText(m.root, m.subkey, L"Owner").value_or(L"(gone)"), L"maker's own value");
                EXPECT_EQ(ReadText(m.root, m.subkey + L"\\Glintora 6", L"Path").value_or(L"(gone)"), L"C:\\G6");
                DeleteRegTree(m.root, m.subkey);
            }
        }
    }
}

// Both the loaded hive and the current user get the open-with key with a nested command, so the
// removal must take whole trees in each place.
TEST_F(RegistryCleanUp, EveryLoadedUserHiveLosesTheOpenWithEntry) {
    for (const RegPlace& p :
         {RegPlace{HKEY_USERS, m_hive.Key(kOpenWithKey)}, RegPlace{HKEY_CURRENT_USER, kOpenWithKey}})
        ASSERT_TRUE(WriteRegString(p.root, p.subkey + L"\\shell\\open\\command", nullptr, L"x"));
    // Another application's entry beside it must survive.
    ASSERT_TRUE(MakeKey(HKEY_USERS, m_hive.Key(L"SOFTWARE\\Classes\\Applications\\Other.exe")));
    Remove();
    EXPECT_FALSE(KeyExists(HKEY_USERS, m_hive.Key(kOpenWithKey), kOwnView));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kOpenWithKey, kOwnView));
    EXPECT_TRUE(KeyExists(HKEY_USERS, m_hive.Key(L"SOFTWARE\\Classes\\Applications\\Other.exe"), kOwnView));
}

// An uninstall entry that still has a subkey is left whole, DisplayName included. The other
// program's entry under the same parent must stay too.
TEST_F(RegistryCleanUp, AnUninstallEntryWithSubkeysStays) {
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kUninstallEntry, L"DisplayName", L"Glintora 7"));
    ASSERT_TRUE(MakeKey(HKEY_LOCAL_MACHINE, std::wstring(kUninstallEntry) + L"\\Component"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, std::wstring(kUninstallParent) + L"\\GlintoraTests.Other",
                               L"DisplayName", L"Other"));
    Remove();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallEntry) + L"\\Component", kOwnView));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kUninstallEntry, L"DisplayName").value_or(L"(gone)"), L"Glintora 7");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallParent) + L"\\GlintoraTests.Other", kOwnView));
}

}  // namespace
