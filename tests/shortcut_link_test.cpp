// Shell links written into private folders by CreateShortcut and read back through the shell:
// what is stored, what is logged, and what is refused. The program group is in
// program_group_test, the real shell folders in shortcuts_serial_test.
#include "install/shortcuts.h"

#include "core/installation_log.h"
#include "core/setup_options.h"

#include "support/messages.h"
#include "support/shell_links.h"
#include "support/shortcut_stage.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

const HRESULT kTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

// A path of exactly length characters below folder, in components the file system takes.
std::wstring PathOfLength(const std::wstring& folder, size_t length, const std::wstring& extension = L"") {
    std::wstring path = folder;
    while (path.size() + 1 + 200 + extension.size() < length) path += L"\\" + std::wstring(199, L'd');
    path += L"\\";
    path += std::wstring(length - path.size() - extension.size(), L'n');
    return path + extension;
}

// A folder with an installation folder (holding the product and its help) and a folder for
// the links.
class CreateShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_install = m_dir.Path(L"install");
        m_links = m_dir.Path(L"links");
        ASSERT_TRUE(CreateDirectoryW(m_install.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_links.c_str(), nullptr));
        ASSERT_TRUE(m_dir.WriteFile(L"install\\Glintr7.exe", "MZ"));
        ASSERT_TRUE(m_dir.WriteFile(L"install\\Glintr7Man.chm", "ITSF"));
    }

    std::vector<std::wstring> Log() const { return ReadLogLines(m_install + L"\\GltUnInst.log"); }

    AnsweredBoxes m_state;
    TempDir m_dir;
    std::wstring m_install, m_links;
};

TEST_F(CreateShortcutTest, WritesTheLinkAsAskedAndLogsIt) {
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    const std::wstring pictures = m_dir.path();
    struct Case {
        const char* what;
        std::wstring target;
        std::wstring description;
        int showCommand;
        const wchar_t* arguments;
        const wchar_t* workingFolder;
        std::wstring storedTarget;
    };
    const Case cases[] = {
        {"plain, as the installation asks", exe, L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"quoted", L"\"" + exe + L"\"", L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"leading quote only", L"\"" + exe, L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"trailing quote only", exe + L"\"", L"", SW_SHOWNORMAL, nullptr, nullptr, exe},
        {"everything given", exe, L"Capture d'\u00e9cran", SW_SHOWMAXIMIZED, L"-regonly", pictures.c_str(), exe},
        {"minimised", m_install + L"\\Glintr7Man.chm", L"Aide", SW_SHOWMINNOACTIVE, L"", m_install.c_str(),
         m_install + L"\\Glintr7Man.chm"},
    };
    std::vector<std::wstring> expectedLog;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring link = m_links + L"\\link" + std::to_wstring(++n) + L".lnk";
        EXPECT_EQ(CreateShortcut(c.target, link, c.description, c.showCommand, c.arguments, c.workingFolder, m_install),
                  S_OK);
        expectedLog.push_back(kShellLink + link);

        const auto read = ReadShellLink(link);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Narrow(read->target), Narrow(c.storedTarget));
        EXPECT_EQ(Narrow(read->description), Narrow(c.description));
        EXPECT_EQ(read->showCommand, c.showCommand);
        EXPECT_EQ(Narrow(read->arguments), Narrow(c.arguments ? c.arguments : L""));
        EXPECT_EQ(Narrow(read->workingFolder), Narrow(c.workingFolder ? c.workingFolder : L""));
    }
    EXPECT_EQ(Log(), expectedLog);
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

TEST_F(CreateShortcutTest, ReplacesAnEarlierLinkOfTheSameName) {
    const std::wstring link = m_links + L"\\Glintora 7.lnk";
    ASSERT_EQ(CreateShortcut(m_install + L"\\Glintr7Man.chm", link, L"old", SW_SHOWNORMAL, nullptr, nullptr, m_install),
              S_OK);
    ASSERT_EQ(CreateShortcut(m_install + L"\\Glintr7.exe", link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install),
              S_OK);
    const auto read = ReadShellLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(Narrow(read->target), Narrow(m_install + L"\\Glintr7.exe"));
    EXPECT_EQ(Narrow(read->description), "");
}

