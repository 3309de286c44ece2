/*
 * Checks a staging folder before packing. It scans the folder, indexes the entries by folded
 * relative path and by folded parent folder, then reads GltUnInst.log line by line. Each line is
 * checked against the kinds the setup knows, and the folders made so far are tracked per root,
 * along with which entries some copy line installs. The required top-level files are then checked,
 * and the files that no line installs get warnings. Run must process the log before the folder's
 * files, because the install marks feed the later warnings. The result lists all line findings
 * first, then all file findings.
 */
#include "pack/payload_lint.h"

#include "core/log_lines.h"
#include "pack/payload_folder.h"
#include "pack/payload_names.h"
#include "pack/pe_version.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogName = "GltUnInst.log";

// Only Prt copies land in the parent root. Only plain Copy lines record the names they land, which
// the product and uninstaller checks rely on.
enum class CopyKind { Copy, X64, Prt, Ind };
// Where a copy lands: the installation folder, or the folder above it for the portable starter.
enum Root { kInstallDir = 0, kParentDir = 1 };

// Pairs each line prefix with its text for messages. The table is used both to spot known prefixes
// in the overflow of long lines and to guess what a misspelt line meant.
struct KnownKind {
    const wchar_t* prefix;
    const char* shown;
};
constexpr KnownKind kKnownKinds[] = {
    {kFileCopy, "File Copy: "},        {kFileCopyX64, "File Copy x64: "}, {kFileCopyPrt, "File Copy prt: "},
    {kFileCopyInd, "File Copy ind: "}, {kMakeDir, "Make Dir: "},          {kFileOverwrite, "File Overwrite: "},
    {kFileDel, "File Del: "},          {kMadeDir, "Made Dir: "},          {kShellLink, "Shell Link: "},
};

// Works as a unique_ptr deleter, so every early return in the agreement and byte-comparison checks
// closes its files.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::FILE* OpenForReading(const fs::path& path) {
#ifdef _WIN32
    // The wide path lets names that are not in the ANSI code page open on Windows.
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

std::u32string WithoutBlanks(const std::u32string& text) {
    std::u32string result;
    for (char32_t c : text)
        if (!IsBlank(c)) result.push_back(c);
    return result;
}

std::string Quoted(const std::u32string& text) {
    std::string quoted = "\"";  // appended, not added: GCC 12 warns falsely on "x" + string at -O3
    quoted += Printable(text);
    return quoted += "\"";
}

// The folder part of a relative path ("" for a name directly in the folder) and its last part.
std::u32string FolderOf(const std::u32string& path) {
    const size_t cut = path.rfind(U'\\');
    return cut == std::u32string::npos ? std::u32string() : path.substr(0, cut);
}
std::u32string LastPartOf(const std::u32string& path) {
    const size_t cut = path.rfind(U'\\');
    return cut == std::u32string::npos ? path : path.substr(cut + 1);
}

// The folded path must start with "x64\" and name something below it. "x64\" alone fails the size
// test, while "X64\a.dll" passes.
bool BelowX64(const std::u32string& path) { return Folded(path).compare(0, 4, U"x64\\") == 0 && path.size() > 4; }

// Text of the log that reads as UTF-8 with characters beyond ASCII was most likely saved as UTF-8.
bool LooksLikeUtf8(const std::u32string& text) {
    // The characters are turned back into the bytes the log held. If those bytes decode as UTF-8
    // to fewer code points, they held multi-byte sequences. For example, "é" saved as UTF-8 reads
    // as the two characters C3 A9, which decode to one. Plain ASCII decodes to the same length and
    // gives false.
    std::string bytes = ToLogBytes(text);
    std::u32string decoded;
    return DecodeUtf8(bytes, decoded) && decoded.size() < text.size();
}

class PayloadCheck {
public:
    explicit PayloadCheck(const fs::path& staging) : m_staging(staging) {}

