// The fixed file version read from an image's bytes: a minimal image, a real one when the
// machine has one, and every cut-off or foreign file read without harm.
#include "pack/pe_version.h"

#include "staging_fixture.h"

#include <gtest/gtest.h>

namespace {

std::string VersionText(const FixedFileVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) + "." +
           std::to_string(v.revision);
}

TEST(FixedFileVersion, IsReadFromTheVersionResource) {
    // The three images cover ordinary parts, a build at the 16-bit top of 65535, and zero parts.
    // Each is compared through the same text form.
    for (const auto& [image, expected] : std::vector<std::pair<std::string, std::string>>{
             {MinimalImage(7, 1, 2, 3), "7.1.2.3"},
             {MinimalImage(0, 9, 65535, 1), "0.9.65535.1"},
             {MinimalImage(1, 0, 0, 0), "1.0.0.0"},
         }) {
        FixedFileVersion version;
        std::string problem;
        // ASSERT ends the test at the first image that cannot be read, and prints the reader's own
        // reason.
        ASSERT_TRUE(FixedFileVersionOf(image, version, problem)) << problem;
        EXPECT_EQ(VersionText(version), expected);
    }
}

// Each case stops the reader at a different point and must give that point's own message, not a
// general failure.
TEST(FixedFileVersion, ReportsWhatIsMissing) {
    const std::string image = MinimalImage(7, 1, 2, 3);
    std::string noSignature = image;
    // The tree starts at file offset 0x200, its block at 0x58 within the tree, and the fixture
    // writes the fixed file version's signature 40 bytes into the block. Zeroing those 4 bytes
    // leaves the rest of the resource intact.
    noSignature.replace(0x200 + 0x58 + 40, 4, std::string(4, '\0'));
    std::string otherKey = image;
    // The key "VS_VERSION_INFO" starts 6 bytes into the block as UTF-16. Replacing its first
    // character's low byte with 'X' gives a block whose key is wrong, which the reader must call
    // damaged.
    otherKey[0x200 + 0x58 + 6] = 'X';
    // "icon only" is the same image with resource type 3, so the tree has no type-16 resource at
    // all.
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"text", "MZ but nothing more", "not a Windows image (no MZ and PE headers)"},
        {"empty", "", "not a Windows image (no MZ and PE headers)"},
        {"icon only", MinimalImage(7, 1, 2, 3, 3), "the image has no version resource"},
        {"no signature", noSignature, "the version resource has no fixed file version"},
        {"other key", otherKey, "the version resource is damaged"},
    };
    // The case name goes with each failure so the failing case can be told apart.
    for (const auto& c : cases) {
        FixedFileVersion version;
        std::string problem;
        EXPECT_FALSE(FixedFileVersionOf(c.bytes, version, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
}

// A hostile or damaged file never yields a wrong version, whatever its length.
TEST(FixedFileVersion, ACutOffImageGivesNoWrongVersion) {
    // Cuts the image at every length from 0 to its full size. A read that succeeds must give the
    // whole version; one that fails must say why.
    const std::string image = MinimalImage(7, 1, 2, 3);
    // Starts at the full size so that std::min finds the shortest length that still reads. That is
    // expected to be 688 (0x2B0).
    size_t firstReadable = image.size();
    for (size_t length = 0; length <= image.size(); ++length) {
        FixedFileVersion version;
        std::string problem;
        if (FixedFileVersionOf(image.substr(0, length), version, problem)) {
            EXPECT_EQ(VersionText(version), "7.1.2.3") << length;
            firstReadable = std::min(firstReadable, length);
        } else {
            EXPECT_FALSE(problem.empty()) << length;
        }
    }
    // The fixed file version ends 56 bytes into the block at 0x258.
    EXPECT_EQ(firstReadable, 0x200u + 0x58 + 56);
}

// The same image written to a file must read as its bytes do, and a path that does not exist must
// fail with "cannot be read".
TEST(FixedFileVersion, IsReadFromAFileAsFromItsBytes) {
    TempFolder folder;
    WriteBytes(folder.Path() / "Glintr7.exe", MinimalImage(7, 1, 2, 3));
    FixedFileVersion version;
    std::string problem;
    ASSERT_TRUE(ReadFixedFileVersion(folder.Path() / "Glintr7.exe", version, problem)) << problem;
    EXPECT_EQ(VersionText(version), "7.1.2.3");
    // The version and problem from the successful read are reused, so the failing read must set
    // problem itself.
    EXPECT_FALSE(ReadFixedFileVersion(folder.Path() / "absent.exe", version, problem));
    EXPECT_EQ(problem, "cannot be read");
}

// A real image, made by a real resource compiler, against a plain search of its bytes for the
// fixed file version's signature.
TEST(FixedFileVersion, AgreesWithASearchOfARealImage) {
    // The test skips rather than fails on machines without this file.
    const fs::path real = "/usr/lib/i386-linux-gnu/wine/i386-windows/regsvr32.exe";
    if (!fs::exists(real)) GTEST_SKIP() << real << " is not on this machine";
    const std::string bytes = ReadBytes(real);
    // The signature is searched for in little-endian byte order. Exactly one occurrence is
    // required, so the search gives a single answer to compare against.
    const size_t at = bytes.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find("\xBD\x04\xEF\xFE", at + 1), std::string::npos) << "the search would be ambiguous";
    // Reads a little-endian 16-bit value at offset.
    auto u16 = [&bytes](size_t offset) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[offset]) |
                                     (static_cast<unsigned char>(bytes[offset + 1]) << 8));
    };
    // The file version's two 32-bit words follow the signature at +8 and +12, each with its high
    // half second. For example, the fixture's (7 << 16) | 1 is stored as 01 00 07 00, so u16(at +
    // 10) is 7 and u16(at + 8) is 1.
    const std::string searched = std::to_string(u16(at + 10)) + "." + std::to_string(u16(at + 8)) + "." +
                                 std::to_string(u16(at + 14)) + "." + std::to_string(u16(at + 12));
    FixedFileVersion version;
    std::string problem;
    ASSERT_TRUE(ReadFixedFileVersion(real, version, problem)) << problem;
    EXPECT_EQ(VersionText(version), searched);
}

}  // namespace
