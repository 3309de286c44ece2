// Starting programs with RunProgram against real processes: the whole command line or none,
// the working folder, and how long the call waits.
#include "core/process.h"

#include "support/command_recorder.h"
#include "support/saved_entry_points.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using glt::test::Narrow;
using glt::test::Quote;
using glt::test::ReadRecord;
using glt::test::Record;
using glt::test::RecordedPid;
using glt::test::RecordedProcess;
using glt::test::Recorder;
using glt::test::TempDir;

ULONGLONG Elapsed(ULONGLONG since) { return GetTickCount64() - since; }

using RunProgramTest = glt::test::SavedEntryPointsTest;

TEST_F(RunProgramTest, CommandLineOf519CharactersRunsWhole) {
    TempDir dir;
    std::wstring command = Quote(Recorder()) + L" " + Quote(dir.Path(L"record.txt")) + L" ";
    ASSERT_LT(command.size(), 400u);
    const std::wstring padding(519 - command.size(), L'x');
    command += padding;
    ASSERT_EQ(command.size(), 519u);

    EXPECT_NE(RunProgram(command, dir.path(), 30000), 0);
    const Record record = ReadRecord(dir, L"record.txt");
    ASSERT_TRUE(record.exists) << "the program was not started, or not waited for";
    EXPECT_EQ(Narrow(record.One(L"cmd")), Narrow(command));
    EXPECT_EQ(record.Args(), std::vector<std::wstring>{padding});
}

TEST_F(RunProgramTest, LongerOrCutCommandLinesAreRefusedAndNothingStarts) {
    TempDir dir;
    const std::wstring start = Quote(Recorder()) + L" " + Quote(dir.Path(L"record.txt")) + L" ";
    const struct {
        const char* name;
        std::wstring command;
    } cases[] = {
        {"520 characters", start + std::wstring(520 - start.size(), L'x')},
        {"far too long", start + std::wstring(5000, L'x')},
        // Everything before the zero would be a command that works.
        {"a zero inside", start + std::wstring(1, L'\0') + L"-wait 0 tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ULONGLONG t0 = GetTickCount64();
        EXPECT_EQ(RunProgram(c.command, dir.path(), 5000), 0);
        EXPECT_LT(Elapsed(t0), 1000u);
    }
    // Had anything been started, it would have written its record by now.
    Sleep(1500);
    EXPECT_FALSE(dir.Exists(L"record.txt"));
}

TEST_F(RunProgramTest, MissingProgramOrFolderGivesZeroAtOnce) {
    TempDir dir;
    const struct {
        const char* name;
        std::wstring command;
        std::wstring folder;
    } cases[] = {
        {"missing program", L"\"C:\\glt-tests\\no such folder\\Glintr7.exe\" -unregonly", dir.path()},
        {"empty command line", L"", dir.path()},
        {"missing working folder", Quote(Recorder()) + L" " + Quote(dir.Path(L"record.txt")), dir.Path(L"gone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ULONGLONG t0 = GetTickCount64();
        EXPECT_EQ(RunProgram(c.command, c.folder, 5000), 0);
        EXPECT_LT(Elapsed(t0), 1000u);
    }
    EXPECT_FALSE(dir.Exists(L"record.txt"));
}

// The callers name the installation folder themselves (the scenarios check the product's
// working folder); without one the program inherits the setup's current folder.
TEST_F(RunProgramTest, WorkingFolderIsTheGivenOneElseTheCurrentOne) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(dir.Path(L"given").c_str(), nullptr));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const struct {
        const char* name;
        std::wstring folder;
        std::wstring expected;
    } cases[] = {
        {"given folder", dir.Path(L"given"), dir.Path(L"given")},
        {"none: the setup's current folder", L"", current},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = L"record" + std::to_wstring(++n) + L".txt";
        EXPECT_NE(RunProgram(Quote(Recorder()) + L" " + Quote(dir.Path(name)), c.folder, 30000), 0);
        const Record record = ReadRecord(dir, name);
        ASSERT_TRUE(record.exists);
        EXPECT_EQ(Narrow(record.One(L"dir")), Narrow(c.expected));
    }
}

TEST_F(RunProgramTest, WaitsUpToTheTimeOutAndLeavesTheProgramRunning) {
    TempDir dir;
    const ULONGLONG t0 = GetTickCount64();
    EXPECT_NE(RunProgram(Quote(Recorder()) + L" " + Quote(dir.Path(L"long.txt")) + L" -wait 60000", L"", 5000), 0);
    const ULONGLONG waited = Elapsed(t0);
    EXPECT_GE(waited, 4900u);
    EXPECT_LT(waited, 9000u);
    // Under load the program may take a while to write its record.
    ASSERT_TRUE(glt::test::WaitUntil([&] { return ReadRecord(dir, L"long.txt").exists; }, 15000));
    RecordedProcess program(RecordedPid(ReadRecord(dir, L"long.txt")));
    ASSERT_TRUE(program.Found());
    EXPECT_TRUE(program.Running()) << "the program was ended at the time-out";
}

TEST_F(RunProgramTest, TimeOutZeroDoesNotWaitAndAShortProgramEndsTheWait) {
    TempDir dir;
    ULONGLONG t0 = GetTickCount64();
    EXPECT_NE(RunProgram(Quote(Recorder()) + L" " + Quote(dir.Path(L"long.txt")) + L" -wait 60000", L"", 0), 0);
    EXPECT_LT(Elapsed(t0), 3000u);
    ASSERT_TRUE(glt::test::WaitUntil([&] { return dir.Exists(L"long.txt"); }, 15000));
    RecordedProcess program(RecordedPid(ReadRecord(dir, L"long.txt")));
    EXPECT_TRUE(program.Running());

    // A program that ends by itself ends the wait: its record is there as soon as the call returns.
    t0 = GetTickCount64();
    EXPECT_NE(RunProgram(Quote(Recorder()) + L" " + Quote(dir.Path(L"short.txt")), L"", 20000), 0);
    EXPECT_LT(Elapsed(t0), 4000u);
    EXPECT_TRUE(dir.Exists(L"short.txt"));
}

}  // namespace
