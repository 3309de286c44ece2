// The decisions of start-up and the installer's option reader, from argument vectors.
#include "app/startup.h"
#include "app/option_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using glt::test::Narrow;

// Builds a wide argc/argv pair from owned strings for the functions under test. The pointers point
// into the strings held in args, so an Argv must stay alive and unchanged while its argv() is in
// use, and a copy would still point into the strings of the object it was copied from.
struct Argv {
    explicit Argv(std::vector<std::wstring> a) : args(std::move(a)) {
        for (auto& s : args) pointers.push_back(s.c_str());
    }
    // Counts the pointers, which include the program name at index 0; no null entry follows the
    // last pointer.
    int argc() const { return static_cast<int>(pointers.size()); }
    const wchar_t* const* argv() const { return pointers.data(); }
    std::vector<std::wstring> args;
    std::vector<const wchar_t*> pointers;
};

// One start-up case: the module path, which is both argv[0] and the file name handed to
// DecideRole, the arguments after it, and the expected role, settled mode, silent flag and
// close-question answer.
struct StartupCase {
    const wchar_t* module;
    std::vector<std::wstring> args;  // after the program name
    SetupRole role;
    int uiMode;
    bool silentFlag;
    bool closeQuestionSuppressed;
};

TEST(Startup, CommandLineAndFileNameDecideRoleAndMode) {
    const wchar_t* setup = L"C:\\Payload\\setup.exe";
    const wchar_t* uninst = L"C:\\Program Files\\Glintora 7\\GltUnInst.exe";
    // Read together, the cases expect these rules. The role comes from the module's file name
    // unless argv[1] is -install in any case, or -delself in exact case followed by a path. A
    // module path containing setup.exe in any case, even in a folder name, means the installer.
    // With no switch the uninstaller is silent and the installer interactive. A -s or /s in any
    // case after the first argument suppresses the close question.
    const StartupCase cases[] = {
        {setup, {}, SetupRole::Installer, UiInteractive, false, false},
        {setup, {L"-s"}, SetupRole::Installer, UiSilent, true, false},  // argv[1] is not examined for the question
        {setup, {L"/S"}, SetupRole::Installer, UiInteractive, false, false},
        {setup, {L"-sconf"}, SetupRole::Installer, UiSilentFinish, false, false},
        {setup, {L"-SConf", L"-v"}, SetupRole::Installer, UiSilentFinish, false, false},
        {setup, {L"-v", L"-s"}, SetupRole::Installer, UiInteractive, false, true},
        {setup, {L"-s", L"-v"}, SetupRole::Installer, UiInteractive, true, false},
        {setup, {L"-install", L"-s"}, SetupRole::Installer, UiSilent, true, true},
        {setup, {L"-instdir", L"D:\\Outils", L"/s"}, SetupRole::Installer, UiInteractive, false, true},
        {setup, {L"-s", L"-S"}, SetupRole::Installer, UiSilent, true, true},
        {setup, {L"-unknown", L"--s", L"s"}, SetupRole::Installer, UiInteractive, false, false},
        {uninst, {}, SetupRole::Uninstaller, UiSilent, false, false},
        {uninst, {L"-v"}, SetupRole::Uninstaller, UiInteractive, false, false},
        {uninst, {L"-V", L"-s"}, SetupRole::Uninstaller, UiInteractive, false, true},
        {uninst, {L"-sconf"}, SetupRole::Uninstaller, UiSilentFinish, false, false},
        {uninst, {L"-s"}, SetupRole::Uninstaller, UiSilent, true, false},
        {uninst, {L"-INSTALL"}, SetupRole::Installer, UiInteractive, false, false},
        {uninst, {L"x", L"-install"}, SetupRole::Uninstaller, UiSilent, false, false},
        {L"C:\\Temp\\MySetup.EXE", {}, SetupRole::Installer, UiInteractive, false, false},
        {L"C:\\setup.exe files\\GltUnInst.exe", {}, SetupRole::Installer, UiInteractive, false, false},
        {L"C:\\setup.ex\\GltUnInst.exe", {}, SetupRole::Uninstaller, UiSilent, false, false},
        {L"C:\\Temp\\uni1A2B.TMP", {L"-delself", uninst}, SetupRole::FinishUninstall, UiInteractive, false, false},
        {L"C:\\Temp\\uni1A2B.TMP", {L"-delself", uninst, L"-s"}, SetupRole::FinishUninstall, UiSilent, true, true},
        {L"C:\\Temp\\uni1A2B.TMP",
         {L"-delself", uninst, L"-sconf"},
         SetupRole::FinishUninstall,
         UiSilentFinish,
         false,
         false},
        // Case matters for -delself, and it needs its path.
        {L"C:\\Temp\\uni1A2B.TMP", {L"-DelSelf", uninst}, SetupRole::Uninstaller, UiSilent, false, false},
        {L"C:\\Temp\\uni1A2B.TMP", {L"-delself"}, SetupRole::Uninstaller, UiSilent, false, false},
        {setup, {L"-delself"}, SetupRole::Installer, UiInteractive, false, false},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> all{c.module};
        all.insert(all.end(), c.args.begin(), c.args.end());
        Argv a(all);
        std::wstring line;
        for (auto& s : all) line += s + L" ";
        SCOPED_TRACE(Narrow(line));
        // silent starts true so that each case shows whether ScanUiMode clears it; the plain
        // installer case expects false.
        bool silent = true;
        // The mode is scanned before the role is known and settled only afterwards, because with
        // no switch the installer expects UiInteractive and the uninstaller UiSilent.
        const UiMode scanned = ScanUiMode(a.argc(), a.argv(), silent);
        SetupRole role = DecideRole(a.argc(), a.argv(), c.module);
        // Comparing the RoleName strings makes a mismatch print readable names.
        EXPECT_STREQ(RoleName(role), RoleName(c.role));
        EXPECT_EQ(SettleUiMode(role, scanned, silent), c.uiMode);
        EXPECT_EQ(silent, c.silentFlag);
        EXPECT_EQ(CloseQuestionSuppressed(a.argc(), a.argv()), c.closeQuestionSuppressed);
    }
}