    // A missing folder ends the check with just one file finding. An unreadable part of the folder
    // is reported, but the check goes on with what was scanned.
    std::vector<LintFinding> Run() {
        std::error_code error;
        if (!fs::is_directory(m_staging, error)) {
            AddFile(LintFinding::Severity::Error, m_staging.u8string(), "not a folder");
            return m_fileFindings;
        }
        m_folder = ScanPayloadFolder(m_staging);
        if (!m_folder.error.empty())
            AddFile(LintFinding::Severity::Error, m_staging.u8string(), "cannot be read whole: " + m_folder.error);
        for (size_t i = 0; i < m_folder.entries.size(); ++i) {
            const auto key = Folded(m_folder.entries[i].relative);
            // A second entry whose folded path matches an earlier one is left out of both indexes.
            // No copy line can match it, and CheckFolderFiles reports it.
            if (!m_byPath.emplace(key, i).second) continue;  // reported with the folder's files
            m_children[Folded(FolderOf(m_folder.entries[i].relative))].push_back(i);
        }
        // One flag per entry, in scan order, is set by the copy checks. The flags are read by
        // CheckFolderFiles to warn about files left out.
        m_installed.assign(m_folder.entries.size(), false);

        const PayloadEntry* log = Required(U"GltUnInst.log");
        // logRead is false when the log is missing, cannot be opened, or stops early as UTF-16. In
        // that case no "not installed" findings are made, because the install marks would be
        // incomplete.
        const bool logRead = log != nullptr && CheckLines(log->path);
        CheckRequiredFiles(log);
        CheckFolderFiles(logRead);
        std::vector<LintFinding> findings = std::move(m_lineFindings);
        findings.insert(findings.end(), m_fileFindings.begin(), m_fileFindings.end());
        return findings;
    }

private:
    // --- the log's lines ---

    bool CheckLines(const fs::path& path) {
        LogReader reader(OpenForReading(path));
        if (!reader.IsOpen()) {
            AddFile(LintFinding::Severity::Error, kLogName, "cannot be read");
            return false;
        }
        std::vector<std::wstring> pieces;
        std::wstring piece;
        bool complete = true;
        int number = 0;
        // ReadPiece returns the text in pieces and clears complete while a line goes on past one
        // read. The pieces build up until the line ends and are then checked as one line.
        while (reader.ReadPiece(piece, complete)) {
            pieces.push_back(piece);
            if (!complete) continue;
            if (!CheckLine(++number, pieces)) return false;
            pieces.clear();
        }
        // A last line without a line end still gets its check.
        if (!pieces.empty()) CheckLine(++number, pieces);
        return true;
    }

    // False when the rest of the log is not worth reading.
    bool CheckLine(int number, const std::vector<std::wstring>& pieces) {
        // m_line is set first so that every finding made by the helpers for this line carries its
        // number.
        m_line = number;
        const std::wstring& raw = pieces.front();
        // The log is read one byte per character, so a UTF-16 byte-order mark shows up as the
        // characters FF FE or FE FF. The whole log is then unreadable, and reading stops.
        if (number == 1 && raw.size() >= 2 &&
            ((raw[0] == 0xFF && raw[1] == 0xFE) || (raw[0] == 0xFE && raw[1] == 0xFF))) {
            LineError("the log is UTF-16; the setup reads it one byte a character (8-bit, no byte-order mark)");
            return false;
        }
        // A line that needed more than one piece is an error. Each following piece is also tested
        // against the known prefixes, because the setup would act on those overflow pieces as
        // lines of their own.
        if (pieces.size() > 1) {
            size_t length = 0;
            for (const auto& p : pieces) length += p.size();
            std::string message = "the line is " + std::to_string(length) +
                                  " characters long with its line end; the setup reads 511 at a time and "
                                  "takes the rest as lines of their own";
            for (size_t i = 1; i < pieces.size(); ++i) {
                std::wstring rest = pieces[i];
                LogReader::Trim(rest);
                for (const auto& kind : kKnownKinds)
                    if (rest.compare(0, std::char_traits<wchar_t>::length(kind.prefix), kind.prefix) == 0)
                        message += ", one of which begins with \"" + std::string(kind.shown) + "\"";
            }
            LineError(message);
            return true;
        }
        // Reported at 1-based columns: a NUL as the third character is column 3.
        if (const size_t nul = raw.find(L'\0'); nul != std::wstring::npos) {
            LineError("a NUL character at column " + std::to_string(nul + 1) +
                      ": the setup reads the line only up to it");
            return true;
        }
        std::wstring trimmed = raw;
        LogReader::Trim(trimmed);
        const std::u32string line = FromLog(trimmed);
        // After trimming, a line of a single blank or control character counts as an empty
        // separator and produces no finding.
        if (line.size() == 1 && line[0] <= 0x20) return true;  // an empty line separates, harmlessly
        // The UTF-8 byte-order mark EF BB BF, read one byte per character, appears as U+00EF
        // U+00BB U+00BF. It is reported only on the first line.
        if (number == 1 && line.compare(0, 3, U"\u00EF\u00BB\u00BF") == 0) {
            LineError(
                "the log begins with a UTF-8 byte-order mark: the setup reads it as part of the line "
                "and ignores the line; save the log as 8-bit text");
            return true;
        }
        CheckKind(trimmed, line);
        return true;
    }

