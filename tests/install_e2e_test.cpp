// First installations from end to end: the real setup.exe started from a payload folder in a
// fresh Wine prefix, silently or with the switches of its command line, and the prefix looked at
// afterwards — files, log bytes, shortcuts read back through the shell, registry values and their
// types, what the product and the thumbnail handler were asked to do, and the exit code; and a
// damaged payload refused before anything is written.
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

class SilentInstallation : public Scenario {
protected:
    // A first installation of the sample payload with "-s" as the given Windows; the checks
    // that do not depend on the version.
    void InstallFirstTime(const wchar_t* windows, const std::wstring& association) {
        SetWindowsVersion(windows);
        MakePayload(kPayload);
        const SetupRun run = RunSetup(kPayload, L"-s");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << Narrow(run.boxes.empty() ? L"" : run.boxes[0].text);

        // For all users, into the default folder.
        const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
        ExpectInstalledFiles(dir, kPayload, "7.1.2.3");
        EXPECT_FALSE(GetFileAttributesW((kProgramFilesFolder + L"\\StartGT7.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
            << "the portable starter belongs to portable installations only";

        const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
        const std::wstring group = programs + L"\\Glintora 7";
        const std::wstring desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
        // The payload log, then an empty line, the group and the shortcuts in their order.
        EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"),
                  ReadFileBytes(std::wstring(kPayload) + L"\\GltUnInst.log") +
                      Lines({"", "Made Dir: " + Narrow(group), "Shell Link: " + Narrow(group) + "\\Glintora 7.lnk",
                             "Shell Link: " + Narrow(group) + "\\Aide d'Glintora 7.lnk",
                             "Shell Link: " + Narrow(desktop) + "\\Glintora 7.lnk"}));

        const std::wstring pictures = ShellFolder(CSIDL_MYPICTURES);
        ExpectLink(group + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
        ExpectLink(group + L"\\Aide d'Glintora 7.lnk", dir + L"\\Glintr7Man.chm", L"");
        ExpectLink(desktop + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
        EXPECT_EQ(FindLinks(group).size(), 2u);
        EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_STARTUP)).empty());
        EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_STARTUP)).empty());
        EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_PROGRAMS)).empty());
        EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_DESKTOPDIRECTORY)).empty());

        ExpectRegistration(dir, L"B", association, L"7.01.02", 7, 1);

        // The 64-bit handler is registered from the installation folder, quietly.
        const std::wstring handler = dir + L"\\x64\\ThumbDgl64.dll";
        ASSERT_TRUE(WaitForThumbnailEvent(L"register " + handler));
        const auto records = ReadThumbnailRecords(std::wstring(kRecords) + L"\\thumbnail.log");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(Narrow(records[0].folder), Narrow(dir));
        // The 64-bit setup's regsvr32, started by its full path, loads the handler itself. The
        // 32-bit setup starts the 32-bit regsvr32 (the system folder is SysWOW64 for it), which
        // cannot load a 64-bit library and hands it to the 64-bit regsvr32 of the real system
        // folder with a command line of its own.
        EXPECT_EQ(Narrow(records[0].commandLine),
                  Narrow((kShippingBuild ? L"C:\\windows\\system32\\regsvr32.exe" : kSystemRegsvr32) +
                         std::wstring(L" /s \"") + handler + L"\""));

        // The product registered itself.
        EXPECT_TRUE(WaitForProductEvent(L"regonly"));
    }
};

TEST_F(SilentInstallation, AFirstInstallationAsWindows7) { InstallFirstTime(L"win7", L"Applications\\Glintr7.exe"); }

TEST_F(SilentInstallation, AFirstInstallationAsWindows10) { InstallFirstTime(L"win10", L"Glintora.7"); }

class DamagedPayload : public Scenario {};

