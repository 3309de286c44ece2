// The installation log: the bytes that AppendLogLine leaves on disk, and what LogReader and the
// line helpers give every reader for hostile files written byte for byte.
#include "core/installation_log.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using glt::test::Narrow;
using glt::test::TempDir;

using Kinds = std::vector<std::pair<std::wstring, std::wstring>>;

// The nine entry prefixes; KindsOf tries them in this order and takes the first that matches.
constexpr const wchar_t* kAllKinds[] = {kMakeDir,       kFileCopy, kFileCopyX64, kFileCopyInd, kFileCopyPrt,
                                        kFileOverwrite, kFileDel,  kMadeDir,     kShellLink};

// Two lower-case hex digits and a space per byte, so a failed comparison shows control and high
// bytes that would not print.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

// Collects lines until NextLine reports false, starting from wherever the reader stands; the
// Rewind test relies on that.
std::vector<std::wstring> ReadLines(LogReader& reader) {
    std::vector<std::wstring> lines;
    std::wstring line;
    while (reader.NextLine(line)) lines.push_back(line);
    return lines;
}

std::vector<std::wstring> ReadLines(const std::wstring& path) {
    LogReader reader(path);
    return ReadLines(reader);
}

// The kind and rest of every line that is of one of the nine kinds, as TakePrefix sees them.
Kinds KindsOf(const std::vector<std::wstring>& lines) {
    // A line of no kind is left out rather than recorded with an empty kind, so this list can be
    // shorter than the lines it came from.
    Kinds kinds;
    for (const auto& line : lines) {
        for (const wchar_t* prefix : kAllKinds) {
            std::wstring rest;
            if (TakePrefix(line, prefix, rest)) {
                kinds.emplace_back(prefix, rest);
                break;
            }
        }
    }
    return kinds;
}

