/*
 * Holds an installed product in the prefix against exact expectations. The registration checks
 * build expected trees from the Sz and Dword encoders and read whole keys with ReadRegTree. They
 * compare the two through EXPECT_TREE, which prints both trees on a mismatch. The file checks read
 * the installed folder into a map from path to bytes, with folders as trailing-backslash keys, and
 * compare it with fixed texts plus the binaries copied from the payload folder. AppendText and
 * WriteText prepare the text files that scenarios put in place.
 */
#include "support/installation_checks.h"

#include "support/payload_builder.h"
#include "support/product_keys.h"
#include "support/registration_values.h"
#include "support/shell_links.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace glt::test {

namespace {

// The bytes include the terminating null, as the registry stores REG_SZ: "ab" becomes 3 wchar_t,
// so 6 bytes. An expected value without it would never match.
RegData Sz(const std::wstring& text) {
    RegData d;
    d.type = REG_SZ;
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    d.bytes.assign(p, p + (text.size() + 1) * sizeof(wchar_t));
    return d;
}

// The DWORD's native bytes, little-endian here: 1 becomes 01 00 00 00.
RegData Dword(DWORD value) {
    RegData d;
    d.type = REG_DWORD;
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    d.bytes.assign(p, p + sizeof value);
    return d;
}

// The tree a key must hold: its keys and values, nothing else.
RegTree Tree(std::set<std::wstring> keys, std::map<std::pair<std::wstring, std::wstring>, RegData> values) {
    // exists is set, so comparing a missing key against any expected tree fails.
    RegTree t;
    t.exists = true;
    t.keys = std::move(keys);
    t.values = std::move(values);
    return t;
}

// Builds a failure message: keys in brackets, then "subkey:name=" for each value. A DWORD is shown
// in decimal only when it is exactly 4 bytes. Any other value is shown as wide text over bytes/2
// characters, trailing null included, with its type number.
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

// The descriptions are streamed after EXPECT_EQ, so they are built only when the comparison fails.
#define EXPECT_TREE(actual, expected) \
    EXPECT_EQ(actual, expected) << Describe(actual) << "\n  expected " << Describe(expected)

// The exact bytes, CR LF line ends included, that the installed shortcut file must hold.
const std::string kSampleHomePage =
    "[InternetShortcut]\r\nURL=http://www.morvane.com/?src=setup\r\nUpdate=http://www.morvane.com/upd/fr\r\n";

}  // namespace

void ExpectRegistration(const std::wstring& dir, const std::wstring& allUsers, const std::wstring& association,
                        const std::wstring& displayVersion, DWORD major, DWORD minor) {
    const std::wstring exe = dir + L"\\Glintr7.exe";
    // The open command quotes both the executable and the %1 placeholder.
    const std::wstring open = L"\"" + exe + L"\" \"%1\"";
    // Values are keyed by (subkey relative to the tree's root, value name).
    std::map<std::pair<std::wstring, std::wstring>, RegData> maker = {
        {{L"Glintora 7", L"AllUsers"}, Sz(allUsers)},
        {{L"Glintora 7", L"Path"}, Sz(dir)},
    };
    // One value per image extension, all set to the same association.
    for (const wchar_t* e : kImageExtensions)
        maker[{L"Glintora 7\\Capabilities\\FileAssociations", e}] = Sz(association);
    // The key set is complete, with "" for the root itself, so an extra or a missing subkey fails
    // as much as a wrong value.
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
    // ASSERT ends this function here, so the lines after it never dereference an empty result.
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
        // This passes only when the value is absent from that view.
        EXPECT_FALSE(ReadValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", L"Glintora.7"));
    }
    RegTree entry = ReadRegTree(HKEY_LOCAL_MACHINE,
                                kMachineSoftware + L"\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7");
    // The size is the folder's at the time of the registration: what a scenario adds or deletes
    // afterwards (a carried configuration, a legacy log) moves it by a few KB.
    const auto size = entry.values.find({L"", L"EstimatedSize"});
    ASSERT_NE(size, entry.values.end()) << "no EstimatedSize";
    const RegData expectedSize = Dword(FolderSizeKb(dir));
    EXPECT_EQ(size->second.type, expectedSize.type);
    EXPECT_EQ(size->second.bytes.size(), expectedSize.bytes.size());
    DWORD kb = 0;
    // The size check guards the copy; when the value is not 4 bytes, kb stays 0 and the comparison
    // below fails.
    if (size->second.bytes.size() == sizeof kb) std::memcpy(&kb, size->second.bytes.data(), sizeof kb);
    // The tolerance is 4 KB each way: for a folder of 1200 KB, 1203 passes and 1205 fails.
    EXPECT_NEAR(static_cast<double>(kb), static_cast<double>(FolderSizeKb(dir)), 4.0);
    entry.values.erase(size);
    // The version appears twice, as strings and as DWORDs, and both forms are required.
    EXPECT_TREE(entry, Tree({L""}, {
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
                                       {{L"", L"QuietUninstallString"}, Sz(Quote(dir + L"\\GltUnInst.exe") + L" -s")},
                                       {{L"", L"DisplayIcon"}, Sz(Quote(dir + L"\\Glintr7.exe") + L",0")},
                                       {{L"", L"InstallDate"}, Sz(TodayLocal())},
                                       {{L"", L"NoModify"}, Dword(1)},
                                       {{L"", L"NoRepair"}, Dword(1)},
                                   }));
}