    void CheckKind(const std::wstring& trimmed, const std::u32string& line) {
        std::wstring rest;
        // The prefixes are tested in this order and the first match decides. Only a line that
        // matches none goes on to the misspelling check.
        if (TakePrefix(trimmed, kFileCopy, rest)) return CheckCopy(CopyKind::Copy, FromLog(rest));
        if (TakePrefix(trimmed, kFileCopyX64, rest)) return CheckCopy(CopyKind::X64, FromLog(rest));
        if (TakePrefix(trimmed, kFileCopyPrt, rest)) return CheckCopy(CopyKind::Prt, FromLog(rest));
        if (TakePrefix(trimmed, kFileCopyInd, rest)) return CheckCopy(CopyKind::Ind, FromLog(rest));
        if (TakePrefix(trimmed, kMakeDir, rest)) return CheckMakeDir(FromLog(rest));
        // A deletion is checked on its raw wide text, because CheckDeletion first cuts off the
        // remark that these lines may carry.
        if (TakePrefix(trimmed, kFileDel, rest)) return CheckDeletion(rest);
        if (TakePrefix(trimmed, kFileOverwrite, rest))
            return LineWarning("a \"File Overwrite: \" line copies nothing; the uninstaller deletes what it names");
        if (TakePrefix(trimmed, kMadeDir, rest))
            return LineError(
                "a \"Made Dir: \" line belongs to an installation, not to the payload: the copy "
                "ignores it and the uninstaller would remove the folder it names");
        if (TakePrefix(trimmed, kShellLink, rest))
            return LineError(
                "a \"Shell Link: \" line belongs to an installation, not to the payload: the copy "
                "ignores it and the uninstaller would delete the file it names");
        CheckMisspelt(line);
    }

    // A line of no kind: the nearest kind it was probably meant to be, and what differs.
    void CheckMisspelt(const std::u32string& line) {
        // Only the text up to and including the first colon is compared with the known kinds,
        // ignoring blanks and letter case, so a wrong head with a colon can still be matched to
        // its intended kind.
        const size_t colon = line.find(U':');
        if (colon != std::u32string::npos) {
            const std::u32string head = line.substr(0, colon + 1);
            for (const auto& kind : kKnownKinds) {
                std::u32string prefix;
                for (const char* c = kind.shown; *c; ++c) prefix.push_back(static_cast<unsigned char>(*c));
                // The kind's text without its last blank ends at its colon, just like head, so
                // both can be compared.
                const std::u32string prefixHead = prefix.substr(0, prefix.size() - 1);  // without its blank
                if (Folded(WithoutBlanks(head)) != Folded(WithoutBlanks(prefixHead))) continue;
                std::vector<std::string> what;
                size_t start = 0;
                while (start < head.size() && IsBlank(head[start])) ++start;
                if (start > 0) what.push_back("a blank before it");
                if (WithoutBlanks(head) != WithoutBlanks(prefixHead)) what.push_back("other letter case");
                if (Folded(head.substr(start)) != Folded(prefixHead)) what.push_back("other blanks");
                if (colon + 1 >= line.size())
                    what.push_back("nothing after the colon");
                else if (line[colon + 1] != U' ')
                    what.push_back("no blank after the colon");
                std::string differences;
                for (const auto& w : what) differences += (differences.empty() ? "" : ", ") + w;
                LineError(Quoted(head) + " is no line kind (" + differences + "): probably \"" + kind.shown +
                          "\"; the setup ignores the line");
                return;
            }
        }
        // A line with no colon, or with a head no kind resembles, is quoted only up to 40
        // characters, with "..." after it when it is longer.
        LineError("no line kind: " + Quoted(line.substr(0, 40)) + (line.size() > 40 ? "..." : "") +
                  "; the setup ignores the line");
    }