TEST(Startup, HostileArgumentsDoNotCrash) {
    // 70000 characters is more than a 16-bit length can count (65535). The odd string mixes a
    // right-to-left override, a noncharacter and a surrogate pair before ending in -s.
    std::wstring huge(70000, L'\u00e9');
    std::wstring odd = L"\u202e\uFFFF\U0001F600-s";
    Argv a({L"C:\\x\\setup.exe", huge, odd, L"", huge, L"-delself"});
    bool silent = true;
    // Here the scan's own answer is UiSilent with the flag cleared: neither the huge argument nor
    // the string that merely ends in -s counts as the switch.
    EXPECT_EQ(ScanUiMode(a.argc(), a.argv(), silent), UiSilent);
    EXPECT_FALSE(silent);
    // The role is read from the third argument, not argv[0]: a 5009-character name ending in
    // upper-case SETUP.EXE still means the installer.
    EXPECT_EQ(DecideRole(a.argc(), a.argv(), std::wstring(5000, L'a') + L"SETUP.EXE"), SetupRole::Installer);
    SetupOptions options;
    // The final -delself has nothing after it and no -instdir appears, so installDir keeps its
    // empty default.
    ReadInstallerOptions(options, a.argc(), a.argv());
    EXPECT_EQ(options.installDir, L"");
}

// One option-reading case. startType and startDir seed the record, and the fields after them are
// the expected results. Type numbers are cast to InstallType; in the table -allusers yields 1 and
// -instport yields 2.
struct OptionCase {
    const char* name;
    std::vector<std::wstring> args;
    int startType;  // installType before the options are read
    std::wstring startDir;
    // expected
    int installType;
    std::wstring installDir;
    int runAfter, autoStart, desktopIcon;
    // Expected return of ReadInstallerOptions. When it is false, the cases expect installDir to
    // keep its earlier value, for example C:\Old for a device name.
    bool accepted = true;  // false: the folder is no place for an installation
};

