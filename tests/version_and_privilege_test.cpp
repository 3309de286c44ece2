// Reading version resources, telling the Windows version and whether the process runs under
// WoW64, and the privileges of a token: against real files, the process's own entry points and
// its own token.
#include "core/process.h"
#include "core/setup_options.h"
#include "core/system_entry_points.h"

#include "support/command_recorder.h"
#include "support/saved_entry_points.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using glt::test::Recorder;
using glt::test::TempDir;
using glt::test::TestkitExe;

// ---- ReadProductVersion

using ReadProductVersionTest = glt::test::SavedEntryPointsTest;

TEST_F(ReadProductVersionTest, TakesTheFixedFileVersionOrZeros) {
    TempDir dir;
    ASSERT_TRUE(dir.WriteFile(L"Glintr7.exe", "not a program"));
    const struct {
        const char* name;
        std::wstring path;
        unsigned major, minor, build, revision;
    } cases[] = {
        {"stand-in product", TestkitExe(L"Glintr7.exe"), 7, 1, 2, 3},
        // File and product versions differ; every part needs its 16 bits.
        {"file version, not product version", TestkitExe(L"version_sample.exe"), 7, 300, 65535, 1024},
        {"program without version resource", Recorder(), 0, 0, 0, 0},
        {"text file", dir.Path(L"Glintr7.exe"), 0, 0, 0, 0},
        {"missing file", dir.Path(L"missing\\Glintr7.exe"), 0, 0, 0, 0},
        {"empty path", L"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProductVersion v = ReadProductVersion(c.path);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(v.revision, c.revision);
    }
}

// ---- IsWindows8OrLater, IsWow64

using WindowsVersionTest = glt::test::SavedEntryPointsTest;

TEST_F(WindowsVersionTest, Windows8OrLaterFromTheRecordedVersion) {
    const struct {
        DWORD major, minor;
        bool expected;
    } cases[] = {
        {5, 1, false}, {5, 2, false}, {5, 9, false}, {6, 0, false}, {6, 1, false},
        {6, 2, true},  {6, 3, true},  {10, 0, true}, {7, 0, true},  {0xFFFFFFFF, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        OSVERSIONINFOW os = {};
        os.dwMajorVersion = c.major;
        os.dwMinorVersion = c.minor;
        EXPECT_EQ(IsWindows8OrLater(os), c.expected);
    }
}

BOOL WINAPI SaysWow64ButFails(HANDLE, PBOOL wow64) {
    *wow64 = TRUE;
    return FALSE;
}
BOOL WINAPI SucceedsWithoutAnswer(HANDLE, PBOOL) { return TRUE; }
BOOL WINAPI Wow64OnlyForThisProcess(HANDLE process, PBOOL wow64) {
    *wow64 = process == GetCurrentProcess();
    return TRUE;
}

TEST_F(WindowsVersionTest, Wow64AnswerIsWhatTheEntryPointFillsIn) {
    EXPECT_FALSE(Wow64ProcessAnswer(nullptr));
    EXPECT_TRUE(Wow64ProcessAnswer(&SaysWow64ButFails));
    EXPECT_FALSE(Wow64ProcessAnswer(&SucceedsWithoutAnswer));
    EXPECT_TRUE(Wow64ProcessAnswer(&Wow64OnlyForThisProcess));
    // The shipping 32-bit setup on 64-bit Windows is a WOW64 process; its 64-bit twin is not...
    ASSERT_NE(g_entryPoints.isWow64Process, nullptr);
    EXPECT_EQ(Wow64ProcessAnswer(g_entryPoints.isWow64Process), glt::test::kShippingBuild);
    // ...and both know they run on 64-bit Windows.
    EXPECT_TRUE(IsWow64());
    // Without the entry point (Windows before XP SP2) the 32-bit setup takes the system for a
    // 32-bit one; the 64-bit twin knows better, entry point or not.
    g_entryPoints.isWow64Process = nullptr;
    EXPECT_EQ(IsWow64(), !glt::test::kShippingBuild);
}

// ---- EnablePrivilege

// The state of one privilege in a token: absent, or present and enabled or not.
struct PrivilegeState {
    bool present = false;
    bool enabled = false;
};

PrivilegeState StateOf(const std::wstring& name) {
    PrivilegeState state;
    LUID luid;
    if (!LookupPrivilegeValueW(nullptr, name.c_str(), &luid)) return state;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return state;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const auto* list = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
            const LUID& l = list->Privileges[i].Luid;
            if (l.LowPart == luid.LowPart && l.HighPart == luid.HighPart) {
                state.present = true;
                state.enabled = (list->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
            }
        }
    }
    CloseHandle(token);
    return state;
}

class EnablePrivilegeTest : public glt::test::SavedEntryPointsTest {
protected:
    void SetUp() override {
        // Opened the way the install driver opens it before asking for a restart.
        ASSERT_NE(g_entryPoints.openProcessToken, nullptr);
        ASSERT_TRUE(g_entryPoints.openProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &m_token));
        m_initial = StateOf(kShutdown);
        ASSERT_TRUE(m_initial.present) << "the token of this process has no shutdown privilege";
    }
    void TearDown() override {
        SavedEntryPointsTest::TearDown();  // the entry points first: they undo the change below
        if (m_token) {
            EnablePrivilege(m_token, kShutdown, m_initial.enabled);
            CloseHandle(m_token);
        }
    }

    static constexpr const wchar_t* kShutdown = L"SeShutdownPrivilege";
    HANDLE m_token = nullptr;
    PrivilegeState m_initial;
};

