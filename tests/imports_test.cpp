// The import tables of the setup and of the one-file setup's stub name only libraries that Windows
// takes from its own folder whatever lies beside the program: its known DLLs, and the common
// controls through the manifest. Any other name would be looked for first in the program's own
// folder (a Downloads folder).
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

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

// The two programs that ship: the setup, and the stub that every one-file setup begins with.
std::vector<std::wstring> ShippedPrograms() { return {SetupExe(), BuildDir() + L"\\glt-stub.exe"}; }

TEST(ImportTable, NamesOnlyLibrariesTheSystemTakesFromItsOwnFolder) {
    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll",    "advapi32.dll",
                                           "shell32.dll",  "ole32.dll",  "oleaut32.dll", "comdlg32.dll",
                                           "comctl32.dll", "msvcrt.dll"};
    for (const std::wstring& program : ShippedPrograms()) {
        SCOPED_TRACE(Narrow(program));
        const std::set<std::string> imported = ImportedLibraries(ReadFileBytes(program));
        ASSERT_TRUE(imported.count("kernel32.dll")) << "the import table could not be read";
        for (const std::string& library : imported) EXPECT_TRUE(allowed.count(library)) << library;
        EXPECT_FALSE(imported.count("version.dll"));
    }
}

// The program ships without its symbols: they would be a third of the download and name the
// code's insides to anybody.
TEST(ShippedImage, CarriesNoSymbolsOrDebugSections) {
    for (const std::wstring& program : ShippedPrograms()) {
        SCOPED_TRACE(Narrow(program));
        const std::string image = ReadFileBytes(program);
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
}

// Every download carries the stub: it stays small, and asks for the setup's rights itself, so
// that the setup it starts needs no second prompt.
TEST(ShippedImage, TheStubIsSmallAndAsksForAdministratorRights) {
    const std::wstring stub = BuildDir() + L"\\glt-stub.exe";
    EXPECT_LE(ReadFileBytes(stub).size(), 150u * 1024);
    const HMODULE image =
        LoadLibraryExW(stub.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr) << "no manifest";
    const std::string text(static_cast<const char*>(LockResource(LoadResource(image, manifest))),
                           SizeofResource(image, manifest));
    EXPECT_NE(text.find("level=\"requireAdministrator\""), std::string::npos) << text;
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos) << text;
    FreeLibrary(image);
}

}  // namespace