// Holds a file open without any sharing, as another program may.
class ExclusiveLock {
public:
    // Share mode 0 makes this open fail if any handle to the file is already open, and makes every
    // other open fail while it is held. Tests use the first to prove that a handle was closed and
    // the second to make a log unopenable.
    explicit ExclusiveLock(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ExclusiveLock() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    // False when the open failed, for example because the file was still open elsewhere or did not
    // exist.
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// ---- Writing

TEST(AppendLogLine, StoresOneBytePerCharacterAndQuestionMarksOutsideLatin1) {
    struct Case {
        const char* name;
        std::wstring text;
        std::string bytes;  // without the line end
    };
    // Characters U+0000 to U+00FF go out as the byte of the same value. Anything above becomes one
    // '?': a surrogate pair counts as one character, and so does a lone surrogate of either half.
    // So U+20AC gives "?", and U+1F600 between x and y gives "x?y".
    const Case cases[] = {
        {"ascii path", L"Shell Link: C:\\Users\\Ana\\Glintora 7.lnk", "Shell Link: C:\\Users\\Ana\\Glintora 7.lnk"},
        {"accents", L"Made Dir: C:\\Caf\u00e9\\\u00ff", "Made Dir: C:\\Caf\xe9\\\xff"},
        {"control and high codes", L"\u00a0\x80\x7f\x01", "\xa0\x80\x7f\x01"},
        {"first code above the range", L"\u0100", "?"},
        {"OE ligature mid-line, rest still written", L"C:\\\u0152uvres\\\u00e9t\u00e9.lnk",
         "C:\\?uvres\\\xe9t\xe9.lnk"},
        {"euro sign", L"\u20ac 5", "? 5"},
        {"surrogate pair is one character", L"x\U0001F600y", "x?y"},
        {"lone high surrogate",
         L"a\xd800"
         L"b",
         "a?b"},
        {"lone low surrogate at the end", L"a\xdc00", "a?"},
        {"two pairs in a row", L"\U0001F600\U0001F601", "??"},
        {"question mark itself", L"a?b", "a?b"},
        {"empty text", L"", ""},
    };
    // A new folder for each case means the log starts absent, so the bytes read back are exactly
    // one line and its CR LF.
    for (const auto& c : cases) {
        TempDir dir;
        const std::wstring log = dir.Path(L"GltUnInst.log");
        AppendLogLine(log, c.text);
        const std::string expected = c.bytes + "\r\n";
        const std::string actual = dir.ReadFile(L"GltUnInst.log");
        EXPECT_EQ(actual, expected) << c.name << ": got " << Hex(actual) << "wanted " << Hex(expected);
    }
}

TEST(AppendLogLine, AppendsToWhatIsThereWithoutTouchingIt) {
    TempDir dir;
    // A payload log as packaging may leave it: bare LF, high bytes, a 0x1A and no final line end.
    const std::string payload = "Make Dir: x64\nFile Copy: \xe9t\xe9.txt\r\n\x1a\r\nFile Copy: Glintr7.exe"s;
    ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", payload));
    const std::wstring log = dir.Path(L"GltUnInst.log");

    // The empty line's CR LF closes the payload's unfinished last line; the earlier bytes, bare LF
    // and 0x1A included, stay as they were.
    AppendLogLine(log, L"");
    AppendLogLine(log, L"Made Dir: C:\\ProgramData\\Start Menu\\Glintora 7");
    AppendLogLine(log, L"Shell Link: C:\\ProgramData\\Start Menu\\Glintora 7\\Glintora 7.lnk");

    const std::string expected = payload + "\r\n" + "Made Dir: C:\\ProgramData\\Start Menu\\Glintora 7\r\n" +
                                 "Shell Link: C:\\ProgramData\\Start Menu\\Glintora 7\\Glintora 7.lnk\r\n";
    const std::string actual = dir.ReadFile(L"GltUnInst.log");
    EXPECT_EQ(actual, expected) << Hex(actual);

    // Every line is one open and close: nothing of ours still holds the file.
    ExclusiveLock lock(log);
    // The exclusive open can only succeed if the three AppendLogLine calls left no handle open.
    EXPECT_TRUE(lock.Held()) << "the log is still open after AppendLogLine";
}

TEST(AppendLogLine, CreatesAMissingLogInAnExistingFolder) {
    TempDir dir;
    const std::wstring log = dir.Path(L"GltUnInst.log");
    // The first call creates the file; the second appends to it.
    AppendLogLine(log, L"Made Dir: C:\\G");
    AppendLogLine(log, L"Shell Link: C:\\G\\a.lnk");
    EXPECT_EQ(dir.ReadFile(L"GltUnInst.log"), "Made Dir: C:\\G\r\nShell Link: C:\\G\\a.lnk\r\n");
}

TEST(AppendLogLine, LosesTheLineSilentlyWhenTheLogCannotBeOpened) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.Path(L"folder.log").c_str(), nullptr));
    ASSERT_TRUE(dir.WriteFile(L"locked.log", "File Copy: a.exe\r\n"));

    // A log in a folder that does not exist is not written, and its folder is not made.
    AppendLogLine(dir.Path(L"no such folder\\GltUnInst.log"), L"Made Dir: C:\\G");
    EXPECT_FALSE(dir.Exists(L"no such folder")) << "a missing folder must not be created";

    // A folder with the log's name stays a folder.
    AppendLogLine(dir.Path(L"folder.log"), L"Made Dir: C:\\G");
    EXPECT_EQ(GetFileAttributesW(dir.Path(L"folder.log").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    {
        ExclusiveLock lock(dir.Path(L"locked.log"));
        ASSERT_TRUE(lock.Held());
        // The lock makes the open fail. The read after the block, once the lock is gone, shows
        // that the line was dropped rather than written later.
        AppendLogLine(dir.Path(L"locked.log"), L"Made Dir: C:\\G");
    }
    EXPECT_EQ(dir.ReadFile(L"locked.log"), "File Copy: a.exe\r\n");
}

// ---- Reading

TEST(LogReader, HostileLinesReadAsEveryReaderSeesThem) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
        Kinds kinds;
    };
    // Every case is checked both as lines and as kinds, so each shows what a reader that looks
    // only at prefixes would act on.
    const Case cases[] = {
        {"CR LF and bare LF alike",
         "Make Dir: x64\r\nFile Copy: a.exe\nShell Link: C:\\G\\a.lnk\r\n",
         {L"Make Dir: x64", L"File Copy: a.exe", L"Shell Link: C:\\G\\a.lnk"},
         {{kMakeDir, L"x64"}, {kFileCopy, L"a.exe"}, {kShellLink, L"C:\\G\\a.lnk"}}},
        {"no line end at the end of the file",
         "File Copy: a.exe\r\nShell Link: C:\\a.lnk",
         {L"File Copy: a.exe", L"Shell Link: C:\\a.lnk"},
         {{kFileCopy, L"a.exe"}, {kShellLink, L"C:\\a.lnk"}}},
        {"CR without LF ends no line",
         "Shell Link: a.lnk\rShell Link: b.lnk\r\n",
         {L"Shell Link: a.lnk\rShell Link: b.lnk"},
         {{kShellLink, L"a.lnk\rShell Link: b.lnk"}}},
        {"CR CR LF, and a CR at the end of the file",
         "Shell Link: a.lnk\r\r\nShell Link: b.lnk\r",
         {L"Shell Link: a.lnk", L"Shell Link: b.lnk"},
         {{kShellLink, L"a.lnk"}, {kShellLink, L"b.lnk"}}},
        {"NUL bytes end the text of their line",
         "Shell Link: a.lnk\0\0\r\nShell Link: b\0c.lnk\r\n\0Shell Link: d.lnk\r\nFile Copy: e\0>f\r\nMade Dir: g\r\n"s,
         {L"Shell Link: a.lnk", L"Shell Link: b", L"", L"File Copy: e", L"Made Dir: g"},
         {{kShellLink, L"a.lnk"}, {kShellLink, L"b"}, {kFileCopy, L"e"}, {kMadeDir, L"g"}}},
        {"0x1A is a character, not the end of the file",
         "Shell Link: a.lnk\x1a\r\n\x1a\r\nShell Link: b.lnk\r\n",
         {L"Shell Link: a.lnk", L"\x1a", L"Shell Link: b.lnk"},
         {{kShellLink, L"a.lnk"}, {kShellLink, L"b.lnk"}}},
        {"bytes 0x80 to 0xFF become the same codes; 0x7F and 0xA0 are not trimmed",
         "Shell Link: C:\\\xc9t\xe9\\\x80\x9f\xff.lnk\xa0\x7f\r\n",
         {L"Shell Link: C:\\\u00c9t\u00e9\\\x80\x9f\u00ff.lnk\u00a0\x7f"},
         {{kShellLink, L"C:\\\u00c9t\u00e9\\\x80\x9f\u00ff.lnk\u00a0\x7f"}}},
        {"prefix in another case, without its space, or with nothing after it",
         "shell link: a\r\nShell link: b\r\nSHELL LINK: c\r\nShell Link:d\r\nShell Link: \r\nmake dir: x\r\n",
         {L"shell link: a", L"Shell link: b", L"SHELL LINK: c", L"Shell Link:d", L"Shell Link:", L"make dir: x"},
         {}},
        {"a leading blank or tab matches no kind",
         " Shell Link: a.lnk\r\n\tMade Dir: C:\\G\r\n",
         {L" Shell Link: a.lnk", L"\tMade Dir: C:\\G"},
         {}},
        {"trailing blanks and tabs go, blanks after the prefix stay",
         "Shell Link: a.lnk \t \t\r\nFile Copy:   b.txt\t\x0b\x0c\r\n",
         {L"Shell Link: a.lnk", L"File Copy:   b.txt"},
         {{kShellLink, L"a.lnk"}, {kFileCopy, L"  b.txt"}}},
        {"empty and blank lines keep their first character",
         "\r\n\n   \r\n\t\t\r\nMade Dir: C:\\G\r\n",
         {L"\n", L"\n", L" ", L"\t", L"Made Dir: C:\\G"},
         {{kMadeDir, L"C:\\G"}}},
        {"all nine kinds",
         "Make Dir: a\r\nFile Copy: b\r\nFile Copy x64: c\r\nFile Copy ind: d\r\nFile Copy prt: e\r\n"
         "File Overwrite: f\r\nFile Del: g\r\nMade Dir: h\r\nShell Link: i\r\n",
         {L"Make Dir: a", L"File Copy: b", L"File Copy x64: c", L"File Copy ind: d", L"File Copy prt: e",
          L"File Overwrite: f", L"File Del: g", L"Made Dir: h", L"Shell Link: i"},
         {{kMakeDir, L"a"},
          {kFileCopy, L"b"},
          {kFileCopyX64, L"c"},
          {kFileCopyInd, L"d"},
          {kFileCopyPrt, L"e"},
          {kFileOverwrite, L"f"},
          {kFileDel, L"g"},
          {kMadeDir, L"h"},
          {kShellLink, L"i"}}},
        {"empty file", "", {}, {}},
    };
    // The cases pin down these reading rules. LF ends a line with or without a CR before it, and a
    // lone CR stays in the text. CRs just before a line end or the end of the file are dropped. A
    // NUL ends the line's text and the rest up to the line end is skipped. Trailing blanks, tabs,
    // vertical tabs and form feeds are trimmed, but a line of only blanks keeps its first
    // character. An empty line reads as "\n".
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", c.bytes));
        LogReader reader(dir.Path(L"GltUnInst.log"));
        // An empty file still opens and then yields no lines.
        ASSERT_TRUE(reader.IsOpen()) << c.name;
        const auto lines = ReadLines(reader);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(KindsOf(lines), c.kinds) << c.name;
    }
}

