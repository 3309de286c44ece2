// The uninstallation's removal of the default shortcuts and program groups of every user: the
// machine's shell folders of this Wine prefix and those of a user hive loaded for the test
// (serial: the shortcuts it deletes by their fixed names are made by the test and checked to be
// gone again).
#include "uninstall/uninstall_sequence.h"

#include "core/known_folders.h"
#include "core/registry.h"

#include "support/file_tree.h"
#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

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

}  // namespace
