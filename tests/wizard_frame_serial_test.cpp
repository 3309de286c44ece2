// The wizard frame driven like a user would: its own thread runs it modally, the test clicks
// its buttons by control id and reads texts, visibility, captions and pixels back; the
// installation step is observed, not run.
// Serial: run beside the tests that install and uninstall in the same prefix, the real folder
// browser here sometimes never reached the folder asked for, and their relocated uninstallers
// sometimes did not start in time.
#include "core/setup_options.h"
#include "res/resource.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"
#include "support/wizard_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

constexpr int kNoAction = 0;

// The colours of a rectangle of a device context, read into a 32-bit picture.
std::vector<DWORD> PixelsOf(HDC source, int width, int height) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP target = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> pixels;
    if (target != nullptr) {
        HGDIOBJ old = SelectObject(memory, target);
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        for (const DWORD* p = first; p != first + width * height; ++p) pixels.push_back(*p & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(target);
    }
    DeleteDC(memory);
    return pixels;
}

TEST_F(WizardFrame, NextAndBackMoveThroughThePagesWithTheirButtonsCaptionsAndPlaces) {
    const std::wstring title = L"Glintora - Installation";
    const std::wstring agreementCaption = L"Veuillez accepter l'accord de licence";
    struct Step {
        int action;
        WizardPage page;
    };
    const Step steps[] = {
        {kNoAction, WizardPage::Welcome}, {IDOK, WizardPage::Agreement},  {IDC_BACK, WizardPage::Welcome},
        {IDOK, WizardPage::Agreement},    {IDOK, WizardPage::Folder},     {IDC_BACK, WizardPage::Agreement},
        {IDOK, WizardPage::Folder},       {IDOK, WizardPage::Group},      {IDOK, WizardPage::Ready},
        {IDC_BACK, WizardPage::Group},    {IDC_BACK, WizardPage::Folder}, {IDOK, WizardPage::Group},
        {IDOK, WizardPage::Ready},
    };
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    const RECT picture = PictureInFrame(w);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << n++ << ", expecting the " << PageName(step.page) << " page");
        if (step.action != kNoAction) {
            ASSERT_TRUE(w.Click(step.action));
        }
        ASSERT_EQ(w.Page(), step.page) << PageName(w.Page());
        const bool agreement = step.page == WizardPage::Agreement;
        EXPECT_EQ(w.Visible(IDC_BACK), step.page != WizardPage::Welcome);
        EXPECT_TRUE(w.Enabled(IDC_BACK));
        EXPECT_TRUE(w.Enabled(IDOK));
        EXPECT_TRUE(w.Enabled(IDCANCEL));
        EXPECT_EQ(Narrow(w.Text(IDOK)), agreement ? "Oui" : "&Suivant >");
        EXPECT_EQ(Narrow(w.Text(IDCANCEL)), agreement ? "Non" : "Annuler");
        EXPECT_EQ(Narrow(w.Caption()), Narrow(agreement ? agreementCaption : title));
        EXPECT_EQ(w.Visible(IDC_SIDE_PICTURE), !agreement);
        const POINT origin = w.PageOrigin();
        EXPECT_EQ(origin.x, agreement ? 4 : picture.right + 4);
        EXPECT_EQ(origin.y, agreement ? 4 : picture.top);
        EXPECT_EQ(GetWindow(w.frame(), GW_CHILD), w.PageWindow()) << "the page is not at the top of the Z order";
    }

    // The installation: installing look painted, every button disabled, the wait cursor.
    ASSERT_TRUE(w.Click(IDOK));
    const InstallMoment m = w.moment();
    EXPECT_EQ(w.installCalls(), 1);
    EXPECT_EQ(m.page, WizardPage::Installing) << PageName(m.page);
    EXPECT_TRUE(m.pagePainted);
    EXPECT_FALSE(m.backEnabled);
    EXPECT_FALSE(m.nextEnabled);
    EXPECT_FALSE(m.cancelEnabled);
    EXPECT_TRUE(m.waitCursor);

    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    EXPECT_EQ(Narrow(w.Text(IDOK)), "&Terminer >");
    EXPECT_TRUE(w.Enabled(IDOK));
    EXPECT_FALSE(w.Enabled(IDC_BACK));
    EXPECT_FALSE(w.Enabled(IDCANCEL));
    EXPECT_EQ(Narrow(w.Caption()), Narrow(title));
    EXPECT_EQ(w.PageOrigin().x, picture.right + 4);

    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);
    EXPECT_EQ(w.installCalls(), 1);
}

