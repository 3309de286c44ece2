// Times one installer from its start to its end, as a double-click would run it, and samples its
// memory while it runs. The rounds, the fresh prefixes and the ratios are the script's
// (bench/one_file_setup_bench.sh); this program measures one run and writes one line:
//
//   one_file_setup_bench.exe <result file> <program> [arguments...]
//
//   exit=<code> seconds=<wall> wow64=<0|1> peak_working_set=<bytes>
//   peak_private=<bytes> samples=<n> after_exit=<0|1>
//
// The line goes to a file: Wine's service processes, started by the first program that needs
// them, would keep a pipe to the script open.
#include "bench_clock.h"

#include <windows.h>

#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// How often the memory is sampled. Wine keeps no peak of private bytes (it reports the current
// amount as the peak), so the highest sample is the figure; the working set's peak is the
// kernel's own high-water mark and needs only the last sample.
constexpr DWORD kSampleMs = 5;

// Quoted as the run-time's argument reader splits it: the installers read their switches back.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring text = L"\"";
    size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        text.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        text += c;
    }
    text.append(slashes * 2, L'\\');
    return text + L"\"";
}

struct Memory {
    SIZE_T peakWorkingSet = 0;
    SIZE_T peakPrivate = 0;
    unsigned samples = 0;

    bool Sample(HANDLE process) {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return false;
        if (counters.PeakWorkingSetSize == 0 && counters.PeakPagefileUsage == 0) return false;
        peakWorkingSet = std::max({peakWorkingSet, counters.PeakWorkingSetSize, counters.WorkingSetSize});
        peakPrivate = std::max({peakPrivate, counters.PeakPagefileUsage, counters.PagefileUsage});
        ++samples;
        return true;
    }
};

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3) {
        std::fwprintf(stderr, L"usage: one_file_setup_bench <result file> <program> [arguments...]\n");
        return 2;
    }
    const std::wstring program = argv[2];
    std::wstring commandLine = Quoted(program);
    for (int i = 3; i < argc; ++i) commandLine += L' ' + Quoted(argv[i]);
    // The program's own folder as the current one, as the shell gives it.
    std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    if (folder.empty()) folder = L".";

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    const double begin = Now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &started)) {
        std::fwprintf(stderr, L"one_file_setup_bench: %ls cannot be started (error %lu)\n", program.c_str(),
                      GetLastError());
        return 1;
    }
    Memory memory;
    while (WaitForSingleObject(started.hProcess, kSampleMs) == WAIT_TIMEOUT) memory.Sample(started.hProcess);
    const double seconds = Now() - begin;
    // Windows keeps the counters of an ended process for its open handles; Wine reports none.
    const bool afterExit = memory.Sample(started.hProcess);

    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    BOOL wow64 = FALSE;
    IsWow64Process(started.hProcess, &wow64);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);

    FILE* out = _wfopen(argv[1], L"w");
    if (out == nullptr) {
        std::fwprintf(stderr, L"one_file_setup_bench: %ls cannot be written\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "exit=%lu seconds=%.3f wow64=%d peak_working_set=%llu peak_private=%llu samples=%u "
                 "after_exit=%d\n",
                 exitCode, seconds, wow64 ? 1 : 0, static_cast<unsigned long long>(memory.peakWorkingSet),
                 static_cast<unsigned long long>(memory.peakPrivate), memory.samples, afterExit ? 1 : 0);
    return std::fclose(out) == 0 ? 0 : 1;
}
