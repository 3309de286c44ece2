// The product's keys in the test program's own view of the registry, as the registration writes
// them and the uninstallation removes them, written out from the product's tables: the tests
// compare against these, not against the code's own constants.
#pragma once

#include "support/registry_tree.h"

#include <vector>

namespace glt::test {

inline constexpr const wchar_t* kMakerKey = L"SOFTWARE\\Morvane";
inline constexpr const wchar_t* kProductKey = L"SOFTWARE\\Morvane\\Glintora 7";
inline constexpr const wchar_t* kAssociations = L"SOFTWARE\\Morvane\\Glintora 7\\Capabilities\\FileAssociations";
inline constexpr const wchar_t* kRegistered = L"SOFTWARE\\RegisteredApplications";
inline constexpr const wchar_t* kAppPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe";
inline constexpr const wchar_t* kUninstallParent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const wchar_t* kUninstallEntry =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7";
inline constexpr const wchar_t* kOpenWithKey = L"SOFTWARE\\Classes\\Applications\\Glintr7.exe";
// Below HKEY_CLASSES_ROOT.
inline constexpr const wchar_t* kProgIdCommand = L"Glintora.7\\shell\\open\\command";
inline constexpr const wchar_t* kOpenWithCommand = L"Applications\\Glintr7.exe\\shell\\open\\command";

// The image types the product registers for, in the order of its table.
inline constexpr const wchar_t* kImageExtensions[] = {L".bmp", L".dib", L".gif", L".jpg", L".jpeg", L".tif", L".tiff",
                                                      L".png", L".cmp", L".tga", L".wpg", L".jp2",  L".j2k", L".dgl"};

// Every key that an installation writes and its uninstallation removes, to save before a test
// that installs or uninstalls for real.
inline std::vector<RegPlace> ProductKeyPlaces() {
    return {
        {HKEY_LOCAL_MACHINE, kMakerKey},       {HKEY_CURRENT_USER, kMakerKey},     {HKEY_LOCAL_MACHINE, kOpenWithKey},
        {HKEY_LOCAL_MACHINE, kUninstallEntry}, {HKEY_LOCAL_MACHINE, kAppPath},     {HKEY_LOCAL_MACHINE, kRegistered},
        {HKEY_CLASSES_ROOT, L"GT7.Document"},  {HKEY_CLASSES_ROOT, L"Glintora.7"},
    };
}

// The trees in which every value of a normal installation's registration lies.
inline std::vector<RegPlace> RegistrationKeyPlaces() {
    return {
        {HKEY_LOCAL_MACHINE, kMakerKey},    {HKEY_LOCAL_MACHINE, kRegistered},
        {HKEY_LOCAL_MACHINE, kAppPath},     {HKEY_LOCAL_MACHINE, kUninstallEntry},
        {HKEY_CLASSES_ROOT, L"Glintora.7"}, {HKEY_CLASSES_ROOT, L"Applications\\Glintr7.exe"},
    };
}

}  // namespace glt::test
