#include "wizard/side_picture.h"

#include "res/resource.h"

#include <cstdlib>

namespace {

constexpr int kDrawings[] = {IDB_SIDE_PICTURE, IDB_SIDE_PICTURE_125, IDB_SIDE_PICTURE_150, IDB_SIDE_PICTURE_200};
// Closer than this, a drawing shown as it is looks better than one resampled to the last pixel.
constexpr int kFitTolerance = 2;

// The size a bitmap resource declares, read from its header without decoding it.
bool DrawnSize(HINSTANCE module, int id, SIZE& size) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (found == nullptr || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) return false;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
    if (header == nullptr || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0) return false;
    size = {header->biWidth, std::abs(header->biHeight)};
    return size.cy > 0;
}

// The dialog base units a font gives, as the dialog manager derives them: the average width of
// the letters, the font's height.
bool BaseUnits(HDC dc, HFONT font, SIZE& units) {
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm = {};
    SIZE letters = {};
    const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const bool measured = GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    SelectObject(dc, old);
    units = {(letters.cx / 26 + 1) / 2, tm.tmHeight};
    return measured && units.cx > 0 && units.cy > 0;
}

}  // namespace

SIZE SidePictureSize(HINSTANCE module, HWND dialog) {
    SIZE normal;
    if (!DrawnSize(module, IDB_SIDE_PICTURE, normal)) return {};
    // The units the dialog manager uses now.
    RECT units = {0, 0, 4, 8};
    if (!MapDialogRect(dialog, &units)) return {};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    LOGFONTW lf;
    if (font == nullptr || GetObjectW(font, sizeof lf, &lf) != static_cast<int>(sizeof lf)) return {};

    // The same font at 96 DPI, as the template's point size gives it there.
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return {};
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    const int points = MulDiv(std::abs(lf.lfHeight), 72, dpi);
    lf.lfHeight = -MulDiv(points, 96, 72);
    lf.lfWidth = 0;
    SIZE normalUnits = {};
    bool measured = false;
    if (HFONT normalFont = CreateFontIndirectW(&lf)) {
        measured = BaseUnits(screen, normalFont, normalUnits);
        DeleteObject(normalFont);
    }
    ReleaseDC(nullptr, screen);
    if (!measured || dpi <= 0) return {};
    return {MulDiv(normal.cx, units.right, normalUnits.cx), MulDiv(normal.cy, units.bottom, normalUnits.cy)};
}

SidePictureChoice ChooseSidePicture(HINSTANCE module, SIZE size) {
    SidePictureChoice covering, largest;
    for (const int id : kDrawings) {
        SIZE drawn;
        if (!DrawnSize(module, id, drawn)) continue;
        if (std::abs(drawn.cx - size.cx) <= kFitTolerance && std::abs(drawn.cy - size.cy) <= kFitTolerance) {
            return {id, drawn, false};
        }
        // The drawings stand from the smallest to the largest.
        if (covering.bitmapId == 0 && drawn.cx >= size.cx && drawn.cy >= size.cy) covering = {id, drawn, true};
        largest = {id, drawn, true};
    }
    return covering.bitmapId != 0 ? covering : largest;
}

GdiBitmap MakeSidePicture(HINSTANCE module, const SidePictureChoice& choice, SIZE size) {
    if (choice.bitmapId == 0) return {};
    if (!choice.scaled) {
        return GdiBitmap(
            static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(choice.bitmapId), IMAGE_BITMAP, 0, 0, 0)));
    }
    if (size.cx <= 0 || size.cy <= 0) return {};
    GdiBitmap drawing(static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(choice.bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!drawing) return {};

    // 24 bits: the filter mixes the palette's colours into colours of their own, and a picture
    // without an alpha channel is drawn by the control as it is.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size.cx;
    bi.bmiHeader.biHeight = size.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    GdiBitmap scaled(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    MemoryDc from(CreateCompatibleDC(nullptr)), to(CreateCompatibleDC(nullptr));
    if (!scaled || !from || !to) return {};
    const HGDIOBJ oldFrom = SelectObject(from.get(), drawing.get());
    const HGDIOBJ oldTo = SelectObject(to.get(), scaled.get());
    // HALFTONE blends neighbouring source pixels; the default mode would drop rows and columns.
    SetStretchBltMode(to.get(), HALFTONE);
    SetBrushOrgEx(to.get(), 0, 0, nullptr);
    const BOOL drawn =
        StretchBlt(to.get(), 0, 0, size.cx, size.cy, from.get(), 0, 0, choice.drawn.cx, choice.drawn.cy, SRCCOPY);
    GdiFlush();
    SelectObject(from.get(), oldFrom);
    SelectObject(to.get(), oldTo);
    if (!drawn) return {};
    return scaled;
}
