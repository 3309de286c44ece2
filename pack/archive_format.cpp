/*
 * Lays out and checks the byte format of the archive a stub carries: CRC-32, the fixed 64-byte
 * header, the index of streams and entries, path checks, and where a PE image's section data ends.
 * Encoding goes through Writer, which appends little-endian fields to a growing vector. Decoding
 * goes through Reader, whose failure flag sticks, so a run of fields can be read and then checked
 * once. DecodeHeader must succeed before DecodeIndex, which holds every stream and entry to the
 * header's counts and sizes.
 */
#include "pack/archive_format.h"

#include <array>
#include <cstring>

namespace {

// Eight tables, eight bytes a step: the stub checks the whole archive before it writes anything,
// so the check must cost little beside the unpacking.
struct CrcTables {
    // table[t][i] is the CRC register after byte i followed by t zero bytes, which lets Crc32 fold
    // eight input bytes with eight lookups.
    std::array<std::array<uint32_t, 256>, 8> table{};
    CrcTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Bitwise CRC of one byte, least significant bit first, with the reflected CRC-32
            // polynomial.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t t = 1; t < 8; ++t) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
    }
};

// Built once on first use; a function-local static is initialized thread-safely, which matters
// because packing workers take CRCs in parallel.
const CrcTables& Tables() {
    static const CrcTables tables;
    return tables;
}

// Appends fixed-width integers least significant byte first, the archive's byte order.
class Writer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    // Returns a reference, so a caller can take a CRC over what is written so far and then move
    // the bytes out.
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads within its bytes only; any read past the end makes ok() false and yields zeros.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    uint8_t U8() { return Take(1) ? m_bytes[m_at - 1] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    bool Bytes(void* out, size_t size) {
        if (!Take(size)) return false;
        std::memcpy(out, m_bytes + m_at - size, size);
        return true;
    }
    bool ok() const { return m_ok; }
    size_t left() const { return m_size - m_at; }

private:
    // m_at never passes m_size, so m_size - m_at cannot wrap. Once a read fails every later read
    // fails too, so callers read several fields and test ok() once.
    bool Take(size_t size) {
        if (!m_ok || size > m_size - m_at) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }
    uint64_t Little(size_t size) {
        if (!Take(size)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < size; ++i) v |= static_cast<uint64_t>(m_bytes[m_at - size + i]) << (8 * i);
        return v;
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// Only the part before the first dot counts, upper-cased, so "con.txt" and "Con" both match. COM
// and LPT match with one digit from 0 to 9.
bool IsDeviceName(const std::string& part) {
    std::string stem = part.substr(0, part.find('.'));
    for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

// Checks one part of a backslash-separated path. Bytes 0x80 and above pass, so UTF-8 names are
// kept, while control bytes and the listed punctuation are refused.
bool IsPlainPart(const std::string& part) {
    if (part.empty() || part == "." || part == "..") return false;
    // Windows drops trailing dots and blanks, so such a name could stand for another one.
    if (part.back() == '.' || part.back() == ' ') return false;
    for (const char c : part) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::strchr("<>:\"/|?*", c) != nullptr) return false;
    }
    return !IsDeviceName(part);
}

}  // namespace

