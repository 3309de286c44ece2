#include "support/shortcut_stage.h"

#include "core/installation_log.h"

#include "support/shell_links.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <utility>

namespace glt::test {

Stage::Stage() {
    // Each startup folder lies inside its programs folder, and MakeFolders creates the shared
    // parents along the way.
    const std::pair<int, const wchar_t*> standIns[] = {
        {CSIDL_COMMON_PROGRAMS, L"common\\Programs"},
        {CSIDL_COMMON_DESKTOPDIRECTORY, L"common\\Desktop"},
        {CSIDL_COMMON_STARTUP, L"common\\Programs\\StartUp"},
        {CSIDL_PROGRAMS, L"user\\Programs"},
        {CSIDL_DESKTOP, L"user\\Desktop"},
        {CSIDL_STARTUP, L"user\\Programs\\StartUp"},
        {CSIDL_MYPICTURES, L"user\\Pictures"},
    };
    for (const auto& [csidl, relative] : standIns) m_folders[csidl] = MakeFolders(relative);
    m_install = MakeFolders(L"Program Files\\Glintora 7");
    options.installDir = m_install;
    options.groupName = L"Glintora 7";
    options.uiMode = UiSilent;
}

KnownFolderLookup Stage::Lookup() {
    // The callback captures this, so the Stage must outlive it. An unknown CSIDL gives an empty
    // path but is still recorded.
    return [this](int csidl) {
        m_asked.push_back(csidl);
        auto found = m_folders.find(csidl);
        return found == m_folders.end() ? std::wstring() : found->second;
    };
}

std::vector<std::wstring> Stage::Log() const { return ReadLogLines(m_install + L"\\GltUnInst.log"); }

std::vector<std::wstring> Stage::Links() const { return FindLinks(m_dir.path()); }

// Creates each level in turn and ignores failures for levels that already exist.
// "user\Programs\StartUp" creates user, then user\Programs, then StartUp, and returns the last; at
// npos, substr takes the rest.
std::wstring Stage::MakeFolders(const std::wstring& relative) {
    std::wstring path = m_dir.path();
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find(L'\\', start);
        path += L"\\" + relative.substr(start, end - start);
        CreateDirectoryW(path.c_str(), nullptr);
        if (end == std::wstring::npos) return path;
        start = end + 1;
    }
}

void ExpectProductLink(const Stage& stage, const std::wstring& link) {
    SCOPED_TRACE(Narrow(link));
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(stage.install() + L"\\Glintr7.exe"));
    EXPECT_EQ(Narrow(read->workingFolder), Narrow(stage.Folder(CSIDL_MYPICTURES)));
    EXPECT_EQ(Narrow(read->description), "");
    EXPECT_EQ(Narrow(read->arguments), "");
    EXPECT_EQ(read->showCommand, SW_SHOWNORMAL);
}

void ExpectHelpLink(const Stage& stage, const std::wstring& link) {
    SCOPED_TRACE(Narrow(link));
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(stage.install() + L"\\Glintr7Man.chm"));
    EXPECT_EQ(Narrow(read->workingFolder), "");
    EXPECT_EQ(Narrow(read->description), "");
    EXPECT_EQ(Narrow(read->arguments), "");
    EXPECT_EQ(read->showCommand, SW_SHOWNORMAL);
}

void ExpectNothingInTheRoots(const std::wstring& groupName) {
    // Checks both "C:\" and "\", the root of the current drive. A stray is removed after the
    // failure so that later tests start clean.
    for (const wchar_t* root : {L"C:\\", L"\\"}) {
        for (const std::wstring& name : {groupName, std::wstring(L"Glintora 7.lnk")}) {
            const std::wstring stray = root + name;
            EXPECT_FALSE(Exists(stray)) << Narrow(stray);
            if (IsFolder(stray))
                RemoveTree(stray);
            else if (Exists(stray))
                DeleteFileW(stray.c_str());
        }
    }
}

// The process ID keeps the name distinct between test processes running at the same time.
std::wstring UniqueGroupName() { return L"glt-tests-group." + std::to_wstring(GetCurrentProcessId()); }

std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::wstring> ShellLinkLines(const std::vector<std::wstring>& links) {
    std::vector<std::wstring> lines;
    // Each link gets the kShellLink prefix, giving the lines the installation log is expected to
    // hold.
    for (const auto& link : links) lines.push_back(kShellLink + link);
    return lines;
}

}  // namespace glt::test
