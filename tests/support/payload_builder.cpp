/*
 * Lays out folder trees for payload tests and reads them back. LayOutTree creates the root and
 * then, for each entry, its parent folders through MakeFolderChain before writing the entry's
 * bytes. An entry ending in a backslash makes a folder only. BuildPayload adds the install list
 * file after the tree. ReadTree walks a folder recursively with ReadInto and yields the same path
 * form, with folders as trailing-backslash keys and empty content. A tree laid out and then read
 * back can therefore be compared as is.
 */
#include "support/payload_builder.h"
#include "support/test_support.h"

#include "product/product_names.h"

#include <windows.h>

#include <cstdio>

namespace glt::test {

namespace {

// Creates every prefix ending at a backslash, never the last part: "a\b\c.txt" makes "a" and
// "a\b", and "a\b\" makes the same two. Folders that already exist are accepted.
bool MakeFolderChain(const std::wstring& folder, const std::wstring& relative) {
    for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
        const std::wstring path = folder + L"\\" + relative.substr(0, at);
        if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return true;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    // Binary mode keeps the bytes exactly as given, with no CR LF translation.
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, since buffered data is written out there and can fail at that point.
    return fclose(f) == 0 && ok;
}

void ReadInto(const std::wstring& folder, const std::wstring& relative, std::map<std::wstring, std::string>& out) {
    WIN32_FIND_DATAW data;
    // relative is either empty or ends in a backslash, so the pattern lists that folder's direct
    // entries.
    HANDLE find = FindFirstFileW((folder + L"\\" + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        // The dot entries are skipped, or the walk would recurse into the same folder forever.
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[relative + name + L"\\"] = "";
            ReadInto(folder, relative + name + L"\\", out);
        } else {
            out[relative + name] = ReadFileBytes(folder + L"\\" + relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

bool LayOutTree(const std::wstring& folder, const std::vector<TreeEntry>& entries) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    for (const auto& entry : entries) {
        if (!MakeFolderChain(folder, entry.path)) return false;
        // A trailing-backslash entry has been fully made by MakeFolderChain and takes no content.
        if (!entry.path.empty() && entry.path.back() == L'\\') continue;
        if (!WriteBytes(folder + L"\\" + entry.path, entry.content)) return false;
    }
    return true;
}

bool WriteLines(const std::wstring& path, const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string bytes;
    // lineEnd follows every line, the last one included.
    for (const auto& line : lines) bytes += line + lineEnd;
    return WriteBytes(path, bytes);
}

bool BuildPayload(const std::wstring& folder, const std::vector<TreeEntry>& entries,
                  const std::vector<std::string>& listLines) {
    // The list file is written only when the tree was laid out in full.
    return LayOutTree(folder, entries) && WriteLines(folder + L"\\" + product::kInstallLog, listLines);
}

std::map<std::wstring, std::string> ReadTree(const std::wstring& folder) {
    std::map<std::wstring, std::string> out;
    ReadInto(folder, L"", out);
    return out;
}

}  // namespace glt::test
