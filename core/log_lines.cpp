/*
 * Turns a byte stream into log lines and splits the text of those lines. ReadPiece is the only
 * reader of the stream; NextLine and NextWholeLine build on it and tidy its pieces with Trim, and
 * Rewind lets a caller make a second pass over the same stream. TakePrefix, CutRemark and
 * SplitFileSpecification then take a line's text apart.
 */
#include "core/log_lines.h"

namespace {

// Blank, or any code from tab through CR (tab, LF, VT, FF, CR).
bool IsWhiteSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

}  // namespace

LogReader::LogReader(std::FILE* file) : m_file(file) {}

LogReader::~LogReader() = default;

bool LogReader::ReadPiece(std::wstring& piece, bool& complete) {
    piece.clear();
    complete = true;
    if (!m_file) return false;
    // A CR LF pair takes one place in the piece, as its LF, so 511 counts characters after
    // translation.
    while (piece.size() < kMaxLogPieceChars) {
        int c = getc(m_file.get());
        // A last line without an LF is still returned; false comes only when nothing at all was
        // read.
        if (c == EOF) return !piece.empty();
        // One byte is read past a CR: with an LF it becomes a single LF, otherwise that byte is
        // pushed back and the CR stays an ordinary character.
        if (c == '\r') {
            const int next = getc(m_file.get());
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, m_file.get());
        }
        piece.push_back(static_cast<wchar_t>(c));
        if (c == '\n') return true;
    }
    // Full without its line end: complete only when the file ends right here.
    const int next = getc(m_file.get());
    // The peeked byte is pushed back, so a piece of exactly 511 characters at the very end of the
    // file stays complete.
    if (next != EOF) {
        ungetc(next, m_file.get());
        complete = false;
    }
    return true;
}

void LogReader::Trim(std::wstring& piece) {
    // Text after a NUL goes before trimming, so "ab\0cd" gives "ab".
    const size_t nul = piece.find(L'\0');
    if (nul != std::wstring::npos) piece.resize(nul);
    // length never drops below 1, so "\n" stays "\n" and "   \n" becomes " ".
    size_t length = piece.size();
    while (length > 1 && piece[length - 1] <= 0x20) --length;
    piece.resize(length);
}

bool LogReader::NextLine(std::wstring& line) {
    bool complete = true;
    if (!ReadPiece(line, complete)) return false;
    Trim(line);
    return true;
}

bool LogReader::NextWholeLine(std::wstring& line) {
    bool complete = true;
    while (ReadPiece(line, complete)) {
        // whole keeps the first piece's state before the tail loop below overwrites complete.
        const bool whole = complete;
        // The rest of an over-long line, up to its end.
        while (!complete && ReadPiece(line, complete)) {}
        // A skipped line has already been read to its end, so the next pass starts on a fresh
        // physical line.
        if (!whole || line.find(L'\0') != std::wstring::npos) continue;
        Trim(line);
        return true;
    }
    // Cleared, so a caller never sees a skipped line's text after false.
    line.clear();
    return false;
}

void LogReader::Rewind() {
    if (m_file) rewind(m_file.get());
}

bool TakePrefix(const std::wstring& line, const wchar_t* prefix, std::wstring& rest) {
    const size_t length = std::char_traits<wchar_t>::length(prefix);
    if (line.size() < length || line.compare(0, length, prefix) != 0) return false;
    rest = line.substr(length);
    return true;
}

std::wstring CutRemark(const std::wstring& line) {
    const size_t remark = line.find(L" | ");
    return remark == std::wstring::npos ? line : line.substr(0, remark);
}

FileSpecification SplitFileSpecification(const std::wstring& fileSpec) {
    FileSpecification result;
    const size_t separator = fileSpec.find(L'>');
    if (separator == std::wstring::npos) {
        result.source = fileSpec;
        return result;
    }
    // For "a.dll  >  b.dll", end backs up to just after "a.dll" and begin skips to "b.dll";
    // leading blanks of the source and trailing ones of the destination stay.
    size_t end = separator;
    while (end > 0 && IsWhiteSpace(fileSpec[end - 1])) --end;
    size_t begin = separator + 1;
    while (begin < fileSpec.size() && IsWhiteSpace(fileSpec[begin])) ++begin;
    result.source = fileSpec.substr(0, end);
    result.destination = fileSpec.substr(begin);
    result.hasDestination = true;
    return result;
}
