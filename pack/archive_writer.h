// Packing: the stub followed by the archive of a staging folder, as one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct PackOptions {
    std::filesystem::path staging;
    std::filesystem::path stub;
    std::filesystem::path output;
    // Independent streams; 0 chooses by the payload's size.
    unsigned streams = 0;
};

struct PackReport {
    uint64_t files = 0;
    uint64_t unpackedBytes = 0;
    uint64_t outputBytes = 0;  // the whole file, stub and padding included
    unsigned streams = 0;
    uint32_t dictionaryBytes = 0;
    double seconds = 0;
    std::string error;  // UTF-8; empty on success
};

// Writes the output anew; on any failure nothing is left at the output path.
bool PackFolder(const PackOptions& options, PackReport& report);
