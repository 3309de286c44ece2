// The wizard at the display scales of Windows: the real setup.exe started at 96, 120, 144 and
// 192 DPI (the user's "LogPixels", which each process reads as it starts) in a prefix of its own,
// and its side picture measured on the screen: the share of the frame it fills, and whether what
// it shows is a drawing of at least its size or a small drawing enlarged.
#include "res/resource.h"
#include "support/messages.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

struct Picture {
    SIZE size = {};
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
};

// Draws a bitmap (or a rectangle of a device context) into a 32-bit picture of the given size,
// stretched with the smoothing filter when the sizes differ.
Picture Capture(HDC source, RECT from, SIZE to) {
    Picture picture{to, {}};
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = to.cx;
    bi.bmiHeader.biHeight = -to.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP target = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (target != nullptr) {
        HGDIOBJ old = SelectObject(memory, target);
        const int width = from.right - from.left, height = from.bottom - from.top;
        if (width == to.cx && height == to.cy) {
            BitBlt(memory, 0, 0, to.cx, to.cy, source, from.left, from.top, SRCCOPY);
        } else {
            SetStretchBltMode(memory, HALFTONE);
            SetBrushOrgEx(memory, 0, 0, nullptr);
            StretchBlt(memory, 0, 0, to.cx, to.cy, source, from.left, from.top, width, height, SRCCOPY);
        }
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        picture.pixels.assign(first, first + to.cx * to.cy);
        for (DWORD& p : picture.pixels) p &= 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(target);
    }
    DeleteDC(memory);
    return picture;
}

SIZE DrawingSize(int id) {
    SIZE size = {};
    if (HBITMAP b = LoadBitmapW(OwnModule(), MAKEINTRESOURCEW(id))) {
        BITMAP bm = {};
        if (GetObjectW(b, sizeof bm, &bm) == static_cast<int>(sizeof bm)) size = {bm.bmWidth, bm.bmHeight};
        DeleteObject(b);
    }
    return size;
}

// A drawing of the setup (the same resources are linked into this program), at its own size or
// stretched to another.
Picture Drawing(int id, SIZE to) {
    Picture picture;
    HBITMAP b = LoadBitmapW(OwnModule(), MAKEINTRESOURCEW(id));
    if (b == nullptr) return picture;
    const SIZE drawn = DrawingSize(id);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    picture = Capture(dc, {0, 0, drawn.cx, drawn.cy}, to);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
    return picture;
}

int Distance(DWORD a, DWORD b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return most;
}

double MeanDistance(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1e9;
    double total = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) total += Distance(a.pixels[i], b.pixels[i]);
    return total / static_cast<double>(a.pixels.size());
}

bool SetLogPixels(DWORD dpi) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool set = RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
                     ERROR_SUCCESS;
    RegCloseKey(key);
    return set;
}

// What the frame of a running wizard showed.
struct Seen {
    SIZE frame = {};    // the frame's client area
    SIZE picture = {};  // the picture's room inside its border
    Picture shown;      // what the screen shows there
};

class WizardAtDisplayScale : public Scenario {
protected:
    // Starts the setup, reads its welcome page and cancels it.
    static Seen OpenWizardAt(DWORD dpi);
};

Seen WizardAtDisplayScale::OpenWizardAt(DWORD dpi) {
    Seen seen;
    EXPECT_TRUE(SetLogPixels(dpi));
    MessageBoxAnswerer boxes(0xFFFFFFFF, {IDYES});
    ChildProcess setup;
    EXPECT_TRUE(setup.Start(Quote(std::wstring(kPayload) + L"\\setup.exe"), kPayload));
    boxes.SetProcess(setup.pid());
    EXPECT_EQ(RunsUnderWow64(setup.handle()), kShippingBuild);
    HWND frame = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (frame = FindWizard(setup.pid())) != nullptr; }, 60000));
    if (frame == nullptr) return seen;
    HWND picture = GetDlgItem(frame, IDC_SIDE_PICTURE);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(picture) != FALSE; }, 10000));
    // The frame is idle and has painted its first page.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    Sleep(500);

    RECT client;
    GetClientRect(frame, &client);
    seen.frame = {client.right, client.bottom};
    GetClientRect(picture, &client);
    seen.picture = {client.right, client.bottom};
    POINT origin = {0, 0};
    ClientToScreen(picture, &origin);
    HDC screen = GetDC(nullptr);
    seen.shown = Capture(screen, {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}, seen.picture);
    ReleaseDC(nullptr, screen);

    PostMessageW(GetDlgItem(frame, IDCANCEL), BM_CLICK, 0, 0);
    EXPECT_TRUE(setup.Wait(30000));
    EXPECT_EQ(setup.ExitCode(), 1602u);
    return seen;
}