void ExpectLink(const std::wstring& link, const std::wstring& target, const std::wstring& workingFolder) {
    // Each failure below is labelled with the link's path.
    SCOPED_TRACE(Narrow(link));
    const auto contents = ReadShellLink(link);
    ASSERT_TRUE(contents) << "no readable shortcut";
    // Paths are compared narrowed, so a mismatch prints readable text.
    EXPECT_EQ(Narrow(contents->target), Narrow(target));
    EXPECT_EQ(Narrow(contents->workingFolder), Narrow(workingFolder));
    EXPECT_EQ(contents->arguments, L"");
    EXPECT_EQ(contents->description, L"");
}

// {"a", "b"} gives "a\r\nb\r\n"; an empty list gives "".
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

void ExpectInstalledFiles(const std::wstring& dir, const std::wstring& payload, const std::string& mark) {
    auto tree = ReadTree(dir);
    // Only the log's presence and non-emptiness are checked, never its content, so it is removed
    // before the tree comparison.
    const std::string log = tree.count(L"GltUnInst.log") ? tree[L"GltUnInst.log"] : "";
    tree.erase(L"GltUnInst.log");
    // Folder keys end in a backslash with empty content, matching the form ReadTree produces.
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
    // The count check, together with the loops in both directions, makes the match exact: nothing
    // missing and nothing extra.
    EXPECT_EQ(tree.size(), expected.size());
    for (const auto& [path, content] : expected) {
        SCOPED_TRACE(Narrow(path));
        // ASSERT stops the whole function at the first missing file.
        ASSERT_TRUE(tree.count(path)) << "missing";
        // EXPECT_TRUE on == reports only "content differs", so binary bytes are never dumped into
        // the output.
        EXPECT_TRUE(tree[path] == content) << "content differs";
    }
    for (const auto& [path, content] : tree) EXPECT_TRUE(expected.count(path)) << "unexpected " << Narrow(path);
    EXPECT_FALSE(log.empty());
}

std::wstring DefaultFolder() { return kProgramFilesFolder + L"\\Glintora 7"; }

bool AppendText(const std::wstring& path, const std::string& text) {
    // The old content is read first and the whole file is rewritten below, with CREATE_ALWAYS and
    // no sharing.
    std::string bytes = ReadFileBytes(path);
    bytes += text;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    // A short write counts as failure, not only a failed call.
    return ok && written == bytes.size();
}

bool WriteText(const std::wstring& path, const std::string& text) {
    // Deleting first leaves AppendText no old content to keep; a failed delete, for example of a
    // missing file, is ignored.
    DeleteFileW(path.c_str());
    return AppendText(path, text);
}

}  // namespace glt::test
