// The wizard's finished page, driven like a user would: opened directly for a silent
// installation, its check box stored and the maker's page opened after a first installation.
// The installation step is observed, not run.
// Serial: run beside the tests that install and uninstall in the same prefix, the real folder
// browser here sometimes never reached the folder asked for, and their relocated uninstallers
// sometimes did not start in time.
#include "core/setup_options.h"
#include "res/resource.h"
#include "support/payload_builder.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"
#include "support/wizard_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

TEST_F(WizardFrame, SilentFinishOpensOnTheFinishedPageAndInstallsNothing) {
    m_options.uiMode = UiSilentFinish;
    WizardDriver w(m_options, 4);
    ASSERT_TRUE(w.Start());
    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    EXPECT_FALSE(w.Enabled(IDC_BACK));
    EXPECT_FALSE(w.Enabled(IDCANCEL));
    EXPECT_TRUE(w.Enabled(IDOK));
    EXPECT_EQ(Narrow(w.Text(IDOK)), "&Terminer >");
    EXPECT_EQ(Narrow(w.PageText(IDC_READY_LINE)), "Glintora 7.01.02 a été correctement installé.");
    EXPECT_EQ(w.installCalls(), 0);

    // Nothing is left to cancel: the close box and Escape do nothing.
    MessageBoxAnswerer answers(GetCurrentProcessId(), {IDNO, IDNO});
    PostMessageW(w.frame(), WM_CLOSE, 0, 0);
    PostMessageW(w.frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Sleep(300);
    w.Sync();
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_FALSE(w.Ended());

    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);
    EXPECT_TRUE(w.OpenedAddresses().empty()) << "a silent installation opened the web page";
}

TEST_F(WizardFrame, FinishingStoresTheCheckBoxAndOpensThePageAfterAFirstInstallation) {
    ASSERT_TRUE(LayOutTree(
        m_options.installDir,
        {{L"HomePage.url",
          "[InternetShortcut]\nURL=http://www.morvane.com/?src=setup\nUpdate=http://www.morvane.com/upd/fr\n"}}));
    struct Case {
        const char* what;
        int restartNeeded;
        int freshInstall;
        bool tick;  // flip the check box before finishing
        int runAfter;
        bool opens;
        bool portable = false;
    };
    const Case cases[] = {
        {"first installation, run left unticked", 0, 1, false, 0, true},
        {"first installation, run ticked", 0, 1, true, 1, true},
        {"restart ticked by the page", 1, 1, false, 1, true},
        {"restart unticked by the user, same version again", 1, 0, true, 0, false},
        // Hidden for a portable copy, the ticked box still asks for the restart.
        {"portable, restart needed", 1, 1, false, 1, true, true},
        {"portable, no restart needed", 0, 1, false, 0, true, true},
    };
    const InstallType type = m_options.installType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.restartNeeded = c.restartNeeded;
        m_options.freshInstall = c.freshInstall;
        m_options.installType = c.portable ? InstallPortable : type;
        m_options.runAfter = -1;
        WizardDriver w(m_options, 4);
        ASSERT_TRUE(w.Start());
        ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
        EXPECT_EQ(w.installCalls(), 1);
        EXPECT_EQ(w.PageVisible(IDC_RUN_OR_RESTART), !c.portable);
        EXPECT_EQ(w.PageCheck(IDC_RUN_OR_RESTART), c.restartNeeded ? BST_CHECKED : BST_UNCHECKED);
        if (c.tick) {
            ASSERT_TRUE(w.ClickOnPage(IDC_RUN_OR_RESTART));
        }
        ASSERT_TRUE(w.Click(IDOK));
        EXPECT_EQ(w.WaitResult(), IDOK);
        EXPECT_EQ(m_options.runAfter, c.runAfter);
        EXPECT_EQ(w.OpenedAddresses(),
                  c.opens ? std::vector<std::wstring>{L"http://www.morvane.com/gtqx/InstScript.asp?src=setup&Lang=FR"}
                          : std::vector<std::wstring>{});
    }
}

}  // namespace
