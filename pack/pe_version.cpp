/*
 * Extracts the four 16-bit parts of a Windows image's fixed file version from its version
 * resource, reading either bytes in memory or a file. Both paths go through a single read callback
 * that refuses any range outside the data. Image follows the headers in order: the MZ pointer to
 * the PE signature, the COFF header, the resource entry of the optional header, and the section
 * table that maps addresses to file offsets. It then walks the resource tree by type, first name
 * and first language down to VS_VERSIONINFO. Any step that fails returns false and puts a message
 * in problem.
 */
#include "pack/pe_version.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Reads count bytes at offset; false when they are not all in the file.
using ReadAt = std::function<bool(uint64_t offset, unsigned char* out, size_t count)>;

// Resource type 16 is RT_VERSION, and the signature opens VS_FIXEDFILEINFO.
constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// In a resource directory entry, a set high bit in the data field marks a subdirectory; when it is
// clear, the field points at a data entry.
constexpr uint32_t kHighBit = 0x80000000u;

class Image {
public:
    explicit Image(ReadAt read) : m_read(std::move(read)) {}

    bool U16(uint64_t offset, uint32_t& value) const {
        unsigned char b[2];
        if (!m_read(offset, b, 2)) return false;
        value = b[0] | (b[1] << 8);
        return true;
    }
    bool U32(uint64_t offset, uint32_t& value) const {
        unsigned char b[4];
        if (!m_read(offset, b, 4)) return false;
        // b[3] is widened first because shifting a promoted int left by 24 could overflow into its
        // sign bit.
        value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

    bool Version(FixedFileVersion& version, std::string& problem) {
        uint32_t value = 0, peOffset = 0;
        // 0x5A4D is "MZ" and 0x4550 is "PE" followed by two zero bytes, both read little-endian;
        // the offset of the PE header is stored at 0x3C.
        if (!U16(0, value) || value != 0x5A4D || !U32(0x3C, peOffset) || !U32(peOffset, value) || value != 0x4550)
            return Fail(problem, "not a Windows image (no MZ and PE headers)");
        const uint64_t coff = uint64_t{peOffset} + 4;
        uint32_t sectionCount = 0, optionalSize = 0, magic = 0;
        if (!U16(coff + 2, sectionCount) || !U16(coff + 16, optionalSize) || !U16(coff + 20, magic))
            return Fail(problem, "the image's headers are cut off");
        const uint64_t optional = coff + 20;
        uint64_t directories = 0, countField = 0;
        // PE32 (0x10b) and PE32+ (0x20b) keep the directory count and the directories at different
        // offsets.
        if (magic == 0x10b) {
            directories = 96;
            countField = 92;
        } else if (magic == 0x20b) {
            directories = 112;
            countField = 108;
        } else {
            return Fail(problem, "the image's optional header is of no known kind");
        }
        // Each directory takes 8 bytes, address then size, so the third one lies at +16 and +20.
        // The directories plus 24 bytes must fit within the declared size, which is 112 + 24 = 136
        // for PE32+.
        uint32_t directoryCount = 0, resourceRva = 0, resourceSize = 0;
        // The resource table is the third data directory.
        if (!U32(optional + countField, directoryCount) || directoryCount < 3 || directories + 3 * 8 > optionalSize ||
            !U32(optional + directories + 16, resourceRva) || !U32(optional + directories + 20, resourceSize) ||
            resourceRva == 0 || resourceSize == 0)
            return Fail(problem, "the image has no resources");
        // The section table follows the optional header, and FileOffset reads from it, so both
        // fields must be set before the first call to FileOffset.
        m_sections = optional + optionalSize;
        m_sectionCount = sectionCount;

        uint64_t resources = 0;
        if (!FileOffset(resourceRva, resources)) return Fail(problem, "the resource table lies outside the file");
        uint32_t typeEntry = 0, nameEntry = 0, languageEntry = 0;
        // Type 16 must lead to a subdirectory, its first name to another subdirectory, and that
        // one's first language to a data entry.
        if (!FindEntry(resources, 0, kVersionResourceType, typeEntry) || !(typeEntry & kHighBit))
            return Fail(problem, "the image has no version resource");
        if (!FindEntry(resources, typeEntry & ~kHighBit, 0, nameEntry) || !(nameEntry & kHighBit) ||
            !FindEntry(resources, nameEntry & ~kHighBit, 0, languageEntry) || (languageEntry & kHighBit))
            return Fail(problem, "the version resource is damaged");

        uint32_t dataRva = 0, dataSize = 0;
        uint64_t block = 0;
        // The data entry holds the resource's address and size; the address is mapped to a file
        // offset in the same way as the table's.
        if (!U32(resources + languageEntry, dataRva) || !U32(resources + languageEntry + 4, dataSize) ||
            !FileOffset(dataRva, block))
            return Fail(problem, "the version resource lies outside the file");
        // VS_VERSIONINFO: three 16-bit fields, the key, then the fixed part on a 32-bit boundary.
        static constexpr char16_t kKey[] = u"VS_VERSION_INFO";
        constexpr uint32_t kKeyChars = sizeof kKey / sizeof kKey[0];  // with its NUL
        // 16 characters including the NUL take 6 + 32 = 38 bytes, rounded up to 40, so the fixed
        // part starts 40 bytes into the block and dataSize must reach 40 + 52 = 92.
        constexpr uint32_t kFixed = (6 + kKeyChars * 2 + 3) & ~3u;
        uint32_t valueLength = 0;
        if (dataSize < kFixed + 52 || !U16(block + 2, valueLength))
            return Fail(problem, "the version resource is cut off");
        for (uint32_t i = 0; i < kKeyChars; ++i) {
            uint32_t c = 0;
            if (!U16(block + 6 + 2 * i, c) || c != kKey[i]) return Fail(problem, "the version resource is damaged");
        }
        uint32_t signature = 0, versionMs = 0, versionLs = 0;
        // The fixed part is 52 bytes long, and the two version words sit 8 and 12 bytes after its
        // signature.
        if (valueLength < 52 || !U32(block + kFixed, signature) || signature != kFixedInfoSignature ||
            !U32(block + kFixed + 8, versionMs) || !U32(block + kFixed + 12, versionLs))
            return Fail(problem, "the version resource has no fixed file version");
        // 0x00020005 and 0x000A0003 give 2.5.10.3.
        version.major = static_cast<uint16_t>(versionMs >> 16);
        version.minor = static_cast<uint16_t>(versionMs & 0xFFFF);
        version.build = static_cast<uint16_t>(versionLs >> 16);
        version.revision = static_cast<uint16_t>(versionLs & 0xFFFF);
        return true;
    }

private:
    static bool Fail(std::string& problem, const char* text) {
        problem = text;
        return false;
    }

    bool FileOffset(uint32_t rva, uint64_t& offset) const {
        // Reads at most 96 section headers of 40 bytes each, however large the count in the
        // header.
        for (uint32_t i = 0; i < m_sectionCount && i < 96; ++i) {
            const uint64_t header = m_sections + uint64_t{i} * 40;
            uint32_t address = 0, rawSize = 0, rawPointer = 0;
            if (!U32(header + 12, address) || !U32(header + 16, rawSize) || !U32(header + 20, rawPointer)) return false;
            // Written as a difference so that address + rawSize cannot overflow; only the bytes a
            // section stores in the file are mapped, so an address past them fails.
            if (rva >= address && rva - address < rawSize) {
                offset = uint64_t{rawPointer} + (rva - address);
                return true;
            }
        }
        return false;
    }

    // The entry of a resource directory (at its offset within the table) with the number id, or
    // its first entry for id 0; the entry's data field, relative to the table.
    bool FindEntry(uint64_t table, uint32_t directory, uint32_t id, uint32_t& data) const {
        uint32_t named = 0, numbered = 0;
        // The 16-byte directory header ends with the counts of named and numbered entries; the
        // 8-byte entries follow it, named ones first.
        if (!U16(table + directory + 12, named) || !U16(table + directory + 14, numbered)) return false;
        const uint32_t count = named + numbered;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = table + directory + 16 + uint64_t{i} * 8;
            uint32_t name = 0;
            if (!U32(entry, name) || !U32(entry + 4, data)) return false;
            // A named entry has the high bit set in its name field, so it never matches a number.
            if (id == 0 || (!(name & kHighBit) && name == id)) return true;
        }
        return false;
    }