TEST_F(EnablePrivilegeTest, EnablesAndDisablesAPrivilegeTheTokenHolds) {
    // A stale ERROR_NOT_ALL_ASSIGNED from before must not count.
    SetLastError(ERROR_NOT_ALL_ASSIGNED);
    EXPECT_TRUE(EnablePrivilege(m_token, kShutdown, true));
    EXPECT_TRUE(StateOf(kShutdown).enabled);
    EXPECT_TRUE(EnablePrivilege(m_token, kShutdown, false));
    EXPECT_FALSE(StateOf(kShutdown).enabled);
    EXPECT_TRUE(EnablePrivilege(m_token, kShutdown, true));
    EXPECT_TRUE(StateOf(kShutdown).enabled);
}

TEST_F(EnablePrivilegeTest, PrivilegeTheTokenLacksGivesFalse) {
    // Wine's tokens, like those of an administrator on Windows, hold no right to create tokens.
    ASSERT_FALSE(StateOf(L"SeCreateTokenPrivilege").present);
    EXPECT_FALSE(EnablePrivilege(m_token, L"SeCreateTokenPrivilege", true));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED));
    EXPECT_FALSE(StateOf(L"SeCreateTokenPrivilege").present);
}

TEST_F(EnablePrivilegeTest, UnknownNameWrongTokenOrMissingEntryPointsGiveFalse) {
    EXPECT_FALSE(EnablePrivilege(m_token, L"SeNoSuchPrivilege", true));
    EXPECT_FALSE(EnablePrivilege(nullptr, kShutdown, true));

    HANDLE queryOnly = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &queryOnly));
    EXPECT_FALSE(EnablePrivilege(queryOnly, kShutdown, !m_initial.enabled));
    CloseHandle(queryOnly);
    EXPECT_EQ(StateOf(kShutdown).enabled, m_initial.enabled);

    const SystemEntryPoints all = g_entryPoints;
    g_entryPoints.lookupPrivilegeValue = nullptr;
    EXPECT_FALSE(EnablePrivilege(m_token, kShutdown, !m_initial.enabled));
    g_entryPoints = all;
    g_entryPoints.adjustTokenPrivileges = nullptr;
    EXPECT_FALSE(EnablePrivilege(m_token, kShutdown, !m_initial.enabled));
    g_entryPoints = all;
    EXPECT_EQ(StateOf(kShutdown).enabled, m_initial.enabled);
}

}  // namespace
