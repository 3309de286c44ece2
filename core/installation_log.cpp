#include "core/installation_log.h"

#include "core/handles.h"

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The run-time's own conversion stops the line at the first character outside ISO 8859-1, so the
// bytes are made here and written in binary mode.
std::string ToLogBytes(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c <= 0xFF) {
            bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
        bytes.push_back('?');
    }
    return bytes;
}

}  // namespace

void AppendLogLine(const std::wstring& logPath, const std::wstring& text) {
    std::string bytes = ToLogBytes(text);
    bytes += "\r\n";
    const UniqueFile file(_wfopen(logPath.c_str(), L"ab"));
    if (!file) return;
    fwrite(bytes.data(), 1, bytes.size(), file.get());
}

// Binary mode, with text mode's CR LF rule applied by the reader, so that every byte comes
// through and the 511-character limit still falls where text mode puts it.
LogReader::LogReader(const std::wstring& path) : LogReader(_wfopen(path.c_str(), L"rb")) {}
