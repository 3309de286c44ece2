// Uninstallations from end to end: a real silent installation in a fresh Wine prefix, then the
// installed GltUnInst.exe started as the uninstall entry starts it, its temporary copy waited
// for, and the prefix looked at — before and after a simulated restart.
#include "support/file_tree.h"
#include "support/installation_checks.h"
#include "support/messages.h"
#include "support/payload_builder.h"
#include "support/restart_support.h"
#include "support/scenario.h"
#include "support/shell_links.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace glt::test;

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

class Uninstallation : public Scenario {
protected:
    // What a fresh prefix holds of the product (nothing), then a silent installation of the
    // sample payload, with the product's own registration run finished (and the thumbnail
    // handler's, where the system has one).
    void Install(const std::wstring& args = L"-s", bool thumbnailHandler = true) {
        m_clean = TakeSnapshot(m_dir);
        MakePayload(kPayload);
        const SetupRun run = RunSetup(kPayload, args);
        ASSERT_TRUE(run.finished);
        ASSERT_EQ(run.exitCode, 0u);
        ASSERT_TRUE(WaitForProductEvent(L"regonly"));
        if (thumbnailHandler) {
            ASSERT_TRUE(WaitForThumbnailEvent(L"register " + m_dir + L"\\x64\\ThumbDgl64.dll"));
        }
        ASSERT_TRUE(Exists(m_dir + L"\\GltUnInst.exe"));
    }

    void ExpectNothingLeft() {
        const MachineSnapshot now = TakeSnapshot(m_dir);
        EXPECT_TRUE(now == m_clean) << Describe(now);
        EXPECT_FALSE(Exists(m_dir));
        EXPECT_FALSE(Exists(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7"));
    }

    // The copy is still there, and the restart is to delete it; after the restart it is gone.
    void ExpectTheCopyGoesAtTheRestart() {
        const auto copies = TemporaryCopies();
        ASSERT_EQ(copies.size(), 1u);
        const auto pending = ReadPendingOperations();
        const bool scheduled = std::any_of(pending.begin(), pending.end(), [&](const PendingOperation& op) {
            return Lower(op.path) == Lower(copies[0]) && op.newPath.empty();
        });
        EXPECT_TRUE(scheduled) << Narrow(copies[0]) << " is not scheduled for deletion";
        ASSERT_TRUE(RunRestart());
        EXPECT_FALSE(Exists(copies[0]));
    }

    std::wstring m_dir = kProgramFilesFolder + L"\\Glintora 7";
    MachineSnapshot m_clean;
};

TEST_F(Uninstallation, QuietRemovesEverythingAndLeavesOnlyItsCopyToTheRestart) {
    Install();
    const SetupRun run = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());
    ExpectNothingLeft();
    EXPECT_TRUE(WaitForProductEvent(L"unregonly"));
    const std::wstring handler = m_dir + L"\\x64\\ThumbDgl64.dll";
    ASSERT_TRUE(WaitForThumbnailEvent(L"unregister " + handler));
    // As at the registration: the 32-bit uninstaller's regsvr32 hands the 64-bit library to the
    // 64-bit one.
    const auto records = ReadThumbnailRecords(std::wstring(kRecords) + L"\\thumbnail.log");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(Narrow(records.back().commandLine),
              Narrow((kShippingBuild ? L"C:\\windows\\system32\\regsvr32.exe" : kSystemRegsvr32) +
                     std::wstring(L" /s /u \"") + handler + L"\""));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane"));
    ExpectTheCopyGoesAtTheRestart();
}

TEST_F(Uninstallation, WithVAsksFirstAndEndsWithItsMessage) {
    Install();
    const MachineSnapshot installed = TakeSnapshot(m_dir);

    const SetupRun declined = RunUninstaller(m_dir, L"-v", {IDNO});
    ASSERT_TRUE(declined.finished);
    EXPECT_EQ(declined.exitCode, 1602u);
    ASSERT_EQ(declined.boxes.size(), 1u);
    EXPECT_EQ(Narrow(declined.boxes[0].text), Narrow(kConfirmUninstallText));
    EXPECT_EQ(declined.boxes[0].defaultButton, IDNO);
    EXPECT_TRUE(TakeSnapshot(m_dir) == installed);
    EXPECT_TRUE(TemporaryCopies().empty());

    const SetupRun run = RunUninstaller(m_dir, L"-v", {IDYES, IDOK});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(Narrow(run.boxes[0].text), Narrow(kConfirmUninstallText));
    EXPECT_EQ(Narrow(run.boxes[1].caption), "Glintora - Installation");
    EXPECT_EQ(Narrow(run.boxes[1].text), Narrow(kUninstalledText));
    EXPECT_EQ(run.boxes[1].buttons, (std::vector<int>{IDOK}));
    ExpectNothingLeft();
    ExpectTheCopyGoesAtTheRestart();
}

TEST_F(Uninstallation, PathsWithSpacesArriveWhole) {
    m_dir = L"C:\\Mes Programmes\\Glintora 7 beta";
    Install(L"-s -instdir \"" + m_dir + L"\"");
    ASSERT_TRUE(Exists(m_dir + L"\\Glintr7.exe"));
    const std::wstring temp = L"C:\\Dossier temporaire";
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    _wputenv((L"TMP=" + temp).c_str());
    _wputenv((L"TEMP=" + temp).c_str());
    const SetupRun run = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(run.finished);
    ExpectNothingLeft();
    const auto copies = TemporaryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Lower(copies[0].substr(0, temp.size() + 1)), Lower(temp + L"\\"));
}

