#include "support/thumbnail_standin.h"

#include "support/test_support.h"

#include <windows.h>

#include <cstdio>

namespace glt::test {

std::wstring ThumbnailStandIn() { return TestkitExe(L"GltThumbStandIn.dll"); }

std::vector<ThumbnailRecord> ReadThumbnailRecords(const std::wstring& logPath) {
    std::vector<ThumbnailRecord> records;
    FILE* f = _wfopen(logPath.c_str(), L"rb");
    if (!f) return records;
    std::string text;
    char chunk[4096];
    // The whole file is read first, then split into lines.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    fclose(f);
    // Only lines that end in '\n' are taken; a last line without one is left out.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::wstring line = Widen(text.substr(start, end - start));
        // Three tabs: the command line comes last and may itself hold tabs.
        std::vector<std::wstring> fields;
        size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t tab = line.find(L'\t', from);
            if (tab == std::wstring::npos) break;
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        // Lines with fewer than three tabs are skipped. "a\tb\tc\tx\ty" gives fields a, b and c
        // and the command "x\ty"; a '\r' before the newline stays in the last part.
        if (fields.size() != 3) continue;
        records.push_back({fields[0], fields[1], fields[2], line.substr(from)});
    }
    return records;
}

}  // namespace glt::test
