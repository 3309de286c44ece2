// The registration of the thumbnail handler with the real regsvr32.exe and the stand-in
// handler: which library, how it is started, and what the Windows version that Wine gives a
// process decides (serial: the machine's registration keys are saved first and put back as they
// were).
#include "core/thumbnail_library.h"
#include "install/system_registration.h"

#include "core/registry.h"
#include "core/setup_options.h"
#include "support/options.h"
#include "support/product_keys.h"
#include "support/registration_values.h"
#include "support/registry_tree.h"
#include "support/test_support.h"
#include "support/thumbnail_standin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace glt::test;
using glt::test::Narrow;
using glt::test::ScopedVariable;

TEST(ThumbnailLibrary, ChosenByTheSystemsWidthAndMajorVersion) {
    const struct {
        bool windows64;
        DWORD major;
        const wchar_t* dir;
        const wchar_t* expected;
    } cases[] = {
        {true, 10, L"C:\\Program Files\\Glintora 7", L"C:\\Program Files\\Glintora 7\\x64\\ThumbDgl64.dll"},
        {true, 6, L"C:\\Program Files\\Glintora 7", L"C:\\Program Files\\Glintora 7\\x64\\ThumbDgl64.dll"},
        {true, 5, L"C:\\Program Files\\Glintora 7", L""},
        {false, 10, L"C:\\Program Files\\Glintora 7", L"C:\\Program Files\\Glintora 7\\ThumbDgl32.dll"},
        {false, 6, L"C:\\Program Files\\Glintora 7", L"C:\\Program Files\\Glintora 7\\ThumbDgl32.dll"},
        {false, 5, L"C:\\Program Files\\Glintora 7", L"C:\\Program Files\\Glintora 7\\ThumbDglXP32.dll"},
        {false, 4, L"C:\\Glintora", L"C:\\Glintora\\ThumbDglXP32.dll"},
        // The uninstaller's folder ends with a backslash.
        {true, 6, L"D:\\Outils\\Glintora 7\\", L"D:\\Outils\\Glintora 7\\x64\\ThumbDgl64.dll"},
        {false, 5, L"D:\\Outils\\Glintora 7\\", L"D:\\Outils\\Glintora 7\\ThumbDglXP32.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.windows64 ? "64" : "32") + "-bit, major " + std::to_string(c.major) + ", " +
                     Narrow(c.dir));
        EXPECT_EQ(Narrow(ThumbnailLibrary(c.windows64, c.major, c.dir)), Narrow(c.expected));
    }
}

TEST_F(SystemRegistration, RegistersTheThumbnailHandlerSilentlyWithoutWaitingForIt) {
    glt::test::TempDir tmp;
    const std::wstring dir = MakeInstallFolder(tmp);
    ASSERT_FALSE(dir.empty());
    const std::wstring library = dir + L"\\x64\\ThumbDgl64.dll";
    const std::wstring log = tmp.Path(L"thumbnail.log");
    ScopedVariable logTo(glt::test::kThumbnailLogVariable, log);
    // The handler takes its time: a caller that waited would find the record on its return.
    ScopedVariable slowly(glt::test::kThumbnailDelayVariable, L"1500");
    // Other test programs may show boxes meanwhile: only this program's and regsvr32's count.
    glt::test::MessageBoxAnswerer ownBoxes(GetCurrentProcessId(), {});
    glt::test::MessageBoxAnswerer anyBoxes(0, {});

    Apply({dir, InstallAllUsers, 6, 1});
    RegisterWithSystem(m_options);
    EXPECT_EQ(glt::test::ReadThumbnailRecords(log).size(), 0u) << "waited for regsvr32";
    ExpectExactly(ExpectedValues(dir, RegistrationExpectation{}));

    ASSERT_TRUE(glt::test::WaitUntil([&] { return !glt::test::ReadThumbnailRecords(log).empty(); }, 30000))
        << "the thumbnail handler was never registered";
    // Time for any second registration to show up: there must be none.
    Sleep(kNoRegistrationWaitMs);
    const auto records = glt::test::ReadThumbnailRecords(log);
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(Narrow(r.event), "register");
    EXPECT_TRUE(SameText(r.module, library)) << Narrow(r.module);
    EXPECT_TRUE(SameText(r.folder, dir)) << "working folder " << Narrow(r.folder);
    EXPECT_EQ(Narrow(r.commandLine), Narrow(glt::test::kSystemRegsvr32 + (L" /s \"" + library + L"\"")));
    // Wine's regsvr32 reports on its console, never in a box (the command line above is what
    // shows "/s" here); on Windows its box would be captioned "RegSvr32".
    EXPECT_EQ(ownBoxes.Boxes().size(), 0u);
    for (const auto& box : anyBoxes.Boxes())
        EXPECT_FALSE(SameText(box.caption, L"RegSvr32")) << "regsvr32 showed: " << Narrow(box.text);
    // regsvr32 lets the library go as it ends; then the folder can go.
    glt::test::WaitUntil([&] { return DeleteFileW(library.c_str()) != 0; }, 10000);
}

