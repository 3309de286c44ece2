// Data exchange of the class library between a page's members and its controls: radio buttons,
// check boxes, texts and bound controls, on the program's own page templates.
#include "framework/ddx.h"
#include "framework/dialog.h"
#include "framework/wnd.h"
#include "res/resource.h"

#include "support/framework_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using glt::test::FramePageTest;

// DDX_Radio is given the first button of the group. The tests expect IDC_TYPE_CURRENT,
// IDC_TYPE_ALLUSERS and IDC_TYPE_PORTABLE to map to 0, 1 and 2, and -1 to mean none checked.
class CTypePage : public CDialog {
public:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Radio(pDX, IDC_TYPE_CURRENT, type); }
    int type = -1;
};

class CGroupPage : public CDialog {
public:
    void DoDataExchange(CDataExchange* pDX) override {
        // The exchange with the absent id 4242 runs before every other control. A failure there
        // shows whether the exchange stops before the text is moved.
        if (withMissingControl) DDX_Check(pDX, 4242, autoStart);
        // Binds groupEdit to the edit control, so the test can read and write it directly.
        DDX_Control(pDX, IDC_GROUP_NAME, groupEdit);
        DDX_Check(pDX, IDC_AUTOSTART, autoStart);
        DDX_Check(pDX, IDC_DESKTOP_ICON, desktopIcon);
        DDX_Text(pDX, IDC_GROUP_NAME, groupName);
    }
    bool withMissingControl = false;
    CEdit groupEdit;
    int autoStart = 0;
    int desktopIcon = 0;
    std::wstring groupName;
};

bool IsChecked(const CWnd& dialog, int id) {
    return SendMessageW(dialog.GetDlgItem(id).m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

TEST_F(FramePageTest, RadioLoadChecksOnlyTheButtonAtTheIndex) {
    CTypePage page;
    ASSERT_TRUE(page.Create(IDD_FOLDER, &frame));
    page.ShowWindow(SW_SHOW);
    // In an order where a button left checked by the step before would show.
    for (int value : {2, -1, 0, 1, -1}) {
        page.type = value;
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(IsChecked(page, IDC_TYPE_CURRENT), value == 0) << "value " << value;
        EXPECT_EQ(IsChecked(page, IDC_TYPE_ALLUSERS), value == 1) << "value " << value;
        EXPECT_EQ(IsChecked(page, IDC_TYPE_PORTABLE), value == 2) << "value " << value;
    }
}

TEST_F(FramePageTest, RadioSaveGivesTheIndexOfTheClickedButton) {
    CTypePage page;
    ASSERT_TRUE(page.Create(IDD_FOLDER, &frame));
    page.ShowWindow(SW_SHOW);
    // Seven is not a valid index, so reading back -1 proves the save really wrote the member.
    page.type = 7;
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.type, -1) << "nothing is checked when the page opens";

    struct Case {
        int click;
        int expected;
    };
    for (Case c : {Case{IDC_TYPE_ALLUSERS, 1}, Case{IDC_TYPE_PORTABLE, 2}, Case{IDC_TYPE_CURRENT, 0}}) {
        page.GetDlgItem(c.click).SendMessage(BM_CLICK);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.type, c.expected) << "clicked " << c.click;
    }
}

TEST_F(FramePageTest, CheckAndTextRoundTripWithTheControls) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    page.ShowWindow(SW_SHOW);
    EXPECT_EQ(page.groupEdit.m_hWnd, page.GetDlgItem(IDC_GROUP_NAME).m_hWnd) << "DDX_Control did not bind the edit";

    struct Case {
        int autoStart;
        int desktopIcon;
        std::wstring name;
    };
    const Case cases[] = {
        {1, 0, L"Glintora 7"},
        {0, 1, L"Démarrage — été à l’ouïe"},
        {0, 0, L""},
        {1, 1, std::wstring(600, L'ç')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "autoStart " << c.autoStart << " desktopIcon " << c.desktopIcon);
        // Members to controls.
        page.autoStart = c.autoStart;
        page.desktopIcon = c.desktopIcon;
        page.groupName = c.name;
        ASSERT_TRUE(page.UpdateData(FALSE));
        EXPECT_EQ(IsChecked(page, IDC_AUTOSTART), c.autoStart == 1);
        EXPECT_EQ(IsChecked(page, IDC_DESKTOP_ICON), c.desktopIcon == 1);
        EXPECT_EQ(page.groupEdit.GetWindowText(), c.name);

        // Controls to members, after the user changed them all.
        const std::wstring typed = L"Groupe « " + c.name + L" »";
        // Each click flips its check box, so the saved values must be the opposites of what was
        // loaded.
        page.GetDlgItem(IDC_AUTOSTART).SendMessage(BM_CLICK);
        page.GetDlgItem(IDC_DESKTOP_ICON).SendMessage(BM_CLICK);
        page.groupEdit.SetWindowText(typed);
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.autoStart, 1 - c.autoStart);
        EXPECT_EQ(page.desktopIcon, 1 - c.desktopIcon);
        EXPECT_EQ(page.groupName, typed);
    }
}

TEST_F(FramePageTest, CheckLoadsAnyNonzeroValueAsTicked) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    page.autoStart = 5;
    page.desktopIcon = -1;
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_TRUE(IsChecked(page, IDC_AUTOSTART));
    EXPECT_TRUE(IsChecked(page, IDC_DESKTOP_ICON));
    ASSERT_TRUE(page.UpdateData(TRUE));
    // Any nonzero value loads as ticked, and saving stores 1, not the original value.
    EXPECT_EQ(page.autoStart, 1);
    EXPECT_EQ(page.desktopIcon, 1);
}

TEST_F(FramePageTest, MissingControlFailsTheExchangeAndStopsIt) {
    CGroupPage page;
    ASSERT_TRUE(page.Create(IDD_GROUP, &frame));
    page.withMissingControl = true;
    page.groupName = L"ne doit pas arriver";
    EXPECT_FALSE(page.UpdateData(FALSE));
    // The edit stays empty because the exchange stopped at the missing control, before DDX_Text.
    EXPECT_EQ(page.GetDlgItem(IDC_GROUP_NAME).GetWindowText(), L"");

    page.GetDlgItem(IDC_GROUP_NAME).SetWindowText(L"tapé");
    page.groupName = L"avant";
    EXPECT_FALSE(page.UpdateData(TRUE));
    // The member keeps "avant", so a failed save leaves the members it did not reach unchanged.
    EXPECT_EQ(page.groupName, L"avant");
}

}  // namespace