    void CheckCopy(CopyKind kind, const std::u32string& operand) {
        const char* prefix = kind == CopyKind::Copy  ? "File Copy: "
                             : kind == CopyKind::X64 ? "File Copy x64: "
                             : kind == CopyKind::Prt ? "File Copy prt: "
                                                     : "File Copy ind: ";
        // Prt copies make and need folders in the parent root's own set, apart from the
        // installation folder's.
        const Root root = kind == CopyKind::Prt ? kParentDir : kInstallDir;
        // The remark separator is checked on the whole operand, before it is split into source and
        // destination.
        if (operand.find(U" | ") != std::u32string::npos)
            return LineError(
                "a remark after \" | \": the copy takes it as part of the name (only \"File Del: \" "
                "and \"File Overwrite: \" lines may carry one)");
        // With a ">" the line copies one named file under a new name. Without one, the operand is
        // a folder plus a file pattern.
        const FileSpecification named = SplitFileSpecification(ToWide(operand));
        if (named.hasDestination) {
            const std::u32string source = FromLog(named.source), destination = FromLog(named.destination);
            if (const auto problem = PathProblem(source, false); !problem.empty())
                return LineError("the source " + Quoted(source) + ": " + problem);
            if (const auto problem = PathProblem(destination, false); !problem.empty())
                return LineError("the name after \">\" " + Quoted(destination) + ": " + problem);
            // For x64 copies, both the source and the destination must lie below "x64\".
            if (kind == CopyKind::X64 && !(BelowX64(source) && BelowX64(destination)))
                return LineError(std::string("a \"") + prefix + "\" entry outside \"x64\\\": " + Quoted(operand));
            const auto found = m_byPath.find(Folded(source));
            if (found == m_byPath.end())
                return LineError("the source " + Quoted(source) + " is not in the payload folder" + Hints(source));
            if (m_folder.entries[found->second].kind != PayloadEntry::Kind::File)
                return LineError("the source " + Quoted(source) + " is no file: the copy copies files only");
            const std::u32string folder = FolderOf(destination);
            // A renamed copy needs its destination folder already made in the same root, by a Make
            // Dir line or an earlier pattern copy.
            if (!folder.empty() && !m_made[root].count(Folded(folder)))
                return LineError("no line before makes the folder " + Quoted(folder) + " that " + Quoted(destination) +
                                 " goes to: a copy under another name makes none; add "
                                 "\"Make Dir: " +
                                 Printable(folder) + "\" before it");
            m_installed[found->second] = true;
            // Only plain copies record where the file lands. The renamed form records the
            // destination name, not the source's.
            if (kind == CopyKind::Copy) m_installedNames.insert(Folded(destination));
            return;
        }
        if (const auto problem = PathProblem(operand, true); !problem.empty())
            return LineError(Quoted(operand) + ": " + problem);
        if (kind == CopyKind::X64 && !BelowX64(operand))
            return LineError(std::string("a \"") + prefix + "\" entry outside \"x64\\\": " + Quoted(operand));
        // The plain form, which may hold wildcards, is checked with PathProblem given true, where
        // the renamed form passes false.
        const std::u32string folder = FolderOf(operand), pattern = LastPartOf(operand);
        if (!folder.empty()) {
            const auto found = m_byPath.find(Folded(folder));
            if (found == m_byPath.end() || m_folder.entries[found->second].kind != PayloadEntry::Kind::Folder)
                return LineError("the folder " + Quoted(folder) + " of " + Quoted(operand) +
                                 " is not in the payload folder" + Hints(operand));
        }
        std::vector<size_t> files;
        // Only the entries directly in the named folder are matched. The pattern never reaches
        // into subfolders.
        for (size_t i : m_children[Folded(folder)]) {
            const PayloadEntry& entry = m_folder.entries[i];
            if (!MatchesPattern(entry.name, pattern)) continue;
            // A folder or special file matched by the pattern makes the whole line an error, even
            // if files also match.
            if (entry.kind != PayloadEntry::Kind::File)
                return LineError(Quoted(operand) + (HasWildcards(pattern) ? " matches " : " is ") +
                                 (entry.kind == PayloadEntry::Kind::Folder ? "the folder " : "the special file ") +
                                 Quoted(entry.relative) + ": the copy copies files only");
            files.push_back(i);
        }
        // A pattern that matches no file is an error, and nothing is marked as installed.
        if (files.empty()) return LineError(Quoted(operand) + " names nothing in the payload folder" + Hints(operand));
        // The copy makes the folders of the pattern's own subfolder as it copies into it.
        for (std::u32string made = folder; !made.empty(); made = FolderOf(made)) m_made[root].insert(Folded(made));
        // Every matched file is marked, and a plain copy lands each one under its own relative
        // path.
        for (size_t i : files) {
            m_installed[i] = true;
            if (kind == CopyKind::Copy) m_installedNames.insert(Folded(m_folder.entries[i].relative));
        }
    }

