// The first payload log written for a staging folder: its exact bytes, and that the check takes
// what it writes, 8-bit names included, while names the log cannot hold are left to the check.
#include "pack/payload_log_writer.h"
#include "pack/payload_lint.h"

#include "staging_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(PayloadLogFor, WritesFoldersFirstThenEachFileByItsKind) {
    TempFolder folder;
    LayOutPayloadFiles(folder.Path());
    EXPECT_EQ(PayloadLogFor(folder.Path()),
              "Make Dir: lang\r\n"
              "Make Dir: x64\r\n"
              "File Copy: Glintr7.exe\r\n"
              "File Copy: Glintr7Man.chm\r\n"
              "File Copy: GltRuntime.dll\r\n"
              "File Copy: GltUnInst.exe\r\n"
              "File Copy: lang\\en.txt\r\n"
              "File Copy: lang\\fr.txt\r\n"
              "File Copy: readme.txt\r\n"
              "File Copy prt: StartGT7.exe\r\n"
              "File Copy x64: x64\\ThumbDgl64.dll\r\n");
}

// Deep folders (the setup makes one level a line) and a Latin-1 name (one byte in the log).
TEST(PayloadLogFor, WhatItWritesPassesTheCheck) {
    TempFolder folder;
    LayOutPayloadFiles(folder.Path());
    WriteBytes(folder.Path() / "docs" / "img" / "deep" / "shot.png", "png");
    WriteBytes(folder.Path() / "caf\xC3\xA9.txt", "menu");
    const std::string log = PayloadLogFor(folder.Path());
    EXPECT_NE(log.find("Make Dir: docs\r\nMake Dir: docs\\img\r\nMake Dir: docs\\img\\deep\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("File Copy: caf\xE9.txt\r\n"), std::string::npos) << log;
    WriteBytes(folder.Path() / "GltUnInst.log", log);
    EXPECT_EQ(Formatted(LintPayload(folder.Path())), std::vector<std::string>{});
}

TEST(PayloadLogFor, LeavesOutNamesTheLogCannotHoldAndTheCheckNamesThem) {
    TempFolder folder;
    LayOutPayloadFiles(folder.Path());
    WriteBytes(folder.Path() / "\xCE\xA9mega.txt", "omega");
    WriteBytes(folder.Path() / "\xCE\xA9" / "inside.txt", "inside");
    const std::string log = PayloadLogFor(folder.Path());
    EXPECT_EQ(log.find('?'), std::string::npos) << log;
    EXPECT_EQ(log.find("inside"), std::string::npos) << log;
    WriteBytes(folder.Path() / "GltUnInst.log", log);
    const auto findings = LintPayload(folder.Path());
    EXPECT_TRUE(HasErrors(findings));
    EXPECT_EQ(Formatted(findings),
              (std::vector<std::string>{
                  "\xCE\xA9: cannot be named in the payload log: U+03A9 cannot be written in the 8-bit payload log "
                  "(one byte a character, U+0000..U+00FF)",
                  "\xCE\xA9\\inside.txt: warning: no line of GltUnInst.log installs it",
                  "\xCE\xA9mega.txt: cannot be named in the payload log: U+03A9 cannot be written in the 8-bit "
                  "payload log (one byte a character, U+0000..U+00FF)",
              }));
}

}  // namespace
