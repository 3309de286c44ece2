// What the wizard's pages accept, driven like a user would: the group page's names, the folder
// page's portable type and the folder browser's choice. The portable path installs into a test
// folder and touches neither the registry nor the start menu.
// Serial: run beside the tests that install and uninstall in the same prefix, the real folder
// browser here sometimes never reached the folder asked for, and their relocated uninstallers
// sometimes did not start in time.
#include "core/setup_options.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "support/payload_builder.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"
#include "support/wizard_frame.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// A name that is too short after trimming, or that matches the startup folder's last part in any
// letter case, must show its message on both Next and Back. The page and the stored options must
// stay as they were.
TEST_F(WizardFrame, TheGroupPageRefusesShortAndStartupNamesForwardsAndBackwards) {
    wchar_t startup[MAX_PATH] = {};
    // The page must refuse the last part of the user's startup folder as a group name.
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_STARTUP, nullptr, 0, startup)));
    const std::wstring startupName = LastPart(startup);
    // A startup name of at least three characters cannot also fail the length rule, so its cases
    // can only show the startup message.
    ASSERT_GE(startupName.size(), 3u) << Narrow(startup);
    std::wstring shouted = startupName;
    // Upper-casing in place gives a case that differs from the startup name only in letter case.
    CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));

    const std::wstring tooShort = LoadResString(IDS_GROUP_TOO_SHORT);
    const std::wstring isStartup = LoadResString(IDS_GROUP_IS_STARTUP);
    // An empty resource string would let a missing message pass as a match.
    ASSERT_FALSE(tooShort.empty());
    ASSERT_FALSE(isStartup.empty());
    struct Case {
        std::wstring typed;
        std::wstring message;
    };
    // "  ab  " trims to two characters, and blanks only or empty trim to nothing. The blank-padded
    // startup name still matches once it is trimmed.
    const Case refused[] = {
        {L"ab", tooShort},
        {L"  ab  ", tooShort},
        {L"   ", tooShort},
        {L"", tooShort},
        {startupName, isStartup},
        {shouted, isStartup},
        {L" " + startupName + L" ", isStartup},
    };

    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Group);
    // These are the page's values before the user changes anything.
    EXPECT_EQ(Narrow(w.PageText(IDC_GROUP_NAME)), "Glintora 7");
    EXPECT_EQ(w.PageCheck(IDC_AUTOSTART), BST_UNCHECKED);
    EXPECT_EQ(w.PageCheck(IDC_DESKTOP_ICON), BST_CHECKED);
    // Ticked and unticked on the page: stored only by a close that succeeds.
    ASSERT_TRUE(w.ClickOnPage(IDC_AUTOSTART));
    ASSERT_TRUE(w.ClickOnPage(IDC_DESKTOP_ICON));

    // One OK is pressed for each expected box: each of the 7 cases times Next and Back gives 14.
    MessageBoxAnswerer answers(GetCurrentProcessId(), std::vector<int>(2 * std::size(refused), IDOK));
    size_t seen = 0;
    for (const Case& c : refused) {
        // Back is driven as well as Next because the page checks the name on both.
        for (int button : {IDOK, IDC_BACK}) {
            SCOPED_TRACE(testing::Message()
                         << "\"" << Narrow(c.typed) << "\" with " << (button == IDOK ? "Next" : "Back"));
            w.SetPageText(IDC_GROUP_NAME, c.typed);
            ASSERT_TRUE(w.Click(button));
            // seen counts every box so far, so waiting for that many ties each box to the click
            // just made.
            ASSERT_TRUE(answers.WaitFor(++seen, 5000));
            const RecordedBox box = answers.Boxes().back();
            EXPECT_EQ(Narrow(box.text), Narrow(c.message));
            EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
            // This lets the wizard finish handling the click before its page and the options are
            // read.
            w.Sync();
            EXPECT_EQ(w.Page(), WizardPage::Group) << PageName(w.Page());
            EXPECT_EQ(w.PageText(IDC_GROUP_NAME), c.typed) << "the edit shows the text as typed";
            EXPECT_EQ(Narrow(w.Text(IDOK)), "&Suivant >");
            // Nothing is stored, not even the boxes ticked above, because every close here was
            // refused.
            EXPECT_EQ(Narrow(m_options.groupName), "Glintora 7");
            EXPECT_EQ(m_options.autoStart, 0);
            EXPECT_EQ(m_options.desktopIcon, 1);
        }
    }

    // Mended: stored trimmed, with the check boxes; Back comes back to what was stored.
    w.SetPageText(IDC_GROUP_NAME, L"  " + startupName + L" 2\\Glintora \t");
    // The leading blanks and the trailing tab are trimmed and the backslash is kept. The startup
    // name followed by " 2" is no longer the startup name, so the name is accepted.
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    EXPECT_EQ(Narrow(m_options.groupName), Narrow(startupName + L" 2\\Glintora"));
    EXPECT_EQ(m_options.autoStart, 1);
    EXPECT_EQ(m_options.desktopIcon, 0);
    // Back from Ready must show the stored name and check boxes, not the text as typed.
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Group) << PageName(w.Page());
    EXPECT_EQ(Narrow(w.PageText(IDC_GROUP_NAME)), Narrow(startupName + L" 2\\Glintora"));
    EXPECT_EQ(w.PageCheck(IDC_AUTOSTART), BST_CHECKED);
    EXPECT_EQ(w.PageCheck(IDC_DESKTOP_ICON), BST_UNCHECKED);
    // Back also stores an accepted name, as the check on groupName below shows.
    w.SetPageText(IDC_GROUP_NAME, L"a b");  // three characters with a blank inside
    ASSERT_TRUE(w.Click(IDC_BACK));
    EXPECT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    EXPECT_EQ(Narrow(m_options.groupName), "a b");
    // Only the refused cases may have produced boxes.
    EXPECT_EQ(answers.Boxes().size(), seen) << "an accepted name showed a message";
}

