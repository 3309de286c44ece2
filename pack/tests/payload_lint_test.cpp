// The payload check against a valid staging folder and against that folder broken one way at a
// time: each finding exactly as the release engineer reads it.
#include "pack/payload_lint.h"
#include "pack/payload_names.h"

#include "staging_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Comparing the formatted findings with an empty list, rather than only counting them, shows every
// unexpected finding's text when this fails.
TEST(PayloadLint, AValidFolderHasNoFindings) {
    TempFolder folder;
    LayOutValidPayload(folder.Path());
    const auto findings = LintPayload(folder.Path());
    EXPECT_EQ(Formatted(findings), std::vector<std::string>{});
    EXPECT_FALSE(HasErrors(findings));
}

using EditLog = std::function<void(std::vector<std::string>&)>;
using EditFiles = std::function<void(const fs::path&)>;

EditLog Append(const std::string& line) {
    return [line](std::vector<std::string>& lines) { lines.push_back(line); };
}
// number is 1-based, as findings print it; at() throws on a number beyond the log instead of
// writing past it.
EditLog Replace(size_t number, const std::string& line) {
    return [number, line](std::vector<std::string>& lines) { lines.at(number - 1) = line; };
}
// The assertion makes a case fail when the file was not there to remove, so a case cannot pass by
// removing nothing; it returns from the lambda only.
EditFiles Remove(const char* name) {
    return [name](const fs::path& folder) { ASSERT_TRUE(fs::remove(folder / name)) << name; };
}
// The "lang/..." case writes into a subfolder, so a name may carry a folder part.
EditFiles Write(const char* name, const std::string& bytes) {
    return [name, bytes](const fs::path& folder) { WriteBytes(folder / name, bytes); };
}

// Either edit may be empty; the log edit is applied to the lines before the log is written and the
// file edit after it, so a file edit can replace or remove the log itself, as the UTF-16 and
// missing-log cases do.
struct BrokenCase {
    const char* name;
    EditLog editLog;
    EditFiles editFiles;
    // The test derives whether HasErrors must hold from these lines: only when each one contains
    // ": warning: " is the case free of errors.
    std::vector<std::string> expected;  // every finding, formatted, in order
};