TEST_F(DamagedPayload, StopsWithMessage18BeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const wchar_t* version;
        bool withLog;
        const wchar_t* args;
    } cases[] = {
        {"no payload log, silent", L"7.1.2.3", false, L"-s"},
        {"no payload log, interactive", L"7.1.2.3", false, L""},
        {"major version 0", L"0.9.0.0", true, L"-s"},
    };
    const MachineSnapshot before = TakeSnapshot(DefaultFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring payload = std::wstring(L"C:\\Payload ") + c.version + (c.withLog ? L" log" : L" nolog") +
                                     (*c.args ? L" silent" : L"");
        MakePayload(payload, c.version);
        if (!c.withLog) {
            ASSERT_TRUE(DeleteFileW((payload + L"\\GltUnInst.log").c_str()));
        }
        ForgetOpenedAddresses();
        const SetupRun run = RunSetup(payload, c.args, {IDOK});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1u);
        ASSERT_TRUE(WaitForOpenedAddress()) << "the maker's site was not opened";
        EXPECT_EQ(OpenedAddresses(), std::vector<std::wstring>{L"http://www.morvane.com"});
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(Narrow(run.boxes[0].caption), "Glintora - Installation");
        EXPECT_EQ(Narrow(run.boxes[0].text), Narrow(kDamagedPayloadText));
        EXPECT_EQ(Narrow(run.boxes[0].icon), "error");
        const MachineSnapshot after = TakeSnapshot(DefaultFolder());
        EXPECT_TRUE(after == before) << Describe(after);
        EXPECT_FALSE(Exists(DefaultFolder()));
    }
    EXPECT_TRUE(ProductEvents().empty());
}

class CommandLine : public Scenario {};

