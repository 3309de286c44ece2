// The fixed names, options and addresses that the setup shares with the product, its payload
// and the self-extracting archive. Everything here is defined once; the resource script reads
// the narrow macros, the code the wide constants.
#pragma once

#define GLT_MAKER_SITE_A "http://www.morvane.com"

#ifndef RC_INVOKED

#include <array>

namespace product {

// Maker and product.
inline constexpr const wchar_t* kMakerName = L"Morvane";
inline constexpr const wchar_t* kPublisher = L"Morvane Technology LLC";
inline constexpr const wchar_t* kMakerSite = L"" GLT_MAKER_SITE_A;
inline constexpr const wchar_t* kMakerSiteHost = L"www.morvane.com";
inline constexpr const wchar_t* kFinishPagePath = L"/gtqx/InstScript.asp";
inline constexpr const wchar_t* kProductName = L"Glintora 7";  // product key, uninstall entry, group, folder
inline constexpr const wchar_t* kWindowTitlePrefix = L"Glintora";

// Files of the product and the payload.
inline constexpr const wchar_t* kProductExe = L"Glintr7.exe";
inline constexpr const wchar_t* kOlderProductExe5 = L"Glintr5.exe";
inline constexpr const wchar_t* kOlderProductExe6 = L"Glintr6.exe";
inline constexpr const wchar_t* kHelpFile = L"Glintr7Man.chm";
inline constexpr const wchar_t* kUninstallerExe = L"GltUnInst.exe";
inline constexpr const wchar_t* kInstallLog = L"GltUnInst.log";
inline constexpr const wchar_t* kLegacyLog = L"install.log";
inline constexpr const wchar_t* kAgreementFile = L"agreement.txt";
inline constexpr const wchar_t* kHomePageFile = L"HomePage.url";
inline constexpr const wchar_t* kCarriedIni = L"Glintr7.ini";
inline constexpr const wchar_t* kCarriedReg = L"Glintr7.reg";
inline constexpr const wchar_t* kStartupLinkName = L"Glintora 7.lnk";
inline constexpr const wchar_t* kThumbXP32 = L"ThumbDglXP32.dll";
inline constexpr const wchar_t* kThumb32 = L"ThumbDgl32.dll";
inline constexpr const wchar_t* kThumb64 = L"x64\\ThumbDgl64.dll";
inline constexpr const wchar_t* kX64Folder = L"x64";
inline constexpr const wchar_t* kSfxNameVariable = L"sfxname";

// The product's own options.
inline constexpr const wchar_t* kRegisterOnly = L"-regonly";
inline constexpr const wchar_t* kUnregisterOnly = L"-unregonly";

// Registry names.
inline constexpr const wchar_t* kProductKey = L"SOFTWARE\\Morvane\\Glintora 7";
inline constexpr const wchar_t* kProgId = L"Glintora.7";
inline constexpr const wchar_t* kDocumentProgId = L"GT7.Document";
inline constexpr const wchar_t* kSavedChoiceValue = L"GlintrOld";

// The image types declared as the product's capabilities, in the order in which they are
// registered; the last one is the product's own document format. The uninstallation walks the
// same list.
inline constexpr std::array<const wchar_t*, 14> kImageExtensions = {
    L".bmp", L".dib", L".gif", L".jpg", L".jpeg", L".tif", L".tiff",
    L".png", L".cmp", L".tga", L".wpg", L".jp2",  L".j2k", L".dgl",
};

// Keys of the registration under HKEY_LOCAL_MACHINE, written by the installation and removed by
// the uninstallation.
inline constexpr const wchar_t* kCapabilitiesKey = L"SOFTWARE\\Morvane\\Glintora 7\\Capabilities";
inline constexpr const wchar_t* kFileAssociationsKey = L"SOFTWARE\\Morvane\\Glintora 7\\Capabilities\\FileAssociations";
inline constexpr const wchar_t* kRegisteredApplicationsKey = L"SOFTWARE\\RegisteredApplications";
inline constexpr const wchar_t* kAppPathsKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Glintr7.exe";
inline constexpr const wchar_t* kUninstallEntryKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Glintora 7";
// Keys under HKEY_CLASSES_ROOT: the product's ProgID and the shell's open-with entry.
inline constexpr const wchar_t* kProgIdCommandKey = L"Glintora.7\\shell\\open\\command";
inline constexpr const wchar_t* kOpenWithCommandKey = L"Applications\\Glintr7.exe\\shell\\open\\command";

// What each image type is associated with: the ProgID from Windows 8 on, the open-with entry
// before.
inline constexpr const wchar_t* kAssociationWindows8 = L"Glintora.7";
inline constexpr const wchar_t* kAssociationEarlier = L"Applications\\Glintr7.exe";

// The shared list of running instances and the close request.
inline constexpr const wchar_t* kInstanceListName = L"Morvane.Glintora-QX.v4";
inline constexpr unsigned kInstanceAdditionalDataSize = 1024;
inline constexpr unsigned kCloseRequestCode = 1001;  // wParam of WM_CLOSE

}  // namespace product

#endif
