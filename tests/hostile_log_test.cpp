// An installation log lies in the installation folder, which a standard user may be able to
// write: the elevated uninstaller and updater read it as hostile. Each case is a line such a
// user could append, with a victim that must survive.
#include "core/deferred_operations.h"
#include "core/installation_log.h"
#include "core/log_replay.h"

#include "support/file_tree.h"
#include "support/links.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace glt::test;

std::vector<std::wstring> ReadWholeLines(const std::wstring& path) {
    LogReader reader(path);
    std::vector<std::wstring> lines;
    std::wstring line;
    while (reader.NextWholeLine(line)) lines.push_back(line);
    return lines;
}

TEST(LogReaderWholeLines, ALineOverTheLimitOrWithANulIsPassedOverWhole) {
    const std::string fits(510, 'f');  // with its LF, one piece of 511
    const std::string over(511, 'o');  // its LF would be the 512th character
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"a line that just fits", fits + "\r\nnext\r\n", {Widen(fits), L"next"}},
        {"a line one over", over + "\r\nnext\r\n", {L"next"}},
        {"a line far over, its tail a line of a kind",
         std::string(600, 'x') + "Shell Link: C:\\victim.lnk\r\nnext\r\n",
         {L"next"}},
        {"the longest line at the end of the file", std::string(511, 'e'), {Widen(std::string(511, 'e'))}},
        {"a NUL before the end", std::string("Shell Link: C:\\a.lnk\0.txt\r\nnext\n", 32), {L"next"}},
        {"a NUL alone", std::string("\0\r\nnext", 7), {L"next"}},
        {"blanks are trimmed as before", "Made Dir: C:\\x \t\r\n", {L"Made Dir: C:\\x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.WriteFile(L"log", c.bytes));
        EXPECT_EQ(ReadWholeLines(dir.Path(L"log")), c.lines);
    }
}

// A start menu with a programs folder and a desktop inside the test's folder, and victims
// beside them that only a hostile line would name.
class HostileLines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeTree(m_dir.path(), m_tree)); }
    ShortcutFolders Folders() const {
        return {{m_dir.Path(L"Start Menu"), m_dir.Path(L"Desktop")}, {m_dir.Path(L"Start Menu\\Programs")}};
    }
    std::string Line(const std::string& prefix, const std::wstring& relative) const {
        return prefix + Narrow(m_dir.Path(relative)) + "\r\n";
    }
    // Everything of the tree still there, and the log.
    void ExpectAllThere() const {
        std::set<std::wstring> expected(m_tree.begin(), m_tree.end());
        expected.insert(L"log");
        EXPECT_EQ(ListTree(m_dir.path()), expected);
    }

    TempDir m_dir;
    const std::vector<std::wstring> m_tree = {
        L"Start Menu\\",
        L"Start Menu\\Programs\\",
        L"Start Menu\\Programs\\Other.lnk",
        L"Start Menu\\Programs\\Morvane\\",
        L"Desktop\\",
        L"Desktop\\notes.txt",
        L"victim\\",
        L"victim\\win.ini",
        L"victim\\x.lnk",
        L"victimparent\\",
        L"victimparent\\child\\",
    };
};

TEST_F(HostileLines, ShortcutAndGroupLinesTouchNothingOutsideTheirFolders) {
    const std::string log = Line("Shell Link: ", L"victim\\win.ini") + Line("Shell Link: ", L"victim\\x.lnk") +
                            // Not a shortcut, though in the right folder.
                            Line("Shell Link: ", L"Desktop\\notes.txt") +
                            // Climbing out by name.
                            Line("Shell Link: ", L"Desktop\\..\\victim\\x.lnk") +
                            Line("Made Dir: ", L"victimparent\\child") +
                            Line("Made Dir: ", L"Start Menu\\Programs\\..\\..\\victimparent\\child") +
                            // The programs folder itself, and a folder beside the programs folder.
                            Line("Made Dir: ", L"Start Menu\\Programs") + Line("Made Dir: ", L"Start Menu");
    ASSERT_TRUE(m_dir.WriteFile(L"log", log));
    RemoveLinksAndMadeDirs(m_dir.Path(L"log"), Folders());
    ExpectAllThere();
}

// The walk up from a group ends below the programs folder even when that is empty.
TEST_F(HostileLines, TheWalkNeverClimbsAboveTheProgramsFolder) {
    ASSERT_TRUE(DeleteFileW(m_dir.Path(L"Start Menu\\Programs\\Other.lnk").c_str()));
    ASSERT_TRUE(MakeTree(m_dir.path(), {L"Start Menu\\Programs\\Morvane\\Glintora 7\\"}));
    ASSERT_TRUE(m_dir.WriteFile(L"log", Line("Made Dir: ", L"Start Menu\\Programs\\Morvane\\Glintora 7")));
    RemoveLinksAndMadeDirs(m_dir.Path(L"log"), Folders());
    EXPECT_FALSE(m_dir.Exists(L"Start Menu\\Programs\\Morvane"));
    EXPECT_TRUE(m_dir.Exists(L"Start Menu\\Programs"));
    EXPECT_TRUE(m_dir.Exists(L"Start Menu"));
}