TEST_F(CommandLine, InstdirWithAQuotedFolderEndingInABackslash) {
    MakePayload(kPayload);
    // The quote after the backslash reaches the program as part of the folder.
    const SetupRun run = RunSetup(kPayload, L"-s -instdir \"C:\\Mes Programmes\\Glintora\\\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::wstring dir = L"C:\\Mes Programmes\\Glintora";
    ExpectInstalledFiles(dir, kPayload, "7.1.2.3");
    EXPECT_FALSE(Exists(DefaultFolder()));
    // A folder given on the command line is no first installation: with no "AllUsers" recorded
    // the type is current-user.
    ExpectRegistration(dir, L"A", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
    ExpectLink(ShellFolder(CSIDL_PROGRAMS) + L"\\Glintora 7\\Glintora 7.lnk", dir + L"\\Glintr7.exe",
               ShellFolder(CSIDL_MYPICTURES));
    ExpectLink(ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe",
               ShellFolder(CSIDL_MYPICTURES));
}

TEST_F(CommandLine, InstportAsTheLastArgumentEndsAsAnAllUsersInstallation) {
    MakePayload(kPayload);
    const SetupRun run = RunSetup(kPayload, L"-s -instport");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    ExpectInstalledFiles(DefaultFolder(), kPayload, "7.1.2.3");
    ExpectRegistration(DefaultFolder(), L"B", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
    EXPECT_EQ(FindLinks(ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7").size(), 2u);
}

TEST_F(CommandLine, NoDesktopIconStartWithWindowsAndRunAfter) {
    MakePayload(kPayload);
    const SetupRun run = RunSetup(kPayload, L"-s -NoDeskIco -autostart -RUNAFTER");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    const std::wstring dir = DefaultFolder();
    const std::wstring group = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7";
    const std::wstring startup = ShellFolder(CSIDL_COMMON_STARTUP);
    ExpectLink(startup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", ShellFolder(CSIDL_MYPICTURES));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_DESKTOPDIRECTORY)).empty());
    // The payload log, then an empty line, the group and the shortcuts in their order.
    EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"),
              ReadFileBytes(std::wstring(kPayload) + L"\\GltUnInst.log") +
                  Lines({"", "Made Dir: " + Narrow(group), "Shell Link: " + Narrow(group) + "\\Glintora 7.lnk",
                         "Shell Link: " + Narrow(group) + "\\Aide d'Glintora 7.lnk",
                         "Shell Link: " + Narrow(startup) + "\\Glintora 7.lnk"}));
    // The product runs: registered by its own run, then started for the user, both times in
    // the installation folder.
    EXPECT_TRUE(WaitForProductEvent(L"regonly"));
    EXPECT_TRUE(WaitForProductEvent(L"ready"));
    int starts = 0;
    for (const auto& e : ProductEvents()) {
        if (e.rfind(L"started in ", 0) != 0) continue;
        ++starts;
        EXPECT_EQ(Narrow(e.substr(11)), Narrow(dir));
    }
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(OpenedAddresses().empty()) << "a silent installation opens no page";
}

TEST_F(CommandLine, AFolderThatCannotBeMadeEndsWith1603) {
    // A file stands where the folder's parent would be: nothing can be copied.
    ASSERT_TRUE(WriteText(L"C:\\Bloque", "a file, not a folder"));
    MakePayload(kPayload);
    const SetupRun run = RunSetup(kPayload, L"-s -instdir \"C:\\Bloque\\Glintora 7\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1603u) << "a failed installation must not look like a success";
    EXPECT_FALSE(Exists(L"C:\\Bloque\\Glintora 7"));
    EXPECT_EQ(ReadFileBytes(L"C:\\Bloque"), "a file, not a folder");
    // Nothing may point at the folder that holds no product: no registry value, no uninstall
    // entry, no shortcut (the next plain run would take the folder over).
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE,
                           kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_PROGRAMS)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_DESKTOPDIRECTORY)).empty());
}

// The portable installation of the command line: the payload into the given folder, its
// starter beside it, and nothing for the system: no registry value, no shortcut, no handler
// registered, no registration run of the product.
TEST_F(CommandLine, InstportWithAFolderMakesAPortableCopyAndNothingElse) {
    MakePayload(kPayload);
    const std::wstring dir = L"C:\\Cle USB\\Glintora 7";
    const MachineSnapshot before = TakeSnapshot(DefaultFolder());
    const SetupRun run = RunSetup(kPayload, L"-s -instport \"" + dir + L"\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());

    ExpectInstalledFiles(dir, kPayload, "7.1.2.3");
    EXPECT_EQ(ReadFileBytes(L"C:\\Cle USB\\StartGT7.exe"), "portable starter 7.1.2.3\r\n");
    EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"),
              ReadFileBytes(std::wstring(kPayload) + L"\\GltUnInst.log") + "\r\n");
    const MachineSnapshot after = TakeSnapshot(DefaultFolder());
    EXPECT_TRUE(after == before) << Describe(after) << "\n  before " << Describe(before);
    // What would have been started is started at once; by the time these records would be
    // there, the setup has long ended.
    Sleep(2000);
    EXPECT_TRUE(ProductEvents().empty());
    EXPECT_TRUE(ThumbnailEvents().empty());
}

class CarriedConfiguration : public Scenario {};

TEST_F(CarriedConfiguration, OnlyFromBesideTheArchiveThatSfxnameNames) {
    MakePayload(kPayload);
    ASSERT_TRUE(WriteText(std::wstring(kPayload) + L"\\Glintr7.ini", "[Payload]\r\n"));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Archive", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Archive\\Glintr7.ini", "[Capture]\r\nDelay=3\r\n"));
    ASSERT_TRUE(WriteText(L"C:\\Archive\\Glintr7.reg", "REGEDIT4\r\n"));
    const std::wstring dir = DefaultFolder();

    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    EXPECT_FALSE(Exists(dir + L"\\Glintr7.ini")) << "without sfxname nothing is looked for";
    EXPECT_FALSE(Exists(dir + L"\\Glintr7.reg"));

    _wputenv(L"sfxname=C:\\Archive\\Glintora7-setup.exe");
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.ini"), "[Capture]\r\nDelay=3\r\n");
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.reg"), "REGEDIT4\r\n");
}

}  // namespace
