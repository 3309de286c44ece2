// What the elevated setup makes where a standard user could write must be protected as the
// program files folder is: an installation folder below C:\ and the uninstaller's temporary
// copy. In these scenarios a folder made without protection reads back as writable by every
// user (as below C:\ on Windows), which the control of each scenario shows.
#include "support/acl.h"
#include "support/file_tree.h"
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace glt::test;

std::string Describe(const std::vector<std::wstring>& writers) {
    std::string text;
    for (const std::wstring& writer : writers) text += Narrow(writer) + " ";
    return text;
}

class ProtectedFolders : public Scenario {
protected:
    // A folder made the plain way next to what is checked: it must read back as open to every
    // user, or the checks prove nothing.
    static void ExpectUnprotectedControl(const std::wstring& folder) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_FALSE(EveryUserWriters(folder).empty()) << "a plain folder is not writable by every user here";
    }
};

TEST_F(ProtectedFolders, AnInstallationBelowTheDriveRootIsWritableByAdministratorsOnly) {
    ASSERT_NO_FATAL_FAILURE(ExpectUnprotectedControl(L"C:\\plain folder"));
    MakePayload(kPayload);
    const std::wstring dir = L"C:\\Apps\\Glintora 7";
    const SetupRun run = RunSetup(kPayload, L"-s -instdir \"" + dir + L"\"");
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u);
    // What is made inside inherits the folder's protection on Windows; Wine keeps no inherited
    // permissions, so the folder itself is what is read back.
    ASSERT_TRUE(Exists(dir + L"\\Glintr7.exe"));
    EXPECT_TRUE(EveryUserWriters(dir).empty()) << Describe(EveryUserWriters(dir));
}

// The folder the copy runs from is left for the restart, so it can be looked at afterwards.
TEST_F(ProtectedFolders, TheUninstallersCopyRunsFromAFolderOnlyAdministratorsWrite) {
    ASSERT_NO_FATAL_FAILURE(ExpectUnprotectedControl(L"C:\\plain folder"));
    MakePayload(kPayload);
    const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    const SetupRun run = RunUninstaller(dir, L"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Exists(dir + L"\\Glintr7.exe"));
    const std::vector<std::wstring> copies = TemporaryCopies();
    ASSERT_EQ(copies.size(), 1u);
    const std::wstring folder = copies[0].substr(0, copies[0].rfind(L'\\'));
    const std::wstring name = folder.substr(folder.rfind(L'\\') + 1);
    EXPECT_EQ(name.substr(0, 6), L"GltUn-") << Narrow(copies[0]);
    EXPECT_EQ(name.size(), 22u) << Narrow(name);
    EXPECT_TRUE(EveryUserWriters(folder).empty()) << Narrow(folder) << ": " << Describe(EveryUserWriters(folder));
}

// A program of the user watches the temporary folder and overwrites each copy it finds with
// its own: whatever it manages, its code never runs with the uninstaller's rights.
TEST_F(ProtectedFolders, ASwappedTemporaryCopyNeverRuns) {
    MakePayload(kPayload);
    const std::wstring dir = kProgramFilesFolder + L"\\Glintora 7";
    ASSERT_EQ(RunSetup(kPayload, L"-s").exitCode, 0u);
    ASSERT_TRUE(WaitForProductEvent(L"regonly"));
    const std::wstring record = std::wstring(kRecords) + L"\\swapped.txt";
    ChildProcess swapper;
    ASSERT_TRUE(swapper.Start(Quote(TestkitExe(L"copy_swapper.exe")) + L" " + Quote(TestkitExe(L"planted.exe")) +
                              L" 30000 " + Quote(record)));

    const SetupRun run = RunUninstaller(dir, L"", {}, 60000);
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(swapper.Wait(60000));
    // Whether the swapper won a race or not: no planted code ran; the uninstallation either
    // happened or, refused, left everything in place.
    const std::string swapped = ReadFileBytes(record);
    for (const std::wstring& copy : TemporaryCopies()) EXPECT_FALSE(Exists(copy + L".ran")) << Narrow(copy);
    std::wstring copy;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(swapped[i]) |
                                               (static_cast<unsigned char>(swapped[i + 1]) << 8));
        if (c != L'\n') {
            copy += c;
            continue;
        }
        EXPECT_FALSE(Exists(copy + L".ran")) << "the swapped copy ran: " << Narrow(copy);
        copy.clear();
    }
    if (run.exitCode == 0u)
        EXPECT_FALSE(Exists(dir + L"\\Glintr7.exe"));
    else
        EXPECT_TRUE(Exists(dir + L"\\Glintr7.exe")) << "a refused uninstallation removed something";
}

}  // namespace
