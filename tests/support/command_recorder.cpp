/*
 * Reads back what the recorder program wrote and keeps hold of the process it names. ReadRecord
 * parses the record file into a Record, and RecordedPid takes that record's first "pid" value.
 * RecordedProcess opens that process and, when it is destroyed, ends the process if it is still
 * running.
 */
#include "support/command_recorder.h"

#include <cwchar>

namespace glt::test {

std::wstring Recorder() { return TestkitExe(L"command_recorder.exe"); }

Record ReadRecord(const TempDir& dir, const std::wstring& name) {
    Record record;
    record.exists = dir.Exists(name);
    std::wstring text = Widen(dir.ReadFile(name));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        size_t eq = line.find(L'=');
        // The line is split at its first '=', so a value may itself hold '='. Lines without '='
        // are dropped, and a repeated key collects its values in file order.
        if (eq != std::wstring::npos) record.values[line.substr(0, eq)].push_back(line.substr(eq + 1));
        start = end + 1;
    }
    return record;
}

DWORD RecordedPid(const Record& record) {
    // wcstoul gives 0 for a missing or non-numeric pid, and RecordedProcess then opens nothing.
    return static_cast<DWORD>(std::wcstoul(record.One(L"pid").c_str(), nullptr, 10));
}

RecordedProcess::RecordedProcess(DWORD pid)
    : m_handle(pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr) {}

RecordedProcess::~RecordedProcess() {
    if (!m_handle) return;
    // A zero-timeout wait returning WAIT_TIMEOUT means the process has not ended yet.
    if (WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_handle, 999);
        // The wait is bounded at 5000 ms, so a process that will not die cannot hang the
        // destructor.
        WaitForSingleObject(m_handle, 5000);
    }
    CloseHandle(m_handle);
}

}  // namespace glt::test