TEST_F(Uninstallation, TheRunningProductIsClosedAndWhatIsHeldGoesAtTheRestart) {
    Install();
    // A product that does not answer the close request: only its termination ends it.
    ChildProcess product;
    ASSERT_TRUE(product.Start(Quote(m_dir + L"\\Glintr7.exe") + L" -ignoreclose", m_dir));
    ASSERT_TRUE(WaitForProductEvent(L"ready"));
    const std::wstring held = m_dir + L"\\lang\\fr.txt";
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({held}));

    const SetupRun run = RunUninstaller(m_dir, L"");
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(product.Wait(5000)) << "the product was not terminated";
    for (const auto& e : ProductEvents()) EXPECT_NE(Narrow(e), "exit") << "the product ended by itself";
    // The held file and the folders above it wait for the restart; the rest is gone.
    EXPECT_TRUE(Exists(held));
    EXPECT_EQ(ReadTree(m_dir),
              (std::map<std::wstring, std::string>{{L"lang\\", ""}, {L"lang\\fr.txt", ReadFileBytes(held)}}));
    const auto pending = PendingOperationsIn(m_dir);
    const auto scheduled = [&](const std::wstring& path) {
        for (const auto& op : pending)
            if (_wcsicmp(op.path.c_str(), path.c_str()) == 0 && op.newPath.empty()) return true;
        return false;
    };
    EXPECT_TRUE(scheduled(held));
    EXPECT_TRUE(scheduled(m_dir + L"\\lang"));
    EXPECT_TRUE(scheduled(m_dir));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane"));

    holder.Release();
    ASSERT_TRUE(RunRestart());
    EXPECT_FALSE(Exists(m_dir));
}

class Associations : public Uninstallation {};

TEST_F(Associations, AsWindows10TheClaimedUserChoiceGoesAndOthersStay) {
    SetWindowsVersion(L"win10");
    Install();
    const std::wstring exts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".bmp\\UserChoice", L"Progid", L"Applications\\Glintr7.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".bmp", L"GlintrOld", L"mspaint.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".png\\UserChoice", L"Progid", L"Applications\\Autre.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".png", L"GlintrOld", L"mspaint.exe"));

    ASSERT_TRUE(RunUninstaller(m_dir, L"").finished);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, exts + L".bmp\\UserChoice"));
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, exts + L".bmp", L"GlintrOld"));
    const auto kept = ReadValue(HKEY_CURRENT_USER, exts + L".png\\UserChoice", L"Progid");
    ASSERT_TRUE(kept);
    EXPECT_EQ(Narrow(kept->text), "Applications\\Autre.exe");
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, exts + L".png", L"GlintrOld"));
    ExpectNothingLeft();
}

