// The install sequence on real folders, where it touches neither the registry nor the start
// menu (a portable installation), and the install driver's version and group rules.
#include "install/install_sequence.h"
#include "app/install_driver.h"
#include "core/known_folders.h"
#include "core/process.h"
#include "core/setup_options.h"

#include "support/file_tree.h"
#include "support/options.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdlib>

namespace {

using namespace glt::test;

// Each test gets a fresh temporary folder holding a Payload tree of six files, and options for a
// fresh portable installation from Payload into Out\Glintora 7. Each test writes the payload's own
// GltUnInst.log itself, so it decides which entries the sequence reads.
class InstallSequence : public ::testing::Test {
protected:
    void SetUp() override {
        // An sfxname taken from the environment or left by an earlier test would make the sequence
        // look for configuration beside that archive, so it is cleared before every test and again
        // after it.
        _wputenv(L"sfxname=");
        CreateDirectoryW(m_dir.Path(L"Payload").c_str(), nullptr);
        CreateDirectoryW(m_dir.Path(L"Payload\\lang").c_str(), nullptr);
        CreateDirectoryW(m_dir.Path(L"Payload\\x64").c_str(), nullptr);
        CreateDirectoryW(m_dir.Path(L"Out").c_str(), nullptr);
        // Each file holds its own relative name as text, so a later read shows which payload file
        // ended up in which place.
        for (const wchar_t* f : {L"Glintr7.exe", L"HomePage.url", L"lang\\fr.txt", L"lang\\de.txt", L"StartGT7.exe",
                                 L"x64\\ThumbDgl64.dll"})
            ASSERT_TRUE(m_dir.WriteFile(std::wstring(L"Payload\\") + f, Narrow(f)));
        m_options.sourceDir = m_dir.Path(L"Payload");
        m_options.installDir = m_dir.Path(L"Out\\Glintora 7");
        m_options.installType = InstallPortable;
        m_options.freshInstall = 1;
    }
    void TearDown() override { _wputenv(L"sfxname="); }

    TempDir m_dir;
    // Seven entries: a folder, plain copies, a wildcard, the starter, a 64-bit file and an
    // obsolete file with a remark. The text ends without a line end, so a correct run leaves
    // exactly this text plus one "\r\n" in the installed log.
    const std::string m_payloadLog =
        "Make Dir: lang\r\nFile Copy: Glintr7.exe\r\nFile Copy: HomePage.url\r\nFile Copy: lang\\*.txt\r\n"
        "File Copy prt: StartGT7.exe\r\nFile Copy x64: x64\\ThumbDgl64.dll\r\nFile Del: old.dll | gone since 7.1";
    SetupOptions m_options = StartupOptions();
};

TEST_F(InstallSequence, APortableInstallationCopiesThePayloadAndItsLogAndNothingElse) {
    ASSERT_TRUE(m_dir.WriteFile(L"Payload\\GltUnInst.log", m_payloadLog));
    EXPECT_EQ(RunInstallSequence(m_options), 0);
    // The lang\*.txt entry brings both language files, and the x64 entry puts the handler into an
    // x64 subfolder of the installation.
    for (const wchar_t* f : {L"Glintr7.exe", L"HomePage.url", L"lang\\fr.txt", L"lang\\de.txt", L"x64\\ThumbDgl64.dll"})
        EXPECT_EQ(m_dir.ReadFile(std::wstring(L"Out\\Glintora 7\\") + f), Narrow(f)) << Narrow(f);
    EXPECT_EQ(m_dir.ReadFile(L"Out\\StartGT7.exe"), "StartGT7.exe");  // the starter goes above the folder
    // The payload log ends without a line end: the appended empty line ends it, and nothing else
    // (no program group, no shortcut) is recorded.
    EXPECT_EQ(m_dir.ReadFile(L"Out\\Glintora 7\\GltUnInst.log"), m_payloadLog + "\r\n");
    // With sfxname cleared no archive is named, so no configuration counts as carried.
    EXPECT_EQ(m_options.configCarried, 0);
}

TEST_F(InstallSequence, ConfigurationIsCarriedFromBesideTheArchiveOnlyWhenTheArchiveIsNamed) {
    ASSERT_TRUE(m_dir.WriteFile(L"Payload\\GltUnInst.log", m_payloadLog));
    CreateDirectoryW(m_dir.Path(L"Archive").c_str(), nullptr);
    CreateDirectoryW(m_dir.Path(L"Bare").c_str(), nullptr);
    ASSERT_TRUE(m_dir.WriteFile(L"Archive\\Glintr7.ini", "[Capture]\r\nDelay=3\r\n"));
    ASSERT_TRUE(m_dir.WriteFile(L"Archive\\Glintr7.reg", "REGEDIT4\r\n"));
    struct Case {
        const char* name;
        std::wstring sfxname;  // empty: not set
        int configCarried;
        bool iniThere, regThere;
    } cases[] = {
        {"no archive named", L"", 0, false, false},
        {"archive beside the files", m_dir.Path(L"Archive\\Glintora7-setup.exe"), 1, true, true},
        {"archive without them", m_dir.Path(L"Bare\\Glintora7-setup.exe"), 0, false, false},
    };
    // Each case starts from a missing output folder and a zero flag, so an ini, a reg or a 1 left
    // by the previous case cannot pass for this case's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(m_dir.Path(L"Out\\Glintora 7"));
        m_options.configCarried = 0;
        // With an empty value, _wputenv removes the variable, which gives the "not set" of the
        // first case.
        _wputenv((L"sfxname=" + c.sfxname).c_str());
        // The return value is not checked here; only the flag and the carried files are.
        RunInstallSequence(m_options);
        EXPECT_EQ(m_options.configCarried, c.configCarried);
        EXPECT_EQ(m_dir.Exists(L"Out\\Glintora 7\\Glintr7.ini"), c.iniThere);
        EXPECT_EQ(m_dir.Exists(L"Out\\Glintora 7\\Glintr7.reg"), c.regThere);
        if (c.iniThere) {
            EXPECT_EQ(m_dir.ReadFile(L"Out\\Glintora 7\\Glintr7.ini"), "[Capture]\r\nDelay=3\r\n");
        }
    }
}

