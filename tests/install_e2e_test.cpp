// Installations from end to end: the real setup.exe started from a payload folder in a fresh
// Wine prefix, and the prefix looked at afterwards — files, log bytes, shortcuts read back
// through the shell, registry values and their types, what the product and the thumbnail
// handler were asked to do, and the exit code.
#include "support/file_tree.h"
#include "support/payload_builder.h"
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

#define EXPECT_TREE(actual, expected) EXPECT_EQ(actual, expected) << Describe(actual) << "\n  expected " << Describe(expected)

const std::wstring kExtensions[] = {L".bmp", L".dib", L".gif", L".jpg",  L".jpeg", L".tif", L".tiff",
                                    L".png", L".cmp", L".tga", L".wpg", L".jp2", L".j2k", L".dgl"};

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
    EXPECT_TREE(ReadRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Morvane"),
                Tree({L"", L"Glintora 7", L"Glintora 7\\Capabilities", L"Glintora 7\\Capabilities\\FileAssociations"},
                     maker));
    EXPECT_TREE(ReadRegTree(HKEY_CLASSES_ROOT, L"Glintora.7"),
                Tree({L"", L"shell", L"shell\\open", L"shell\\open\\command"}, {{{L"shell\\open\\command", L""}, Sz(open)}}));
    EXPECT_TREE(ReadRegTree(HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"),
                Tree({L"", L"shell", L"shell\\open", L"shell\\open\\command"}, {{{L"shell\\open\\command", L""}, Sz(open)}}));
    const auto registered = ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", L"Glintora.7");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Narrow(registered->text), "SOFTWARE\\Morvane\\Glintora 7\\Capabilities");
    EXPECT_TREE(ReadRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe"),
                Tree({L""}, {{{L"", L""}, Sz(exe)}, {{L"", L"Path"}, Sz(dir)}}));
    EXPECT_TREE(ReadRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7"),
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
                                {{L"", L"UninstallString"}, Sz(dir + L"\\GltUnInst.exe")},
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

const std::vector<std::string> kPayloadLog = {
    "Make Dir: x64",
    "Make Dir: lang",
    "File Copy: Glintr7.exe",
    "File Copy: GltUnInst.exe",
    "File Copy: Glintr7Man.chm",
    "File Copy: HomePage.url",
    "File Copy: lang\\*.txt",
    "File Copy: ThumbDgl32.dll",
    "File Copy: ThumbDglXP32.dll",
    "File Copy x64: x64\\ThumbDgl64.dll",
    "File Copy prt: StartGT7.exe",
};

// The files a normal installation of the sample payload holds, by their content.
void ExpectInstalledFiles(const std::wstring& dir, const std::wstring& payload, const std::string& mark) {
    auto tree = ReadTree(dir);
    const std::string log = tree.count(L"GltUnInst.log") ? tree[L"GltUnInst.log"] : "";
    tree.erase(L"GltUnInst.log");
    std::map<std::wstring, std::string> expected = {
        {L"lang\\", ""},
        {L"x64\\", ""},
        {L"Glintr7Man.chm", "Glintora 7 help " + mark + "\r\n"},
        {L"HomePage.url", "[InternetShortcut]\r\nURL=http://www.morvane.com/\r\n"},
        {L"lang\\fr.txt", "Glintora 7 fr " + mark + "\r\n"},
        {L"lang\\en.txt", "Glintora 7 en " + mark + "\r\n"},
    };
    for (const wchar_t* binary : {L"Glintr7.exe", L"GltUnInst.exe", L"ThumbDgl32.dll", L"ThumbDglXP32.dll",
                                  L"x64\\ThumbDgl64.dll"})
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
        const std::wstring dir = ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Glintora 7";
        ExpectInstalledFiles(dir, kPayload, "7.1.2.3");
        EXPECT_FALSE(GetFileAttributesW((ShellFolder(CSIDL_PROGRAM_FILES) + L"\\StartGT7.exe").c_str()) !=
                     INVALID_FILE_ATTRIBUTES)
            << "the portable starter belongs to portable installations only";

        // The log: the payload log, an empty line, the group and the shortcuts in their order.
        const std::wstring programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
        const std::wstring group = programs + L"\\Glintora 7";
        const std::wstring desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
        std::vector<std::string> log = kPayloadLog;
        log.push_back("");
        log.push_back("Made Dir: " + Narrow(group));
        log.push_back("Shell Link: " + Narrow(group) + "\\Glintora 7.lnk");
        log.push_back("Shell Link: " + Narrow(group) + "\\Aide d'Glintora 7.lnk");
        log.push_back("Shell Link: " + Narrow(desktop) + "\\Glintora 7.lnk");
        EXPECT_EQ(ReadFileBytes(dir + L"\\GltUnInst.log"), Lines(log));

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
        EXPECT_NE(records[0].commandLine.find(L"/s \"" + handler + L"\""), std::wstring::npos)
            << Narrow(records[0].commandLine);

        // The product registered itself.
        EXPECT_TRUE(WaitForProductEvent(L"regonly"));
    }
};

TEST_F(SilentInstallation, AFirstInstallationAsWindows7) {
    InstallFirstTime(L"win7", L"Applications\\Glintr7.exe");
}

TEST_F(SilentInstallation, AFirstInstallationAsWindows10) {
    InstallFirstTime(L"win10", L"Glintora.7");
}

}  // namespace
