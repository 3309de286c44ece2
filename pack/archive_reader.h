// Reading the archive that follows a stub: finding it, checking all of it before anything is
// written, and decoding its streams entry by entry. Shared by the stub and the packer's tests.
#pragma once

#include "pack/archive_format.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class ArchiveProblem {
    None,
    NotFound,   // no archive after the program's sections
    Truncated,  // the archive runs past the end of the file
    Damaged,    // a CRC or a size does not match, or an entry is not a plain relative path
};

struct LocatedArchive {
    ArchiveHeader header;
    ArchiveIndex index;
    const uint8_t* data = nullptr;  // the first stream's first byte
};

// Finds and checks the archive in the bytes of a whole one-file setup: header, index, and the CRC
// of every stream's packed bytes. Bytes after the archive (a signature) are allowed.
ArchiveProblem LocateArchive(const uint8_t* file, size_t size, LocatedArchive& archive);

// Receives one stream's entries in order. Returning false from any call stops the decoding.
class EntrySink {
public:
    virtual ~EntrySink() = default;
    virtual bool Begin(const ArchiveEntry& entry) = 0;
    virtual bool Write(const uint8_t* bytes, size_t size) = 0;
    // crcMatches tells whether the entry's content came out as it went in.
    virtual bool End(const ArchiveEntry& entry, bool crcMatches) = 0;
};

enum class DecodeResult { Done, Damaged, Stopped, OutOfMemory };

// Decodes stream number `stream` of a located archive; its entries in order go to the sink.
DecodeResult DecodeStream(const LocatedArchive& archive, size_t stream, EntrySink& sink);
