/*
 * Reads a registry key with all its subkeys and values into a RegTree, writes such a tree back,
 * and uses the two to save a key when constructed and restore it when destroyed. SavedRegTree
 * records the tree and which keys above it were missing. Its destructor clears the key, then
 * either rewrites the saved tree or deletes those keys above it. It finally reads the key again
 * and adds a test failure if that differs from what was saved. LoadedUserHive saves a test key to
 * a hive file and loads it under HKEY_USERS.
 */
#include "support/registry_tree.h"

#include "core/process.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace glt::test {

namespace {

std::wstring Join(const std::wstring& parent, const std::wstring& name) {
    return parent.empty() ? name : parent + L"\\" + name;
}

void ReadKey(HKEY key, const std::wstring& relative, RegTree& tree, REGSAM view) {
    // The key is recorded even when it has no values, so WriteTree recreates empty keys too.
    tree.keys.insert(relative);
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD nameChars = 16384;
        DWORD type = REG_NONE;
        DWORD bytes = 0;
        if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
        RegData data;
        data.type = type;
        data.bytes.resize(bytes);
        // The first call overwrote nameChars with the name's length, so it is reset before the
        // data read.
        nameChars = 16384;
        if (RegEnumValueW(key, index, name, &nameChars, nullptr, &type, data.bytes.data(), &bytes) == ERROR_SUCCESS) {
            data.bytes.resize(bytes);
            // A value whose second read fails, for example because it grew in between, is left out
            // of the tree.
            tree.values[{relative, std::wstring(name, nameChars)}] = std::move(data);
        }
    }
    std::vector<std::wstring> subkeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[512];
        DWORD nameChars = 512;
        if (RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name, nameChars);
    }
    for (const auto& name : subkeys) {
        HKEY sub = nullptr;
        // A subkey that cannot be opened is skipped, which leaves it and everything below it out
        // of the tree.
        if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ | view, &sub) != ERROR_SUCCESS) continue;
        ReadKey(sub, Join(relative, name), tree, view);
        RegCloseKey(sub);
    }
}

bool WriteTree(HKEY root, const std::wstring& subkey, const RegTree& tree) {
    bool ok = true;
    // Keys are created before values are set, so each open for setting finds its key. A failure is
    // remembered, but everything else is still written.
    for (const auto& relative : tree.keys) {
        HKEY key = nullptr;
        ok &= RegCreateKeyExW(root, Join(subkey, relative).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
              ERROR_SUCCESS;
        if (key) RegCloseKey(key);
    }
    for (const auto& [where, data] : tree.values) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, Join(subkey, where.first).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
            ok = false;
            continue;
        }
        ok &= RegSetValueExW(key, where.second.c_str(), 0, data.type, data.bytes.data(),
                             static_cast<DWORD>(data.bytes.size())) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    return ok;
}

}  // namespace

bool KeyExists(HKEY root, const std::wstring& subkey, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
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

std::optional<std::wstring> ReadText(HKEY root, const std::wstring& subkey, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    wchar_t buffer[2048] = {};
    // One wchar_t is held back so the zeroed buffer always ends in a NUL, even when the stored
    // text has none. Longer data makes the query fail and yields no value.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(buffer);
}

RegTree ReadRegTree(HKEY root, const std::wstring& subkey, REGSAM view) {
    RegTree tree;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return tree;
    tree.exists = true;
    ReadKey(key, L"", tree, view);
    RegCloseKey(key);
    return tree;
}

SavedRegTree::SavedRegTree(HKEY root, std::wstring subkey) : m_root(root), m_subkey(std::move(subkey)) {
    // Walks up from the nearest parent: for A\B\C it checks A\B, then A, and stops at the first
    // key that exists. m_missingAbove therefore holds, deepest first, only the keys the destructor
    // may have to remove.
    for (size_t at = m_subkey.rfind(L'\\'); at != std::wstring::npos && at > 0; at = m_subkey.rfind(L'\\', at - 1)) {
        std::wstring above = m_subkey.substr(0, at);
        if (KeyExists(m_root, above, kOwnView)) break;
        m_missingAbove.push_back(above);
    }
    m_saved = ReadRegTree(m_root, m_subkey);
}

SavedRegTree::~SavedRegTree() {
    // Clearing first removes whatever the test added, so the rewrite restores exactly the saved
    // tree rather than merging into the current one.
    Clear();
    if (m_saved.exists) {
        if (!WriteTree(m_root, m_subkey, m_saved)) ADD_FAILURE() << "could not put back " << Narrow(m_subkey);
    } else {
        // RegDeleteKeyW leaves a key that has subkeys: a key above that something else now uses stays.
        for (const auto& above : m_missingAbove) RegDeleteKeyW(m_root, above.c_str());
    }
    // The comparison includes exists, so a key that should be absent but is still present also
    // fails.
    if (!(ReadRegTree(m_root, m_subkey) == m_saved)) ADD_FAILURE() << "not put back as it was: " << Narrow(m_subkey);
}

bool SavedRegTree::Clear() const {
    const LSTATUS status = RegDeleteTreeW(m_root, m_subkey.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
    RegDeleteKeyW(m_root, m_subkey.c_str());
    // Success is judged only by whether the key is gone afterwards, and a not-found status from
    // the tree deletion counts as already cleared.
    return !KeyExists(m_root, m_subkey, kOwnView);
}

SavedRegTrees::SavedRegTrees(const std::vector<RegPlace>& places) {
    for (const RegPlace& place : places) m_trees.push_back(std::make_unique<SavedRegTree>(place.root, place.subkey));
}

bool SavedRegTrees::Clear() const {
    bool cleared = true;
    // Every tree is cleared even after one fails, so a single stuck key does not leave the others
    // in place.
    for (const auto& tree : m_trees) cleared &= tree->Clear();
    return cleared;
}

std::wstring SavedRegTrees::Present() const {
    std::wstring present;
    for (const auto& tree : m_trees)
        if (KeyExists(tree->root(), tree->subkey(), kOwnView)) present += tree->subkey() + L" ";
    return present;
}

LoadedUserHive::LoadedUserHive(const TempDir& dir)
    : m_name(L"GlintoraTests.Hive." + std::to_wstring(GetCurrentProcessId())) {
    const std::wstring file = dir.Path(L"user.hive");
    // Saving and loading hives are privileges that an administrator holds but has to enable.
    HANDLE token = nullptr;
    // Without the token the hive is neither saved nor loaded, loaded() stays false, and no test
    // failure is added.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    const bool enabled = EnablePrivilege(token, SE_BACKUP_NAME, true) && EnablePrivilege(token, SE_RESTORE_NAME, true);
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
    // The hive name carries the process id, so test processes running at the same time load under
    // different names.
    const LSTATUS loaded = RegLoadKeyW(HKEY_USERS, m_name.c_str(), file.c_str());
    m_loaded = loaded == ERROR_SUCCESS;
    if (!m_loaded) ADD_FAILURE() << "RegLoadKeyW: " << loaded;
}

LoadedUserHive::~LoadedUserHive() {
    if (m_loaded) RegUnLoadKeyW(HKEY_USERS, m_name.c_str());
}

}  // namespace glt::test