    ReadAt m_read;
    uint64_t m_sections = 0;
    uint32_t m_sectionCount = 0;
};

// unique_ptr calls its deleter only on a non-null pointer, so a failed open is never closed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool FixedFileVersionOf(const std::string& image, FixedFileVersion& version, std::string& problem) {
    Image reader([&image](uint64_t offset, unsigned char* out, size_t count) {
        // offset is checked first, so the subtraction cannot wrap and offset + count is never
        // computed.
        if (offset > image.size() || count > image.size() - offset) return false;
        for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(image[static_cast<size_t>(offset) + i]);
        return true;
    });
    return reader.Version(version, problem);
}

bool ReadFixedFileVersion(const std::filesystem::path& image, FixedFileVersion& version, std::string& problem) {
#ifdef _WIN32
    // On Windows the path's native string is wide, so the wide form of open is used.
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(image.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(image.c_str(), "rb"));
#endif
    if (!file) {
        problem = "cannot be read";
        return false;
    }
    // Seeks by 64-bit offsets only where the run-time offers them; headers lie in the first 2 GB.
    Image reader([&file](uint64_t offset, unsigned char* out, size_t count) {
        // Keeps offset + count within 0x7FFFFFFF, so the cast to long for fseek stays in range
        // even where long is 32 bits.
        if (offset > 0x7FFFFFFF - count) return false;
        if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
        // A short read, such as one at the end of the file, counts as a failure.
        return std::fread(out, 1, count, file.get()) == count;
    });
    return reader.Version(version, problem);
}