TEST_F(CreateShortcutTest, RefusesPathsLongerThanItsBuffersWithoutAnyTrace) {
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    struct Case {
        size_t targetLength;  // 0: the product
        size_t linkLength;    // 0: a short one
        bool accepted;
    };
    const Case cases[] = {
        {511, 0, true}, {512, 0, false}, {0, 259, true}, {0, 260, false}, {512, 260, false},
    };
    std::vector<std::wstring> expectedLog;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.targetLength << ", link " << c.linkLength);
        const std::wstring target = c.targetLength ? PathOfLength(m_install, c.targetLength) : exe;
        const std::wstring link = c.linkLength
                                      ? PathOfLength(m_links + L"\\" + std::to_wstring(++n), c.linkLength, L".lnk")
                                      : m_links + L"\\short" + std::to_wstring(++n) + L".lnk";
        ASSERT_EQ(target.size(), c.targetLength ? c.targetLength : exe.size());
        if (c.linkLength) {
            ASSERT_EQ(link.size(), c.linkLength);
        }
        // The link's folder exists: only the length can stop it.
        const std::wstring folder = link.substr(0, link.rfind(L'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(Exists(folder));

        const HRESULT hr = CreateShortcut(target, link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install);
        if (c.accepted) {
            EXPECT_EQ(hr, S_OK);
            EXPECT_TRUE(Exists(link));
            expectedLog.push_back(kShellLink + link);
        } else {
            EXPECT_EQ(hr, kTooLong);
            EXPECT_FALSE(Exists(link));
        }
        EXPECT_EQ(Log(), expectedLog);
    }
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

TEST_F(CreateShortcutTest, ALinkThatCannotBeSavedIsNotLogged) {
    ASSERT_TRUE(m_dir.WriteFile(L"links\\plain file", "x"));
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    const std::wstring linkPaths[] = {
        m_links + L"\\no such folder\\Glintora 7.lnk",
        m_links + L"\\plain file\\Glintora 7.lnk",
        L"",
    };
    for (const std::wstring& link : linkPaths) {
        SCOPED_TRACE(Narrow(link));
        EXPECT_TRUE(FAILED(CreateShortcut(exe, link, L"", SW_SHOWNORMAL, nullptr, nullptr, m_install)));
        if (!link.empty()) {
            EXPECT_FALSE(Exists(link));
        }
    }
    EXPECT_FALSE(Exists(m_install + L"\\GltUnInst.log"));
    EXPECT_TRUE(m_state.BoxTexts().empty());
}

TEST_F(CreateShortcutTest, AFailingSetPathIsShownInEveryModeAndTheLinkStillMade) {
    // A target of blanks only is one that the shell link object refuses; find out first that
    // it does so here, so that the test shows the program's answer to a real failure.
    const std::wstring blanks = L"   ";
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        IShellLinkW* probe = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&probe)),
                  S_OK);
        const HRESULT refused = probe->SetPath(blanks.c_str());
        probe->Release();
        CoUninitialize();
        if (SUCCEEDED(refused)) GTEST_SKIP() << "SetPath takes a target of blanks on this system";
    }

    const int modes[] = {UiInteractive, UiSilent, UiSilentFinish};
    std::vector<std::wstring> expectedLog;
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        const size_t before = m_state.Boxes().size();
        const std::wstring link = m_links + L"\\mode" + std::to_wstring(mode) + L".lnk";
        // Quoted, so that the quotes are gone before the shell sees the blanks.
        EXPECT_EQ(CreateShortcut(L"\"" + blanks + L"\"", link, L"kept", SW_SHOWMAXIMIZED, L"-a", m_install.c_str(),
                                 m_install),
                  S_OK);
        const auto boxes = m_state.Boxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(Narrow(boxes.back().text), "SetPath failed!");
        EXPECT_EQ(Narrow(boxes.back().caption), Narrow(kCaption));
        EXPECT_EQ(boxes.back().buttons, std::vector<int>{IDOK});
        // Wine shows a blank icon control in a box without icon: no system icon is what counts.
        EXPECT_TRUE(!boxes.back().hasIcon || boxes.back().icon == L"other") << Narrow(boxes.back().icon);

        // The rest of the request went through, and the saved link is logged.
        const auto read = ReadShellLink(link);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Narrow(read->description), "kept");
        EXPECT_EQ(read->showCommand, SW_SHOWMAXIMIZED);
        EXPECT_EQ(Narrow(read->arguments), "-a");
        EXPECT_EQ(Narrow(read->workingFolder), Narrow(m_install));
        expectedLog.push_back(kShellLink + link);
    }
    EXPECT_EQ(Log(), expectedLog);
}

// Ends the thread's apartment to count it, and puts it back.
TEST_F(CreateShortcutTest, InitialisesComOnceAndLeavesItInitialised) {
    const std::wstring exe = m_install + L"\\Glintr7.exe";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(CreateShortcut(exe, m_links + L"\\c" + std::to_wstring(i) + L".lnk", L"", SW_SHOWNORMAL, nullptr,
                                 nullptr, m_install),
                  S_OK);
    // Still in the single-threaded apartment of the first call...
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // ...held once: one release ends it, whatever the number of shortcuts made.
    CoUninitialize();
    const HRESULT afterOneRelease = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(afterOneRelease, S_OK);
    if (SUCCEEDED(afterOneRelease)) CoUninitialize();
    // Whatever happened, the thread gets its apartment back for the shortcuts made after this.
    while (CoInitialize(nullptr) == RPC_E_CHANGED_MODE) CoUninitialize();
    EXPECT_EQ(CreateShortcut(exe, m_links + L"\\after.lnk", L"", SW_SHOWNORMAL, nullptr, nullptr, m_install), S_OK);
}

}  // namespace
