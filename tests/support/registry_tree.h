// Whole registry keys for tests that must touch the machine's real keys: read a key with
// everything below it, and put it back exactly as it was at the end.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace glt::test {

class TempDir;

struct RegData {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const RegData&) const = default;
};

// A key and everything below it. Paths are relative to the key ("" is the key itself); the
// default value has the empty name.
struct RegTree {
    bool exists = false;
    std::set<std::wstring> keys;
    std::map<std::pair<std::wstring, std::wstring>, RegData> values;  // (key, value name) -> data
    bool operator==(const RegTree&) const = default;
};

// view: kOwnView for the test program's own view of the registry, KEY_WOW64_64KEY for the one
// that 64-bit Windows shows, whichever build the test is.
inline constexpr REGSAM kOwnView = 0;
RegTree ReadRegTree(HKEY root, const std::wstring& subkey, REGSAM view = kOwnView);

// The view is named at every call: the scenarios' KeyExists is the 64-bit view's.
bool KeyExists(HKEY root, const std::wstring& subkey, REGSAM view);
// Creates the key and the keys above it; true when it is there.
bool MakeKey(HKEY root, const std::wstring& subkey);
// The value's text, or none when it (or its key) is missing. A null name is the default value.
std::optional<std::wstring> ReadText(HKEY root, const std::wstring& subkey, const wchar_t* name);

// A key by its root and path.
struct RegPlace {
    HKEY root;
    std::wstring subkey;
};

// Saves the key's tree, and which of the keys above it did not exist, at construction; at
// destruction deletes whatever is there now and puts back the saved tree, or removes the key
// and those missing keys above it again (when nothing else has come to live in them).
class SavedRegTree {
public:
    SavedRegTree(HKEY root, std::wstring subkey);
    ~SavedRegTree();
    SavedRegTree(const SavedRegTree&) = delete;
    SavedRegTree& operator=(const SavedRegTree&) = delete;

    // Deletes the key with everything below it now; true when it is gone.
    bool Clear() const;
    HKEY root() const { return m_root; }
    const std::wstring& subkey() const { return m_subkey; }

private:
    HKEY m_root;
    std::wstring m_subkey;
    std::vector<std::wstring> m_missingAbove;  // deepest first
    RegTree m_saved;
};

// Several keys saved as SavedRegTree saves one, put back in the order they were named.
class SavedRegTrees {
public:
    explicit SavedRegTrees(const std::vector<RegPlace>& places);
    SavedRegTrees(const SavedRegTrees&) = delete;
    SavedRegTrees& operator=(const SavedRegTrees&) = delete;

    // Deletes every key now; true when all are gone.
    bool Clear() const;
    // The paths of the keys that are there now, for a message.
    std::wstring Present() const;

private:
    std::vector<std::unique_ptr<SavedRegTree>> m_trees;
};

// A user profile hive of the test's own, saved into its folder and loaded under HKEY_USERS as
// Windows loads the hive of a user who is logged on; unloaded at the end.
class LoadedUserHive {
public:
    explicit LoadedUserHive(const TempDir& dir);
    ~LoadedUserHive();
    LoadedUserHive(const LoadedUserHive&) = delete;
    LoadedUserHive& operator=(const LoadedUserHive&) = delete;

    bool loaded() const { return m_loaded; }
    // A path below the hive, relative to HKEY_USERS.
    std::wstring Key(const std::wstring& relative) const { return m_name + L"\\" + relative; }

private:
    std::wstring m_name;
    bool m_loaded = false;
};

}  // namespace glt::test
