/*
 * Builds the registry values that make a normal installation known to Windows, writes them, and
 * then registers the thumbnail handler. RegistrationValues assembles the whole list, in writing
 * order, from the options. Small helpers format the version, measure the installed folder and read
 * today's local date for it. WriteRegistrationValues walks that list and picks the string or DWORD
 * writer by each value's type. RegisterWithSystem is the entry point: it returns early for
 * portable installations and empty folders, writes the values, and only then starts regsvr32.
 */
#include "install/system_registration.h"

#include "core/handles.h"
#include "core/paths.h"
#include "core/process.h"
#include "core/registry.h"
#include "core/thumbnail_library.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <cwchar>
#include <utility>
#include <vector>

namespace {

constexpr size_t kVersionChars = 128;

// The uninstall entry's version texts are formatted into 128 characters; the widest possible
// one, "65535.65535.65535", fits with room to spare.
std::wstring DisplayVersion(const ProductVersion& v) {
    // The buffer is zeroed, and a negative swprintf result (failure) gives an empty string instead
    // of reading it.
    wchar_t buffer[kVersionChars] = {};
    // Minor and build are padded to two digits: major 7, minor 3, build 12 gives "7.03.12"; a
    // minor of 123 is written whole, as "7.123.12".
    const int length = std::swprintf(buffer, kVersionChars, L"%d.%02d.%02d", static_cast<int>(v.major),
                                     static_cast<int>(v.minor), static_cast<int>(v.build));
    return length < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(length));
}

std::wstring Decimal(unsigned number) {
    wchar_t buffer[kVersionChars] = {};
    const int length = std::swprintf(buffer, kVersionChars, L"%d", static_cast<int>(number));
    return length < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(length));
}

// The name pointer is stored as given, not copied, so the text it points to must outlive the
// returned value; a null name addresses the key's default value.
RegistrationValue Text(HKEY root, const std::wstring& subkey, const wchar_t* name, std::wstring text) {
    RegistrationValue value;
    value.root = root;
    value.subkey = subkey;
    value.name = name;
    value.type = REG_SZ;
    value.text = std::move(text);
    return value;
}

// Same as Text but for a REG_DWORD; the text field stays empty.
RegistrationValue Number(HKEY root, const std::wstring& subkey, const wchar_t* name, DWORD number) {
    RegistrationValue value;
    value.root = root;
    value.subkey = subkey;
    value.name = name;
    value.type = REG_DWORD;
    value.number = number;
    return value;
}

// The size of the files below folder, in KB rounded up, as the app list shows it; links are
// not followed. 0 for a folder that is missing.
DWORD InstalledSizeKb(const std::wstring& folder) {
    ULONGLONG bytes = 0;
    // An explicit stack of folders still to scan replaces recursion, so deep trees cost heap, not
    // call stack.
    std::vector<std::wstring> pending = {folder};
    while (!pending.empty()) {
        const std::wstring current = pending.back();
        pending.pop_back();
        WIN32_FIND_DATAW data;
        const FindHandle find(FindFirstFileW(JoinPath(current, L"*").c_str(), &data));
        // A folder that cannot be listed, including a missing top folder, adds nothing and the
        // walk goes on.
        if (!find) continue;
        do {
            const std::wstring name = data.cFileName;
            // "." and ".." would make the walk revisit the same folder or climb above it.
            if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                pending.push_back(JoinPath(current, name));
            else
                bytes += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        } while (FindNextFileW(find.get(), &data));
    }
    // Rounds up to whole KB: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and 0 bytes gives 0.
    const ULONGLONG kb = (bytes + 1023) / 1024;
    // EstimatedSize is a DWORD, so larger totals are held at 0xFFFFFFFF KB.
    return kb > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

// Today in local time, as "YYYYMMDD".
std::wstring LocalDate() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t buffer[16] = {};
    // Sixteen characters hold the eight digits and the terminator.
    std::swprintf(buffer, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return buffer;
}

}  // namespace

std::wstring OpenCommand(const std::wstring& installDir) {
    // The placeholder is quoted so a document path with blanks reaches the program as one
    // argument.
    return L"\"" + JoinPath(installDir, product::kProductExe) + L"\" \"%1\"";
}