TEST(LogReader, TakesLongLinesIn511CharacterPieces) {
    const std::string x511(511, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::wstring> lines;
    };
    // Longer lines come as 511-byte pieces: 600 bytes give 511 and 89, and 1100 give 511, 511 and
    // 78. A NUL or lone CR counts toward the 511: "ab\0" plus 508 x fill the first piece, read as
    // "ab", leaving 92. Blanks are trimmed per piece: 505 x plus 6 of the 10 blanks make the first
    // piece, and the other 4 blanks start the second.
    const Case cases[] = {
        {"600 characters", std::string(600, 'x') + "\r\n", {std::wstring(511, L'x'), std::wstring(89, L'x')}},
        {"510 and CR LF: the CR does not count", std::string(510, 'x') + "\r\nz", {std::wstring(510, L'x'), L"z"}},
        {"511 and CR LF: the line end comes alone", x511 + "\r\nz", {std::wstring(511, L'x'), L"\n", L"z"}},
        {"511 and LF", x511 + "\nz", {std::wstring(511, L'x'), L"\n", L"z"}},
        {"1100 without line end",
         std::string(1100, 'x'),
         {std::wstring(511, L'x'), std::wstring(511, L'x'), std::wstring(78, L'x')}},
        {"a prefix right after 511 characters starts a line of its kind",
         x511 + "Shell Link: C:\\a.lnk\r\n",
         {std::wstring(511, L'x'), L"Shell Link: C:\\a.lnk"}},
        {"each piece is trimmed on its own",
         std::string(505, 'x') + std::string(10, ' ') + "yy\r\n",
         {std::wstring(505, L'x'), L"    yy"}},
        {"a NUL counts toward the limit", "ab\0"s + std::string(600, 'x') + "\r\n", {L"ab", std::wstring(92, L'x')}},
        {"a lone CR counts toward the limit",
         "a\r" + std::string(520, 'x') + "\r\n",
         {L"a\r" + std::wstring(509, L'x'), std::wstring(11, L'x')}},
    };
    // Lengths are compared before the strings, so a mismatch reports a count instead of two long
    // wide strings.
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", c.bytes));
        const auto lines = ReadLines(dir.Path(L"GltUnInst.log"));
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.lines[i].size()) << c.name << ", piece " << i;
            EXPECT_TRUE(lines[i] == c.lines[i]) << c.name << ", piece " << i << ": " << Narrow(lines[i]);
        }
    }
    // The piece boundary falls right before "Shell Link: ", so the second piece counts as a real
    // entry.
    TempDir dir;
    ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", x511 + "Shell Link: C:\\a.lnk\r\n"));
    EXPECT_EQ(KindsOf(ReadLines(dir.Path(L"GltUnInst.log"))), (Kinds{{kShellLink, L"C:\\a.lnk"}}));
}

