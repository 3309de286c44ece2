/*
 * Converts names between the folder's UTF-8, code points and the 8-bit payload log, and judges
 * them by Windows' rules. Decoding marks every bad byte with U+FFFD, and NameProblem reports that
 * marker before any other check. FoldCase serves SameName, IsDeviceName and MatchesPattern alike,
 * so all of them compare letter case the same way. PathProblem splits a relative path at
 * backslashes and passes each part to NameProblem, allowing wildcards only in the last part and
 * only when asked.
 */
#include "pack/payload_names.h"

#include <cstdio>
#include <vector>

namespace {

// Stands in for each malformed byte when decoding and for each value UTF-8 cannot carry when
// encoding; NameProblem takes its presence as a decoding failure.
constexpr char32_t kReplacement = 0xFFFD;

// Upper-case hex padded with zeros to the given number of digits: 0x1B with 2 gives "1B", and
// 0x100 with 4 gives "0100".
std::string Hex(char32_t c, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(c));
    return text;
}

// Only the part before the first dot counts, folded and stripped of trailing blanks: "CON.txt"
// gives "con" and "com1 .log" gives "com1", and both match; "console" and "com0" do not.
bool IsDeviceName(const std::u32string& name) {
    // The device names stay devices with any extension and trailing blanks.
    std::u32string base = Folded(name.substr(0, name.find(U'.')));
    while (!base.empty() && base.back() == U' ') base.pop_back();
    if (base == U"con" || base == U"prn" || base == U"aux" || base == U"nul") return true;
    return base.size() == 4 && (base.compare(0, 3, U"com") == 0 || base.compare(0, 3, U"lpt") == 0) &&
           base[3] >= U'1' && base[3] <= U'9';
}

}  // namespace

