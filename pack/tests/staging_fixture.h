// A staging folder for the packer's tests: a temporary folder, a minimal Windows image with a
// version resource, and a payload the setup takes as it is.
#pragma once

#include "pack/payload_lint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

inline void PutLe(std::string& bytes, size_t offset, uint32_t value, int width) {
    if (bytes.size() < offset + width) bytes.resize(offset + width, '\0');
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A PE32 image of one section, ".rsrc", whose resource tree holds one resource of the given type
// (16 is the version resource) with a VS_VERSIONINFO carrying this fixed file version.
inline std::string MinimalImage(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                                uint32_t resourceType = 16) {
    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    PutLe(image, 0x3C, 0x40, 4);
    PutLe(image, 0x40, 0x4550, 4);  // "PE\0\0"
    const size_t coff = 0x44, optional = coff + 20;
    PutLe(image, coff + 0, 0x14C, 2);        // i386
    PutLe(image, coff + 2, 1, 2);            // one section
    PutLe(image, coff + 16, 0xE0, 2);        // size of the PE32 optional header
    PutLe(image, coff + 18, 0x0102, 2);      // executable, 32-bit
    PutLe(image, optional + 0, 0x10B, 2);    // PE32
    PutLe(image, optional + 32, 0x1000, 4);  // section alignment
    PutLe(image, optional + 36, 0x200, 4);   // file alignment
    PutLe(image, optional + 56, 0x2000, 4);  // size of image
    PutLe(image, optional + 60, 0x200, 4);   // size of headers
    PutLe(image, optional + 68, 2, 2);       // GUI subsystem
    PutLe(image, optional + 92, 16, 4);      // data directories
    const size_t section = optional + 0xE0;
    image.replace(section, 5, ".rsrc");

    // The resource tree: type, name 1, language 0x409, then the data entry and the block.
    std::string tree;
    auto directory = [&tree](size_t at, uint32_t id, uint32_t target) {
        PutLe(tree, at + 14, 1, 2);  // one entry by number
        PutLe(tree, at + 16, id, 4);
        PutLe(tree, at + 20, target, 4);
    };
    directory(0x00, resourceType, 0x80000000u | 0x18);
    directory(0x18, 1, 0x80000000u | 0x30);
    directory(0x30, 0x409, 0x48);
    const uint32_t blockAt = 0x58, blockSize = 40 + 52;
    PutLe(tree, 0x48, 0x1000 + blockAt, 4);
    PutLe(tree, 0x4C, blockSize, 4);
    PutLe(tree, blockAt + 0, blockSize, 2);
    PutLe(tree, blockAt + 2, 52, 2);
    const char key[] = "VS_VERSION_INFO";
    for (size_t i = 0; i < sizeof key; ++i) PutLe(tree, blockAt + 6 + 2 * i, static_cast<unsigned char>(key[i]), 2);
    PutLe(tree, blockAt + 40, 0xFEEF04BD, 4);
    PutLe(tree, blockAt + 44, 0x10000, 4);
    PutLe(tree, blockAt + 48, (uint32_t{major} << 16) | minor, 4);
    PutLe(tree, blockAt + 52, (uint32_t{build} << 16) | revision, 4);
    PutLe(tree, blockAt + 56, (uint32_t{major} << 16) | minor, 4);
    PutLe(tree, blockAt + 60, (uint32_t{build} << 16) | revision, 4);
    PutLe(tree, blockAt + 88, 0, 4);
    tree.resize(0x200, '\0');

    PutLe(image, section + 8, static_cast<uint32_t>(blockAt + blockSize), 4);  // virtual size
    PutLe(image, section + 12, 0x1000, 4);                                     // virtual address
    PutLe(image, section + 16, 0x200, 4);                                      // raw size
    PutLe(image, section + 20, 0x200, 4);                                      // raw pointer
    PutLe(image, section + 36, 0x40000040, 4);                                 // initialised, readable
    PutLe(image, optional + 96 + 16, 0x1000, 4);                               // the resource directory
    PutLe(image, optional + 96 + 20, static_cast<uint32_t>(blockAt + blockSize), 4);
    return image + tree;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "glt-pack-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The findings as the program prints them, for comparing whole lists.
inline std::vector<std::string> Formatted(const std::vector<LintFinding>& findings) {
    std::vector<std::string> lines;
    for (const auto& finding : findings) lines.push_back(FormatFinding(finding));
    return lines;
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Utf16Le(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// The lines of the valid payload log (line 3 is empty, line 6 has trailing blanks: the setup
// takes both as they are meant).
inline std::vector<std::string> ValidLogLines() {
    return {
        "Make Dir: x64",
        "Make Dir: lang",
        "",
        "File Copy: Glintr7.exe",
        "File Copy: GltUnInst.exe",
        "File Copy: Glintr7Man.chm  ",
        "File Copy: lang\\*.txt",
        "File Copy: readme.txt > LisezMoi.txt",
        "File Copy ind: GltRuntime.dll",
        "File Copy x64: x64\\ThumbDgl64.dll",
        "File Copy prt: StartGT7.exe",
        "File Del: Glintr6.exe | the earlier version",
    };
}

inline std::string LogBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Every file of a payload the setup takes as it is, but the log.
inline void LayOutPayloadFiles(const fs::path& folder) {
    const std::string setup = "MZ setup stand-in";
    WriteBytes(folder / "setup.exe", setup);
    WriteBytes(folder / "GltUnInst.exe", setup);
    WriteBytes(folder / "Glintr7.exe", MinimalImage(7, 1, 2, 3));
    WriteBytes(folder / "agreement.txt", "\xFF\xFE" + Utf16Le("CONTRAT DE LICENCE\r\n"));
    WriteBytes(folder / "Glintr7Man.chm", "help");
    WriteBytes(folder / "lang" / "fr.txt", "fr");
    WriteBytes(folder / "lang" / "en.txt", "en");
    WriteBytes(folder / "readme.txt", "lisez-moi");
    WriteBytes(folder / "GltRuntime.dll", "runtime");
    WriteBytes(folder / "x64" / "ThumbDgl64.dll", "thumbnails");
    WriteBytes(folder / "StartGT7.exe", "starter");
}

inline void LayOutValidPayload(const fs::path& folder) {
    LayOutPayloadFiles(folder);
    WriteBytes(folder / "GltUnInst.log", LogBytes(ValidLogLines()));
}
