// The other resources of the compiled resource script, read back from this program's own module
// (the resources are linked into every test program): the side pictures, the manifest and the
// version information.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using glt::test::OwnModule;

// Bitmap 101 and the same picture drawn for the larger display scales, each at its own size.
TEST(Resources, SidePicturesAre256ColourPicturesOf120By260AndTheirScales) {
    struct Drawing {
        int id;
        LONG width, height;
    };
    const Drawing drawings[] = {{101, 120, 260}, {125, 150, 325}, {150, 180, 390}, {200, 240, 520}};
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(testing::Message() << "bitmap " << d.id);
        auto* picture = static_cast<HBITMAP>(
            LoadImageW(OwnModule(), MAKEINTRESOURCEW(d.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        ASSERT_NE(picture, nullptr);
        DIBSECTION dib = {};
        ASSERT_EQ(GetObjectW(picture, sizeof dib, &dib), static_cast<int>(sizeof dib));
        EXPECT_EQ(dib.dsBm.bmWidth, d.width);
        EXPECT_EQ(dib.dsBm.bmHeight, d.height);
        EXPECT_EQ(dib.dsBm.bmBitsPixel, 8);

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        RGBQUAD colours[256];
        EXPECT_EQ(GetDIBColorTable(dc, 0, 256, colours), 256u);
        SelectObject(dc, old);
        DeleteDC(dc);

        // A drawn picture, not a flat fill: the pixels use a good part of the palette.
        std::set<std::uint8_t> used;
        const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
        ASSERT_NE(bits, nullptr);
        for (int y = 0; y < dib.dsBm.bmHeight; ++y) {
            for (int x = 0; x < dib.dsBm.bmWidth; ++x) used.insert(bits[y * dib.dsBm.bmWidthBytes + x]);
        }
        EXPECT_GE(used.size(), 64u);
        DeleteObject(picture);
    }
}

std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040C04B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) return L"(missing)";
    return static_cast<const wchar_t*>(value);
}

TEST(Resources, ManifestAndVersionInformation) {
    HRSRC found = FindResourceW(OwnModule(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(OwnModule(), found)));
    ASSERT_NE(data, nullptr);
    const std::string manifest(data, SizeofResource(OwnModule(), found));
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    // Without a supported OS, Windows reports at most 6.2 to the setup, which it expects.
    EXPECT_EQ(manifest.find("supportedOS"), std::string::npos);

    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_GE(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x040C);
    EXPECT_EQ(translation[1], 1200);

    EXPECT_EQ(VersionString(block, L"FileDescription"), L"Glintora 7 - Installation");
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"Morvane Technology LLC");
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Glintora 7");

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 7);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