bool DecodeUtf8(const std::string& bytes, std::u32string& text) {
    text.clear();
    bool valid = true;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 0;
        char32_t c = 0;
        // Lead bytes C0, C1 and F5..FF, and lone continuation bytes, leave length at 0 and fail
        // below.
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
        }
        // A sequence cut off by the end of the input fails here. A failure skips only one byte, so
        // the following bytes are read again: a trailing E2 82 gives two U+FFFD, one for each
        // byte.
        bool ok = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points beyond Unicode are malformed too.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below 0x800 for three bytes; ED A0 80 gives D800; F4 90 80 80
        // gives 0x110000. All three fail here.
        if (ok && (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) ok = false;
        if (!ok) {
            valid = false;
            text.push_back(kReplacement);
            ++i;
            continue;
        }
        text.push_back(c);
        i += length;
    }
    return valid;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string bytes;
    for (char32_t c : text) {
        // A value outside Unicode, or a surrogate, is written as U+FFFD (EF BF BD).
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::string Printable(const std::u32string& text) {
    std::string shown;
    for (char32_t c : text) {
        // C0 controls, DEL and C1 controls (0x80..0x9F) become \xNN, so ESC shows as \x1B; every
        // other character is kept as UTF-8.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            shown += "\\x" + Hex(c, 2);
        else
            shown += EncodeUtf8(std::u32string(1, c));
    }
    return shown;
}

std::u32string FromLog(const std::wstring& line) {
    std::u32string text;
    text.reserve(line.size());
    // Only the low byte of each wide character is kept, so each character stands for one byte of
    // the log.
    for (wchar_t c : line) text.push_back(static_cast<char32_t>(c) & 0xFF);
    return text;
}

std::string ToLogBytes(const std::u32string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    // A character above U+00FF becomes "?"; FitsLog says beforehand whether that would happen.
    for (char32_t c : text) bytes.push_back(static_cast<char>(c <= 0xFF ? c : U'?'));
    return bytes;
}

bool FitsLog(const std::u32string& text) {
    for (char32_t c : text)
        if (c > 0xFF) return false;
    return true;
}

char32_t FoldCase(char32_t c) {
    // ASCII and Latin-1 capitals fold by adding 0x20, so É (0xC9) becomes é (0xE9); every other
    // character, ß and ÿ among them, comes back unchanged.
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    // Latin-1 capitals À..Þ, but not the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

std::u32string Folded(const std::u32string& text) {
    std::u32string folded(text);
    for (char32_t& c : folded) c = FoldCase(c);
    return folded;
}

bool SameName(const std::u32string& a, const std::u32string& b) { return Folded(a) == Folded(b); }

bool HasWildcards(const std::u32string& text) { return text.find_first_of(U"*?") != std::u32string::npos; }

bool MatchesPattern(const std::u32string& name, const std::u32string& pattern) {
    // Matched from the back by a table, so that many stars cost no more than name × pattern.
    const size_t n = name.size(), m = pattern.size();
    // next[i] says whether the pattern after position j matches the name from i onward, and
    // current is filled in for the pattern from j; two rows of n + 1 are enough.
    std::vector<char> next(n + 1, 0), current(n + 1, 0);
    next[n] = 1;  // an empty pattern matches only the end of the name
    for (size_t j = m; j-- > 0;) {
        const char32_t p = pattern[j];
        // i runs downward, so current[i + 1] is already filled when a star needs it.
        for (size_t i = n + 1; i-- > 0;) {
            bool match = false;
            const bool atEnd = i == n;
            if (p == U'*') {
                // A star either matches nothing (next[i]) or takes one character and stays on the
                // same star (current[i + 1]).
                match = next[i] || (!atEnd && current[i + 1]);
            } else if (p == U'?') {
                // "?" takes one character, or takes nothing at a dot or at the end of the name:
                // "a?.txt" matches "a.txt" because at the dot the rest, ".txt", matches.
                match = (!atEnd && next[i + 1]) || ((atEnd || name[i] == U'.') && next[i]);
            } else {
                match = !atEnd && FoldCase(name[i]) == FoldCase(p) && next[i + 1];
                // A dot followed by "*" or "?" may match the end of the name: with "readme.*"
                // against "readme", the dot takes nothing and the star matches the empty rest.
                if (!match && p == U'.' && atEnd && j + 1 < m && (pattern[j + 1] == U'*' || pattern[j + 1] == U'?'))
                    match = next[i];
            }
            current[i] = match ? 1 : 0;
        }
        next.swap(current);
    }
    // After the last swap, next holds the row for the whole pattern; for an empty pattern it is
    // true only when the name is empty.
    return next[0] != 0;
}

std::string NameProblem(const std::u32string& name, bool wildcardsAllowed) {
    if (name.empty()) return "an empty name";
    // This comes before the range test because U+FFFD lies above U+00FF, so a bad UTF-8 name gets
    // this message rather than the one about the log.
    for (char32_t c : name)
        if (c == kReplacement) return "the name is not valid text (UTF-8)";
    for (char32_t c : name)
        if (c > 0xFF)
            return "U+" + Hex(c, 4) +
                   " cannot be written in the 8-bit payload log (one byte a character, U+0000..U+00FF)";
    for (char32_t c : name) {
        if (c < 0x20) return "the control character \\x" + Hex(c, 2) + " is not allowed in a Windows name";
        if (c == U'*' || c == U'?') {
            if (!wildcardsAllowed)
                return std::string("\"") + static_cast<char>(c) + "\" is a wildcard, not a character of a name";
            continue;
        }
        // Wildcards have already been handled above, so this set holds only the remaining reserved
        // characters.
        if (std::u32string(U"<>:\"/\\|").find(c) != std::u32string::npos)
            return std::string("\"") + static_cast<char>(c) + "\" is not allowed in a Windows name";
    }
    // This comes before the device test, so "nul." is reported for its trailing dot.
    if (name.back() == U'.' || name.back() == U' ') return "Windows drops a trailing dot or blank from a name";
    if (IsDeviceName(name)) return "a device name on Windows";
    return {};
}

std::string PathProblem(const std::u32string& path, bool wildcardsInLastPart) {
    if (path.empty()) return "no name";
    // "/" is rejected before the tests for absolute paths and before splitting, which happens only
    // at "\".
    if (path.find(U'/') != std::u32string::npos)
        return "uses \"/\": the setup looks for folders by \"\\\" only; write \"\\\"";
    // The double leading backslash is tested before the single one so that a network path gets its
    // own message.
    if (path.size() >= 2 && path[0] == U'\\' && path[1] == U'\\')
        return "a network path: entries are relative to their folder";
    if (path[0] == U'\\') return "an absolute path (it begins with \"\\\"): entries are relative to their folder";
    if (path.size() >= 2 && path[1] == U':')
        return "an absolute path (a drive letter): entries are relative to their folder";
    std::vector<std::u32string> parts;
    // Splits at each backslash and keeps empty parts: a\\b gives "a", "", "b", and a trailing
    // backslash gives an empty last part.
    for (size_t start = 0;;) {
        const size_t end = path.find(U'\\', start);
        parts.push_back(path.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start));
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    // ".." is looked for in every part first, so climbing out is reported even when an earlier
    // part has some other problem.
    for (const auto& part : parts)
        if (part == U"..") return "climbs out of its folder with \"..\"";
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const auto& part = parts[i];
        if (part.empty()) return last ? "ends with \"\\\"" : "an empty folder name (\"\\\\\")";
        if (part == U".") return "a \".\" part";
        if (HasWildcards(part) && !last)
            return "wildcards in a folder name: only the last part of a pattern is expanded";
        const std::string problem = NameProblem(part, last && wildcardsInLastPart);
        if (!problem.empty()) {
            // A one-part path returns the name's problem unchanged; otherwise the bad part is
            // quoted through Printable, so bin\CON.dll gives "CON.dll": a device name on Windows.
            if (parts.size() == 1) return problem;
            std::string quoted = "\"";  // appended, not added: GCC 12 warns falsely on "x" + string at -O3
            quoted += Printable(part);
            return quoted + "\": " + problem;
        }
    }
    return {};
}