TEST(LogReader, RewindGivesTheSameLinesAgain) {
    TempDir dir;
    // A piece that ends right after a lone CR leaves the reader looking one byte ahead.
    ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", "Shell Link: a.lnk\r\n" + std::string(510, 'x') +
                                                    "\ryy\r\nMade Dir: C:\\G\r\nFile Del: \xe9.txt"));
    LogReader reader(dir.Path(L"GltUnInst.log"));
    ASSERT_TRUE(reader.IsOpen());
    const auto first = ReadLines(reader);
    ASSERT_EQ(first.size(), 5u);
    // The 510 x and the lone CR fill a 511-byte piece. The CR is dropped, and the 'y' looked at to
    // see whether an LF followed starts the next line, "yy".
    EXPECT_EQ(first[1], std::wstring(510, L'x'));
    EXPECT_EQ(first[2], L"yy");

    // Rewind after the end of the file must clear that end state.
    reader.Rewind();
    EXPECT_EQ(ReadLines(reader), first) << "after the end of the file";

    reader.Rewind();
    std::wstring line;
    ASSERT_TRUE(reader.NextLine(line));
    ASSERT_TRUE(reader.NextLine(line));
    // After two lines the reader stands just past the 510-x piece, holding the looked-ahead byte;
    // Rewind must drop that byte too, or the reread would differ.
    reader.Rewind();
    EXPECT_EQ(ReadLines(reader), first) << "in the middle of a line, one byte looked ahead";
}

