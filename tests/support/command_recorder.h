// The test kit's command_recorder.exe, which writes down how it was started, and what it wrote.
#pragma once

#include "support/test_support.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace glt::test {

// build/win64/testkit/command_recorder.exe: "<recorder> <record file> [-wait <ms>] [args...]".
std::wstring Recorder();

// What command_recorder wrote: "pid", "dir", "cmd" and every "arg", in order.
struct Record {
    bool exists = false;
    std::map<std::wstring, std::vector<std::wstring>> values;
    std::wstring One(const std::wstring& key) const {
        auto it = values.find(key);
        return it == values.end() || it->second.empty() ? L"" : it->second.front();
    }
    std::vector<std::wstring> Args() const {
        auto it = values.find(L"arg");
        return it == values.end() ? std::vector<std::wstring>{} : it->second;
    }
};

// The record of that name in the folder.
Record ReadRecord(const TempDir& dir, const std::wstring& name);

// The process ID the record names.
DWORD RecordedPid(const Record& record);

// A recorded program that may still run: ended at the end of the test whatever happens.
class RecordedProcess {
public:
    explicit RecordedProcess(DWORD pid);
    ~RecordedProcess();
    RecordedProcess(const RecordedProcess&) = delete;
    RecordedProcess& operator=(const RecordedProcess&) = delete;
    bool Found() const { return m_handle != nullptr; }
    bool Running() const { return m_handle && WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT; }

private:
    HANDLE m_handle;
};

}  // namespace glt::test
