#include "core/text_format.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace {

// Every %s conversion spelt %ls: a wide string in either reading of %s in wide functions.
std::wstring WideStringConversions(const std::wstring& format) {
    std::wstring out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        out += format[i];
        if (format[i] != L'%') continue;
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            out += format[++i];
            continue;
        }
        // Flags, width and precision; a conversion with a length modifier of its own is left alone.
        size_t j = i + 1;
        while (j < format.size() && wcschr(L"-+ #0123456789.*", format[j]) != nullptr) ++j;
        out.append(format, i + 1, j - (i + 1));
        if (j < format.size() && format[j] == L's') out += L'l';
        i = j - 1;
    }
    return out;
}

}  // namespace

std::wstring FormatText(const wchar_t* format, ...) {
    if (format == nullptr) return {};
    const std::wstring wide = WideStringConversions(format);
    // Grows until the result fits; the texts are short, so this ends at once in practice.
    for (size_t size = wide.size() + 256; size <= 65536; size *= 2) {
        std::vector<wchar_t> buffer(size);
        va_list args;
        va_start(args, format);
        const int length = vswprintf(buffer.data(), buffer.size(), wide.c_str(), args);
        va_end(args);
        if (length >= 0 && static_cast<size_t>(length) < buffer.size())
            return std::wstring(buffer.data(), static_cast<size_t>(length));
    }
    return {};
}
