// The setup's import table names only libraries that Windows takes from its own folder whatever
// lies beside the program: its known DLLs, and the common controls through the manifest. Any
// other name would be looked for first in the setup's own folder (a Downloads folder).
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace glt::test;

template <class T>
bool Read(const std::string& image, size_t at, T& value) {
    if (at + sizeof(T) > image.size()) return false;
    std::memcpy(&value, image.data() + at, sizeof(T));
    return true;
}

// The names of the libraries an image imports, in lower case; empty when it cannot be read.
std::set<std::string> ImportedLibraries(const std::string& image) {
    std::set<std::string> names;
    DWORD header = 0;
    if (!Read(image, 0x3C, header)) return names;
    IMAGE_FILE_HEADER file = {};
    WORD magic = 0;
    if (!Read(image, header + 4, file) || !Read(image, header + 24, magic)) return names;
    const size_t optional = header + 24;
    // The import directory's entry of the optional header, for either width.
    const size_t directories = optional + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 112 : 96);
    IMAGE_DATA_DIRECTORY imports = {};
    if (!Read(image, directories + sizeof(IMAGE_DATA_DIRECTORY) * IMAGE_DIRECTORY_ENTRY_IMPORT, imports)) return names;
    const size_t sections = optional + file.SizeOfOptionalHeader;
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < file.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section = {};
            if (!Read(image, sections + i * sizeof section, section)) return 0;
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.Misc.VirtualSize)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        return 0;
    };
    for (size_t at = offsetOf(imports.VirtualAddress); at != 0; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor = {};
        if (!Read(image, at, descriptor) || descriptor.Name == 0) break;
        const size_t name = offsetOf(descriptor.Name);
        if (name == 0) break;
        std::string text(image.c_str() + name);
        for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        names.insert(text);
    }
    return names;
}

TEST(ImportTable, NamesOnlyLibrariesTheSystemTakesFromItsOwnFolder) {
    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll",    "advapi32.dll",
                                           "shell32.dll",  "ole32.dll",  "oleaut32.dll", "comdlg32.dll",
                                           "comctl32.dll", "msvcrt.dll"};
    const std::set<std::string> imported = ImportedLibraries(ReadFileBytes(SetupExe()));
    ASSERT_TRUE(imported.count("kernel32.dll")) << "the import table could not be read";
    for (const std::string& library : imported) EXPECT_TRUE(allowed.count(library)) << library;
    EXPECT_FALSE(imported.count("version.dll"));
}

// The program ships without its symbols: they would be a third of the download and name the
// code's insides to anybody.
TEST(ShippedImage, CarriesNoSymbolsOrDebugSections) {
    const std::string image = ReadFileBytes(SetupExe());
    DWORD header = 0;
    IMAGE_FILE_HEADER file = {};
    ASSERT_TRUE(Read(image, 0x3C, header) && Read(image, header + 4, file)) << "the image could not be read";
    EXPECT_EQ(file.PointerToSymbolTable, 0u);
    EXPECT_EQ(file.NumberOfSymbols, 0u);
    const size_t sections = header + 24 + file.SizeOfOptionalHeader;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section = {};
        ASSERT_TRUE(Read(image, sections + i * sizeof section, section));
        const std::string name(reinterpret_cast<const char*>(section.Name),
                               strnlen(reinterpret_cast<const char*>(section.Name), sizeof section.Name));
        EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
        EXPECT_NE(name.front(), '/') << "a section with a long name, as only symbol-carrying images have: " << name;
    }
}

}  // namespace