// What the screen shows inside the picture's sunken border is bitmap 101 pixel for pixel: a
// border that takes its room from the picture's own size makes the control shrink the picture
// by two pixels each way, which merges rows and columns into stray colours.
TEST_F(WizardFrame, TheSidePictureShowsItsBitmapOneToOneInsideItsBorder) {
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    w.Sync();
    HWND picture = GetDlgItem(w.frame(), IDC_SIDE_PICTURE);
    ASSERT_TRUE(IsWindowVisible(picture));

    // A copy of the bitmap as the control loads it, so that nothing is selected into two
    // device contexts at once.
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_SIDE_PICTURE));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    RECT client, window;
    GetClientRect(picture, &client);
    GetWindowRect(picture, &window);
    EXPECT_EQ(client.right, bm.bmWidth);
    EXPECT_EQ(client.bottom, bm.bmHeight);
    EXPECT_GT(window.right - window.left, client.right) << "the sunken border is gone";
    EXPECT_GT(window.bottom - window.top, client.bottom) << "the sunken border is gone";

    const int width = std::min<int>(client.right, bm.bmWidth), height = std::min<int>(client.bottom, bm.bmHeight);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const std::vector<DWORD> expected = PixelsOf(memory, width, height);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ASSERT_EQ(expected.size(), static_cast<size_t>(width * height));
    // Read from the screen, where the frame's thread paints it when it gets to it.
    std::vector<DWORD> shown;
    size_t wrong = 0, first = 0;
    WaitUntil(
        [&] {
            HDC screen = GetDC(picture);
            shown = PixelsOf(screen, width, height);
            ReleaseDC(picture, screen);
            if (shown.size() != expected.size()) return false;
            wrong = 0;
            first = shown.size();
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] != expected[i] && wrong++ == 0) first = i;
            }
            return wrong == 0;
        },
        5000, 100);
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(wrong, 0u) << "first at x=" << first % width << " y=" << first / width << ": 0x" << std::hex
                         << (wrong ? shown[first] : 0) << " instead of 0x" << (wrong ? expected[first] : 0);
}

TEST_F(WizardFrame, CancellingAsksAndOnlyYesEndsTheWizard) {
    struct Case {
        const char* what;
        WizardPage page;
        int answer;
    };
    const Case cases[] = {
        {"No on the agreement page", WizardPage::Agreement, IDNO},
        {"Yes on the agreement page", WizardPage::Agreement, IDYES},
        {"No on the folder page", WizardPage::Folder, IDNO},
        {"Yes on the welcome page", WizardPage::Welcome, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardDriver w(m_options);
        ASSERT_TRUE(w.Start());
        NextTo(w, c.page);
        const std::wstring next = w.Text(IDOK), cancel = w.Text(IDCANCEL), caption = w.Caption();
        MessageBoxAnswerer answers(GetCurrentProcessId(), {c.answer});
        ASSERT_TRUE(w.Click(IDCANCEL));
        ASSERT_TRUE(answers.WaitFor(1, 5000));
        const RecordedBox box = answers.Boxes()[0];
        EXPECT_EQ(Narrow(box.text), "Voulez-vous vraiment annuler l'installation d'Glintora 7 ?");
        EXPECT_EQ(Narrow(box.caption), "Glintora - Installation");
        EXPECT_EQ(box.buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(box.defaultButton, IDNO);
        EXPECT_EQ(Narrow(box.icon), "question");
        if (c.answer == IDYES) {
            EXPECT_EQ(w.WaitResult(), IDCANCEL);
        } else {
            w.Sync();
            EXPECT_FALSE(w.Ended());
            EXPECT_EQ(w.Page(), c.page) << PageName(w.Page());
            EXPECT_EQ(w.Text(IDOK), next);
            EXPECT_EQ(w.Text(IDCANCEL), cancel);
            EXPECT_EQ(w.Caption(), caption);
        }
        EXPECT_EQ(w.installCalls(), 0);
    }
}

}  // namespace