TEST_F(WizardFrame, PortablePathSkipsTheGroupPageBothWaysAndInstallsBesideItsStarter) {
    // The portable copy is put under this folder, and the starter beside it.
    const std::wstring removable = m_dir.Path(L"Removable");
    ASSERT_TRUE(CreateDirectoryW(removable.c_str(), nullptr));
    const std::wstring proposed = m_options.installDir;
    WizardDriver w(m_options, -1, true);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Folder);
    EXPECT_EQ(w.PageText(IDC_DESTINATION), proposed);

    // The portable type before any Browse: no destination, and no leaving the page.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), "");
    EXPECT_EQ(Narrow(w.PageText(IDC_FOLDER_HINT)), Narrow(LoadResString(IDS_PORTABLE_HINT)));
    {
        // Two OKs are needed, one for Next and one for Back: each is refused while no folder has
        // been browsed.
        MessageBoxAnswerer answers(GetCurrentProcessId(), {IDOK, IDOK});
        for (int button : {IDOK, IDC_BACK}) {
            ASSERT_TRUE(w.Click(button));
            w.Sync();
            EXPECT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
        }
        // Boxes are counted only after both clicks, since each click's box may still be arriving.
        ASSERT_TRUE(answers.WaitFor(2, 5000));
        for (const RecordedBox& box : answers.Boxes()) {
            EXPECT_EQ(Narrow(box.text),
                      "Veuillez tout d’abord cliquer sur le bouton Parcourir puis sélectionner le "
                      "dossier pour l’installation portable.");
            EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
        }
        // installType is still the fixture's starting type.
        EXPECT_EQ(m_options.installType, InstallCurrentUser) << "a refused close stored the type";
    }

    // A folder chosen for the portable type always gets the product's folder name, even empty.
    const auto browsed = w.Browse(removable);
    // The message names the last folder the browser showed and its first preselection, so a
    // browser that never reached the folder can be told apart from a wrong result.
    ASSERT_TRUE(browsed.selected) << "the browser showed \"" << Narrow(browsed.lastShown) << "\", first \""
                                  << Narrow(browsed.preselectedName) << "\"";
    // Browsing Removable yields Removable with the product's folder name appended.
    const std::wstring portableDir = removable + L"\\Glintora 7";
    EXPECT_EQ(Narrow(m_options.installDir), Narrow(portableDir));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    EXPECT_EQ(Narrow(w.PageText(IDC_FOLDER_HINT)), Narrow(LoadResString(IDS_PORTABLE_HINT)));
    // Another type and back keeps the chosen folder while the page lives.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));

    // Next stores the portable type and goes straight to Ready, without the group page.
    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    EXPECT_EQ(m_options.installType, InstallPortable);
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    EXPECT_EQ(w.PageCheck(IDC_TYPE_PORTABLE), BST_CHECKED);
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(portableDir));
    // A new page: the flag is reset, so the portable button blanks the destination again.
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));
    ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_PORTABLE));
    EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), "");
    // The destination is blank again, so a new Browse is needed before Next is accepted.
    ASSERT_TRUE(w.Browse(removable).selected);
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());
    ASSERT_TRUE(w.Click(IDC_BACK));
    ASSERT_EQ(w.Page(), WizardPage::Folder) << PageName(w.Page());
    // Back and Next again without browsing pass, because the destination is already set.
    ASSERT_TRUE(w.Click(IDOK));
    ASSERT_EQ(w.Page(), WizardPage::Ready) << PageName(w.Page());

    // The longer wait leaves time for the real installation to run.
    ASSERT_TRUE(w.Click(IDOK, 60000));
    ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
    // Visiting Ready several times still installs exactly once, on the last Next.
    EXPECT_EQ(w.installCalls(), 1);
    // The finished text names the folder holding the starter, not the product's folder.
    EXPECT_EQ(Narrow(w.PageText(IDC_INSTALLING)),
              "Pour démarrer la version portable d'Glintora, double-cliquez sur l'icône 'StartGT7' disponible ici :\n" +
                  Narrow(removable));
    EXPECT_TRUE(w.PageVisible(IDC_INSTALLING));
    EXPECT_FALSE(w.PageVisible(IDC_RUN_OR_RESTART));
    ASSERT_TRUE(w.Click(IDOK));
    EXPECT_EQ(w.WaitResult(), IDOK);

    // The product goes into its own folder, and the starter goes beside that folder in Removable.
    EXPECT_EQ(ReadFileBytes(portableDir + L"\\Glintr7.exe"), "product");
    EXPECT_EQ(ReadFileBytes(removable + L"\\StartGT7.exe"), "starter");
    EXPECT_TRUE(Exists(portableDir + L"\\GltUnInst.log"));
    // The proposed folder must not be left behind by the browser or the installation.
    EXPECT_FALSE(Exists(proposed)) << "the proposed folder was made and left";
}