TEST_F(Associations, AsWindowsXpTheApplicationValueIsRestoredOrDeleted) {
    SetWindowsVersion(L"winxp64");
    Install(L"-s", false);
    const std::wstring exts = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".jpg", L"Application", L"Glintr7.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".jpg", L"GlintrOld", L"mspaint.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".gif", L"Application", L"Glintr7.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".tif", L"Application", L"Autre.exe"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, exts + L".tif", L"GlintrOld", L"mspaint.exe"));

    ASSERT_TRUE(RunUninstaller(m_dir, L"").finished);
    const auto restored = ReadValue(HKEY_CURRENT_USER, exts + L".jpg", L"Application");
    ASSERT_TRUE(restored);
    EXPECT_EQ(Narrow(restored->text), "mspaint.exe");
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, exts + L".jpg", L"GlintrOld"));
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, exts + L".gif", L"Application"));
    // Another program's choice is not ours to touch, nor what it saved.
    const auto other = ReadValue(HKEY_CURRENT_USER, exts + L".tif", L"Application");
    ASSERT_TRUE(other);
    EXPECT_EQ(Narrow(other->text), "Autre.exe");
    EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, exts + L".tif", L"GlintrOld"));
    // On 64-bit Windows XP no thumbnail handler was registered, so none is unregistered.
    EXPECT_TRUE(ThumbnailEvents().empty());
    ExpectNothingLeft();
}

TEST_F(Uninstallation, AMakerKeyStaysWhileAnotherProductLivesInIt) {
    Install();
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane\\Autre produit", L"Path", L"C:\\Autre"));
    ASSERT_TRUE(RunUninstaller(m_dir, L"").finished);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane\\Glintora 7"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane\\Autre produit"));
}

TEST_F(Uninstallation, WithoutAnyLogTheRegistryAndTheDefaultShortcutsStillGo) {
    Install();
    ASSERT_TRUE(DeleteFileW((m_dir + L"\\GltUnInst.log").c_str()));
    ASSERT_TRUE(RunUninstaller(m_dir, L"").finished);
    const MachineSnapshot now = TakeSnapshot(m_dir);
    EXPECT_TRUE(now.keys == m_clean.keys);
    EXPECT_TRUE(now.links.empty()) << Describe(now);
    EXPECT_FALSE(Exists(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7"));
    // Nothing says which files are the product's: the folder keeps them, and is handed to the
    // restart, which removes it only if it is empty by then.
    EXPECT_TRUE(Exists(m_dir + L"\\Glintr7.exe"));
    EXPECT_FALSE(Exists(m_dir + L"\\GltUnInst.exe"));
    ASSERT_TRUE(RunRestart());
    EXPECT_TRUE(Exists(m_dir + L"\\Glintr7.exe"));
}

TEST_F(Uninstallation, ARenamedGroupGoesThroughItsLogLineUnlessTheUserAddedToIt) {
    // An earlier log whose group was Outils\Glintora: the installation takes it over.
    const std::wstring group = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Outils\\Glintora";
    for (bool userAddedAShortcut : {false, true}) {
        SCOPED_TRACE(userAddedAShortcut);
        ASSERT_EQ(SHCreateDirectoryExW(nullptr, m_dir.c_str(), nullptr), ERROR_SUCCESS);
        ASSERT_TRUE(WriteText(m_dir + L"\\GltUnInst.log", "Shell Link: " + Narrow(group) + "\\Glintora 7.lnk\r\n"));
        ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane\\Glintora 7", L"Path", m_dir));
        ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane\\Glintora 7", L"AllUsers", L"B"));
        MakePayload(kPayload);
        ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
        ASSERT_TRUE(Exists(group + L"\\Glintora 7.lnk"));
        if (userAddedAShortcut) {
            ASSERT_TRUE(WriteText(group + L"\\Mon raccourci.lnk", "the user's"));
        }

        ASSERT_TRUE(RunUninstaller(m_dir, L"").finished);
        EXPECT_FALSE(Exists(group + L"\\Glintora 7.lnk"));
        EXPECT_FALSE(Exists(group + L"\\Aide d'Glintora 7.lnk"));
        EXPECT_EQ(Exists(group + L"\\Mon raccourci.lnk"), userAddedAShortcut);
        EXPECT_EQ(Exists(group), userAddedAShortcut);
        EXPECT_EQ(Exists(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Outils"), userAddedAShortcut);
        EXPECT_FALSE(Exists(m_dir));
    }
}

}  // namespace
