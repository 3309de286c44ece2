// Deleting registry keys for the uninstallation: a tree with every level and sibling below it,
// and a key only when it holds no subkey. Against keys of the test's own below HKEY_CURRENT_USER.
#include "uninstall/uninstall_sequence.h"

#include "core/registry.h"

#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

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

}  // namespace