TEST_F(InstallSequence, AnUpdateRemovesTheEarlierShortcutsGroupAndObsoleteFilesFirst) {
    // The earlier installation in the same folder: its log names a shortcut and its group (in
    // the start menu, where groups are), and a file that the new payload declares obsolete.
    const std::wstring programs = GetKnownFolder(CSIDL_COMMON_PROGRAMS);
    // The common programs folder is the machine's own, not the temporary one, so the process id
    // keeps these names apart from other runs, and the end of the test removes them.
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
    const std::wstring group = programs + L"\\Glintora Tests Old Group " + suffix;
    // This shortcut lies beside the group and no log names it, so the update must leave it in
    // place.
    const std::wstring keep = programs + L"\\Glintora Tests keep " + suffix + L".lnk";
    CreateDirectoryW(m_dir.Path(L"Out\\Glintora 7").c_str(), nullptr);
    ASSERT_TRUE(MakeTree(
        programs, {group.substr(programs.size() + 1) + L"\\", group.substr(programs.size() + 1) + L"\\Glintora 7.lnk",
                   keep.substr(programs.size() + 1)}));
    ASSERT_TRUE(m_dir.WriteFile(L"Out\\Glintora 7\\old.dll", "old"));
    // The earlier log has the shape that a finished installation leaves: entries, an empty line,
    // then the group and its shortcut.
    ASSERT_TRUE(m_dir.WriteFile(L"Out\\Glintora 7\\GltUnInst.log",
                                "File Copy: Glintr7.exe\r\n\r\nMade Dir: " + Narrow(group) +
                                    "\r\nShell Link: " + Narrow(group + L"\\Glintora 7.lnk") + "\r\n"));
    ASSERT_TRUE(m_dir.WriteFile(L"Payload\\GltUnInst.log", m_payloadLog));
    // This run is no fresh installation, so the earlier log in the target folder is read and acted
    // on before the copy.
    m_options.freshInstall = 0;
    RunInstallSequence(m_options);
    // old.dll goes because the new payload log's "File Del: old.dll | gone since 7.1" names it
    // once the remark is cut.
    EXPECT_FALSE(m_dir.Exists(L"Out\\Glintora 7\\old.dll"));
    EXPECT_FALSE(Exists(group));
    EXPECT_TRUE(Exists(keep));
    // The installed log holds only the new payload log and its closing line end; nothing of the
    // earlier log remains.
    EXPECT_EQ(m_dir.ReadFile(L"Out\\Glintora 7\\GltUnInst.log"), m_payloadLog + "\r\n");
    EXPECT_EQ(m_dir.ReadFile(L"Out\\Glintora 7\\Glintr7.exe"), "Glintr7.exe");
    DeleteFileW(keep.c_str());
    RemoveTree(group);
}