TEST_F(WizardAtDisplayScale, TheSidePictureFillsItsShareOfTheFrameWithADrawingAtLeastItsSize) {
    MakePayload(kPayload);
    const int drawings[] = {IDB_SIDE_PICTURE, IDB_SIDE_PICTURE_125, IDB_SIDE_PICTURE_150, IDB_SIDE_PICTURE_200};

    const Seen normal = OpenWizardAt(96);
    ASSERT_GT(normal.frame.cx, 0);
    EXPECT_EQ(normal.picture.cx, 120);
    EXPECT_EQ(normal.picture.cy, 260);
    for (const DWORD dpi : {96u, 120u, 144u, 192u}) {
        SCOPED_TRACE(testing::Message() << dpi << " DPI");
        const Seen seen = dpi == 96 ? normal : OpenWizardAt(dpi);
        ASSERT_GT(seen.frame.cx, 0);
        std::printf("%lu DPI: frame %ldx%ld, picture %ldx%ld\n", static_cast<unsigned long>(dpi), seen.frame.cx,
                    seen.frame.cy, seen.picture.cx, seen.picture.cy);
        // The frame did grow with the scale, as dialog units do (their font's size is rounded).
        EXPECT_GE(seen.frame.cx * 96, static_cast<LONG>(normal.frame.cx * dpi * 85 / 100));

        // The same share of the frame as at 96 DPI, to a pixel or two.
        const LONG expectedWidth = seen.frame.cx * normal.picture.cx / normal.frame.cx;
        const LONG expectedHeight = seen.frame.cy * normal.picture.cy / normal.frame.cy;
        EXPECT_LE(std::abs(seen.picture.cx - expectedWidth), 2) << seen.picture.cx << " instead of " << expectedWidth;
        EXPECT_LE(std::abs(seen.picture.cy - expectedHeight), 2) << seen.picture.cy << " instead of " << expectedHeight;

        // A drawing of exactly the picture's size is shown pixel for pixel.
        bool drawnAtThatSize = false;
        for (const int id : drawings) {
            const SIZE drawn = DrawingSize(id);
            if (drawn.cx != seen.picture.cx || drawn.cy != seen.picture.cy) continue;
            drawnAtThatSize = true;
            EXPECT_EQ(MeanDistance(seen.shown, Drawing(id, drawn)), 0.0)
                << "drawing " << id << " is not shown as drawn";
        }
        if (drawnAtThatSize) continue;

        // Otherwise a larger drawing scaled down: what the screen shows is one of them reduced
        // with the system's smoothing filter (HALFTONE; nearest-neighbour sampling is off by
        // more than a level on average), and where such a reduction and the 100 % drawing
        // enlarged differ (the outlines of the motif), it looks like the reduction.
        const Picture enlarged = Drawing(IDB_SIDE_PICTURE, seen.picture);
        double best = 1e9;
        Picture reduced;
        for (const int id : drawings) {
            const SIZE drawn = DrawingSize(id);
            if (drawn.cx < seen.picture.cx || drawn.cy < seen.picture.cy) continue;
            Picture candidate = Drawing(id, seen.picture);
            const double distance = MeanDistance(seen.shown, candidate);
            if (distance < best) best = distance, reduced = std::move(candidate);
        }
        ASSERT_LT(best, 1.0) << "no larger drawing reduced to " << seen.picture.cx << "x" << seen.picture.cy
                             << " looks like what is shown";
        size_t outline = 0, likeReduction = 0;
        for (size_t i = 0; i < seen.shown.pixels.size(); ++i) {
            if (Distance(reduced.pixels[i], enlarged.pixels[i]) < 24) continue;
            ++outline;
            if (Distance(seen.shown.pixels[i], reduced.pixels[i]) <
                Distance(seen.shown.pixels[i], enlarged.pixels[i])) {
                ++likeReduction;
            }
        }
        std::printf("  reduction within %.2f on average; %zu of %zu outline pixels like it\n", best, likeReduction,
                    outline);
        EXPECT_GE(outline, 100u);
        EXPECT_GE(likeReduction * 10, outline * 9) << "the 100 % drawing enlarged";
    }
}

}  // namespace