TEST(LogReader, ALogThatCannotBeOpenedReadsAsEmpty) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.Path(L"folder.log").c_str(), nullptr));
    ASSERT_TRUE(dir.WriteFile(L"locked.log", "Shell Link: a.lnk\r\n"));
    ExclusiveLock lock(dir.Path(L"locked.log"));
    ASSERT_TRUE(lock.Held());

    // A missing file, a missing folder, a folder, and a file held exclusively all leave the reader
    // closed.
    for (const wchar_t* name : {L"missing.log", L"no such folder\\GltUnInst.log", L"folder.log", L"locked.log"}) {
        LogReader reader(dir.Path(name));
        EXPECT_FALSE(reader.IsOpen()) << Narrow(name);
        // NextLine on a closed reader empties its argument, so a caller keeps no stale text from
        // before.
        std::wstring line = L"left over";
        EXPECT_FALSE(reader.NextLine(line)) << Narrow(name);
        EXPECT_TRUE(line.empty()) << Narrow(name);
        // After Rewind, a closed reader still yields nothing.
        reader.Rewind();
        EXPECT_FALSE(reader.NextLine(line)) << Narrow(name);
    }
}

// ---- File entries and remarks

TEST(FileSpecification, SplitsAtTheFirstGreaterThanAfterTheRemarkIsCut) {
    struct Case {
        const wchar_t* rest;
        bool cutRemark;
        const wchar_t* source;
        const wchar_t* destination;
        bool hasDestination;
    };
    // The split is at the first '>'. Blanks and tabs are trimmed only on the inner sides, the end
    // of the source and the start of the destination. hasDestination is set whenever a '>' is
    // present, even with nothing after it, and "a>b>c" keeps "b>c" as the destination.
    const Case cases[] = {
        {L"a.txt", false, L"a.txt", L"", false},
        {L"x64\\*.dll", false, L"x64\\*.dll", L"", false},
        {L"readme.txt > liesmich.txt", false, L"readme.txt", L"liesmich.txt", true},
        {L"readme.txt>liesmich.txt", false, L"readme.txt", L"liesmich.txt", true},
        {L"sub\\a.txt \t>\t  b\\c.txt", false, L"sub\\a.txt", L"b\\c.txt", true},
        {L"  a.txt > b  ", false, L"  a.txt", L"b  ", true},
        {L"a>b>c", false, L"a", L"b>c", true},
        {L"a >", false, L"a", L"", true},
        {L"> b", false, L"", L"b", true},
        // A ">" in a remark reaches the file entry only when the remark is not cut.
        {L"old.dll | moved > new.dll", true, L"old.dll", L"", false},
        {L"old.dll | moved > new.dll", false, L"old.dll | moved", L"new.dll", true},
        {L"a.txt > b.txt | was c > d", true, L"a.txt", L"b.txt", true},
    };
    // Cutting the remark first keeps a '>' written inside the remark out of the split.
    for (const auto& c : cases) {
        const std::wstring rest = c.cutRemark ? CutRemark(c.rest) : std::wstring(c.rest);
        const FileSpecification fileSpec = SplitFileSpecification(rest);
        const std::string name = Narrow(c.rest) + (c.cutRemark ? " (cut)" : "");
        EXPECT_EQ(fileSpec.source, c.source) << name;
        EXPECT_EQ(fileSpec.destination, c.destination) << name;
        EXPECT_EQ(fileSpec.hasDestination, c.hasDestination) << name;
    }
}

