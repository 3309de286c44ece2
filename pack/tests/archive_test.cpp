// The archive as the packer writes it and the stub reads it: a round trip, and every way a damaged,
// cut or hostile archive must be refused before anything is unpacked.
#include "pack/archive_reader.h"
#include "pack/archive_writer.h"
#include "pack/tests/hostile_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The smallest image the packer and the reader take for a program: one section of 512 bytes.
std::vector<uint8_t> FakeStub() {
    std::vector<uint8_t> bytes(0x400, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    const uint8_t pe[] = {'P', 'E', 0, 0, 0x4C, 0x01, 1, 0};  // i386, one section
    std::copy(std::begin(pe), std::end(pe), bytes.begin() + 0x40);
    // No optional header; the section table follows the file header at 0x58.
    const size_t section = 0x58;
    bytes[section + 16] = 0x00;  // raw size 0x200
    bytes[section + 17] = 0x02;
    bytes[section + 20] = 0x00;  // raw offset 0x200
    bytes[section + 21] = 0x02;
    return bytes;
}

class Collector : public EntrySink {
public:
    bool Begin(const ArchiveEntry& entry) override {
        m_current = &files[entry.path];
        m_current->clear();
        return true;
    }
    bool Write(const uint8_t* bytes, size_t size) override {
        m_current->insert(m_current->end(), bytes, bytes + size);
        return true;
    }
    bool End(const ArchiveEntry&, bool crcMatches) override {
        allCrcsMatched = allCrcsMatched && crcMatches;
        return true;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    bool allCrcsMatched = true;

private:
    std::vector<uint8_t>* m_current = nullptr;
};

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("glt-archive-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_root / "staging");
        WriteAll(m_root / "stub.exe", FakeStub());
        std::mt19937 random(7);
        // Text that compresses, noise that does not, an empty file, nested ones that are twins of
        // others.
        std::vector<uint8_t> text, noise(300000);
        for (int i = 0; i < 20000; ++i) text.push_back(static_cast<uint8_t>("Glintora 7 capture\r\n"[i % 20]));
        for (auto& b : noise) b = static_cast<uint8_t>(random());
        m_files = {{"readme.txt", text},
                   {"noise.bin", noise},
                   {"empty.dat", {}},
                   {"x64\\deep.bin", noise},
                   {"lang\\fr.txt", text}};
        for (const auto& [name, bytes] : m_files) {
            std::string relative = name;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            WriteAll(m_root / "staging" / relative, bytes);
        }
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path Pack(unsigned streams) {
        PackOptions options{m_root / "staging", m_root / "stub.exe", m_root / "out.exe", streams};
        PackReport report;
        EXPECT_TRUE(PackFolder(options, report)) << report.error;
        EXPECT_EQ(report.files, m_files.size());
        return options.output;
    }

    fs::path m_root;
    std::map<std::string, std::vector<uint8_t>> m_files;
};

TEST_F(ArchiveTest, EveryFileComesBackWithItsContentFromOneOrSeveralStreams) {
    for (const unsigned streams : {1u, 2u}) {
        const auto file = ReadAll(Pack(streams));
        LocatedArchive archive;
        ASSERT_EQ(LocateArchive(file.data(), file.size(), archive), ArchiveProblem::None) << streams;
        EXPECT_EQ(archive.index.streams.size(), streams);
        EXPECT_EQ(file.size() % 8, 0u);
        Collector collector;
        for (size_t s = 0; s < archive.index.streams.size(); ++s)
            ASSERT_EQ(DecodeStream(archive, s, collector), DecodeResult::Done) << streams;
        EXPECT_TRUE(collector.allCrcsMatched);
        // The twins are stored once each; their second names come from the first.
        size_t copies = 0;
        for (const auto& e : archive.index.entries) {
            if (e.stream != kCopyOfEntry) continue;
            ++copies;
            collector.files[e.path] = collector.files[archive.index.entries[e.offset].path];
        }
        EXPECT_EQ(copies, 2u);
        EXPECT_EQ(archive.header.unpackedBytes, 300000u + 20000u) << "a twin was stored twice";
        EXPECT_EQ(collector.files, m_files) << streams;
        // Times come as Windows keeps them: after 2020 and not in the future by much.
        for (const auto& e : archive.index.entries) EXPECT_GT(e.fileTime, 132223104000000000ULL) << e.path;
    }
}

TEST_F(ArchiveTest, ASignatureAppendedAfterTheArchiveChangesNothing) {
    auto file = ReadAll(Pack(2));
    file.resize(file.size() + 4096, 0x5A);
    LocatedArchive archive;
    EXPECT_EQ(LocateArchive(file.data(), file.size(), archive), ArchiveProblem::None);
}

TEST_F(ArchiveTest, ACutOrChangedFileIsRefusedBeforeAnythingIsDecoded) {
    const auto whole = ReadAll(Pack(2));
    const size_t start = 0x400;
    LocatedArchive probe;
    ASSERT_EQ(LocateArchive(whole.data(), whole.size(), probe), ArchiveProblem::None);
    const size_t dataStart = static_cast<size_t>(probe.data - whole.data());
    struct Case {
        const char* what;
        size_t cutTo;   // 0: keep the size
        size_t flipAt;  // SIZE_MAX: flip nothing
        ArchiveProblem expected;
    } cases[] = {
        {"cut in the data", whole.size() - 100, SIZE_MAX, ArchiveProblem::Truncated},
        {"cut in the header", start + 10, SIZE_MAX, ArchiveProblem::Truncated},
        {"cut right after the program", start, SIZE_MAX, ArchiveProblem::NotFound},
        {"a byte of the header", 0, start + 20, ArchiveProblem::Damaged},
        {"a byte of the index", 0, start + 64 + 3, ArchiveProblem::Damaged},
        {"the first packed byte", 0, dataStart, ArchiveProblem::Damaged},
        {"a packed byte in the middle", 0, dataStart + (whole.size() - dataStart) / 2, ArchiveProblem::Damaged},
        {"the magic", 0, start, ArchiveProblem::Damaged},
    };
    for (const auto& c : cases) {
        auto file = whole;
        if (c.cutTo != 0) file.resize(c.cutTo);
        if (c.flipAt != SIZE_MAX) file[c.flipAt] ^= 0x01;
        LocatedArchive archive;
        EXPECT_EQ(LocateArchive(file.data(), file.size(), archive), c.expected) << c.what;
    }
}

// An index written with valid CRCs but a path that climbs out, or names a device, is refused all
// the same: the stub must never be led outside its folder.
TEST_F(ArchiveTest, AnEntryThatLeavesTheFolderIsRefusedEvenWithValidChecksums) {
    const auto whole = ReadAll(Pack(1));
    LocatedArchive good;
    ASSERT_EQ(LocateArchive(whole.data(), whole.size(), good), ArchiveProblem::None);
    for (const std::string hostile :
         {"..\\evil.dll", "lang\\..\\..\\evil.dll", "C:\\Windows\\evil.dll", "\\\\server\\share\\evil.dll",
          "x64/../evil.dll", "NUL", "lang\\aux.txt", "lang\\", "evil.dll.", "a:stream"}) {
        const auto file = glt::pack_test::WithLastEntryPath(whole, hostile);
        ASSERT_FALSE(file.empty());
        LocatedArchive archive;
        EXPECT_EQ(LocateArchive(file.data(), file.size(), archive), ArchiveProblem::Damaged) << hostile;
    }
}

// A copy must name an earlier stored entry of its own size and content: anything else would
// have the stub copy a file it has not checked, or loop.
TEST_F(ArchiveTest, ACopyOfNothingCheckedIsRefused) {
    const auto whole = ReadAll(Pack(1));
    LocatedArchive good;
    ASSERT_EQ(LocateArchive(whole.data(), whole.size(), good), ArchiveProblem::None);
    ASSERT_EQ(good.index.entries.back().stream, kCopyOfEntry);
    const uint64_t last = good.index.entries.size() - 1;
    struct Case {
        const char* what;
        std::function<void(ArchiveEntry&)> change;
    } cases[] = {
        {"itself", [&](ArchiveEntry& e) { e.offset = last; }},
        {"another copy", [&](ArchiveEntry& e) { e.offset = last - 1; }},
        {"no entry", [&](ArchiveEntry& e) { e.offset = 1000; }},
        {"another size", [](ArchiveEntry& e) { e.size += 1; }},
        {"another content", [](ArchiveEntry& e) { e.crc ^= 1; }},
        {"a stream that is not there", [](ArchiveEntry& e) { e.stream = 7; }},
    };
    for (const auto& c : cases) {
        const auto file = glt::pack_test::WithLastEntry(whole, c.change);
        ASSERT_FALSE(file.empty());
        LocatedArchive archive;
        EXPECT_EQ(LocateArchive(file.data(), file.size(), archive), ArchiveProblem::Damaged) << c.what;
    }
}

TEST_F(ArchiveTest, ALinkInTheStagingFolderIsNotPacked) {
    fs::create_symlink("/etc/passwd", m_root / "staging" / "passwd");
    PackReport report;
    EXPECT_FALSE(PackFolder({m_root / "staging", m_root / "stub.exe", m_root / "out.exe", 0}, report));
    EXPECT_NE(report.error.find("passwd: is a link"), std::string::npos) << report.error;
    EXPECT_FALSE(fs::exists(m_root / "out.exe"));
    EXPECT_FALSE(fs::exists(m_root / "out.exe.partial"));
}

}  // namespace