// The valid log has 12 lines: an appended line is line 13.
const BrokenCase kBrokenLines[] = {
    {"unknown kind",
     Append("Copy File: readme.txt"),
     {},
     {"GltUnInst.log:13: no line kind: \"Copy File: readme.txt\"; the setup ignores the line"}},
    {"letter case",
     Replace(5, "file copy: GltUnInst.exe"),
     {},
     {"GltUnInst.log:5: \"file copy:\" is no line kind (other letter case): probably \"File Copy: \"; the setup "
      "ignores the line",
      "GltUnInst.exe: no \"File Copy: \" line installs it into the installation folder: the installation would "
      "have no uninstaller"}},
    {"leading blank",
     Replace(6, " File Copy: Glintr7Man.chm"),
     {},
     {"GltUnInst.log:6: \" File Copy:\" is no line kind (a blank before it): probably \"File Copy: \"; the setup "
      "ignores the line",
      "Glintr7Man.chm: warning: no line of GltUnInst.log installs it"}},
    {"no blank after the colon",
     Replace(6, "File Copy:Glintr7Man.chm"),
     {},
     {"GltUnInst.log:6: \"File Copy:\" is no line kind (no blank after the colon): probably \"File Copy: \"; the "
      "setup ignores the line",
      "Glintr7Man.chm: warning: no line of GltUnInst.log installs it"}},
    {"over the reader's limit, the rest read as a line of its own",
     Append("File Del: " + std::string(501, 'x') + "File Copy: readme.txt"),
     {},
     {"GltUnInst.log:13: the line is 533 characters long with its line end; the setup reads 511 at a time and "
      "takes the rest as lines of their own, one of which begins with \"File Copy: \""}},
    {"a NUL",
     Append(std::string("File Copy: readme.txt\0.bak", 26)),
     {},
     {"GltUnInst.log:13: a NUL character at column 22: the setup reads the line only up to it"}},
    {"an installation's own line",
     Append("Shell Link: C:\\Users\\Public\\Desktop\\Glintora 7.lnk"),
     {},
     {"GltUnInst.log:13: a \"Shell Link: \" line belongs to an installation, not to the payload: the copy ignores "
      "it and the uninstaller would delete the file it names"}},
    {"a line that copies nothing",
     Append("File Overwrite: settings.ini"),
     {},
     {"GltUnInst.log:13: warning: a \"File Overwrite: \" line copies nothing; the uninstaller deletes what it "
      "names"}},
    {"a pattern that matches nothing",
     Append("File Copy: lang\\*.doc"),
     {},
     {"GltUnInst.log:13: \"lang\\*.doc\" names nothing in the payload folder"}},
    {"a folder that is not there",
     Append("File Copy: docs\\*.txt"),
     {},
     {"GltUnInst.log:13: the folder \"docs\" of \"docs\\*.txt\" is not in the payload folder"}},
    {"a pattern that matches a folder",
     Append("File Copy: la*"),
     {},
     {"GltUnInst.log:13: \"la*\" matches the folder \"lang\": the copy copies files only"}},
    {"a renamed copy whose source is missing",
     Append("File Copy: liesmich.txt > LisezMoi.txt"),
     {},
     {"GltUnInst.log:13: the source \"liesmich.txt\" is not in the payload folder"}},
    {"a renamed copy whose source is a pattern",
     Append("File Copy: *.txt > LisezMoi.txt"),
     {},
     {"GltUnInst.log:13: the source \"*.txt\": \"*\" is a wildcard, not a character of a name"}},
    {"a renamed copy into a folder nothing makes",
     Append("File Copy: readme.txt > docs\\LisezMoi.txt"),
     {},
     {"GltUnInst.log:13: no line before makes the folder \"docs\" that \"docs\\LisezMoi.txt\" goes to: a copy "
      "under another name makes none; add \"Make Dir: docs\" before it"}},
    {"a remark where the copy reads none",
     Append("File Copy: readme.txt | notes"),
     {},
     {"GltUnInst.log:13: a remark after \" | \": the copy takes it as part of the name (only \"File Del: \" and "
      "\"File Overwrite: \" lines may carry one)"}},
    {"climbing out of the payload",
     Append("File Copy: ..\\secret.txt"),
     {},
     {"GltUnInst.log:13: \"..\\secret.txt\": climbs out of its folder with \"..\""}},
    {"a deletion that climbs out of the installation folder",
     Append("File Del: lang\\..\\..\\Windows\\system32\\shell32.dll"),
     {},
     {"GltUnInst.log:13: \"File Del: \" \"lang\\..\\..\\Windows\\system32\\shell32.dll\": climbs out of its folder "
      "with \"..\""}},
    {"a drive letter",
     Append("File Copy: C:\\Windows\\notepad.exe"),
     {},
     {"GltUnInst.log:13: \"C:\\Windows\\notepad.exe\": an absolute path (a drive letter): entries are relative to "
      "their folder"}},
    {"a network path",
     Append("File Copy: \\\\server\\share\\tool.exe"),
     {},
     {"GltUnInst.log:13: \"\\\\server\\share\\tool.exe\": a network path: entries are relative to their folder"}},
    {"a folder from the root",
     Append("Make Dir: \\Temp"),
     {},
     {"GltUnInst.log:13: \"Make Dir: \" \"\\Temp\": an absolute path (it begins with \"\\\"): entries are relative "
      "to their folder"}},
    {"a forward slash",
     Append("File Copy: lang/fr.txt"),
     {},
     {"GltUnInst.log:13: \"lang/fr.txt\": uses \"/\": the setup looks for folders by \"\\\" only; write \"\\\""}},
    {"a device name in a folder",
     Append("File Copy: lang\\con.txt"),
     {},
     {"GltUnInst.log:13: \"lang\\con.txt\": \"con.txt\": a device name on Windows"}},
    {"a 64-bit entry outside x64",
     Append("File Copy x64: readme.txt"),
     {},
     {"GltUnInst.log:13: a \"File Copy x64: \" entry outside \"x64\\\": \"readme.txt\""}},
    {"a folder two levels deep made at once",
     Append("Make Dir: docs\\img"),
     {},
     {"GltUnInst.log:13: \"Make Dir: \" makes one level only, and no line before makes \"docs\": \"docs\\img\" "
      "would not be made"}},
    {"a log saved as UTF-8",
     Append("File Copy: caf\xC3\xA9.txt"),
     Write("caf\xC3\xA9.txt", "menu"),
     {"GltUnInst.log:13: \"caf\xC3\x83\xC2\xA9.txt\" names nothing in the payload folder (the line looks like "
      "UTF-8: the log is 8-bit, one byte a character)",
      "caf\xC3\xA9.txt: warning: no line of GltUnInst.log installs it"}},
    {"a UTF-8 byte-order mark",
     Replace(1, "\xEF\xBB\xBFMake Dir: x64"),
     {},
     {"GltUnInst.log:1: the log begins with a UTF-8 byte-order mark: the setup reads it as part of the line and "
      "ignores the line; save the log as 8-bit text"}},
};

