// Installations through the wizard from end to end: the real setup.exe in a fresh Wine prefix,
// its pages gone through by pressing Next as a user would, or cancelled, and the prefix looked
// at afterwards.
#include "res/resource.h"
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

#include <string>
#include <vector>

namespace {

using namespace glt::test;

std::wstring TextOf(HWND w) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000, &copied);
    return text;
}

// Presses Next as a user would, page after page, until the setup ends; the texts the Next
// button showed before each press, in order.
std::vector<std::wstring> PressNextToTheEnd(ChildProcess& setup, size_t mostPresses = 12) {
    std::vector<std::wstring> pressed;
    while (pressed.size() < mostPresses) {
        HWND frame = nullptr;
        if (!WaitUntil([&] { return !setup.Running() || (frame = FindWizard(setup.pid())) != nullptr; }, 60000)) break;
        if (!frame) break;
        HWND next = GetDlgItem(frame, IDOK);
        // The frame is idle and its Next button usable: the page is ready for the user.
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) break;
        if (!WaitUntil([&] { return !setup.Running() || IsWindowEnabled(next); }, 60000) || !setup.Running()) break;
        pressed.push_back(TextOf(next));
        PostMessageW(next, BM_CLICK, 0, 0);
        SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
        Sleep(200);
    }
    return pressed;
}

// A control of the frame's current page, by its id.
HWND PageControl(HWND frame, int id) {
    struct Search {
        int id;
        HWND found = nullptr;
    } search{id};
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (GetDlgCtrlID(w) != s->id || !IsWindowVisible(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class InteractiveInstallation : public Scenario {};

TEST_F(InteractiveInstallation, NextThroughEveryPageInstallsForAllUsers) {
    MakePayload(kPayload);
    MessageBoxAnswerer boxes(0xFFFFFFFF, {});
    ChildProcess setup;
    ASSERT_TRUE(setup.Start(Quote(std::wstring(kPayload) + L"\\setup.exe"), kPayload));
    boxes.SetProcess(setup.pid());
    const auto pressed = PressNextToTheEnd(setup);
    ASSERT_TRUE(setup.Wait(30000));
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_TRUE(boxes.Boxes().empty());
    // Welcome, agreement ("Oui"), type and folder, group, ready (which installs), finished.
    ASSERT_EQ(pressed.size(), 6u);
    EXPECT_EQ(Narrow(pressed[0]), "&Suivant >");
    EXPECT_EQ(Narrow(pressed[1]), "Oui");
    EXPECT_EQ(Narrow(pressed[5]), "&Terminer >");

    const std::wstring dir = DefaultFolder();
    ExpectInstalledFiles(dir, kPayload, "7.1.2.3");
    ExpectRegistration(dir, L"B", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
    const std::wstring group = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7";
    ExpectLink(group + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", ShellFolder(CSIDL_MYPICTURES));
    ExpectLink(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe",
               ShellFolder(CSIDL_MYPICTURES));
    EXPECT_TRUE(WaitForProductEvent(L"regonly"));
    // A first installation ends on the maker's page, with the home page's query and language.
    ASSERT_TRUE(WaitForOpenedAddress());
    EXPECT_EQ(OpenedAddresses(),
              std::vector<std::wstring>{L"http://www.morvane.com/gtqx/InstScript.asp?src=setup&Lang=FR"});
}

TEST_F(InteractiveInstallation, CancelledOnTheWelcomePageEndsWith1602AndNothingInstalled) {
    MakePayload(kPayload);
    const MachineSnapshot before = TakeSnapshot(DefaultFolder());
    MessageBoxAnswerer boxes(0xFFFFFFFF, {IDYES});
    ChildProcess setup;
    ASSERT_TRUE(setup.Start(Quote(std::wstring(kPayload) + L"\\setup.exe"), kPayload));
    boxes.SetProcess(setup.pid());
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FindWizard(setup.pid())) != nullptr; }, 60000));
    PostMessageW(GetDlgItem(frame, IDCANCEL), BM_CLICK, 0, 0);
    ASSERT_TRUE(setup.Wait(30000));
    EXPECT_EQ(setup.ExitCode(), 1602u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(Narrow(boxes.Boxes()[0].text), "Voulez-vous vraiment annuler l'installation d'Glintora 7 ?");
    EXPECT_TRUE(TakeSnapshot(DefaultFolder()) == before);
}

TEST_F(InteractiveInstallation, SconfInstallsSilentlyThenShowsOnlyTheFinishedPage) {
    MakePayload(kPayload);
    ChildProcess setup;
    ASSERT_TRUE(setup.Start(Quote(std::wstring(kPayload) + L"\\setup.exe") + L" -sconf", kPayload));
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FindWizard(setup.pid())) != nullptr; }, 60000));
    // Installed before any window showed.
    ExpectInstalledFiles(DefaultFolder(), kPayload, "7.1.2.3");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, 3)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDCANCEL)));
    const auto pressed = PressNextToTheEnd(setup);
    ASSERT_TRUE(setup.Wait(30000));
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_EQ(pressed, std::vector<std::wstring>{L"&Terminer >"});
    EXPECT_TRUE(WaitForProductEvent(L"regonly"));
    EXPECT_TRUE(OpenedAddresses().empty()) << "a silent installation opens no page";
}

// The folder cannot be made (a file has its parent's name): the installation fails, and the one
// page the user sees says so and where the log is, with nothing offered to run.
TEST_F(InteractiveInstallation, AFailedInstallationSaysSoOnTheFinishedPage) {
    MakePayload(kPayload);
    ASSERT_TRUE(WriteText(L"C:\\Blocked", "a file where a folder should be"));
    const std::wstring dir = L"C:\\Blocked\\Glintora 7";
    const std::wstring log = L"C:\\glintora setup.log";
    ChildProcess setup;
    ASSERT_TRUE(setup.Start(
        Quote(std::wstring(kPayload) + L"\\setup.exe") + L" -sconf -instdir " + Quote(dir) + L" -log " + Quote(log),
        kPayload));
    HWND frame = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FindWizard(setup.pid())) != nullptr; }, 60000));
    HWND line = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (line = PageControl(frame, IDC_READY_LINE)) != nullptr; }, 30000));
    EXPECT_EQ(Narrow(TextOf(line)),
              "L'installation d'Glintora 7 a \u00e9chou\u00e9 : le programme n'a pas pu \u00eatre copi\u00e9 dans le "
              "dossier\nC:\\Blocked\\Glintora 7\nV\u00e9rifiez que ce dossier peut \u00eatre cr\u00e9\u00e9 et "
              "modifi\u00e9, puis relancez l'installation.");
    const HWND hint = PageControl(frame, IDC_READY_HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(Narrow(TextOf(hint)),
              "Le journal de l'installation indique ce qui s'est pass\u00e9 :\nC:\\glintora setup.log");
    EXPECT_EQ(PageControl(frame, IDC_RUN_OR_RESTART), nullptr) << "nothing to run after a failure";
    const auto pressed = PressNextToTheEnd(setup);
    ASSERT_TRUE(setup.Wait(30000));
    EXPECT_EQ(setup.ExitCode(), 1603u);
    EXPECT_EQ(pressed, std::vector<std::wstring>{L"&Terminer >"});
    EXPECT_NE(ReadFileBytes(log).find("exit code 1603"), std::string::npos);
    EXPECT_TRUE(ProductEvents().empty()) << "nothing was started";
}

}  // namespace
