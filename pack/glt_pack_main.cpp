// glt-pack: checks a staging folder, writes a first payload log for it, or packs it with the
// stub into one setup file.
//   glt-pack --check <staging folder>
//   glt-pack --write-log <staging folder>
//   glt-pack [--stub <stub.exe>] [--streams N] <staging folder> <output.exe>
#include "pack/archive_writer.h"
#include "pack/payload_lint.h"
#include "pack/payload_log_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// The three exit codes keep apart a clean result, a failed check or pack, and a command line that
// could not be understood.
constexpr int kExitOk = 0;
constexpr int kExitFindings = 1;  // the check found errors, or packing failed
constexpr int kExitUsage = 2;

void Usage() {
    std::fputs(
        "usage: glt-pack --check <staging folder>\n"
        "       glt-pack --write-log <staging folder>\n"
        "       glt-pack [--stub <stub.exe>] [--streams N] <staging folder> <output.exe>\n",
        stderr);
}

// Matches the whole argument exactly against an ASCII option, character by character in the path's
// native type, so it also works for wide Windows arguments. "--stubs" fails because the loop ends
// at i 6 against a size of 7. "--st" fails when i reaches the text's size of 4.
bool Is(const fs::path& argument, const char* option) {
    const auto& text = argument.native();
    size_t i = 0;
    for (; option[i] != 0; ++i)
        if (i >= text.size() || text[i] != static_cast<fs::path::value_type>(option[i])) return false;
    return i == text.size();
}

// Copies the UTF-8 bytes one by one into a std::string, so this builds whether u8string returns
// std::string or std::u8string.
std::string Utf8(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Every finding goes to standard output, and only errors make the exit code kExitFindings, so
// warnings alone still give kExitOk. Pack passes quietWhenClean so that a clean payload prints
// nothing before its packing report.
int Check(const fs::path& staging, bool quietWhenClean) {
    const auto findings = LintPayload(staging);
    for (const auto& finding : findings) std::printf("%s\n", FormatFinding(finding).c_str());
    if (HasErrors(findings)) {
        std::fprintf(stderr, "glt-pack: %s: the payload has errors\n", Utf8(staging).c_str());
        return kExitFindings;
    }
    if (!quietWhenClean) std::printf("glt-pack: %s: the payload is ready to pack\n", Utf8(staging).c_str());
    return kExitOk;
}

int WriteLog(const fs::path& staging) {
    std::error_code error;
    if (!fs::is_directory(staging, error)) {
        std::fprintf(stderr, "glt-pack: %s: not a folder\n", Utf8(staging).c_str());
        return kExitFindings;
    }
    const fs::path log = staging / "GltUnInst.log";
    // symlink_status counts a link, even a dangling one, as present. The log is therefore never
    // written through a link and never replaces an existing one.
    if (fs::exists(fs::symlink_status(log, error))) {
        std::fprintf(stderr, "glt-pack: %s exists already; it is left as it is\n", Utf8(log).c_str());
        return kExitFindings;
    }
    const std::string text = PayloadLogFor(staging);
    std::ofstream out(log, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // The stream is tested only after close, so a failed write or a failed final flush both delete
    // the partial log instead of leaving it half-written.
    if (!out) {
        fs::remove(log, error);
        std::fprintf(stderr, "glt-pack: %s could not be written\n", Utf8(log).c_str());
        return kExitFindings;
    }
    std::printf("glt-pack: wrote %s\n", Utf8(log).c_str());
    return kExitOk;
}

// The stub that comes with the packer: beside it, or in the 32-bit build beside this tree's.
fs::path DefaultStub(const fs::path& self) {
    std::error_code error;
    // Only a glt-stub.exe lying beside the running program is taken. An empty result makes Pack
    // ask for --stub.
    const fs::path beside = self.parent_path() / "glt-stub.exe";
    if (fs::exists(beside, error)) return beside;
    return {};
}

int Pack(const fs::path& self, std::vector<fs::path> arguments) {
    PackOptions options;
    std::vector<fs::path> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A --stub or --streams given last, with no value after it, falls through to the
        // positional arguments and so breaks their count of two.
        if (Is(arguments[i], "--stub") && i + 1 < arguments.size()) {
            options.stub = arguments[++i];
        } else if (Is(arguments[i], "--streams") && i + 1 < arguments.size()) {
            const std::string text = Utf8(arguments[++i]);
            char* end = nullptr;
            const unsigned long value = std::strtoul(text.c_str(), &end, 10);
            // Only decimal 1 to 64 passes. An empty value, "0", "65", and "8x" (where end stops at
            // 'x') all print the usage.
            if (text.empty() || *end != 0 || value == 0 || value > 64) {
                Usage();
                return kExitUsage;
            }
            options.streams = static_cast<unsigned>(value);
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) {
        Usage();
        return kExitUsage;
    }
    options.staging = positional[0];
    options.output = positional[1];
    // An explicit --stub is never replaced; the default is looked up only when none was given.
    if (options.stub.empty()) options.stub = DefaultStub(self);
    if (options.stub.empty()) {
        std::fprintf(stderr, "glt-pack: no stub: give one with --stub <glt-stub.exe>\n");
        return kExitUsage;
    }
    // Nothing ships that the setup would misread.
    if (const int checked = Check(options.staging, true); checked != kExitOk) return checked;
    PackReport report;
    if (!PackFolder(options, report)) {
        std::fprintf(stderr, "glt-pack: %s\n", report.error.c_str());
        return kExitFindings;
    }
    std::printf("glt-pack: %s: %llu files, %llu bytes in %u streams (dictionary %u bytes) -> %llu bytes in %.1f s\n",
                Utf8(options.output).c_str(), static_cast<unsigned long long>(report.files),
                static_cast<unsigned long long>(report.unpackedBytes), report.streams, report.dictionaryBytes,
                static_cast<unsigned long long>(report.outputBytes), report.seconds);
    return kExitOk;
}

int Run(const fs::path& self, std::vector<fs::path> arguments) {
    // --check and --write-log take exactly one folder. With any other count they are usage errors
    // rather than being passed to Pack, where they would be read as paths.
    if (arguments.size() == 2 && Is(arguments[0], "--check")) return Check(arguments[1], false);
    if (arguments.size() == 2 && Is(arguments[0], "--write-log")) return WriteLog(arguments[1]);
    if (!arguments.empty() && (Is(arguments[0], "--check") || Is(arguments[0], "--write-log"))) {
        Usage();
        return kExitUsage;
    }
    return Pack(self, std::move(arguments));
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    // Messages are UTF-8, like the packer's output on Linux.
    SetConsoleOutputCP(CP_UTF8);
    // The executable's own path is what locates the default stub. The buffer is four times
    // MAX_PATH so that longer module paths still fit.
    wchar_t self[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::vector<fs::path> arguments(argv + 1, argv + argc);
    return Run(fs::path(self), std::move(arguments));
}
#else
int main(int argc, char** argv) {
    std::error_code error;
    // /proc/self/exe resolves to the running executable. argv[0] is only a fallback and may be
    // relative or a bare command name.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) self = argv[0];
    std::vector<fs::path> arguments(argv + 1, argv + argc);
    return Run(self, std::move(arguments));
}
#endif