const BrokenCase kBrokenFiles[] = {
    {"no payload log",
     {},
     Remove("GltUnInst.log"),
     {"GltUnInst.log: missing: without it the setup takes the payload for damaged"}},
    {"a UTF-16 log",
     {},
     Write("GltUnInst.log", "\xFF\xFE" + Utf16Le("File Copy: Glintr7.exe\r\n")),
     {"GltUnInst.log:1: the log is UTF-16; the setup reads it one byte a character (8-bit, no byte-order mark)"}},
    {"no setup", {}, Remove("setup.exe"), {"setup.exe: missing: the archive starts it"}},
    {"no uninstaller",
     {},
     Remove("GltUnInst.exe"),
     {"GltUnInst.log:5: \"GltUnInst.exe\" names nothing in the payload folder",
      "GltUnInst.exe: missing: the uninstaller, the setup under this name"}},
    {"an uninstaller that is not the setup",
     {},
     Write("GltUnInst.exe", "MZ setup stand-in, another build"),
     {"GltUnInst.exe: differs from setup.exe: the uninstaller must be the setup itself under this name"}},
    {"no product",
     {},
     Remove("Glintr7.exe"),
     {"GltUnInst.log:4: \"Glintr7.exe\" names nothing in the payload folder",
      "Glintr7.exe: missing: the product program"}},
    {"a product of version 0",
     {},
     Write("Glintr7.exe", MinimalImage(0, 9, 0, 0)),
     {"Glintr7.exe: fixed file version 0.9.0.0: the setup needs a major version of 1 or more"}},
    {"a product without a version",
     {},
     Write("Glintr7.exe", MinimalImage(7, 1, 2, 3, 3)),
     {"Glintr7.exe: no fixed file version: the image has no version resource"}},
    {"a product that is no image",
     {},
     Write("Glintr7.exe", "#!/bin/sh\n"),
     {"Glintr7.exe: no fixed file version: not a Windows image (no MZ and PE headers)"}},
    {"no agreement", {}, Remove("agreement.txt"), {"agreement.txt: missing: the agreement page shows it"}},
    {"an agreement without its byte-order mark",
     {},
     Write("agreement.txt", Utf16Le("CONTRAT")),
     {"agreement.txt: does not begin with the byte-order mark FF FE of UTF-16 LE text"}},
    {"an agreement in 8-bit text",
     {},
     Write("agreement.txt",
           "\xFF\xFE"
           "CONTRAT"),
     {"agreement.txt: an odd number of bytes: no UTF-16 text"}},
    {"a product copied only beside a portable installation",
     Replace(4, "File Copy prt: Glintr7.exe"),
     {},
     {"Glintr7.exe: no \"File Copy: \" line installs it into the installation folder: the installation would have "
      "no product"}},
    {"a file no line installs",
     {},
     Write("notes.txt", "notes"),
     {"notes.txt: warning: no line of GltUnInst.log installs it"}},
    {"a name beyond the 8-bit log",
     {},
     Write("lang/\xCE\xA9mega.txt", "omega"),
     {"lang\\\xCE\xA9mega.txt: cannot be named in the payload log: U+03A9 cannot be written in the 8-bit payload "
      "log (one byte a character, U+0000..U+00FF)"}},
    {"a name Windows does not allow",
     {},
     Write("a:b.txt", "colon"),
     {"a:b.txt: cannot be named in the payload log: \":\" is not allowed in a Windows name"}},
    {"names that differ in letter case only",
     {},
     Write("README.TXT", "shouting"),
     {"readme.txt: differs from another name only in letter case: Windows cannot hold both"}},
    {"a symbolic link",
     {},
     [](const fs::path& folder) { fs::create_symlink("/etc/passwd", folder / "passwd.txt"); },
     {"passwd.txt: a symbolic link: the payload holds plain files and folders only"}},
};

