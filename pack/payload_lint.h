// The payload check: reads a staging folder's payload log by the setup's own reading rules and
// reports every line the setup would ignore or misread, every entry that names nothing, and every
// required file that is missing or wrong, before anything ships.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct LintFinding {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    // "GltUnInst.log" with the 1-based line number for a finding about a line; otherwise the file
    // the finding is about (relative to the staging folder) and line 0.
    std::string file;
    int line = 0;
    std::string message;  // UTF-8
};

// Every finding, in the order of the log's lines, then those about the folder's files.
std::vector<LintFinding> LintPayload(const std::filesystem::path& staging);

// "GltUnInst.log:12: message", "agreement.txt: message"; warnings say "warning: " before the
// message.
std::string FormatFinding(const LintFinding& finding);

bool HasErrors(const std::vector<LintFinding>& findings);
