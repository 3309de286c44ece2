// A whole interactive installation for the current user through the wizard, from the welcome
// page to "&Terminer >", into a folder chosen in the shell's folder browser. Serial: it writes
// the product's machine-wide registry keys and shortcuts of fixed names in the shell's folders;
// everything is removed or put back at the end.
#include "core/known_folders.h"
#include "core/registry.h"
#include "core/setup_options.h"
#include "res/resource.h"
#include "support/options.h"
#include "support/payload_builder.h"
#include "support/product_keys.h"
#include "support/registry_tree.h"
#include "support/shell_links.h"
#include "support/test_support.h"
#include "support/wizard_driver.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using namespace glt::test;

// Links and folders of the installation, removed whatever the test saw.
struct Made {
    // The shortcut files the installation is expected to create, and the group folders that hold
    // them. Folders are listed inner group first, because RemoveDirectoryW removes only empty
    // folders, so the outer one can only go once the inner one is gone.
    std::vector<std::wstring> links, folders;
    // Runs on every way out of the test, including an ASSERT that returns early, so shortcuts in
    // the shell's shared folders are removed even when the installation stopped halfway.
    ~Made() {
        for (const auto& link : links) DeleteFileW(link.c_str());
        for (const auto& folder : folders) RemoveDirectoryW(folder.c_str());
    }
};