// A line a reader would split: its tail names a shortcut that may be deleted on its own.
TEST_F(HostileLines, ASplitOrCutLineIsNoLine) {
    const std::string genuine = Line("Shell Link: ", L"Start Menu\\Programs\\Other.lnk");
    ASSERT_TRUE(m_dir.WriteFile(L"log", std::string(600, ' ') + genuine +
                                            "Shell Link: " + Narrow(m_dir.Path(L"Start Menu\\Programs\\Other.lnk")) +
                                            std::string("\0.txt\r\n", 7)));
    RemoveLinksAndMadeDirs(m_dir.Path(L"log"), Folders());
    ExpectAllThere();
    // The control: the same line on a line of its own is honoured.
    ASSERT_TRUE(m_dir.WriteFile(L"log", genuine));
    RemoveLinksAndMadeDirs(m_dir.Path(L"log"), Folders());
    EXPECT_FALSE(m_dir.Exists(L"Start Menu\\Programs\\Other.lnk"));
}

// An installation folder "Apps\Glintora 7" whose parent holds another vendor's files.
TEST(HostileReplay, PortableLinesAreHonouredOnlyForAPortableCopy) {
    TempDir dir;
    ASSERT_TRUE(MakeTree(dir.path(), {L"Apps\\", L"Apps\\other.exe", L"Apps\\Glintora 7\\"}));
    ASSERT_TRUE(dir.WriteFile(L"log", "File Copy prt: other.exe\r\nFile Copy prt: *.*\r\n"));
    ReplayLog(dir.Path(L"log"), dir.Path(L"Apps\\Glintora 7"));
    EXPECT_TRUE(dir.Exists(L"Apps\\other.exe"));
    ReplayLog(dir.Path(L"log"), dir.Path(L"Apps\\Glintora 7"), nullptr, true);
    EXPECT_FALSE(dir.Exists(L"Apps\\other.exe"));
}

// The installation's "lang" folder replaced by a link to another folder: its files are not the
// installation's, whatever the line's pattern.
TEST(HostileReplay, NothingIsDeletedThroughALinkedSubfolder) {
    TempDir dir;
    ASSERT_TRUE(MakeTree(dir.path(), {L"Glintora 7\\", L"Glintora 7\\Glintr7.exe", L"elsewhere\\", L"elsewhere\\fr.txt",
                                      L"elsewhere\\de.txt", L"elsewhere\\sub\\", L"elsewhere\\sub\\x.txt"}));
    ASSERT_TRUE(MakeLink(dir.Path(L"Glintora 7\\lang"), dir.Path(L"elsewhere")));
    ASSERT_TRUE(MakeLink(dir.Path(L"Glintora 7\\deep"), dir.Path(L"elsewhere\\sub")));
    ASSERT_TRUE(dir.WriteFile(L"log",
                              "File Copy: lang\\*.txt\r\nFile Del: lang\\fr.txt\r\nFile Copy: deep\\x.txt\r\n"
                              "File Copy: lang\\sub\\*\r\nMake Dir: lang\\sub\r\nFile Copy: Glintr7.exe\r\n"));
    ReplayLog(dir.Path(L"log"), dir.Path(L"Glintora 7"));
    EXPECT_FALSE(dir.Exists(L"Glintora 7\\Glintr7.exe")) << "the genuine line was not honoured";
    for (const wchar_t* victim : {L"elsewhere\\fr.txt", L"elsewhere\\de.txt", L"elsewhere\\sub\\x.txt"})
        EXPECT_TRUE(dir.Exists(victim)) << Narrow(victim);
}

// A wildcard over the folder meets the link itself: the link may go, what it points to stays.
// (Wine shows a link to a file as the file itself, so only a folder's link is tried here.)
TEST(HostileReplay, ALinkMatchedByAWildcardLeavesItsTarget) {
    TempDir dir;
    ASSERT_TRUE(MakeTree(dir.path(), {L"Glintora 7\\", L"elsewhere\\", L"elsewhere\\precious.txt"}));
    ASSERT_TRUE(MakeLink(dir.Path(L"Glintora 7\\folder"), dir.Path(L"elsewhere")));
    DeleteMatchingFiles(dir.Path(L"Glintora 7"), L"*");
    DeleteMatchingFiles(dir.Path(L"Glintora 7"), L"folder\\*");
    EXPECT_TRUE(dir.Exists(L"elsewhere\\precious.txt"));
}

}  // namespace