    void CheckMakeDir(std::u32string folder) {
        // The folder is made with its trailing backslashes as written; they change nothing.
        while (folder.size() > 1 && folder.back() == U'\\') folder.pop_back();
        if (const auto problem = PathProblem(folder, false); !problem.empty())
            return LineError("\"Make Dir: \" " + Quoted(folder) + ": " + problem);
        const std::u32string parent = FolderOf(folder);
        // Make Dir lines record only installation-folder folders, so a Prt renamed copy can only
        // rely on folders made by earlier Prt pattern copies. For example, "Make Dir: a\b" with no
        // "Make Dir: a" before it is an error and makes nothing.
        if (!parent.empty() && !m_made[kInstallDir].count(Folded(parent)))
            return LineError("\"Make Dir: \" makes one level only, and no line before makes " + Quoted(parent) + ": " +
                             Quoted(folder) + " would not be made");
        m_made[kInstallDir].insert(Folded(folder));
    }

    // The deletion before the copy runs with the installer's rights inside the installation folder.
    void CheckDeletion(const std::wstring& rest) {
        // Both sides of a deletion are checked, with the remark removed, but nothing is recorded:
        // deletions affect neither the installed files nor the made folders.
        const FileSpecification named = SplitFileSpecification(CutRemark(rest));
        for (const std::wstring* part : {&named.source, &named.destination}) {
            if (part == &named.destination && !named.hasDestination) continue;
            const std::u32string path = FromLog(*part);
            if (const auto problem = PathProblem(path, true); !problem.empty())
                return LineError("\"File Del: \" " + Quoted(path) + ": " + problem);
        }
    }

    std::string Hints(const std::u32string& name) const {
        std::string hints;
        // The prefix has already taken the one blank after the colon, so a name that still begins
        // with a blank had two or more there.
        if (!name.empty() && IsBlank(name[0])) hints += " (it begins with a blank: one blank after the colon only)";
        if (LooksLikeUtf8(name)) hints += " (the line looks like UTF-8: the log is 8-bit, one byte a character)";
        return hints;
    }

    // Widens each code point to one wchar_t.
    static std::wstring ToWide(const std::u32string& text) { return std::wstring(text.begin(), text.end()); }

    // --- the folder's files ---

    const PayloadEntry* Required(const std::u32string& name) {
        const auto found = m_byPath.find(Folded(name));
        if (found == m_byPath.end()) return nullptr;
        const PayloadEntry& entry = m_folder.entries[found->second];
        // A folder with a required name counts as missing.
        return entry.kind == PayloadEntry::Kind::File ? &entry : nullptr;
    }