// Each browser choice is either taken, taken with the product's folder name appended, or refused
// with a message. The proposal is then restored or kept.
TEST_F(WizardFrame, TheBrowserChoiceDecidesTheFolderOrIsRefused) {
    const std::wstring older = m_dir.Path(L"Older"), full = m_dir.Path(L"Full"), empty = m_dir.Path(L"Empty"),
                       product = m_dir.Path(L"Product");
    // Holding Glintr6.exe marks this folder as an older version, which the table expects to be
    // refused.
    ASSERT_TRUE(LayOutTree(older, {{L"Glintr6.exe", "6"}, {L"readme.txt", "x"}}));
    ASSERT_TRUE(LayOutTree(full, {{L"notes.txt", "x"}}));
    ASSERT_TRUE(LayOutTree(empty, {}));
    ASSERT_TRUE(LayOutTree(product, {{L"Glintr7.exe", "7"}, {L"other.dll", "x"}}));
    const std::wstring proposed = m_options.installDir;
    struct Case {
        const char* what;
        std::wstring chosen;
        std::wstring installDir;  // afterwards
        bool refused;
        bool chosenStays;
        bool makeInBrowser;
    };
    // A folder with other files gets the product's folder name appended. A folder holding
    // Glintr7.exe, or an empty one, is taken as is. For a folder made in the browser, the expected
    // path comes from madeName, so installDir stays empty.
    const Case cases[] = {
        {"a folder of version 6", older, proposed, true, true, false},
        {"a folder with files", full, full + L"\\Glintora 7", false, true, false},
        {"a folder holding the product", product, product, false, true, false},
        {"an empty folder that was there: taken and kept", empty, empty, false, true, false},
        {"a folder made in the browser: taken, removed until the installation makes it", full, L"", false, false, true},
    };
    WizardDriver w(m_options);
    ASSERT_TRUE(w.Start());
    NextTo(w, WizardPage::Folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the proposal before each case stops one choice leaking into the next. Clicking
        // the type button shows it on the page.
        m_options.installDir = proposed;
        ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));  // shows installDir again
        MessageBoxAnswerer answers(GetCurrentProcessId(), {IDOK});
        const auto browsed = w.Browse(c.chosen, c.makeInBrowser);
        ASSERT_TRUE(browsed.opened);
        ASSERT_TRUE(browsed.selected);
        // madeName is non-empty exactly when the browser was asked to make a new folder.
        ASSERT_EQ(c.makeInBrowser, !browsed.madeName.empty());
        const std::wstring chosen = c.makeInBrowser ? c.chosen + L"\\" + browsed.madeName : c.chosen;
        // A made folder becomes the destination but must not exist afterwards, as chosenStays
        // says.
        const std::wstring expected = c.makeInBrowser ? chosen : c.installDir;
        EXPECT_EQ(Narrow(browsed.title), Narrow(LoadResString(IDS_BROWSE_TITLE)));
        // Where the browser opens is the callback's preselection, held in wizard_pages_test: Wine's
        // browser does not always honour it while other programs keep the machine busy.
        if (c.refused) {
            ASSERT_TRUE(answers.WaitFor(1, 5000));
            EXPECT_EQ(Narrow(answers.Boxes()[0].text), Narrow(LoadResString(IDS_OLDER_VERSION_FOLDER)));
        }
        w.Sync();
        // Only the refused case may show a box.
        EXPECT_EQ(answers.Boxes().size(), c.refused ? 1u : 0u);
        EXPECT_EQ(Narrow(m_options.installDir), Narrow(expected));
        EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(expected));
        EXPECT_EQ(Exists(chosen), c.chosenStays);
        // Any proposed folder made so the browser could open there must be removed again.
        EXPECT_FALSE(Exists(proposed)) << "made for the browser and not removed";
    }
    // Cancelling the browser changes nothing.
    m_options.installDir = full + L"\\Glintora 7";
    // An empty path cancels the browser.
    const auto cancelled = w.Browse(L"");
    ASSERT_TRUE(cancelled.opened);
    w.Sync();
    EXPECT_EQ(Narrow(m_options.installDir), Narrow(full + L"\\Glintora 7"));
    // The proposed folder, made for the browser to open in, is removed on cancel.
    EXPECT_FALSE(Exists(full + L"\\Glintora 7")) << "made for the browser and not removed";
    // The user's own empty folder, proposed again and browsed from, is not taken away.
    m_options.installDir = empty;
    const auto again = w.Browse(L"");
    ASSERT_TRUE(again.opened);
    w.Sync();
    EXPECT_TRUE(Exists(empty));
}

}  // namespace
