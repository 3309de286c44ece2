// Runs the wizard through every page and look and saves what the screen shows of its frame as
// a BMP file for each: welcome, agreement, folder, group, ready, installing, finished, finished
// with a restart needed, finished after a portable installation. Nothing is installed.
//   wizard_screenshots.exe <output folder>
// Exit code 0 when every picture was saved.
#include "core/setup_options.h"
#include "res/resource.h"
#include "support/options.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// Folder that every picture goes into, taken from the first argument; SaveWindow appends
// "\<name>.bmp" to it.
std::wstring g_output;
// Each SaveWindow call that writes its file adds one to g_saved and each that fails adds one to
// g_failed; main needs g_failed at 0 and g_saved at exactly 9.
int g_saved = 0;
int g_failed = 0;

// The frame's window as it is on the screen, with its caption and border.
bool SaveWindow(HWND window, const std::wstring& name) {
    RECT r;
    // Returns before either counter moves, so this failure shows only as g_saved falling short of
    // 9.
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;  // bottom-up, as BMP files keep it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copies from screen coordinates, so anything lying over the frame at that moment lands in the
    // picture too.
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    // Lets the BitBlt finish before the bits are read straight from the DIB section's memory
    // below.
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, and (303 + 3)
    // / 4 * 4 = 304.
    const DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels follow the two headers directly.
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + imageBytes;
    bool ok = false;
    const std::wstring path = g_output + L"\\" + name + L".bmp";
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
             fwrite(bits, 1, imageBytes, f) == imageBytes;
        // The result of fclose counts as well, since a buffered write can first fail when the file
        // is closed.
        ok = fclose(f) == 0 && ok;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ++(ok ? g_saved : g_failed);
    fwprintf(stderr, L"%ls %ls\n", ok ? L"saved" : L"FAILED", path.c_str());
    return ok;
}

// After the frame's thread has painted what the last step changed.
void Shot(WizardDriver& w, const std::wstring& name, WizardPage expected) {
    w.Sync();
    Sleep(400);
    // A wrong page counts as a failure and saves no picture under that name.
    if (w.Page() != expected) {
        fwprintf(stderr, L"FAILED %ls: the %hs page is shown\n", name.c_str(), PageName(w.Page()));
        ++g_failed;
        return;
    }
    SaveWindow(w.frame(), name);
}

// Installed as the driver's install observer and called with the frame, so it checks no page; its
// name sorts between the ready and finished pictures.
void ShotInstalling(HWND frame) { SaveWindow(frame, L"06-installing"); }

bool WriteAgreement(const std::wstring& path) {
    const std::wstring text =
        L"CONTRAT DE LICENCE UTILISATEUR FINAL DE GLINTORA 7\r\n\r\n"
        L"Veuillez lire attentivement le présent contrat avant d'installer le logiciel. En installant, "
        L"copiant ou utilisant Glintora 7, vous acceptez d'être lié par les termes de ce contrat.\r\n\r\n"
        L"1. Licence. Morvane Technology LLC vous accorde une licence non exclusive d'utilisation du "
        L"logiciel sur un ordinateur.\r\n\r\n"
        L"2. Restrictions. Vous ne pouvez ni louer, ni prêter, ni décompiler le logiciel.\r\n\r\n"
        L"3. Garantie. Le logiciel est fourni « tel quel », sans garantie d'aucune sorte.\r\n";
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    // Writes the UTF-16 text as raw bytes; "wb" keeps the \r\n pairs as they are.
    const bool ok = fwrite(text.data(), sizeof(wchar_t), text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

void Finish(WizardDriver& w) {
    // OK on the finished page ends the wizard; the driver is given up to 10 seconds to report its
    // result.
    w.Click(IDOK);
    w.WaitResult(10000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: wizard_screenshots.exe <output folder>\n");
        return 2;
    }
    g_output = argv[1];
    // Creating a folder that already exists fails, which is ignored here; a folder that cannot be
    // used shows later as failed saves.
    CreateDirectoryW(g_output.c_str(), nullptr);
    HDC screen = GetDC(nullptr);
    fwprintf(stderr, L"display at %d DPI\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The agreement text is written here, and this folder becomes the wizard's source folder.
    const std::wstring source = std::wstring(temp) + L"glt-wizard-shots";
    CreateDirectoryW(source.c_str(), nullptr);
    WriteAgreement(source + L"\\agreement.txt");

    SetupOptions options = WizardOptions();
    options.installDir = L"C:\\Program Files\\Glintora 7";
    options.sourceDir = source;
    {
        WizardDriver w(options);
        // Set only for this first run and cleared before the driver goes out of scope, so the
        // later runs take no installing picture.
        WizardDriver::SetInstallObserver(ShotInstalling);
        if (w.Start()) {
            Shot(w, L"01-welcome", WizardPage::Welcome);
            w.Click(IDOK);
            Shot(w, L"02-agreement", WizardPage::Agreement);
            w.Click(IDOK);
            Shot(w, L"03-folder", WizardPage::Folder);
            w.Click(IDOK);
            Shot(w, L"04-group", WizardPage::Group);
            w.Click(IDOK);
            Shot(w, L"05-ready", WizardPage::Ready);
            // OK on the ready page starts the installation; the observer saves "06-installing"
            // during it, and the next shot expects the finished page.
            w.Click(IDOK);
            Shot(w, L"07-finished", WizardPage::Finished);
            Finish(w);
        } else {
            ++g_failed;
        }
        WizardDriver::SetInstallObserver(nullptr);
    }

    // The finished page as a silent installation leaves it: with a restart needed, and after a
    // portable installation.
    options.uiMode = UiSilentFinish;
    // Set back to 0 before the portable run, so that run's finished page shows no restart.
    options.restartNeeded = 1;
    {
        WizardDriver w(options, 4);
        if (w.Start()) {
            Shot(w, L"08-finished-restart", WizardPage::Finished);
            Finish(w);
        } else {
            ++g_failed;
        }
    }
    options.restartNeeded = 0;
    options.installType = InstallPortable;
    options.installDir = L"E:\\Outils\\Glintora 7";
    {
        WizardDriver w(options, 4);
        if (w.Start()) {
            Shot(w, L"09-finished-portable", WizardPage::Finished);
            Finish(w);
        } else {
            ++g_failed;
        }
    }
    DeleteFileW((source + L"\\agreement.txt").c_str());
    RemoveDirectoryW(source.c_str());
    fwprintf(stderr, L"%d pictures saved, %d failed\n", g_saved, g_failed);
    // Nine pictures are expected: five pages before the installation, installing, finished and the
    // two silent-finish runs; an observer that fires more than once also fails this check.
    return g_failed == 0 && g_saved == 9 ? 0 : 1;
}