// CutRemark cuts at the first space, bar, space and drops only the one space before the bar, so "a
// | b" keeps "a " and " | x" leaves nothing. A bar without a space on both sides stays.
TEST(CutRemark, CutsAtTheFirstSpaceBarSpace) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"File Del: a.txt | remark", L"File Del: a.txt"},
        {L"a | b | c", L"a"},
        {L"a  | b", L"a "},
        {L" | x", L""},
        {L"a|b", L"a|b"},
        {L"a |b", L"a |b"},
        {L"a| b", L"a| b"},
        {L"File Del: a.txt", L"File Del: a.txt"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(CutRemark(line), expected) << Narrow(line);
}

// ---- Both sides

TEST(InstallationLog, WhatAppendLogLineWritesTheReaderGivesBack) {
    // Codes 0x21 to 0xFF, 223 characters, each written as its own byte and read back as the same
    // code. The range starts above the blank and the control codes, which could end or trim a
    // line.
    std::wstring latin1;  // every character that a line can carry unchanged
    for (wchar_t c = 0x21; c <= 0xFF; ++c) latin1 += c;

    TempDir dir;
    ASSERT_TRUE(dir.WriteFile(L"GltUnInst.log", "Make Dir: x64\r\nFile Copy: Glintr7.exe"));
    const std::wstring log = dir.Path(L"GltUnInst.log");
    AppendLogLine(log, L"");
    AppendLogLine(log, L"Made Dir: C:\\Menu D\u00e9marrer\\Glintora 7");
    // The OE ligature, the euro sign and the emoji lie above U+00FF, so each comes back as one
    // '?'.
    AppendLogLine(log, L"Shell Link: C:\\\u0152uvres\\\u20ac \U0001F600.lnk");
    AppendLogLine(log, L"Shell Link: " + latin1);
    // The trailing blank, tab and blank are written out as bytes and trimmed again on reading.
    AppendLogLine(log, L"Shell Link: C:\\a.lnk \t ");

    const std::vector<std::wstring> expected = {
        L"Make Dir: x64",
        L"File Copy: Glintr7.exe",  // the empty line keeps what follows on a line of its own
        L"Made Dir: C:\\Menu D\u00e9marrer\\Glintora 7",
        L"Shell Link: C:\\?uvres\\? ?.lnk",
        L"Shell Link: " + latin1,
        L"Shell Link: C:\\a.lnk",
    };
    const auto lines = ReadLines(log);
    EXPECT_EQ(lines, expected);
    // Every line read back starts with one of the nine prefixes.
    EXPECT_EQ(KindsOf(lines).size(), expected.size());
}

}  // namespace
