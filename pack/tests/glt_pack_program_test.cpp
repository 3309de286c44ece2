// glt-pack itself, as a release engineer runs it: what it prints, how it ends, and that a payload
// with errors is never packed.
#include "staging_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

namespace {

// exitCode stays -1 when popen fails or the child ends without a normal exit, for example by a
// signal, so a test expecting 0 or 1 then fails instead of passing by chance.
struct ProgramRun {
    int exitCode = -1;
    // Both streams land here because the command ends in "2>&1", so a finding is found whichever
    // stream the program prints it to.
    std::string output;  // stdout and stderr
};

// Runs the program through the shell, reads the whole output until end of file, and only then
// calls pclose, which waits for the child; WIFEXITED and WEXITSTATUS turn the wait status into the
// program's own exit code.
ProgramRun GltPack(const std::string& arguments) {
    ProgramRun run;
    // The executable path is single-quoted so a build folder with blanks survives the shell; the
    // arguments are pasted as they are, so callers quote each path with Quoted.
    const std::string command = std::string("'") + GLT_PACK_EXE + "' " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Single quotes keep blanks and backslashes in a temporary path literal for the shell.
std::string Quoted(const fs::path& path) { return std::string("'").append(path.string()).append("'"); }

TEST(GltPackProgram, CheckPrintsEachFindingAndFailsOnErrors) {
    TempFolder folder;
    LayOutPayloadFiles(folder.Path());
    auto lines = ValidLogLines();
    lines.push_back("File Copy: lang\\*.doc");
    WriteBytes(folder.Path() / "GltUnInst.log", LogBytes(lines));
    WriteBytes(folder.Path() / "notes.txt", "notes");

    const ProgramRun run = GltPack("--check " + Quoted(folder.Path()));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("GltUnInst.log:13: \"lang\\*.doc\" names nothing in the payload folder\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("notes.txt: warning: no line of GltUnInst.log installs it\n"), std::string::npos)
        << run.output;
}

// A warning is printed but the exit code stays 0 and the program still reports the payload ready.
TEST(GltPackProgram, WarningsAloneDoNotFailTheCheck) {
    TempFolder folder;
    LayOutValidPayload(folder.Path());
    WriteBytes(folder.Path() / "notes.txt", "notes");
    const ProgramRun run = GltPack("--check " + Quoted(folder.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("notes.txt: warning: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the payload is ready to pack"), std::string::npos) << run.output;
}

// The first --write-log must produce a log that --check accepts; once a log exists, a second
// --write-log must fail and leave the one-line log byte for byte.
TEST(GltPackProgram, WritesALogThatPassesAndNeverOverwritesOne) {
    TempFolder folder;
    LayOutPayloadFiles(folder.Path());
    const ProgramRun written = GltPack("--write-log " + Quoted(folder.Path()));
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const std::string log = ReadBytes(folder.Path() / "GltUnInst.log");
    // Lines end in CR LF, as the setup reads them.
    EXPECT_NE(log.find("File Copy: Glintr7.exe\r\n"), std::string::npos) << log;

    const ProgramRun checked = GltPack("--check " + Quoted(folder.Path()));
    EXPECT_EQ(checked.exitCode, 0) << checked.output;

    WriteBytes(folder.Path() / "readme.txt", "changed");  // an edited log stays the engineer's
    WriteBytes(folder.Path() / "GltUnInst.log", "File Copy: Glintr7.exe\r\n");
    const ProgramRun again = GltPack("--write-log " + Quoted(folder.Path()));
    EXPECT_NE(again.exitCode, 0) << again.output;
    EXPECT_EQ(ReadBytes(folder.Path() / "GltUnInst.log"), "File Copy: Glintr7.exe\r\n");
}

// setup.exe is removed from an otherwise valid payload, so the check before packing must fail with
// exit code 1, print the finding, and create no output file.
TEST(GltPackProgram, APayloadWithErrorsIsNotPacked) {
    TempFolder folder;
    LayOutValidPayload(folder.Path() / "staging");
    fs::remove(folder.Path() / "staging" / "setup.exe");
    WriteBytes(folder.Path() / "glt-stub.exe", "MZ stub");
    const fs::path output = folder.Path() / "Glintora7Setup.exe";

    const ProgramRun run = GltPack("--stub " + Quoted(folder.Path() / "glt-stub.exe") + " " +
                                   Quoted(folder.Path() / "staging") + " " + Quoted(output));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("setup.exe: missing: the archive starts it\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