// The child side of the next test: registers under the Windows version that Wine gives this
// process, with the folder and the report file that the parent passes in the environment.
constexpr const wchar_t* kChildFolderVariable = L"GLT_REGISTRATION_CHILD_DIR";
constexpr const wchar_t* kChildReportVariable = L"GLT_REGISTRATION_CHILD_REPORT";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

TEST(RegistrationChild, RegistersUnderThisProcesssWindowsVersion) {
    const std::wstring dir = Variable(kChildFolderVariable);
    const std::wstring report = Variable(kChildReportVariable);
    if (dir.empty() || report.empty())
        GTEST_SKIP() << "runs only as the child of "
                        "SystemRegistration.TheRealWindowsVersionChoosesAssociationsAndLibrary";
    SetupOptions options = glt::test::StartupOptions();
    options.installDir = dir;
    options.installType = InstallAllUsers;
    options.productVersion = {7, 1, 3, 0};
    RegisterWithSystem(options);
    const std::string seen =
        std::to_string(options.osVersion.dwMajorVersion) + "." + std::to_string(options.osVersion.dwMinorVersion);
    FILE* f = _wfopen(report.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fputs(seen.c_str(), f);
    fclose(f);
}

TEST_F(SystemRegistration, TheRealWindowsVersionChoosesAssociationsAndLibrary) {
    // Set for this program alone, so that programs running beside it keep their version.
    const std::wstring self = OwnPath();
    const std::wstring appDefaults = L"Software\\Wine\\AppDefaults\\" + self.substr(self.find_last_of(L'\\') + 1);
    glt::test::SavedRegTree savedSetting(HKEY_CURRENT_USER, appDefaults);
    const struct {
        const wchar_t* setting;
        const wchar_t* association;
        bool registers;
        const char* versions;  // what the child may see
    } cases[] = {
        // Without a manifest that names Windows 10, Wine says 6.2 for it, as Windows does.
        {L"win10", kWindows8Association, true, "6.2 10.0"},
        {L"win7", kEarlierAssociation, true, "6.1"},
        {L"winxp64", kEarlierAssociation, false, "5.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.setting));
        ASSERT_TRUE(ClearAll());
        glt::test::TempDir tmp;
        const std::wstring dir = MakeInstallFolder(tmp);
        ASSERT_FALSE(dir.empty());
        const std::wstring log = tmp.Path(L"thumbnail.log");
        const std::wstring report = tmp.Path(L"version.txt");
        ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, appDefaults, L"Version", c.setting));
        {
            ScopedVariable logTo(glt::test::kThumbnailLogVariable, log);
            ScopedVariable folder(kChildFolderVariable, dir);
            ScopedVariable reportTo(kChildReportVariable, report);
            const auto run =
                glt::test::RunAndWait(glt::test::Quote(self) + L" --gtest_brief=1 --gtest_filter=RegistrationChild.*");
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.exitCode, 0u);
        }
        const std::string seen = tmp.ReadFile(L"version.txt");
        EXPECT_NE((std::string(" ") + c.versions + " ").find(" " + seen + " "), std::string::npos)
            << "the child saw Windows " << seen;
        for (const wchar_t* extension : kImageExtensions) {
            const RegEntry v{HKEY_LOCAL_MACHINE, kAssociations, extension, REG_SZ, c.association, 0};
            EXPECT_EQ(ReadBack(v), Render(v)) << Label(v);
        }
        if (c.registers) {
            EXPECT_TRUE(glt::test::WaitUntil([&] { return !glt::test::ReadThumbnailRecords(log).empty(); }, 30000));
        } else {
            Sleep(kNoRegistrationWaitMs);
        }
        const auto records = glt::test::ReadThumbnailRecords(log);
        ASSERT_EQ(records.size(), c.registers ? 1u : 0u);
        if (c.registers) {
            const std::wstring library = dir + L"\\x64\\ThumbDgl64.dll";
            EXPECT_TRUE(SameText(records[0].module, library)) << Narrow(records[0].module);
            glt::test::WaitUntil([&] { return DeleteFileW(library.c_str()) != 0; }, 10000);
        }
    }
}

}  // namespace
