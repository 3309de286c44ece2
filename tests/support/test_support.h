// Helpers that every test program uses: where the built programs are, a private folder on C:,
// a private registry key, running programs, and answering the message boxes they show.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glt::test {

// build/win64 seen from Windows; the test programs live in build/win64/tests.
std::wstring BuildDir();
std::wstring SetupExe();                            // build/win64/setup.exe
std::wstring TestkitExe(const std::wstring& name);  // build/win64/testkit/<name>

// The 32-bit build is the one users run: on 64-bit Windows, a process under WoW64.
inline constexpr bool kShippingBuild = sizeof(void*) == 4;
// True when the process is a 32-bit one under WoW64.
bool RunsUnderWow64(HANDLE process);

std::wstring Quote(const std::wstring& s);

// This test program: its module and its file.
HINSTANCE OwnModule();
std::wstring OwnPath();

// Paths and captions compared without regard to letter case.
bool SameText(const std::wstring& a, const std::wstring& b);

// How the setup starts the system's regsvr32: by its full path in the prefix's system folder,
// quoted.
inline constexpr const wchar_t* kSystemRegsvr32 = L"\"C:\\windows\\system32\\regsvr32.exe\"";
std::string Narrow(const std::wstring& s);  // for messages only: UTF-8
std::wstring Widen(const std::string& s);   // from UTF-8

// A fresh folder C:\glt-tests\<test>.<pid>.<n>, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    // C:\glt-tests\<pid>.<n> instead: Wine's folder browser cannot select a path through a folder
    // with a name as long as a test's.
    struct Short {};
    explicit TempDir(Short);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring Path(const std::wstring& relative) const;
    bool WriteFile(const std::wstring& relative, const std::string& bytes) const;
    std::string ReadFile(const std::wstring& relative) const;
    bool Exists(const std::wstring& relative) const;

private:
    std::wstring m_path;
};

// A file or folder of that path exists.
bool Exists(const std::wstring& path);
// A folder of that path exists.
bool IsFolder(const std::wstring& path);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool RemoveTree(const std::wstring& path);
bool CopyFileTo(const std::wstring& from, const std::wstring& to);

// A fresh key HKEY_CURRENT_USER\Software\GlintoraTests\<test>.<pid>.<n>, deleted at the end.
class TestRegKey {
public:
    TestRegKey();
    ~TestRegKey();
    TestRegKey(const TestRegKey&) = delete;
    TestRegKey& operator=(const TestRegKey&) = delete;

    HKEY root() const { return HKEY_CURRENT_USER; }
    const std::wstring& subkey() const { return m_subkey; }

private:
    std::wstring m_subkey;
};

// A program started by a test; killed at the end if it still runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::wstring& commandLine, const std::wstring& workDir = L"");
    DWORD pid() const { return m_pid; }
    HANDLE handle() const { return m_process; }
    bool Wait(DWORD timeoutMs);  // true when it ended within the time
    bool Running() const;
    DWORD ExitCode() const;  // STILL_ACTIVE while it runs
    void Kill();

private:
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
};

struct RunResult {
    bool started = false;
    bool finished = false;
    DWORD exitCode = 0;
};
RunResult RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = 60000, const std::wstring& workDir = L"");

// A window's text and its class's name.
std::wstring WindowText(HWND hwnd);
std::wstring ClassName(HWND hwnd);

// What a message box showed, read from its window.
struct RecordedBox {
    std::wstring caption;
    std::wstring text;
    std::vector<int> buttons;  // command ids of its buttons, in window order
    int defaultButton = 0;     // the command id of the default button
    bool hasIcon = false;
    std::wstring icon;  // "warning", "information", "question", "error", or "other"
    HWND window = nullptr;
};

// Watches for message boxes of one process (or of any process when pid is 0), records each
// one and answers it with the next answer of the list (IDYES, IDNO, IDOK, ...). When the
// answers run out the box is left open.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer(DWORD pid, std::vector<int> answers);
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The process to watch may be set after it was started.
    void SetProcess(DWORD pid) { m_pid = pid; }
    // Waits until at least count boxes were seen; true when they were.
    bool WaitFor(size_t count, DWORD timeoutMs) const;
    std::vector<RecordedBox> Boxes() const;
    // Answers the box seen last, for a test that looks around before it answers.
    void AnswerLast(int answer) const;

private:
    void Loop();

    std::atomic<DWORD> m_pid;
    std::vector<int> m_answers;
    size_t m_next = 0;
    mutable std::mutex m_mutex;
    std::vector<RecordedBox> m_boxes;
    std::vector<HWND> m_seen;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// An environment variable set for the programs a test starts, and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const wchar_t* m_name;
    bool m_had = false;
    std::wstring m_old;
};

// Polls until the predicate holds or the time runs out.
template <class Pred>
bool WaitUntil(Pred pred, DWORD timeoutMs, DWORD stepMs = 20) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (pred()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(stepMs);
    }
}

}  // namespace glt::test
