// The command that starts the uninstaller's temporary copy, and the installation folder taken
// from the uninstaller's path: composed from the paths alone, nothing started.
#include "uninstall/self_relocation.h"

#include "core/setup_options.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace glt::test;

// Each case fixes the whole expected line: only a path holding a blank or a tab is wrapped in
// double quotes, and UiSilent and UiSilentFinish alike append "-s" while UiInteractive appends
// nothing.
TEST(RelocationCommandLine, QuotesWhatHoldsABlankAndPassesQuietModes) {
    const std::wstring copy = L"C:\\Temp\\uni3F2A.TMP";
    const std::wstring spacedCopy = L"C:\\Users\\Jean Dupont\\AppData\\Local\\Temp\\uni7.TMP";
    const std::wstring uninstaller = L"C:\\Program Files\\Glintora 7\\GltUnInst.exe";
    const struct {
        const char* name;
        std::wstring copy, uninstaller;
        UiMode uiMode;
        std::wstring line;
    } cases[] = {
        {"interactive: no -s", copy, uninstaller, UiInteractive,
         L"C:\\Temp\\uni3F2A.TMP -delself \"C:\\Program Files\\Glintora 7\\GltUnInst.exe\""},
        {"silent", copy, uninstaller, UiSilent,
         L"C:\\Temp\\uni3F2A.TMP -delself \"C:\\Program Files\\Glintora 7\\GltUnInst.exe\" -s"},
        {"silent finish", copy, uninstaller, UiSilentFinish,
         L"C:\\Temp\\uni3F2A.TMP -delself \"C:\\Program Files\\Glintora 7\\GltUnInst.exe\" -s"},
        {"blank in the temporary folder", spacedCopy, L"D:\\Glintora\\GltUnInst.exe", UiSilent,
         L"\"C:\\Users\\Jean Dupont\\AppData\\Local\\Temp\\uni7.TMP\" -delself D:\\Glintora\\GltUnInst.exe -s"},
        {"a tab quotes too", copy, L"D:\\Glintora\t7\\GltUnInst.exe", UiInteractive,
         L"C:\\Temp\\uni3F2A.TMP -delself \"D:\\Glintora\t7\\GltUnInst.exe\""},
    };
    for (const auto& c : cases) {
        // All cases share the same assertions, so the trace labels any failure with the case's
        // name.
        SCOPED_TRACE(c.name);
        const RelocationCommand command = ComposeRelocationCommand(c.copy, c.uninstaller, c.uiMode);
        // A refused command is not checked further, so the case stops before its fields are read.
        ASSERT_FALSE(command.Refused());
        // What is started is the copy itself, never its quoted form.
        EXPECT_EQ(Narrow(command.program), Narrow(c.copy));
        EXPECT_EQ(Narrow(command.CommandLine()), Narrow(c.line));
        // There are three arguments without "-s" and four with it, and the two silent modes give
        // the same count.
        EXPECT_EQ(command.arguments.size(), c.uiMode == UiInteractive ? 3u : 4u);
    }
}

// The limit is 259 characters per path as written in the line. A blank adds two quotes, so 257
// passes as 259 and 258 fails as 260, while an unquoted path may itself reach 259.
TEST(RelocationCommandLine, APathThatDoesNotFitOnceQuotedIsRefused) {
    // A path of n characters, with a blank or without.
    auto path = [](size_t n, bool blank) {
        std::wstring p = blank ? L"C:\\Glintora 7\\" : L"C:\\Glintora7\\";
        // With a blank the prefix is 14 characters, so path(257, true) adds 239 x's and ".exe" for
        // 14 + 239 + 4 = 257. n must exceed the prefix plus 4 for the size_t subtraction to stay
        // positive.
        p += std::wstring(n - p.size() - 4, L'x') + L".exe";
        return p;
    };
    const std::wstring shortPath = L"C:\\Temp\\uni1.TMP";
    const struct {
        const char* name;
        std::wstring copy, uninstaller;
        bool refused;
    } cases[] = {
        {"257 characters with a blank: 259 quoted", shortPath, path(257, true), false},
        {"258 characters with a blank", shortPath, path(258, true), true},
        {"259 characters without a blank", shortPath, path(259, false), false},
        {"260 characters without a blank", shortPath, path(260, false), true},
        {"a copy of 258 characters with a blank", path(258, true), shortPath, true},
        {"a copy of 259 characters without a blank", path(259, false), shortPath, false},
        {"no copy", L"", shortPath, true},
        {"no uninstaller", shortPath, L"", true},
        {"a double quote inside", shortPath, L"C:\\Glintora\"7\\GltUnInst.exe", true},
        {"a zero inside", shortPath, std::wstring(L"C:\\Glintora\0\\GltUnInst.exe", 27), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RelocationCommand command = ComposeRelocationCommand(c.copy, c.uninstaller, UiSilent);
        // Empty paths, a double quote and an embedded zero are refused just as overlong ones are.
        EXPECT_EQ(command.Refused(), c.refused);
        if (c.refused) {
            // A refused command must also leave its argument list empty.
            EXPECT_TRUE(command.arguments.empty());
        }
    }
}

// The folder is everything up to and including the last backslash, and only for a path that names
// its drive or share. Relative, root-relative and drive-relative paths and the empty path give "".
TEST(RelocationCommandLine, TheInstallationFolderIsTheUninstallersDriveAndDirectory) {
    const struct {
        std::wstring path;
        std::wstring folder;
    } cases[] = {
        {L"C:\\Program Files\\Glintora 7\\GltUnInst.exe", L"C:\\Program Files\\Glintora 7\\"},
        {L"E:\\GltUnInst.exe", L"E:\\"},
        {L"\\\\server\\share\\Glintora 7\\GltUnInst.exe", L"\\\\server\\share\\Glintora 7\\"},
        // Anything that depends on the current folder or drive gives none.
        {L"GltUnInst.exe", L""},
        {L"Glintora 7\\GltUnInst.exe", L""},
        {L"\\Glintora 7\\GltUnInst.exe", L""},
        {L"C:Glintora 7\\GltUnInst.exe", L""},
        {L"", L""},
        // 259 characters, the longest path; then one more.
        {L"C:\\" + std::wstring(242, L'x') + L"\\GltUnInst.exe", L"C:\\" + std::wstring(242, L'x') + L"\\"},
        {L"C:\\" + std::wstring(243, L'x') + L"\\GltUnInst.exe", L""},
    };
    // The long case is "C:\" plus 242 x's plus "\GltUnInst.exe", 3 + 242 + 14 = 259 characters,
    // and it yields its folder. With 243 x's it is 260 characters and yields "".
    for (const auto& c : cases) {
        // Only the first 60 characters name the case, which keeps the trace of the long paths
        // short.
        SCOPED_TRACE(Narrow(c.path.substr(0, 60)));
        EXPECT_EQ(Narrow(InstallationFolderOf(c.path)), Narrow(c.folder));
    }
}

}  // namespace
