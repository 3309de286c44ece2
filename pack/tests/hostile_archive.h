// What an attacker would make of a one-file setup: its archive rewritten so that the last entry
// carries another path, with every checksum made valid again. Shared by the packer's own tests
// and the scenarios that run such a file.
#pragma once

#include "pack/archive_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glt::pack_test {

// The whole file with its last entry changed; empty when the file holds no archive.
template <class Change>
std::vector<uint8_t> WithLastEntry(const std::vector<uint8_t>& file, Change change) {
    LocatedArchive archive;
    if (LocateArchive(file.data(), file.size(), archive) != ArchiveProblem::None || archive.index.entries.empty())
        return {};
    ArchiveIndex index = archive.index;
    change(index.entries.back());
    const std::vector<uint8_t> indexBytes = EncodeIndex(index);
    ArchiveHeader header = archive.header;
    header.indexBytes = indexBytes.size();
    header.indexCrc = Crc32(indexBytes.data(), indexBytes.size());
    const std::vector<uint8_t> headerBytes = EncodeHeader(header);
    const size_t start = static_cast<size_t>(archive.data - file.data()) -
                         static_cast<size_t>(archive.header.indexBytes) - kArchiveHeaderBytes;
    std::vector<uint8_t> hostile(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
    hostile.insert(hostile.end(), headerBytes.begin(), headerBytes.end());
    hostile.insert(hostile.end(), indexBytes.begin(), indexBytes.end());
    hostile.insert(hostile.end(), archive.data, archive.data + static_cast<size_t>(archive.header.dataBytes));
    return hostile;
}

inline std::vector<uint8_t> WithLastEntryPath(const std::vector<uint8_t>& file, const std::string& path) {
    return WithLastEntry(file, [&](ArchiveEntry& entry) { entry.path = path; });
}

}  // namespace glt::pack_test
