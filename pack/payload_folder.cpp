/*
 * Walks a staging folder recursively and turns every entry into a PayloadEntry: its decoded name,
 * its backslash-joined relative path, its kind, and whether its name and every folder above it can
 * stand in the log. Two parallel stacks hold the names and the writable flags of the folders above
 * the entry being visited, and the iterator's depth trims them. Each entry is stored with a key of
 * its folded path parts, and sorting by that key puts every folder ahead of what it holds in an
 * order that does not depend on the file system. A read error stops the walk but still returns
 * what was found, together with the message.
 */
#include "pack/payload_folder.h"

#include "pack/payload_names.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A name of the folder as code points; false when it is not valid text.
bool NameOf(const fs::path& name, std::u32string& text) {
#ifdef _WIN32
    // Decodes UTF-16 by hand. A well-formed surrogate pair becomes one code point. A lone high or
    // low surrogate becomes U+FFFD and makes the result false, but decoding still goes on.
    const std::wstring& wide = name.native();
    text.clear();
    bool valid = true;
    for (size_t i = 0; i < wide.size(); ++i) {
        const char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // A high surrogate at most 0xDBFF followed by a low one at least 0xDC00 combines as,
            // for example, D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            text.push_back(0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            text.push_back(0xFFFD);
            valid = false;
        } else {
            text.push_back(c);
        }
    }
    return valid;
#else
    // On other systems the native name is a byte string, so it is decoded as UTF-8 by DecodeUtf8.
    return DecodeUtf8(name.native(), text);
#endif
}

}  // namespace

PayloadFolder ScanPayloadFolder(const fs::path& staging) {
    PayloadFolder folder;
    std::error_code error;
    // Subfolders that deny permission are skipped rather than failing the scan. An error opening
    // the top folder returns only the message, with no entries.
    fs::recursive_directory_iterator it(staging, fs::directory_options::skip_permission_denied, error);
    if (error) {
        folder.error = error.message();
        return folder;
    }
    // The parts of each entry, folded, to sort parents before children.
    std::vector<std::pair<std::vector<std::u32string>, PayloadEntry>> found;
    std::vector<std::u32string> parents;  // the names of the folders above the current entry
    std::vector<bool> parentsWritable;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        // An error while advancing ends the walk. The entries found so far are still sorted and
        // returned, and the error message is set after the loop.
        if (error) break;
        const size_t depth = static_cast<size_t>(it.depth());
        // The iterator yields a folder before its contents. Cutting both stacks to the current
        // depth therefore drops folders whose subtree is finished, so an entry at depth 1 keeps
        // only the one folder above it.
        parents.resize(depth);
        parentsWritable.resize(depth);
        PayloadEntry entry;
        entry.path = it->path();
        entry.depth = depth;
        NameOf(entry.path.filename(), entry.name);
        entry.nameProblem = NameProblem(entry.name);
        // Writability is inherited: one problematic folder name makes its whole subtree
        // unwritable, even entries whose own names are fine.
        entry.writable = entry.nameProblem.empty() &&
                         std::all_of(parentsWritable.begin(), parentsWritable.end(), [](bool b) { return b; });
        // For example, the parents "bin" and "x64" with the name "a.dll" give "bin\x64\a.dll". An
        // entry at depth 0 is just its name.
        for (const auto& parent : parents) entry.relative += parent + U"\\";
        entry.relative += entry.name;
        // The status is not followed. A symbolic link is therefore neither a regular file nor a
        // folder here and becomes Kind::Other. The iterator does not descend into linked folders
        // either, because it was opened without follow_directory_symlink.
        const fs::file_status status = it->symlink_status(error);
        entry.symlink = fs::is_symlink(status);
        if (fs::is_regular_file(status))
            entry.kind = PayloadEntry::Kind::File;
        else if (fs::is_directory(status))
            entry.kind = PayloadEntry::Kind::Folder;
        else
            entry.kind = PayloadEntry::Kind::Other;
        std::vector<std::u32string> key;
        for (const auto& parent : parents) key.push_back(Folded(parent));
        key.push_back(Folded(entry.name));
        // Only folders go on the stacks, because only they can have entries below them at the next
        // depth.
        if (entry.kind == PayloadEntry::Kind::Folder) {
            parents.push_back(entry.name);
            parentsWritable.push_back(entry.writable);
        }
        found.emplace_back(std::move(key), std::move(entry));
    }
    if (error) folder.error = error.message();
    // Names that differ in letter case only keep one order, whatever the file system's.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // The keys compare part by part, so a folder's key is a prefix of its children's and comes
        // first. Joined strings would put "a!b" between "a" and "a\b", since '!' sorts below '\'.
        // Keys that are equal after folding fall back to the unfolded relative path, so names that
        // differ only in case keep a fixed order.
        return a.first != b.first ? a.first < b.first : a.second.relative < b.second.relative;
    });
    for (auto& [key, entry] : found) folder.entries.push_back(std::move(entry));
    return folder;
}

// Only files directly in the staging folder count here, under the three names as SameName compares
// them. A folder with such a name, or a file deeper down, is an ordinary entry.
bool IsPayloadOnly(const PayloadEntry& entry) {
    return entry.depth == 0 && entry.kind == PayloadEntry::Kind::File &&
           (SameName(entry.name, U"GltUnInst.log") || SameName(entry.name, U"setup.exe") ||
            SameName(entry.name, U"agreement.txt"));
}
