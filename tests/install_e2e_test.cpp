// Installations from end to end: the real setup.exe started from a payload folder in a fresh
// Wine prefix, and the prefix looked at afterwards — files, log bytes, shortcuts read back
// through the shell, registry values and their types, what the product and the thumbnail
// handler were asked to do, and the exit code.
#include "support/file_tree.h"
#include "support/messages.h"
#include "support/payload_builder.h"
#include "support/restart_support.h"
#include "support/scenario.h"
#include "support/shell_links.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <map>
#include <string>

namespace {

using namespace glt::test;

RegData Sz(const std::wstring& text) {
    RegData d;
    d.type = REG_SZ;
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    d.bytes.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
    return d;
}

RegData Dword(DWORD value) {
    RegData d;
    d.type = REG_DWORD;
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    d.bytes.assign(p, p + sizeof value);
    return d;
}

// The tree a key must hold: its keys and values, nothing else.
RegTree Tree(std::set<std::wstring> keys, std::map<std::pair<std::wstring, std::wstring>, RegData> values) {
    RegTree t;
    t.exists = true;
    t.keys = std::move(keys);
    t.values = std::move(values);
    return t;
}

std::string Describe(const RegTree& t) {
    std::string s = t.exists ? "" : "(missing) ";
    for (const auto& k : t.keys) {
        s += '[';
        s += Narrow(k);
        s += "] ";
    }
    for (const auto& [where, data] : t.values) {
        s += Narrow(where.first) + ":" + Narrow(where.second) + "=";
        if (data.type == REG_DWORD && data.bytes.size() == 4) {
            s += "dword:" + std::to_string(*reinterpret_cast<const DWORD*>(data.bytes.data()));
        } else {
            s += "type" + std::to_string(data.type) + ":" +
                 Narrow(std::wstring(reinterpret_cast<const wchar_t*>(data.bytes.data()),
                                     data.bytes.size() / sizeof(wchar_t)));
        }
        s += " | ";
    }
    return s;
}

#define EXPECT_TREE(actual, expected) \
    EXPECT_EQ(actual, expected) << Describe(actual) << "\n  expected " << Describe(expected)

const std::wstring kExtensions[] = {L".bmp", L".dib", L".gif", L".jpg", L".jpeg", L".tif", L".tiff",
                                    L".png", L".cmp", L".tga", L".wpg", L".jp2",  L".j2k", L".dgl"};

// Every value the registration writes, held against the whole keys it writes them into.
void ExpectRegistration(const std::wstring& dir, const std::wstring& allUsers, const std::wstring& association,
                        const std::wstring& displayVersion, DWORD major, DWORD minor) {
    const std::wstring exe = dir + L"\\Glintr7.exe";
    const std::wstring open = L"\"" + exe + L"\" \"%1\"";
    std::map<std::pair<std::wstring, std::wstring>, RegData> maker = {
        {{L"Glintora 7", L"AllUsers"}, Sz(allUsers)},
        {{L"Glintora 7", L"Path"}, Sz(dir)},
    };
    for (const auto& e : kExtensions) maker[{L"Glintora 7\\Capabilities\\FileAssociations", e}] = Sz(association);
    EXPECT_TREE(
        ReadRegTree(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\Morvane"),
        Tree({L"", L"Glintora 7", L"Glintora 7\\Capabilities", L"Glintora 7\\Capabilities\\FileAssociations"}, maker));
    EXPECT_TREE(
        ReadRegTree(HKEY_CLASSES_ROOT, L"Glintora.7", kView64),
        Tree({L"", L"shell", L"shell\\open", L"shell\\open\\command"}, {{{L"shell\\open\\command", L""}, Sz(open)}}));
    EXPECT_TREE(
        ReadRegTree(HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe", kView64),
        Tree({L"", L"shell", L"shell\\open", L"shell\\open\\command"}, {{{L"shell\\open\\command", L""}, Sz(open)}}));
    // Wine redirects RegisteredApplications for the 32-bit setup like the rest of its software
    // keys; Windows 7 and later share that key between the views (see docs/windows-differences.md).
    const auto registered =
        ReadValue(HKEY_LOCAL_MACHINE, kMachineSoftware + L"\\RegisteredApplications", L"Glintora.7");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Narrow(registered->text), "SOFTWARE\\Morvane\\Glintora 7\\Capabilities");
    EXPECT_TREE(ReadRegTree(HKEY_LOCAL_MACHINE,
                            kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe"),
                Tree({L""}, {{{L"", L""}, Sz(exe)}, {{L"", L"Path"}, Sz(dir)}}));
    if (kShippingBuild) {
        // Wine links the 32-bit view's App Paths to the 64-bit one, and keeps the 32-bit view's
        // RegisteredApplications apart: what this build's scenarios see of both, in one place.
        EXPECT_TRUE(
            KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe"));
        EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", L"Glintora.7"));
    }
    EXPECT_TREE(ReadRegTree(HKEY_LOCAL_MACHINE,
                            kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"),
                Tree({L""}, {
                                {{L"", L"Contact"}, Sz(L"Support")},
                                {{L"", L"DisplayName"}, Sz(L"Glintora 7")},
                                {{L"", L"InstallLocation"}, Sz(dir)},
                                {{L"", L"DisplayVersion"}, Sz(displayVersion)},
                                {{L"", L"VersionMajor"}, Sz(std::to_wstring(major))},
                                {{L"", L"VersionMinor"}, Sz(std::to_wstring(minor))},
                                {{L"", L"MajorVersion"}, Dword(major)},
                                {{L"", L"MinorVersion"}, Dword(minor)},
                                {{L"", L"Publisher"}, Sz(L"Morvane Technology LLC")},
                                {{L"", L"UninstallString"}, Sz(Quote(dir + L"\\GltUnInst.exe"))},
                                {{L"", L"URLInfoAbout"}, Sz(L"http://www.morvane.com")},
                            }));
}

void ExpectLink(const std::wstring& link, const std::wstring& target, const std::wstring& workingFolder) {
    SCOPED_TRACE(Narrow(link));
    const auto contents = ReadShellLink(link);
    ASSERT_TRUE(contents) << "no readable shortcut";
    EXPECT_EQ(Narrow(contents->target), Narrow(target));
    EXPECT_EQ(Narrow(contents->workingFolder), Narrow(workingFolder));
    EXPECT_EQ(contents->arguments, L"");
    EXPECT_EQ(contents->description, L"");
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

const std::string kSampleHomePage =
    "[InternetShortcut]\r\nURL=http://www.morvane.com/?src=setup\r\nUpdate=http://www.morvane.com/upd/fr\r\n";

// The files a normal installation of the sample payload holds, by their content.
void ExpectInstalledFiles(const std::wstring& dir, const std::wstring& payload, const std::string& mark) {
    auto tree = ReadTree(dir);
    const std::string log = tree.count(L"GltUnInst.log") ? tree[L"GltUnInst.log"] : "";
    tree.erase(L"GltUnInst.log");
    std::map<std::wstring, std::string> expected = {
        {L"lang\\", ""},
        {L"x64\\", ""},
        {L"Glintr7Man.chm", "Glintora 7 help " + mark + "\r\n"},
        {L"HomePage.url", kSampleHomePage},
        {L"LisezMoi.txt", "Glintora 7 lisez-moi " + mark + "\r\n"},
        {L"lang\\fr.txt", "Glintora 7 fr " + mark + "\r\n"},
        {L"lang\\en.txt", "Glintora 7 en " + mark + "\r\n"},
    };
    // GltRuntime.dll is a library no system provides: its "File Copy ind: " line installs it.
    for (const wchar_t* binary : {L"Glintr7.exe", L"GltUnInst.exe", L"ThumbDgl32.dll", L"ThumbDglXP32.dll",
                                  L"x64\\ThumbDgl64.dll", L"GltRuntime.dll"})
        expected[binary] = ReadFileBytes(payload + L"\\" + binary);
    EXPECT_EQ(tree.size(), expected.size());
    for (const auto& [path, content] : expected) {
        SCOPED_TRACE(Narrow(path));
        ASSERT_TRUE(tree.count(path)) << "missing";
        EXPECT_TRUE(tree[path] == content) << "content differs";
    }
    for (const auto& [path, content] : tree) EXPECT_TRUE(expected.count(path)) << "unexpected " << Narrow(path);
    EXPECT_FALSE(log.empty());
}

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

}  // namespace

namespace {

const std::wstring kSameVersion =
    L"Glintora ver. 7.01.02.03 est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur.\n\nSouhaitez-vous lancer \u00e0 "
    L"nouveau cette installation pour s\u00e9lectionner d'autres options ou r\u00e9parer les fichiers ?";
const std::wstring kOlderPayload =
    L"Glintora v. 7.01.02.03 est d\u00e9j\u00e0 install\u00e9 sur cet ordinateur. Vous tentez d'installer la "
    L"version ant\u00e9rieure n\u00b0 7.01.02.02 .\n\nSouhaitez-vous vraiment continuer ?";

std::wstring DefaultFolder() { return kProgramFilesFolder + L"\\Glintora 7"; }

bool AppendText(const std::wstring& path, const std::string& text) {
    std::string bytes = ReadFileBytes(path);
    bytes += text;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

bool WriteText(const std::wstring& path, const std::string& text) {
    DeleteFileW(path.c_str());
    return AppendText(path, text);
}

// The values by which an earlier installation is found: its folder and, unless none, its type.
bool RecordEarlierInstallation(const std::wstring& dir, const wchar_t* allUsers) {
    const std::wstring key = kMachineSoftware + L"\\Morvane\\Glintora 7";
    return SetString(HKEY_LOCAL_MACHINE, key, L"Path", dir) &&
           (allUsers == nullptr || SetString(HKEY_LOCAL_MACHINE, key, L"AllUsers", allUsers));
}

class Upgrade : public Scenario {};

// The earlier installation, a current-user one made by hand as an older version left it: its
// group was Outils\Glintora, it has a file the new version declares obsolete, and its start-up
// shortcut lies in the all-users Startup folder only.
TEST_F(Upgrade, TakesOverTypeGroupAndStartUpAndRemovesWhatTheEarlierInstallationMade) {
    const std::wstring dir = DefaultFolder();
    const std::wstring programs = ShellFolder(CSIDL_PROGRAMS);
    const std::wstring oldGroup = programs + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(CopyFileTo(StandInProduct(L"7.1.2.2"), dir + L"\\Glintr7.exe"));
    ASSERT_TRUE(WriteText(dir + L"\\old.dll", "obsolete"));
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(oldGroup + L"\\Aide d'Glintora 7.lnk", "old link"));
    const std::wstring commonStartupLink = ShellFolder(CSIDL_COMMON_STARTUP) + L"\\Glintora 7.lnk";
    ASSERT_TRUE(WriteText(commonStartupLink, "old start-up link"));
    ASSERT_TRUE(WriteText(dir + L"\\GltUnInst.log",
                          Lines({"File Copy: Glintr7.exe", "File Copy: old.dll", "", "Made Dir: " + Narrow(oldGroup),
                                 "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk",
                                 "Shell Link: " + Narrow(oldGroup) + "\\Aide d'Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, L"A"));

    MakePayload(kPayload, L"7.1.2.4");
    ASSERT_TRUE(AppendText(std::wstring(kPayload) + L"\\GltUnInst.log", "File Del: old.dll\r\n"));
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty());

    EXPECT_FALSE(Exists(dir + L"\\old.dll"));
    ExpectInstalledFiles(dir, kPayload, "7.1.2.4");
    // The group is taken over: made anew, with new shortcuts; the type stays current-user, and
    // the start-up choice follows the all-users Startup folder's shortcut.
    const std::wstring desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY);
    const std::wstring startup = ShellFolder(CSIDL_STARTUP);
    const std::wstring pictures = ShellFolder(CSIDL_MYPICTURES);
    ExpectLink(oldGroup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(oldGroup + L"\\Aide d'Glintora 7.lnk", dir + L"\\Glintr7Man.chm", L"");
    ExpectLink(desktop + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(startup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    // The all-users start-up shortcut is no part of the log: it stays where it was.
    EXPECT_EQ(FindLinks(ShellFolder(CSIDL_COMMON_PROGRAMS)), std::vector<std::wstring>{commonStartupLink});
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)).empty());
    // The payload log, then an empty line, the group and the shortcuts in their order.
    EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"),
              ReadFileBytes(std::wstring(kPayload) + L"\\GltUnInst.log") +
                  Lines({"", "Made Dir: " + Narrow(oldGroup), "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk",
                         "Shell Link: " + Narrow(oldGroup) + "\\Aide d'Glintora 7.lnk",
                         "Shell Link: " + Narrow(desktop) + "\\Glintora 7.lnk",
                         "Shell Link: " + Narrow(startup) + "\\Glintora 7.lnk"}));
    ExpectRegistration(dir, L"A", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

TEST_F(Upgrade, TheOldGroupFoldersGoWhenTheNewGroupIsAnother) {
    // The earlier installation's log names a group that the new one does not take over,
    // because it lies outside the programs folder of the installation's type: its shortcuts and
    // its empty folders go, and the new group is the default one.
    const std::wstring dir = DefaultFolder();
    const std::wstring oldGroup = ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\other.lnk", "another program's link"));
    ASSERT_TRUE(WriteText(dir + L"\\install.log", Lines({"File Copy: Glintr7.exe", "Made Dir: " + Narrow(oldGroup),
                                                         "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, L"B"));

    MakePayload(kPayload, L"7.1.2.4");
    const SetupRun run = RunSetup(kPayload, L"-s");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(oldGroup));
    EXPECT_TRUE(Exists(ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\other.lnk"));
    const std::wstring group = ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Glintora 7";
    ExpectLink(group + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", ShellFolder(CSIDL_MYPICTURES));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_STARTUP)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_STARTUP)).empty());
    ExpectRegistration(dir, L"B", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

// An older version left only the legacy log, naming its group below the user's programs
// folder, and no start-up shortcut anywhere: the group is taken over from that log, and the
// earlier choice not to start with Windows outweighs "-autostart".
TEST_F(Upgrade, TheLegacyLogGivesTheGroupAndTheEarlierStartUpChoiceOutweighsAutostart) {
    const std::wstring dir = DefaultFolder();
    const std::wstring oldGroup = ShellFolder(CSIDL_PROGRAMS) + L"\\Outils\\Glintora";
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, oldGroup.c_str(), nullptr) == ERROR_SUCCESS);
    ASSERT_TRUE(WriteText(oldGroup + L"\\Glintora 7.lnk", "old link"));
    ASSERT_TRUE(WriteText(dir + L"\\install.log",
                          Lines({"File Copy: Glintr7.exe", "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"})));
    ASSERT_TRUE(RecordEarlierInstallation(dir, nullptr));

    MakePayload(kPayload, L"7.1.2.4");
    const SetupRun run = RunSetup(kPayload, L"-s -autostart");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    // The legacy log stays for the uninstaller, which undoes it too.
    EXPECT_EQ(ReadFileBytes(dir + L"\\install.log"),
              Lines({"File Copy: Glintr7.exe", "Shell Link: " + Narrow(oldGroup) + "\\Glintora 7.lnk"}));
    ASSERT_TRUE(DeleteFileW((dir + L"\\install.log").c_str()));
    ExpectInstalledFiles(dir, kPayload, "7.1.2.4");
    // No "AllUsers" recorded: a current-user installation, in the group of the legacy log.
    const std::wstring pictures = ShellFolder(CSIDL_MYPICTURES);
    ExpectLink(oldGroup + L"\\Glintora 7.lnk", dir + L"\\Glintr7.exe", pictures);
    ExpectLink(oldGroup + L"\\Aide d'Glintora 7.lnk", dir + L"\\Glintr7Man.chm", L"");
    EXPECT_FALSE(Exists(ShellFolder(CSIDL_PROGRAMS) + L"\\Glintora 7"));
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_STARTUP)).empty());
    EXPECT_TRUE(FindLinks(ShellFolder(CSIDL_COMMON_STARTUP)).empty());
    ExpectRegistration(dir, L"A", L"Applications\\Glintr7.exe", L"7.01.02", 7, 1);
}

TEST_F(Upgrade, WhileTheProductRunsAndAFileIsLockedTheRestartFinishesIt) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    const std::wstring dir = DefaultFolder();

    ChildProcess product;
    ASSERT_TRUE(product.Start(Quote(dir + L"\\Glintr7.exe"), dir));
    ASSERT_TRUE(WaitForProductEvent(L"ready"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({dir + L"\\Glintr7Man.chm"}, true));

    const std::wstring newer = L"C:\\Glintora Payload 7.1.2.4";
    MakePayload(newer, L"7.1.2.4");
    // "-s" in first place does not spare the question about the running product.
    const SetupRun run = RunSetup(newer, L"-s", {IDYES});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3010u) << "installed, a restart is needed";
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_NE(run.boxes[0].text.find(L"Une instance d'Glintora est actuellement ouverte."), std::wstring::npos);
    // Closed: asked with WM_CLOSE and terminated 10 ms later, so whether it got to record the
    // request depends on the processor; that it ended does not.
    EXPECT_TRUE(product.Wait(5000));

    // Everything but the locked file is new now; the locked one waits for the restart.
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.exe"), ReadFileBytes(newer + L"\\Glintr7.exe"));
    EXPECT_EQ(ReadFileBytes(dir + L"\\lang\\fr.txt"), "Glintora 7 fr 7.1.2.4\r\n");
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7Man.chm"), "Glintora 7 help 7.1.2.3\r\n");
    EXPECT_FALSE(PendingOperationsIn(dir).empty());

    holder.Release();
    ASSERT_TRUE(RunRestart());
    ExpectInstalledFiles(dir, newer, "7.1.2.4");
    EXPECT_TRUE(PendingOperationsIn(dir).empty());
}

// "-runafter" after a file in use was staged: Windows is asked to restart instead of the
// product being started. Wine carries out the restart's file operations moments after the
// request and lets the processes run on (the held file therefore stays as it was): that the
// pending list empties shows the request.
TEST_F(Upgrade, RunAfterWithAFileStagedForTheRestartRestartsInsteadOfStartingTheProduct) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    const std::wstring dir = DefaultFolder();
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    FileHolder holder;
    ASSERT_TRUE(holder.Hold({dir + L"\\Glintr7Man.chm"}, true));

    const std::wstring newer = L"C:\\Glintora Payload 7.1.2.4";
    MakePayload(newer, L"7.1.2.4");
    const SetupRun run = RunSetup(newer, L"-s -runafter");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1641u) << "installed, and a restart was initiated";
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(WaitUntil([&] { return PendingOperationsIn(dir).empty(); }, 15000)) << "the restart was not asked for";
    EXPECT_EQ(ReadFileBytes(dir + L"\\Glintr7.exe"), ReadFileBytes(newer + L"\\Glintr7.exe"));
    // The product's registration run of the new version happens; its start for the user does not.
    ASSERT_TRUE(WaitUntil(
        [&] {
            int n = 0;
            for (const auto& e : ProductEvents()) n += e == L"regonly";
            return n == 2;
        },
        15000));
    Sleep(2000);
    for (const auto& e : ProductEvents()) EXPECT_NE(e.rfind(L"ready", 0), 0u) << "the product was started";
}

class InteractiveQuestion : public Scenario {};

TEST_F(InteractiveQuestion, SameOrOlderVersionAsksAndNonChangesNothing) {
    MakePayload(kPayload);
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const std::wstring dir = DefaultFolder();
    const MachineSnapshot before = TakeSnapshot(dir);

    struct Case {
        const wchar_t* version;
        const std::wstring& question;
    } cases[] = {{L"7.1.2.3", kSameVersion}, {L"7.1.2.2", kOlderPayload}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.version));
        const std::wstring payload = std::wstring(L"C:\\Payload ") + c.version;
        MakePayload(payload, c.version);
        const SetupRun run = RunSetup(payload, L"", {IDNO});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1602u);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(Narrow(run.boxes[0].caption), "Glintora - Installation");
        EXPECT_EQ(Narrow(run.boxes[0].text), Narrow(c.question));
        EXPECT_EQ(run.boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
        EXPECT_EQ(run.boxes[0].defaultButton, IDYES);
        EXPECT_EQ(Narrow(run.boxes[0].icon), "question");
        const MachineSnapshot after = TakeSnapshot(dir);
        EXPECT_TRUE(after == before) << Describe(after) << "\n  before " << Describe(before);
    }
}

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

namespace {

// The wizard frame of a process: the visible dialog with the frame's Back button (its message
// boxes carry the same caption).
HWND FindWizard(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    EnumWindows(
        [](HWND w, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w) && GetDlgItem(w, 3) && GetDlgItem(w, IDOK)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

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

}  // namespace