    void CheckRequiredFiles(const PayloadEntry* log) {
        if (!log)
            AddFile(LintFinding::Severity::Error, kLogName,
                    "missing: without it the setup takes the payload for damaged");
        const PayloadEntry* setup = Required(U"setup.exe");
        const PayloadEntry* uninstaller = Required(U"GltUnInst.exe");
        const PayloadEntry* product = Required(U"Glintr7.exe");
        const PayloadEntry* agreement = Required(U"agreement.txt");
        if (!setup) AddFile(LintFinding::Severity::Error, "setup.exe", "missing: the archive starts it");
        if (!uninstaller) {
            AddFile(LintFinding::Severity::Error, "GltUnInst.exe",
                    "missing: the uninstaller, the setup under this name");
        } else if (setup && !SameBytes(setup->path, uninstaller->path)) {
            AddFile(LintFinding::Severity::Error, "GltUnInst.exe",
                    "differs from setup.exe: the uninstaller must be the setup itself under this name");
        }
        if (!product) {
            AddFile(LintFinding::Severity::Error, "Glintr7.exe", "missing: the product program");
        } else {
            FixedFileVersion version;
            std::string problem;
            if (!ReadFixedFileVersion(product->path, version, problem))
                AddFile(LintFinding::Severity::Error, "Glintr7.exe", "no fixed file version: " + problem);
            else if (version.major < 1)
                AddFile(LintFinding::Severity::Error, "Glintr7.exe",
                        "fixed file version " + std::to_string(version.major) + "." + std::to_string(version.minor) +
                            "." + std::to_string(version.build) + "." + std::to_string(version.revision) +
                            ": the setup needs a major version of 1 or more");
        }
        if (!agreement)
            AddFile(LintFinding::Severity::Error, "agreement.txt", "missing: the agreement page shows it");
        else
            CheckAgreement(agreement->path);
    }

    void CheckAgreement(const fs::path& path) {
        std::error_code error;
        const auto size = fs::file_size(path, error);
        std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
        unsigned char mark[2] = {};
        if (error || !file) return AddFile(LintFinding::Severity::Error, "agreement.txt", "cannot be read");
        // The file must begin with the bytes FF FE and have an even size. A missing mark stops the
        // check before the size test.
        if (std::fread(mark, 1, 2, file.get()) != 2 || mark[0] != 0xFF || mark[1] != 0xFE)
            return AddFile(LintFinding::Severity::Error, "agreement.txt",
                           "does not begin with the byte-order mark FF FE of UTF-16 LE text");
        if (size % 2 != 0)
            AddFile(LintFinding::Severity::Error, "agreement.txt", "an odd number of bytes: no UTF-16 text");
    }

    static bool SameBytes(const fs::path& a, const fs::path& b) {
        std::error_code error;
        // Different sizes, or a failure to read either size, give false before any bytes are read.
        if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
        std::unique_ptr<std::FILE, FileCloser> first(OpenForReading(a)), second(OpenForReading(b));
        if (!first || !second) return false;
        char x[65536], y[65536];
        for (;;) {
            const size_t n = std::fread(x, 1, sizeof x, first.get());
            if (std::fread(y, 1, sizeof y, second.get()) != n || std::char_traits<char>::compare(x, y, n) != 0)
                return false;
            // The files are compared in 64 KiB chunks. Both reads must return the same count, and
            // a chunk shorter than the buffer means both files have ended.
            if (n < sizeof x) return true;
        }
    }

