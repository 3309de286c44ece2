// A staging folder as the payload: every file and folder below it with the relative name that a
// payload log would give it, in a stable order with every folder before what it holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct PayloadEntry {
    enum class Kind { File, Folder, Other };
    Kind kind = Kind::File;
    std::filesystem::path path;
    std::u32string relative;  // parts joined by backslashes, as the log names it
    std::u32string name;      // the last part
    size_t depth = 0;         // 0 for what lies directly in the folder
    std::string nameProblem;  // why this entry's own name cannot stand in the log
    bool writable = true;     // neither this name nor any folder above it has a problem
    bool symlink = false;
};

struct PayloadFolder {
    std::vector<PayloadEntry> entries;
    std::string error;  // why the folder could not be read (whole or in part)
};

PayloadFolder ScanPayloadFolder(const std::filesystem::path& staging);

// The files that lie beside the setup but are never installed by a line.
bool IsPayloadOnly(const PayloadEntry& entry);

// The longest path a line of any copy kind can name within the reader's 511 characters.
inline constexpr size_t kMaxPayloadPathChars = 511 - 1 - 15;  // the line end; "File Copy x64: "
