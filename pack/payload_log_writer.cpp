#include "pack/payload_log_writer.h"

#include "pack/payload_folder.h"
#include "pack/payload_names.h"

// A name that the log cannot hold (beyond U+00FF, not valid on Windows, too long for a line) is
// left out rather than written mangled; the check reports each such file.
std::string PayloadLogFor(const std::filesystem::path& staging) {
    const PayloadFolder folder = ScanPayloadFolder(staging);
    std::string folders, files;
    for (const PayloadEntry& entry : folder.entries) {
        if (!entry.writable || entry.symlink || entry.relative.size() > kMaxPayloadPathChars) continue;
        const std::string name = ToLogBytes(entry.relative);
        if (entry.kind == PayloadEntry::Kind::Folder) {
            folders += "Make Dir: " + name + "\r\n";
            continue;
        }
        if (entry.kind != PayloadEntry::Kind::File || IsPayloadOnly(entry)) continue;
        const char* prefix = "File Copy: ";
        if (entry.depth > 0 && SameName(entry.relative.substr(0, 4), U"x64\\"))
            prefix = "File Copy x64: ";
        else if (entry.depth == 0 && SameName(entry.name, U"StartGT7.exe"))
            prefix = "File Copy prt: ";
        files += prefix + name + "\r\n";
    }
    return folders + files;
}