    void CheckFolderFiles(bool logRead) {
        std::set<std::u32string> seen;
        for (const PayloadEntry& entry : m_folder.entries) {
            // Only the second and later entries that differ only in case are reported. The first
            // still goes through the checks below.
            if (!seen.insert(Folded(entry.relative)).second) {
                AddFile(LintFinding::Severity::Error, Printable(entry.relative),
                        "differs from another name only in letter case: Windows cannot hold both");
                continue;
            }
            if (!entry.nameProblem.empty()) {
                AddFile(LintFinding::Severity::Error, Printable(entry.relative),
                        "cannot be named in the payload log: " + entry.nameProblem);
                continue;
            }
            if (entry.kind == PayloadEntry::Kind::Other) {
                AddFile(LintFinding::Severity::Error, Printable(entry.relative),
                        entry.symlink ? "a symbolic link: the payload holds plain files and folders only"
                                      : "no plain file or folder");
                continue;
            }
            if (entry.relative.size() > kMaxPayloadPathChars) {
                AddFile(LintFinding::Severity::Error, Printable(entry.relative),
                        "its path is too long for a line of the payload log");
                continue;
            }
            // Because case duplicates were skipped above, this lookup finds the entry being
            // checked.
            const auto index = m_byPath.at(Folded(entry.relative));
            // The product and the uninstaller are errors of their own below when no line installs them.
            if (!logRead || entry.kind != PayloadEntry::Kind::File || m_installed[index] || IsPayloadOnly(entry) ||
                (entry.depth == 0 && (SameName(entry.name, U"Glintr7.exe") || SameName(entry.name, U"GltUnInst.exe"))))
                continue;
            // The warning covers only files the log leaves out. A file gets none if the log was
            // not read, if it is payload-only, or if it is the top-level product or uninstaller.
            AddFile(LintFinding::Severity::Warning, Printable(entry.relative), "no line of GltUnInst.log installs it");
        }
        // Both checks look for the folded top-level name that a plain "File Copy: " line recorded
        // for that file. A copy into a subfolder, or one made through another copy kind, does not
        // count.
        if (!logRead) return;
        // A missing file is reported as such already.
        if (Required(U"Glintr7.exe") && !m_installedNames.count(U"glintr7.exe"))
            AddFile(LintFinding::Severity::Error, "Glintr7.exe",
                    "no \"File Copy: \" line installs it into the installation folder: the installation would "
                    "have no product");
        if (Required(U"GltUnInst.exe") && !m_installedNames.count(U"gltuninst.exe"))
            AddFile(LintFinding::Severity::Error, "GltUnInst.exe",
                    "no \"File Copy: \" line installs it into the installation folder: the installation would "
                    "have no uninstaller");
    }

    // --- findings ---

    void LineError(const std::string& message) {
        // Line findings carry the log's name and the current line number. File findings use 0,
        // which FormatFinding leaves out.
        m_lineFindings.push_back({LintFinding::Severity::Error, kLogName, m_line, message});
    }
    void LineWarning(const std::string& message) {
        m_lineFindings.push_back({LintFinding::Severity::Warning, kLogName, m_line, message});
    }
    template <typename Text>
    void AddFile(LintFinding::Severity severity, const Text& file, const std::string& message) {
        // Builds the file name from any text's characters, so u8string results and Printable
        // strings both fit.
        m_fileFindings.push_back({severity, std::string(file.begin(), file.end()), 0, message});
    }
    // A string literal has no begin or end, so it is turned into a std::string first.
    void AddFile(LintFinding::Severity severity, const char* file, const std::string& message) {
        AddFile(severity, std::string(file), message);
    }

    const fs::path m_staging;
    PayloadFolder m_folder;
    std::map<std::u32string, size_t> m_byPath;                 // folded relative path
    std::map<std::u32string, std::vector<size_t>> m_children;  // by folded folder, "" for the top
    std::vector<bool> m_installed;                             // by entry, copied by some line
    std::set<std::u32string> m_installedNames;                 // folded, as "File Copy: " lands them
    std::set<std::u32string> m_made[2];                        // folded folders made so far, by root
    std::vector<LintFinding> m_lineFindings, m_fileFindings;
    int m_line = 0;
};

}  // namespace

std::vector<LintFinding> LintPayload(const fs::path& staging) { return PayloadCheck(staging).Run(); }

// Gives "file:line: message" or "file: message" when the line is 0, with "warning: " after the
// colon for warnings. For example: "GltUnInst.log:3: warning: ...".
std::string FormatFinding(const LintFinding& finding) {
    std::string text = finding.file;
    if (finding.line > 0) text.append(":").append(std::to_string(finding.line));
    text += ": ";
    if (finding.severity == LintFinding::Severity::Warning) text += "warning: ";
    return text + finding.message;
}

// Warnings alone never count as errors here, so the tool still exits with kExitOk.
bool HasErrors(const std::vector<LintFinding>& findings) {
    for (const auto& finding : findings)
        if (finding.severity == LintFinding::Severity::Error) return true;
    return false;
}
