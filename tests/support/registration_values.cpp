/*
 * Builds each registry value a registration is expected to write, reads each one back from the
 * machine, and compares both as rendered text, so a failure shows label, type and data side by
 * side. ExpectedValues derives the values from the install folder and a RegistrationExpectation.
 * ExpectExactly checks each value with ReadBack against Render, then compares the labels with
 * every value PresentValues finds, so extra values fail too. FolderSizeKb and TodayLocal depend on
 * the disk and clock at the moment of the check.
 */
#include "support/registration_values.h"

#include "support/thumbnail_standin.h"

#include <cstring>

namespace glt::test {

std::string Label(HKEY root, const std::wstring& key, const std::wstring& name) {
    // Only HKCR is told apart, and any other root is labelled HKLM. The empty name shows as
    // (default), so a label names the same value whether it comes from a RegEntry or from a tree
    // read.
    return std::string(root == HKEY_CLASSES_ROOT ? "HKCR\\" : "HKLM\\") + Narrow(key) + " : " +
           (name.empty() ? std::string("(default)") : Narrow(name));
}
std::string Label(const RegEntry& v) { return Label(v.root, v.key, v.name); }

std::string Render(DWORD type, const std::vector<BYTE>& bytes) {
    if (type == REG_DWORD && bytes.size() == sizeof(DWORD)) {
        DWORD number = 0;
        memcpy(&number, bytes.data(), sizeof number);
        return "REG_DWORD " + std::to_string(number);
    }
    // Text is accepted only as whole UTF-16 units with exactly one NUL, at the end. L"ab" stored
    // as 6 bytes renders as REG_SZ ab, while 4 bytes with no terminator or 8 bytes with two NULs
    // fall through.
    if (type == REG_SZ && bytes.size() % 2 == 0 && bytes.size() >= 2) {
        std::wstring text(bytes.size() / 2, L'\0');
        memcpy(text.data(), bytes.data(), bytes.size());
        if (text.back() == L'\0' && text.find(L'\0') == text.size() - 1) {
            text.pop_back();
            return "REG_SZ " + Narrow(text);
        }
    }
    // This text never equals any Render(RegEntry), so the comparison fails and shows the stored
    // type and size.
    return "type " + std::to_string(type) + ", " + std::to_string(bytes.size()) + " bytes, not as written";
}

std::string Render(const RegEntry& v) {
    return v.type == REG_DWORD ? "REG_DWORD " + std::to_string(v.number) : "REG_SZ " + Narrow(v.text);
}

std::string ReadBack(const RegEntry& v) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(v.root, v.key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "(no key)";
    const wchar_t* name = v.name.empty() ? nullptr : v.name.c_str();
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    std::vector<BYTE> data;
    // The first query gets the size and the second reads into a buffer of that size. The size the
    // second call returns trims the buffer to what was actually read.
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
    if (status == ERROR_SUCCESS) {
        data.resize(bytes);
        status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &bytes);
        data.resize(bytes);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? Render(type, data) : "(no value)";
}

std::set<std::string> PresentValues() {
    std::set<std::string> present;
    for (const RegPlace& tree : RegistrationKeyPlaces()) {
        const RegTree contents = ReadRegTree(tree.root, tree.subkey);
        for (const auto& [where, data] : contents.values) {
            const std::wstring key =
                where.first.empty() ? tree.subkey : std::wstring(tree.subkey) + L"\\" + where.first;
            present.insert(Label(tree.root, key, where.second));
        }
    }
    return present;
}

namespace {

ULONGLONG FolderBytes(const std::wstring& folder) {
    ULONGLONG bytes = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            bytes += FolderBytes(folder + L"\\" + name);
        else
            bytes += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return bytes;
}

}  // namespace

// Rounds up: 1 byte or 1024 bytes give 1 KB, 1025 bytes give 2 KB, and a missing or empty folder
// gives 0.
DWORD FolderSizeKb(const std::wstring& folder) { return static_cast<DWORD>((FolderBytes(folder) + 1023) / 1024); }

std::wstring TodayLocal() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[16] = {};
    swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

std::vector<RegEntry> ExpectedValues(const std::wstring& dir, const RegistrationExpectation& e) {
    const HKEY lm = HKEY_LOCAL_MACHINE;
    const HKEY cr = HKEY_CLASSES_ROOT;
    // The executable path is quoted because the install folder may contain a blank. The same
    // command is expected under both the ProgID and the open-with key.
    const std::wstring command = L"\"" + dir + L"\\Glintr7.exe\" \"%1\"";
    std::vector<RegEntry> values = {
        {lm, kProductKey, L"AllUsers", REG_SZ, e.allUsers, 0},
        {lm, kProductKey, L"Path", REG_SZ, dir, 0},
        {cr, kProgIdCommand, L"", REG_SZ, command, 0},
    };
    for (const wchar_t* extension : kImageExtensions)
        values.push_back({lm, kAssociations, extension, REG_SZ, e.association, 0});
    const std::vector<RegEntry> rest = {
        {lm, kRegistered, L"Glintora.7", REG_SZ, L"SOFTWARE\\Morvane\\Glintora 7\\Capabilities", 0},
        {lm, kAppPath, L"", REG_SZ, dir + L"\\Glintr7.exe", 0},
        {lm, kAppPath, L"Path", REG_SZ, dir, 0},
        {lm, kUninstallEntry, L"Contact", REG_SZ, L"Support", 0},
        {lm, kUninstallEntry, L"DisplayName", REG_SZ, L"Glintora 7", 0},
        {lm, kUninstallEntry, L"InstallLocation", REG_SZ, dir, 0},
        {lm, kUninstallEntry, L"DisplayVersion", REG_SZ, e.displayVersion, 0},
        {lm, kUninstallEntry, L"VersionMajor", REG_SZ, e.versionMajor, 0},
        {lm, kUninstallEntry, L"VersionMinor", REG_SZ, e.versionMinor, 0},
        {lm, kUninstallEntry, L"MajorVersion", REG_DWORD, L"", e.major},
        {lm, kUninstallEntry, L"MinorVersion", REG_DWORD, L"", e.minor},
        {lm, kUninstallEntry, L"Publisher", REG_SZ, L"Morvane Technology LLC", 0},
        {lm, kUninstallEntry, L"UninstallString", REG_SZ, L"\"" + dir + L"\\GltUnInst.exe\"", 0},
        {lm, kUninstallEntry, L"URLInfoAbout", REG_SZ, L"http://www.morvane.com", 0},
        {lm, kUninstallEntry, L"QuietUninstallString", REG_SZ, L"\"" + dir + L"\\GltUnInst.exe\" -s", 0},
        {lm, kUninstallEntry, L"DisplayIcon", REG_SZ, L"\"" + dir + L"\\Glintr7.exe\",0", 0},
        {lm, kUninstallEntry, L"EstimatedSize", REG_DWORD, L"", FolderSizeKb(dir)},
        {lm, kUninstallEntry, L"InstallDate", REG_SZ, TodayLocal(), 0},
        {lm, kUninstallEntry, L"NoModify", REG_DWORD, L"", 1},
        {lm, kUninstallEntry, L"NoRepair", REG_DWORD, L"", 1},
        {cr, kOpenWithCommand, L"", REG_SZ, command, 0},
    };
    values.insert(values.end(), rest.begin(), rest.end());
    return values;
}

void ExpectExactly(const std::vector<RegEntry>& expected) {
    std::set<std::string> labels;
    for (const RegEntry& v : expected) {
        labels.insert(Label(v));
        EXPECT_EQ(ReadBack(v), Render(v)) << Label(v);
    }
    // The label sets are compared after the per-value checks, so a value the registration wrote
    // but the table lacks fails here. A missing value fails both here and as (no key) or (no
    // value).
    EXPECT_EQ(PresentValues(), labels);
}

std::wstring MakeInstallFolder(const TempDir& tmp) {
    const std::wstring dir = tmp.Path(L"Glintora 7");
    // A folder that already exists makes CreateDirectoryW fail, so both folders must be new or the
    // result is empty.
    if (!CreateDirectoryW(dir.c_str(), nullptr) || !CreateDirectoryW((dir + L"\\x64").c_str(), nullptr)) return {};
    for (const wchar_t* name : {L"x64\\ThumbDgl64.dll", L"ThumbDgl32.dll", L"ThumbDglXP32.dll"})
        if (!CopyFileTo(ThumbnailStandIn(), dir + L"\\" + name)) return {};
    return dir;
}

}  // namespace glt::test