std::vector<RegistrationValue> RegistrationValues(const SetupOptions& o) {
    const std::wstring& dir = o.installDir;
    const std::wstring command = OpenCommand(dir);
    const HKEY machine = HKEY_LOCAL_MACHINE;
    const HKEY classes = HKEY_CLASSES_ROOT;

    std::vector<RegistrationValue> values;
    // "B" for an all-users installation, "A" for any other type.
    values.push_back(Text(machine, product::kProductKey, L"AllUsers", o.installType == InstallAllUsers ? L"B" : L"A"));
    values.push_back(Text(machine, product::kProductKey, L"Path", dir));

    values.push_back(Text(classes, product::kProgIdCommandKey, nullptr, command));

    // Chosen once for the whole list.
    const wchar_t* association =
        IsWindows8OrLater(o.osVersion) ? product::kAssociationWindows8 : product::kAssociationEarlier;
    // One value per extension in kImageExtensions, each naming the same association picked above.
    for (const wchar_t* extension : product::kImageExtensions)
        values.push_back(Text(machine, product::kFileAssociationsKey, extension, association));

    values.push_back(Text(machine, product::kRegisteredApplicationsKey, product::kProgId, product::kCapabilitiesKey));

    // The App Paths key gets the full program path as its default value and the folder as "Path".
    values.push_back(Text(machine, product::kAppPathsKey, nullptr, JoinPath(dir, product::kProductExe)));
    values.push_back(Text(machine, product::kAppPathsKey, L"Path", dir));

    const ProductVersion& v = o.productVersion;
    values.push_back(Text(machine, product::kUninstallEntryKey, L"Contact", L"Support"));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"DisplayName", LoadResString(IDS_PRODUCT_NAME)));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"InstallLocation", dir));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"DisplayVersion", DisplayVersion(v)));
    // The version goes in twice: as decimal text here and as DWORDs just below.
    values.push_back(Text(machine, product::kUninstallEntryKey, L"VersionMajor", Decimal(v.major)));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"VersionMinor", Decimal(v.minor)));
    values.push_back(Number(machine, product::kUninstallEntryKey, L"MajorVersion", v.major));
    values.push_back(Number(machine, product::kUninstallEntryKey, L"MinorVersion", v.minor));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"Publisher", product::kPublisher));
    // Quoted: Windows starts an unquoted path with blanks as the first program its words name.
    values.push_back(Text(machine, product::kUninstallEntryKey, L"UninstallString",
                          L"\"" + JoinPath(dir, product::kUninstallerExe) + L"\""));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"URLInfoAbout", product::kMakerSite));
    // What the app list, package managers and inventory tools read: a silent removal, the
    // product's icon, its size and date, and no "Modify" or "Repair" that would do nothing.
    const std::wstring uninstaller = L"\"" + JoinPath(dir, product::kUninstallerExe) + L"\"";
    values.push_back(Text(machine, product::kUninstallEntryKey, L"QuietUninstallString", uninstaller + L" -s"));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"DisplayIcon",
                          L"\"" + JoinPath(dir, product::kProductExe) + L"\",0"));
    // Measured when the list is built, so the size covers only the files already in the folder at
    // that moment.
    values.push_back(Number(machine, product::kUninstallEntryKey, L"EstimatedSize", InstalledSizeKb(dir)));
    values.push_back(Text(machine, product::kUninstallEntryKey, L"InstallDate", LocalDate()));
    values.push_back(Number(machine, product::kUninstallEntryKey, L"NoModify", 1));
    values.push_back(Number(machine, product::kUninstallEntryKey, L"NoRepair", 1));

    values.push_back(Text(classes, product::kOpenWithCommandKey, nullptr, command));
    return values;
}

void WriteRegistrationValues(const SetupOptions& options) {
    for (const RegistrationValue& value : RegistrationValues(options)) {
        // Only REG_DWORD takes the number; any other type is written as a string from text.
        if (value.type == REG_DWORD)
            WriteRegDword(value.root, value.subkey, value.name, value.number);
        else
            WriteRegString(value.root, value.subkey, value.name, value.text);
    }
}

void RegisterThumbnailHandler(const SetupOptions& options) {
    const std::wstring library = ThumbnailLibrary(IsWow64(), options.osVersion.dwMajorVersion, options.installDir);
    const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
    // A library path of four characters or fewer, or no regsvr32 found, starts nothing.
    if (library.size() <= 4 || regsvr32.empty()) return;
    RunProgram(regsvr32 + L" /s \"" + library + L"\"", options.installDir, 0);
}

void RegisterWithSystem(const SetupOptions& options) {
    // Nothing is written for a portable installation or an empty folder, since every value depends
    // on the folder.
    if (options.installType == InstallPortable || options.installDir.empty()) return;
    WriteRegistrationValues(options);
    RegisterThumbnailHandler(options);
}