// The register is inverted on entry and exit, so passing an earlier result as previous continues
// that CRC: Crc32(b, n, Crc32(a, m)) is the CRC of a then b. With size 0 it returns previous.
uint32_t Crc32(const void* data, size_t size, uint32_t previous) {
    const auto& t = Tables().table;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t c = ~previous;
    while (size >= 8) {
        // The first four bytes are XORed into the register; the next four lie beyond its 32 bits
        // and enter through the tables alone.
        const uint32_t low = c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

// 8 magic + 4 size + 12 for two counts and the index CRC + 24 for three sizes + 12 zero bytes =
// 60; the CRC of those 60 makes 64.
std::vector<uint8_t> EncodeHeader(const ArchiveHeader& header) {
    Writer w;
    w.Bytes(kArchiveMagic, sizeof kArchiveMagic);
    w.U32(static_cast<uint32_t>(kArchiveHeaderBytes));
    w.U32(header.entryCount);
    w.U32(header.streamCount);
    w.U32(header.indexCrc);
    w.U64(header.indexBytes);
    w.U64(header.dataBytes);
    w.U64(header.unpackedBytes);
    w.U64(0);
    w.U32(0);
    w.U32(Crc32(w.bytes().data(), w.bytes().size()));
    return std::move(w.bytes());
}

// Each stream record is 36 bytes (three 8-byte fields, the CRC, 5 property bytes, 3 zero pad
// bytes); each entry is 34 bytes plus its path. Entries go in the given order, which DecodeIndex
// requires to be by stream with copies last.
std::vector<uint8_t> EncodeIndex(const ArchiveIndex& index) {
    Writer w;
    for (const auto& s : index.streams) {
        w.U64(s.dataOffset);
        w.U64(s.packedBytes);
        w.U64(s.unpackedBytes);
        w.U32(s.packedCrc);
        w.Bytes(s.properties, kLzmaPropertyBytes);
        w.Bytes("\0\0\0", 3);
    }
    for (const auto& e : index.entries) {
        w.U32(e.stream);
        w.U64(e.offset);
        w.U64(e.size);
        w.U64(e.fileTime);
        w.U32(e.crc);
        w.U16(static_cast<uint16_t>(e.path.size()));
        w.Bytes(e.path.data(), e.path.size());
    }
    return std::move(w.bytes());
}

bool DecodeHeader(const uint8_t* bytes, size_t size, ArchiveHeader& header) {
    // Reads start after the magic and are bounded to the 64 header bytes, so the index and data
    // after them are never touched here.
    if (size < kArchiveHeaderBytes || std::memcmp(bytes, kArchiveMagic, sizeof kArchiveMagic) != 0) return false;
    Reader r(bytes + sizeof kArchiveMagic, kArchiveHeaderBytes - sizeof kArchiveMagic);
    if (r.U32() != kArchiveHeaderBytes) return false;
    header.entryCount = r.U32();
    header.streamCount = r.U32();
    header.indexCrc = r.U32();
    header.indexBytes = r.U64();
    header.dataBytes = r.U64();
    header.unpackedBytes = r.U64();
    r.U64();
    r.U32();
    const uint32_t crc = r.U32();
    // Any short read leaves ok() false. The CRC covers everything but its own last 4 bytes.
    if (!r.ok() || crc != Crc32(bytes, kArchiveHeaderBytes - 4)) return false;
    // Holding each size below 2^48 keeps later sums of them, such as TotalBytes, far from
    // overflowing 64 bits.
    return header.entryCount <= kMaxArchiveEntries && header.streamCount <= kMaxArchiveStreams &&
           header.indexBytes <= kMaxArchiveIndexBytes && header.dataBytes < (uint64_t{1} << 48) &&
           header.unpackedBytes < (uint64_t{1} << 48);
}

// Each part is checked after a split on backslashes, so a leading, trailing or doubled backslash
// gives an empty part and fails. A drive such as "C:" fails on the colon.
bool IsPlainRelativePath(const std::string& path) {
    if (path.empty() || path.size() > kMaxArchivePathBytes) return false;
    size_t begin = 0;
    while (true) {
        const size_t end = path.find('\\', begin);
        if (!IsPlainPart(path.substr(begin, end == std::string::npos ? std::string::npos : end - begin))) return false;
        if (end == std::string::npos) return true;
        begin = end + 1;
    }
}

bool DecodeIndex(const uint8_t* bytes, size_t size, const ArchiveHeader& header, ArchiveIndex& index) {
    if (size != header.indexBytes || Crc32(bytes, size) != header.indexCrc) return false;
    Reader r(bytes, size);
    // Reset first, so a failed decode never leaves entries from an earlier call.
    index = {};
    uint64_t nextOffset = 0, unpacked = 0;
    // Streams must lie back to back from offset 0. nextOffset never exceeds dataBytes, so
    // dataBytes - nextOffset cannot wrap.
    for (uint32_t i = 0; i < header.streamCount; ++i) {
        ArchiveStream s;
        s.dataOffset = r.U64();
        s.packedBytes = r.U64();
        s.unpackedBytes = r.U64();
        s.packedCrc = r.U32();
        r.Bytes(s.properties, kLzmaPropertyBytes);
        uint8_t pad[3];
        r.Bytes(pad, sizeof pad);
        if (!r.ok() || s.dataOffset != nextOffset || s.packedBytes > header.dataBytes - nextOffset) return false;
        nextOffset += s.packedBytes;
        unpacked += s.unpackedBytes;
        // There are at most 64 streams, each below 2^48, so unpacked cannot overflow before the
        // total check below.
        if (s.unpackedBytes > header.unpackedBytes) return false;
        index.streams.push_back(s);
    }
    if (nextOffset != header.dataBytes || unpacked != header.unpackedBytes) return false;
    // filled[s] counts the unpacked bytes of stream s claimed so far by entries.
    std::vector<uint64_t> filled(header.streamCount, 0);
    uint32_t lastStream = 0;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        ArchiveEntry e;
        e.stream = r.U32();
        e.offset = r.U64();
        e.size = r.U64();
        e.fileTime = r.U64();
        e.crc = r.U32();
        const uint16_t pathBytes = r.U16();
        // Stream numbers may only rise, and kCopyOfEntry is the largest value, so copies can only
        // follow every stored entry. pathBytes is checked against what is left before the string
        // is resized.
        if (!r.ok() || pathBytes > r.left() || e.stream < lastStream) return false;
        e.path.resize(pathBytes);
        r.Bytes(e.path.data(), pathBytes);
        if (!IsPlainRelativePath(e.path)) return false;
        lastStream = e.stream;
        // A copy's offset is the number of an earlier entry, which must be a stored one of equal
        // size and CRC, so a copy never points at a copy or forward.
        if (e.stream == kCopyOfEntry) {
            if (e.offset >= index.entries.size()) return false;
            const ArchiveEntry& original = index.entries[static_cast<size_t>(e.offset)];
            if (original.stream == kCopyOfEntry || original.size != e.size || original.crc != e.crc) return false;
            index.entries.push_back(std::move(e));
            continue;
        }
        if (e.stream >= header.streamCount) return false;
        const ArchiveStream& s = index.streams[e.stream];
        // Each entry starts where the previous one of its stream ended; e.g. a stream of 100
        // unpacked bytes with entries (offset 0, size 60) and (60, 40) is filled. filled never
        // passes unpackedBytes, so the subtraction cannot wrap.
        if (e.offset != filled[e.stream] || e.size > s.unpackedBytes - e.offset) return false;
        filled[e.stream] += e.size;
        index.entries.push_back(std::move(e));
    }
    // The index may not have trailing bytes, and each stream must be covered completely by its
    // entries.
    if (!r.ok() || r.left() != 0) return false;
    for (uint32_t i = 0; i < header.streamCount; ++i)
        if (filled[i] != index.streams[i].unpackedBytes) return false;
    return true;
}

// The DOS header's field at 0x3C gives the PE headers' offset. The optional header is skipped,
// then each 40-byte section header is read. The result is the highest raw offset plus raw size;
// any short read gives 0, including a section table cut off.
uint64_t PeSectionsEnd(const uint8_t* bytes, size_t size) {
    if (size < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return 0;
    const uint32_t peOffset = static_cast<uint32_t>(bytes[0x3C]) | static_cast<uint32_t>(bytes[0x3D]) << 8 |
                              static_cast<uint32_t>(bytes[0x3E]) << 16 | static_cast<uint32_t>(bytes[0x3F]) << 24;
    if (peOffset > size || size - peOffset < 24) return 0;
    Reader pe(bytes + peOffset, size - peOffset);
    if (pe.U32() != 0x00004550) return 0;  // "PE\0\0"
    pe.U16();                              // machine
    const uint16_t sections = pe.U16();
    // Time stamp, symbol table pointer and symbol count, unused here.
    pe.U32();
    pe.U32();
    pe.U32();
    const uint16_t optionalBytes = pe.U16();
    pe.U16();
    if (!pe.ok() || optionalBytes > pe.left()) return 0;
    uint8_t skip[256];
    // The optional header is skipped into a local buffer, so one above 256 bytes is refused.
    if (optionalBytes > sizeof skip || !pe.Bytes(skip, optionalBytes)) return 0;
    uint64_t end = 0;
    for (uint16_t i = 0; i < sections; ++i) {
        uint8_t name[8];
        pe.Bytes(name, sizeof name);
        pe.U32();  // virtual size
        pe.U32();  // virtual address
        const uint32_t rawBytes = pe.U32();
        const uint32_t rawOffset = pe.U32();
        pe.U32();
        pe.U32();
        pe.U16();
        pe.U16();
        pe.U32();
        if (!pe.ok()) return 0;
        // A section without raw data takes no file space and does not count.
        if (rawBytes != 0 && uint64_t{rawOffset} + rawBytes > end) end = uint64_t{rawOffset} + rawBytes;
    }
    return end;
}
