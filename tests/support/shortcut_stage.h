// The installation's shortcuts made below folders of a test that stand for the shell's folders,
// and what the shortcut tests expect of them.
#pragma once

#include "core/setup_options.h"
#include "install/shortcuts.h"

#include "support/options.h"
#include "support/test_support.h"

#include <map>
#include <string>
#include <vector>

namespace glt::test {

// Every box is recorded and answered with OK.
class AnsweredBoxes {
public:
    AnsweredBoxes() = default;
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const RecordedBox& box : m_boxes.Boxes()) texts.push_back(box.text);
        return texts;
    }
    std::vector<RecordedBox> Boxes() const { return m_boxes.Boxes(); }

private:
    MessageBoxAnswerer m_boxes{GetCurrentProcessId(), std::vector<int>(50, IDOK)};
};

// The shell's folders, stood for by folders of a private folder; the lookup records what is
// asked. Each stage is one installation.
class Stage {
public:
    Stage();

    // The options of this installation.
    SetupOptions options = StartupOptions();

    // The folder the lookup gives for csidl from now on.
    void SetFolder(int csidl, const std::wstring& folder) { m_folders[csidl] = folder; }
    std::wstring Folder(int csidl) const { return m_folders.at(csidl); }
    const std::wstring& path() const { return m_dir.path(); }
    const std::wstring& install() const { return m_install; }

    KnownFolderLookup Lookup();
    const std::vector<int>& Asked() const { return m_asked; }

    // The installation's log, and every link below the stage's folder.
    std::vector<std::wstring> Log() const;
    std::vector<std::wstring> Links() const;

private:
    // Makes the folders of the relative path below the stage's folder; the last one's path.
    std::wstring MakeFolders(const std::wstring& relative);

    TempDir m_dir;
    std::map<int, std::wstring> m_folders;
    std::wstring m_install;
    std::vector<int> m_asked;
};

// What every product shortcut of the installation holds; the help shortcut, its own.
void ExpectProductLink(const Stage& stage, const std::wstring& link);
void ExpectHelpLink(const Stage& stage, const std::wstring& link);

// A group or a shortcut made from a folder that the shell could not name lands in the root of
// a drive: found there, it fails the test and is removed.
void ExpectNothingInTheRoots(const std::wstring& groupName);

// A group name that no other program uses, so that a stray one is this test's own.
std::wstring UniqueGroupName();

std::vector<std::wstring> Sorted(std::vector<std::wstring> v);

// The log lines of the links, in their order.
std::vector<std::wstring> ShellLinkLines(const std::vector<std::wstring>& links);

}  // namespace glt::test