TEST(InstallDriver, VersionsCompareByTheirNumber) {
    struct Case {
        unsigned a[4], b[4];
        int order;  // sign of a - b
    } cases[] = {
        {{7, 1, 2, 3}, {7, 1, 2, 4}, -1},  {{7, 1, 2, 3}, {7, 1, 2, 3}, 0},
        {{7, 2, 0, 0}, {7, 1, 99, 99}, 1}, {{7, 1, 100, 0}, {7, 2, 0, 0}, 0},  // a part of 100 or more is not isolated
        {{0, 0, 0, 0}, {1, 0, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        unsigned x = VersionNumber(c.a[0], c.a[1], c.a[2], c.a[3]);
        unsigned y = VersionNumber(c.b[0], c.b[1], c.b[2], c.b[3]);
        // (x > y) - (x < y) turns the comparison into -1, 0 or 1, to match the order column.
        EXPECT_EQ((x > y) - (x < y), c.order) << x << " " << y;
    }
    EXPECT_EQ(VersionNumber(7, 1, 2, 3), 7010203u);
}

// GroupFromEarlierLog takes the last "Shell Link: " line whose path lies below the programs folder
// but not below the start-up folder. It returns the folders between the programs folder and the
// link; with no such line it returns the default passed last.
TEST(InstallDriver, TheGroupComesFromTheLastLinkBelowTheProgramsFolder) {
    TempDir dir;
    const std::wstring programs = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    const std::wstring startup = programs + L"\\StartUp";
    struct Case {
        const char* name;
        std::string log;  // null-free bytes
        std::wstring group;
    } cases[] = {
        {"two levels, case as written",
         "Shell Link: C:\\PROGRAMDATA\\Microsoft\\Windows\\Start Menu\\Programs\\Tools\\Glintora\\Glintora 7.lnk\r\n",
         L"Tools\\Glintora"},
        {"directly in the programs folder",
         "Shell Link: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Glintora 7.lnk\r\n", L""},
        {"start-up and desktop links do not count",
         "Shell Link: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp\\Glintora 7.lnk\r\n"
         "Shell Link: C:\\users\\Public\\Desktop\\Glintora 7.lnk\r\n",
         L"Glintora 7"},
        {"the last matching line wins, trailing blanks dropped",
         "Shell Link: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\A\\x.lnk\r\n"
         "Shell Link: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\B\\y.lnk  \t\r\n"
         "shell link: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\C\\z.lnk\r\n",
         L"B"},
    };
    // The first case shows that the folder comparison ignores letter case. In the last case the
    // lower-case "shell link: " line is no entry, and the trailing blanks are trimmed before the
    // path is looked at, so B wins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", c.log));
        EXPECT_EQ(Narrow(GroupFromEarlierLog(dir.Path(L"GltUnInst.log"), programs, startup, L"Glintora 7")),
                  Narrow(c.group));
    }
    // A log that does not exist reads as empty and yields the default name.
    EXPECT_EQ(GroupFromEarlierLog(dir.Path(L"missing.log"), programs, startup, L"Glintora 7"), L"Glintora 7");

    // A localised start menu: the log's 8-bit line spells "Démarrer" with a capital accented
    // letter, the shell with a small one. Letter case is ignored for every letter, not only A to Z.
    const std::wstring french = L"C:\\Users\\Jean\\Menu D\u00e9marrer\\Programmes";
    // Byte 0xC9 is read as U+00C9, the capital of the shell's U+00E9, so the match needs case
    // folding beyond ASCII.
    ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log",
                              "Shell Link: C:\\USERS\\JEAN\\MENU D\xC9MARRER\\PROGRAMMES\\Outils\\Glintora 7.lnk\r\n"));
    EXPECT_EQ(
        Narrow(GroupFromEarlierLog(dir.Path(L"GltUnInst.log"), french, french + L"\\D\u00e9marrage", L"Glintora 7")),
        "Outils");
}

}  // namespace