TEST(WizardInstallation, ACurrentUserInstallationMatchesTheChoicesMadeOnThePages) {
    // The product's registration keys are emptied before anything runs, so the machine-wide values
    // read at the end can only have come from this installation.
    SavedRegTrees keys{RegistrationKeyPlaces()};
    ASSERT_TRUE(keys.Clear());

    const std::wstring programs = GetKnownFolder(CSIDL_PROGRAMS);
    const std::wstring desktop = GetKnownFolder(CSIDL_DESKTOP);
    const std::wstring startup = GetKnownFolder(CSIDL_STARTUP);
    // The process id makes the outer folder name unique to this run, and the group becomes two
    // levels deep under Programs.
    const std::wstring outer = L"GlintoraTests." + std::to_wstring(GetCurrentProcessId());
    const std::wstring group = outer + L"\\Glintora 7";
    Made made;
    // The order matters below: index 1 is the help shortcut, whose target differs from the other
    // three.
    made.links = {programs + L"\\" + group + L"\\Glintora 7.lnk", programs + L"\\" + group + L"\\Aide d'Glintora 7.lnk",
                  desktop + L"\\Glintora 7.lnk", startup + L"\\Glintora 7.lnk"};
    made.folders = {programs + L"\\" + group, programs + L"\\" + outer};
    // A shortcut that already exists belongs to someone else and would be deleted by Made at the
    // end, so the test refuses to run.
    for (const auto& link : made.links) ASSERT_FALSE(Exists(link)) << "not this test's: " << Narrow(link);

    // A short folder: Wine's browser cannot walk through a folder with a name as long as a test's.
    const std::wstring root = L"C:\\glt-tests\\wi" + std::to_wstring(GetCurrentProcessId());
    // This may already exist from an earlier run, so its result is not checked.
    CreateDirectoryW(L"C:\\glt-tests", nullptr);
    // Clears what an earlier run with the same process id may have left, so the CreateDirectoryW
    // below can succeed.
    RemoveTree(root);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    // Declared after Made, so it is destroyed first: the installation tree goes before the
    // shortcuts and group folders. RemoveTree is retried until it succeeds or the wait runs out.
    struct Cleanup {
        std::wstring root;
        ~Cleanup() {
            // regsvr32, started in the installation folder and not waited for, may still be running.
            WaitUntil([this] { return RemoveTree(root); }, 10000, 200);
        }
    } cleanup{root};
    const std::wstring payload = root + L"\\Payload";
    const std::wstring target = root + L"\\Target";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    // The agreement file is six bytes that are read as three little-endian UTF-16 characters,
    // which is why the agreement page shows "Oui".
    ASSERT_TRUE(BuildPayload(
        payload,
        {{L"Glintr7.exe", "product"},
         {L"HomePage.url",
          "[InternetShortcut]\r\nURL=http://www.morvane.com/?src=setup\r\nUpdate=http://www.morvane.com/upd/fr\r\n"},
         {L"agreement.txt", std::string("O\0u\0i\0", 6)}},
        {"File Copy: Glintr7.exe", "File Copy: HomePage.url"}));

    // These options start as a first installation for all users, with no desktop icon and no
    // autostart, so each value checked after the wizard can only come from a click on a page.
    SetupOptions options = StartupOptions();
    options.uiMode = UiInteractive;
    // As a first installation starts: for all users, until the folder page says otherwise.
    options.installType = InstallAllUsers;
    options.freshInstall = 1;
    options.desktopIcon = 0;
    options.autoStart = 0;
    options.groupName = L"Glintora 7";
    options.productVersion = {7, 1, 2, 0};
    options.installDir = root + L"\\Program Files\\Glintora 7";
    options.sourceDir = payload;
    // With the MS C runtime, "name=" removes the variable from the process environment.
    _wputenv(L"sfxname=");
    {
        WizardDriver w(options, -1, true);
        ASSERT_TRUE(w.Start());
        ASSERT_EQ(w.Page(), WizardPage::Welcome);
        EXPECT_EQ(Narrow(w.PageText(IDC_VERSION_LINE)).substr(0, 22), "Glintora ver. 7.01.02 ");
        ASSERT_TRUE(w.Click(IDOK));
        ASSERT_EQ(w.Page(), WizardPage::Agreement);
        EXPECT_EQ(Narrow(w.PageText(IDC_AGREEMENT_TEXT)), "Oui");
        EXPECT_EQ(Narrow(w.Text(IDOK)), "Oui");
        ASSERT_TRUE(w.Click(IDOK));
        ASSERT_EQ(w.Page(), WizardPage::Folder);
        ASSERT_TRUE(w.ClickOnPage(IDC_TYPE_CURRENT));
        const auto browsed = w.Browse(target);
        ASSERT_TRUE(browsed.selected);
        // The browsed folder is empty, so it is kept as chosen and the product's folder name is
        // not appended.
        EXPECT_EQ(Narrow(w.PageText(IDC_DESTINATION)), Narrow(target)) << "an empty folder is taken as it is";
        ASSERT_TRUE(w.Click(IDOK));
        ASSERT_EQ(w.Page(), WizardPage::Group);
        w.SetPageText(IDC_GROUP_NAME, L" " + group + L" ");
        ASSERT_TRUE(w.ClickOnPage(IDC_AUTOSTART));
        ASSERT_TRUE(w.ClickOnPage(IDC_DESKTOP_ICON));
        ASSERT_TRUE(w.Click(IDOK));
        ASSERT_EQ(w.Page(), WizardPage::Ready);
        // This click runs the real installation, so it gets a far longer wait than the
        // page-to-page clicks.
        ASSERT_TRUE(w.Click(IDOK, 120000));
        ASSERT_EQ(w.Page(), WizardPage::Finished) << PageName(w.Page());
        EXPECT_EQ(w.installCalls(), 1);
        EXPECT_EQ(Narrow(w.PageText(IDC_READY_LINE)), "Glintora 7.01.02 a été correctement installé.");
        EXPECT_EQ(Narrow(w.PageText(IDC_RUN_OR_RESTART)), "Lancer Glintora 7");
        EXPECT_TRUE(w.PageVisible(IDC_RUN_OR_RESTART));
        ASSERT_TRUE(w.ClickOnPage(IDC_RUN_OR_RESTART));
        ASSERT_TRUE(w.Click(IDOK));
        EXPECT_EQ(w.WaitResult(), IDOK);
        EXPECT_EQ(w.OpenedAddresses(),
                  std::vector<std::wstring>{L"http://www.morvane.com/gtqx/InstScript.asp?src=setup&Lang=FR"});
    }
    // The pages write their choices back into the same options object the driver was given, so the
    // checks below read that object after the wizard has ended.
    const SetupOptions& chosen = options;

    EXPECT_EQ(chosen.installType, InstallCurrentUser);
    EXPECT_EQ(Narrow(chosen.installDir), Narrow(target));
    EXPECT_EQ(Narrow(chosen.groupName), Narrow(group));
    EXPECT_EQ(chosen.autoStart, 1);
    EXPECT_EQ(chosen.desktopIcon, 1);
    EXPECT_EQ(chosen.runAfter, 1);

    EXPECT_EQ(ReadFileBytes(target + L"\\Glintr7.exe"), "product");
    EXPECT_TRUE(Exists(target + L"\\HomePage.url"));
    EXPECT_EQ(Narrow(ReadRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane\\Glintora 7", L"AllUsers")), "A");
    EXPECT_EQ(Narrow(ReadRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane\\Glintora 7", L"Path")), Narrow(target));
    // Each shortcut must point into the chosen folder. Index 1, the help shortcut, points at a
    // .chm file, and only the shortcut's target is compared.
    for (size_t i = 0; i < made.links.size(); ++i) {
        SCOPED_TRACE(Narrow(made.links[i]));
        const auto link = ReadShellLink(made.links[i]);
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(Narrow(link->target), Narrow(target + (i == 1 ? L"\\Glintr7Man.chm" : L"\\Glintr7.exe")));
    }
    // Each shortcut must also be recorded as a "Shell Link: " line in the uninstall log found in
    // the installation folder.
    const auto logLines = ReadLogLines(target + L"\\GltUnInst.log");
    for (const auto& link : made.links)
        EXPECT_NE(std::find(logLines.begin(), logLines.end(), L"Shell Link: " + link), logLines.end()) << Narrow(link);
}

}  // namespace