// googletest prints the parameter with this in failure messages, so a failing case shows its name
// instead of a dump of the struct's bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenPayload : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPayload, GivesExactlyItsFindings) {
    const BrokenCase& c = GetParam();
    TempFolder folder;
    // The payload files are laid out without a log; the log is written from the valid lines after
    // the case's edits, so each case starts from the same folder.
    LayOutPayloadFiles(folder.Path());
    auto lines = ValidLogLines();
    if (c.editLog) c.editLog(lines);
    WriteBytes(folder.Path() / "GltUnInst.log", LogBytes(lines));
    if (c.editFiles) c.editFiles(folder.Path());
    // The findings must match in text and order, not only in number.
    const auto findings = LintPayload(folder.Path());
    EXPECT_EQ(Formatted(findings), c.expected);
    bool warningsOnly = true;
    // For "a file no line installs" the only line holds ": warning: ", so HasErrors must be false;
    // for "letter case" the first line is an error, so it must be true.
    for (const auto& line : c.expected) warningsOnly = warningsOnly && line.find(": warning: ") != std::string::npos;
    EXPECT_EQ(HasErrors(findings), !warningsOnly);
}

// googletest takes only letters, digits and underscores in parameter names, so every other
// character becomes '_': "a 64-bit entry outside x64" gives "a_64_bit_entry_outside_x64"; names
// must stay unique within each instantiation.
std::string CaseName(const testing::TestParamInfo<BrokenCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// The two tables run as separate instantiations, Lines and Files, with the same test body.
INSTANTIATE_TEST_SUITE_P(Lines, BrokenPayload, testing::ValuesIn(kBrokenLines), CaseName);
INSTANTIATE_TEST_SUITE_P(Files, BrokenPayload, testing::ValuesIn(kBrokenFiles), CaseName);

// Latin-1 letters in the log are single bytes; names and patterns as FindFirstFileW takes them.
TEST(PayloadLint, MatchesNamesAsTheFileSystemDoes) {
    // Names and patterns are compared as Unicode code points; letter case is ignored, "?" stands
    // for exactly one character, "*" for any run of characters, and "*.*" matches a name without a
    // dot.
    const struct {
        std::u32string name, pattern;
        bool matches;
    } cases[] = {
        {U"readme.txt", U"README.TXT", true},
        {U"caf\u00E9.txt", U"CAF\u00C9.TXT", true},
        {U"\u00D7", U"\u00F7", false},  // the multiplication and division signs are no letter pair
        {U"readme", U"*.*", true},
        {U"a.txt", U"a*.*", true},
        {U"file.txt", U"file?.txt", true},
        {U"file1.txt", U"file?.txt", true},
        {U"file12.txt", U"file?.txt", false},
        {U"a.txt", U"*.doc", false},
        {U"abc", U"a*c*", true},
        {U"x.txt", U"?", false},
        {std::u32string(300, U'a'), std::u32string(200, U'*') + U"b", false},  // many stars, no hang
    };
    // Each failure message cuts both strings to their first 20 UTF-8 bytes, so the 300-character
    // case does not flood the output.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches)
            << EncodeUtf8(c.name).substr(0, 20) << " / " << EncodeUtf8(c.pattern).substr(0, 20);
}

// A missing folder gives exactly one finding, "not a folder", and it counts as an error, so the
// check never reports an absent folder as ready.
TEST(PayloadLint, AFolderThatIsNotThereIsOneError) {
    TempFolder folder;
    const auto findings = LintPayload(folder.Path() / "absent");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message, "not a folder");
    EXPECT_TRUE(HasErrors(findings));
}

}  // namespace