TEST(OptionReader, ArgumentVectorsGiveOptions) {
    const OptionCase cases[] = {
        {"nothing", {}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1},
        {"instdir", {L"-instdir", L"D:\\Outils"}, 1, L"C:\\Old", 1, L"D:\\Outils", 0, 0, 1},
        {"quoted folder with backslash", {L"-instdir", L"D:\\Mon dossier\\\""}, 1, L"", 1, L"D:\\Mon dossier", 0, 0, 1},
        {"forward slashes become backslashes", {L"-instdir", L"D:/Outils/"}, 1, L"", 1, L"D:\\Outils", 0, 0, 1},
        {"only one backslash goes", {L"-instdir", L"D:\\Outils\\\\"}, 1, L"", 1, L"D:\\Outils\\", 0, 0, 1},
        {"quote then slash, once each: a quote is left, refused",
         {L"-instdir", L"D:\\a\\\"\""},
         1,
         L"",
         1,
         L"",
         0,
         0,
         1,
         false},
        {"instdir last changes nothing", {L"-instdir"}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1},
        {"instport last still portable", {L"-runafter", L"-instport"}, 1, L"C:\\Old", 2, L"C:\\Old", 1, 0, 1},
        {"instport with a drive's root", {L"-instport", L"E:\\"}, 1, L"", 2, L"E:\\", 0, 0, 1},
        {"later folder wins", {L"-instdir", L"D:\\A", L"-instdir", L"D:\\B"}, 1, L"", 1, L"D:\\B", 0, 0, 1},
        {"capital INSTDIR ignored", {L"-INSTDIR", L"D:\\A"}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1},
        {"other -inst words passed over", {L"-install", L"-instdirx", L"D:\\A"}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1},
        {"switches in any case", {L"-RunAfter", L"-AUTOSTART", L"-NoDeskIco"}, 1, L"", 1, L"", 1, 1, 0},
        {"folder is examined as an option too, and is no full path",
         {L"-instdir", L"-runafter"},
         1,
         L"C:\\Old",
         1,
         L"C:\\Old",
         1,
         0,
         1,
         false},
        {"a device", {L"-instdir", L"C:\\Temp\\COM1"}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1, false},
        {"allusers keeps all users", {L"-allusers"}, 1, L"", 1, L"", 0, 0, 1},
        {"allusers over current user", {L"-allusers"}, 0, L"", 1, L"", 0, 0, 1},
        {"allusers leaves portable", {L"-instport", L"E:\\P", L"-allusers"}, 1, L"", 2, L"E:\\P", 0, 0, 1},
        {"empty folder argument keeps the old one", {L"-instdir", L""}, 1, L"C:\\Old", 1, L"C:\\Old", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The program name goes first so that the case's arguments start at index 1, as in a real
        // argument vector.
        std::vector<std::wstring> all{L"C:\\Payload\\setup.exe"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        Argv a(all);
        SetupOptions options;
        options.installType = static_cast<InstallType>(c.startType);
        options.installDir = c.startDir;
        EXPECT_EQ(ReadInstallerOptions(options, a.argc(), a.argv()), c.accepted);
        EXPECT_EQ(options.installType, c.installType);
        EXPECT_EQ(Narrow(options.installDir), Narrow(c.installDir));
        EXPECT_EQ(options.runAfter, c.runAfter);
        EXPECT_EQ(options.autoStart, c.autoStart);
        EXPECT_EQ(options.desktopIcon, c.desktopIcon);
    }
}

// These are the defaults a fresh record must hold. The option cases seed only the type and the
// folder, so they rely on runAfter, autoStart and desktopIcon starting this way.
TEST(SetupOptionsRecord, StartsWithTheDocumentedValues) {
    SetupOptions o;
    EXPECT_EQ(o.uiMode, UiSilent);
    EXPECT_EQ(o.installType, InstallAllUsers);
    EXPECT_EQ(o.desktopIcon, 1);
    // One sum checks six counters together.
    EXPECT_EQ(o.autoStart + o.runAfter + o.restartNeeded + o.freshInstall + o.upgradeInstall + o.configCarried, 0);
    EXPECT_TRUE(o.installDir.empty() && o.sourceDir.empty() && o.groupName.empty());
}

}  // namespace
