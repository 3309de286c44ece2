// The archive that follows the stub in a one-file setup. All numbers are little-endian.
//
//   header   64 bytes: "GLTPACK1", header size, entry and stream counts, the index's CRC, the
//            sizes of the index, of the compressed data and of everything unpacked, and the
//            header's own CRC over its first 60 bytes
//   index    the streams (offset in the data, packed and unpacked size, CRC of the packed bytes,
//            the coder's 5 property bytes), then the entries (stream, offset in the unpacked
//            stream, size, time, CRC of the content, relative path in UTF-8 with backslashes)
//   data     the streams, each an independent LZMA stream, one after the other
//
// The archive begins at the first multiple of 8 at or after the end of the stub's last section,
// so that the stub finds it from its own headers, never from the file's end: a signature appended
// to the file changes nothing before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kArchiveMagic[8] = {'G', 'L', 'T', 'P', 'A', 'C', 'K', '1'};
inline constexpr size_t kArchiveHeaderBytes = 64;
inline constexpr size_t kLzmaPropertyBytes = 5;
inline constexpr size_t kArchiveAlignment = 8;
// Limits a reader holds a damaged or hostile archive to before it allocates anything.
inline constexpr uint32_t kMaxArchiveEntries = 1u << 20;
inline constexpr uint32_t kMaxArchiveStreams = 64;
inline constexpr uint64_t kMaxArchiveIndexBytes = 64u << 20;
inline constexpr size_t kMaxArchivePathBytes = 1024;

struct ArchiveHeader {
    uint32_t entryCount = 0;
    uint32_t streamCount = 0;
    uint32_t indexCrc = 0;
    uint64_t indexBytes = 0;
    uint64_t dataBytes = 0;
    uint64_t unpackedBytes = 0;

    uint64_t TotalBytes() const { return kArchiveHeaderBytes + indexBytes + dataBytes; }
};

struct ArchiveStream {
    uint64_t dataOffset = 0;  // from the start of the data
    uint64_t packedBytes = 0;
    uint64_t unpackedBytes = 0;
    uint32_t packedCrc = 0;
    uint8_t properties[kLzmaPropertyBytes] = {};
};

// An entry whose content is that of an earlier entry (a file shipped twice, as the setup is under
// its two names) is stored once: its stream is kCopyOfEntry and its offset the earlier entry's
// number. Such entries come after all others.
inline constexpr uint32_t kCopyOfEntry = 0xFFFFFFFFu;

struct ArchiveEntry {
    uint32_t stream = 0;
    uint64_t offset = 0;  // in the stream's unpacked bytes; for a copy, the number of its original
    uint64_t size = 0;
    uint64_t fileTime = 0;  // 100 ns since 1601-01-01 UTC, as Windows keeps it
    uint32_t crc = 0;
    std::string path;  // UTF-8, relative, parts joined by backslashes
};

struct ArchiveIndex {
    std::vector<ArchiveStream> streams;
    std::vector<ArchiveEntry> entries;
};

// CRC-32 (the polynomial of zip and PNG); pass the previous result to continue.
uint32_t Crc32(const void* data, size_t size, uint32_t previous = 0);

std::vector<uint8_t> EncodeHeader(const ArchiveHeader& header);
std::vector<uint8_t> EncodeIndex(const ArchiveIndex& index);

// False when the bytes are no header of ours, its CRC does not match, or a count or size is
// beyond the limits above.
bool DecodeHeader(const uint8_t* bytes, size_t size, ArchiveHeader& header);
// Checks the index against the header: CRC, every stream inside the data and in order, every
// entry inside its stream, the entries of each stream back to back in order, every copy naming an
// earlier stored entry of its size and CRC, the unpacked total, and every path relative and plain
// (no empty, "." or ".." part, no drive, no ":" or "/").
bool DecodeIndex(const uint8_t* bytes, size_t size, const ArchiveHeader& header, ArchiveIndex& index);

// Whether a relative path of the archive is one a stub may create inside its folder.
bool IsPlainRelativePath(const std::string& path);

// Where the archive begins after a stub whose sections end at sectionsEnd.
inline uint64_t ArchiveOffsetAfter(uint64_t sectionsEnd) {
    return (sectionsEnd + kArchiveAlignment - 1) / kArchiveAlignment * kArchiveAlignment;
}

// The end of the last section's raw data in a PE image (the bytes of its headers suffice: the
// DOS header, the PE headers and the section table); 0 when the bytes are not a PE image.
uint64_t PeSectionsEnd(const uint8_t* bytes, size_t size);
