/*
 * Support routines for tests: where the build's programs lie, private folders and registry keys
 * named after the running test, child processes that are killed on destruction, UTF-8 conversion,
 * and a thread that finds, records and answers message boxes. Folder and key names come from
 * UniqueName, which joins the current test's suite and name with the process id and a counter, so
 * runs side by side never share one. The answerer's thread scans the top-level windows every 20 ms
 * and reads each new box's caption, text, buttons and icon before it posts the next queued answer.
 * It shares its records with the test's thread under m_mutex.
 */
#include "support/test_support.h"

#include "support/links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace glt::test {

namespace {

// The folder of this test program's executable: the path up to its last backslash, e.g.
// C:\b\win64\tests\t.exe gives C:\b\win64\tests.
std::wstring ModuleFolder() {
    wchar_t buffer[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    std::wstring path = buffer;
    return path.substr(0, path.find_last_of(L'\\'));
}

// Counter for the names that TempDir(Short) makes; it is apart from UniqueName's own counter.
std::atomic<int> s_folderCounter{0};

// A name that no other test of this or any parallel run uses.
std::wstring UniqueName() {
    // Atomic, so that tests run on several threads of one process still get distinct numbers.
    static std::atomic<int> counter{0};
    std::wstring test = L"test";
    // Outside a running test there is no test info, and the base of the name stays "test".
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        test.clear();
        // Each character other than a letter, digit or dot becomes an underscore, so that
        // "Suite.Case/1" gives "Suite.Case_1", fit for a file name and a registry key name.
        for (char c : name) test += (isalnum(static_cast<unsigned char>(c)) || c == '.') ? wchar_t(c) : L'_';
    }
    wchar_t suffix[64];
    // The suffix is ".<pid>.<n>": in process 4120, the third call gives e.g. "Suite.Case.4120.3".
    swprintf(suffix, std::size(suffix), L".%lu.%d", GetCurrentProcessId(), ++counter);
    return test + suffix;
}

// Pixels of a 32 x 32 square as 0x00RRGGBB values.
std::vector<DWORD> Capture(HDC source, int x, int y) {
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 32;
    // A negative height makes the section top-down, so that pixel (x, y) of the square is element
    // y * 32 + x of the vector.
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, 32, 32, source, x, y, SRCCOPY);
    // GDI may batch the copy: the bits are only read directly after it has surely been written.
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + 32 * 32);
    // Only the colour is compared, so the top byte is cleared in both the screen copy and the
    // drawn copy.
    for (DWORD& p : pixels) p &= 0x00FFFFFF;
    // The bitmap is deselected before it is deleted, because a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// Which system icon a message box shows, told from what is on the screen: icon handles are
// private to the process that loaded them.
std::wstring IdentifyIconOnce(HWND iconControl) {
    RECT r;
    GetWindowRect(iconControl, &r);
    HDC screen = GetDC(nullptr);
    // The top-left 32 x 32 square of the icon control, as the screen shows it now.
    std::vector<DWORD> shown = Capture(screen, r.left, r.top);
    ReleaseDC(nullptr, screen);
    struct Known {
        LPCWSTR id;
        const wchar_t* name;
    } known[] = {{IDI_WARNING, L"warning"},
                 {IDI_INFORMATION, L"information"},
                 {IDI_QUESTION, L"question"},
                 {IDI_ERROR, L"error"}};
    // Each candidate is drawn on the dialog face colour, the background behind a box's icon, and
    // compared pixel by pixel with what the screen shows.
    for (const auto& k : known) {
        HDC screenDc = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screenDc);
        HBITMAP canvas = CreateCompatibleBitmap(screenDc, 32, 32);
        HGDIOBJ old = SelectObject(memory, canvas);
        RECT all = {0, 0, 32, 32};
        FillRect(memory, &all, GetSysColorBrush(COLOR_3DFACE));
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, k.id), 32, 32, 0, nullptr, DI_NORMAL);
        std::vector<DWORD> drawn = Capture(memory, 0, 0);
        SelectObject(memory, old);
        DeleteObject(canvas);
        DeleteDC(memory);
        ReleaseDC(nullptr, screenDc);
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i) differing += drawn[i] != shown[i];
        // A match needs fewer than 1024 / 20 = 51 differing pixels, at most 50. The first match in
        // list order wins.
        if (differing < drawn.size() / 20) return k.name;
    }
    return L"other";
}

// Whether the box is the window that the screen shows at the middle of its icon.
bool ShownAt(HWND box, HWND iconControl) {
    RECT r;
    GetWindowRect(iconControl, &r);
    // The middle of the icon's rectangle, e.g. (100,40)-(132,72) gives (116,56).
    const POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // WindowFromPoint finds the control under the point, and GA_ROOT climbs to its top-level
    // window. Any other window covering that point makes this false.
    return GetAncestor(WindowFromPoint(middle), GA_ROOT) == box;
}

// The screen to one answerer at a time, in every test program of the prefix: two that bring
// their boxes to the top at once keep pushing each other's away, or read each other's icon.
class ScreenTurn {
public:
    // Every process that opens this same mutex name shares it. After 10 s without it, m_held stays
    // false and the reading goes ahead without the turn.
    ScreenTurn() : m_mutex(CreateMutexW(nullptr, FALSE, L"GlintoraTests.ScreenTurn")) {
        // An answerer that died holding it leaves it abandoned, and ours all the same.
        if (m_mutex) m_held = WaitForSingleObject(m_mutex, 10000) != WAIT_TIMEOUT;
    }
    ~ScreenTurn() {
        // Only a mutex actually obtained is released.
        if (m_held) ReleaseMutex(m_mutex);
        if (m_mutex) CloseHandle(m_mutex);
    }
    ScreenTurn(const ScreenTurn&) = delete;
    ScreenTurn& operator=(const ScreenTurn&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// Waits until the box lies at that place of the screen (its program moves it); false after the
// time.
bool WaitPlaced(HWND box, int x, int y) {
    // Polls every 10 ms for up to one second.
    return WaitUntil(
        [&] {
            RECT r;
            // If GetWindowRect fails, for instance because the box is gone, the box counts as not
            // placed.
            return GetWindowRect(box, &r) && r.left == x && r.top == y;
        },
        1000, 10);
}

// Tests that run side by side show their boxes in the same place of the one screen, where one
// box's icon would be read as another's. In its turn the box is read on top of everything at a
// place of its own, far from where boxes come up, and put back in its place below the others.
// Moves are asynchronous: a box whose program is busy must not hold the answerer up.
std::wstring IdentifyIcon(HWND box, HWND iconControl) {
    constexpr int kReadingX = 0, kReadingY = 0;
    RECT home;
    // The box's place is read once before any move, so that every attempt returns it to where its
    // program put it.
    GetWindowRect(box, &home);
    std::wstring icon = L"other";
    // Up to 15 attempts. Each one takes the turn afresh and gives it up at its end, so that other
    // answerers can read between attempts.
    for (int attempt = 0; attempt < 15; ++attempt) {
        const ScreenTurn turn;
        // Topmost brings the box above other boxes, and SWP_NOACTIVATE leaves the focus where it
        // is. With SWP_ASYNCWINDOWPOS, the move is handed to the box's own thread instead of
        // waiting for it.
        SetWindowPos(box, HWND_TOPMOST, kReadingX, kReadingY, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        const bool placed = WaitPlaced(box, kReadingX, kReadingY);
        Sleep(150);  // let the box paint itself there
        // The icon is read only while the box really lies under its own icon. The second ShownAt
        // drops the reading if another window came over during the capture.
        if (placed && ShownAt(box, iconControl)) {
            const std::wstring seen = IdentifyIconOnce(iconControl);
            if (ShownAt(box, iconControl)) icon = seen;
        }
        // The box goes back home below topmost windows whether or not the reading succeeded. The
        // result of this wait is not used.
        SetWindowPos(box, HWND_NOTOPMOST, home.left, home.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        WaitPlaced(box, home.left, home.top);
        // The loop stops at the first icon identified. After 15 failed attempts the result is
        // "other".
        if (icon != L"other") break;
    }
    return icon;
}

}  // namespace

std::wstring WindowText(HWND hwnd) {
    // The buffer starts zeroed, so a failed call gives an empty string. Text longer than 2047
    // characters is cut.
    wchar_t buffer[2048] = {};
    GetWindowTextW(hwnd, buffer, static_cast<int>(std::size(buffer)));
    return buffer;
}

std::wstring ClassName(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, static_cast<int>(std::size(buffer)));
    return buffer;
}

std::wstring BuildDir() {
    std::wstring folder = ModuleFolder();
    // The parent of the module's folder: C:\b\win64\tests\t.exe gives C:\b\win64.
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring SetupExe() { return BuildDir() + L"\\setup.exe"; }

std::wstring TestkitExe(const std::wstring& name) { return BuildDir() + L"\\testkit\\" + name; }

bool RunsUnderWow64(HANDLE process) {
    BOOL wow64 = FALSE;
    // A failed query counts as not WoW64.
    return IsWow64Process(process, &wow64) && wow64;
}

// Any readable attributes count, whether of a file or a folder.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The text goes inside double quotes as it is; quotes within s are left untouched.
std::wstring Quote(const std::wstring& s) { return L"\"" + s + L"\""; }

HINSTANCE OwnModule() { return GetModuleHandleW(nullptr); }

std::wstring OwnPath() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    // The comparison is ordinal and ignores case, with no locale rules. A length of -1 means both
    // strings end at their first null.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string Narrow(const std::wstring& s) {
    // An empty string is handled apart, because the conversion call fails on a length of zero.
    if (s.empty()) return {};
    // The first call measures and the second writes. With explicit lengths no terminating null is
    // counted, and a failed conversion gives n = 0 and an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Widen(const std::string& s) {
    if (s.empty()) return {};
    // The same two-step measure and write as Narrow, in the other direction.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// ---- TempDir

TempDir::TempDir() {
    // The shared parent is made on every construction. Its failure when it already exists is
    // ignored.
    CreateDirectoryW(L"C:\\glt-tests", nullptr);
    m_path = L"C:\\glt-tests\\" + UniqueName();
    // Leftovers of an earlier run with the same name are removed first, so the folder always
    // starts empty.
    RemoveTree(m_path);
    // ADD_FAILURE records a non-fatal failure. The object is still built, with m_path set.
    if (!CreateDirectoryW(m_path.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << Narrow(m_path);
}

TempDir::TempDir(Short) {
    CreateDirectoryW(L"C:\\glt-tests", nullptr);
    // In process 4120, the second short folder is e.g. C:\glt-tests\4120.2.
    m_path = L"C:\\glt-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++s_folderCounter);
    RemoveTree(m_path);
    if (!CreateDirectoryW(m_path.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << Narrow(m_path);
}

TempDir::~TempDir() { RemoveTree(m_path); }

// Joined with a backslash. Subfolders in relative must already exist before WriteFile can use
// them.
std::wstring TempDir::Path(const std::wstring& relative) const { return m_path + L"\\" + relative; }

bool TempDir::WriteFile(const std::wstring& relative, const std::string& bytes) const {
    // "wb" creates the file or truncates it, and writes the bytes without newline translation.
    FILE* f = _wfopen(Path(relative).c_str(), L"wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The result of fclose counts too, since buffered data is written out there.
    return fclose(f) == 0 && ok;
}

// A missing file and an empty file both read as an empty string.
std::string TempDir::ReadFile(const std::wstring& relative) const { return ReadFileBytes(Path(relative)); }

std::string ReadFileBytes(const std::wstring& path) {
    std::string out;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}

bool TempDir::Exists(const std::wstring& relative) const {
    return GetFileAttributesW(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Walks the tree and removes each reparse point it finds, without descending into any of them.
// Plain folders are descended into.
void RemoveLinksBelow(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        // The reparse test comes before the folder test: a folder link has both attributes and
        // must not be walked into, or its target's contents would be visited.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            RemoveLink(folder + L"\\" + name);
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveLinksBelow(folder + L"\\" + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace

bool RemoveTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A path that does not exist counts as removed.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // A link goes itself: what it points to is not the tree's.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLink(path);
    // Clears attributes such as read-only, which would make the deletion fail.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileW(path.c_str()) != 0;
    // Links first, wherever they lie: once what they point to is gone, the system no longer
    // lists them, and their folder cannot go.
    RemoveLinksBelow(path);
    // With the links gone, the remaining entries are removed recursively. Their own results are
    // not checked; only the final RemoveDirectoryW decides the return value.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // This fails if anything is left in the folder.
    return RemoveDirectoryW(path.c_str()) != 0;
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to) {
    // FALSE lets the copy overwrite an existing target.
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// ---- TestRegKey

TestRegKey::TestRegKey() : m_subkey(L"Software\\GlintoraTests\\" + UniqueName()) {
    HKEY key = nullptr;
    // The key is opened only to create it, and is closed at once.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    else
        ADD_FAILURE() << "cannot create the key " << Narrow(m_subkey);
}

TestRegKey::~TestRegKey() {
    // RegDeleteTreeW clears the key's subkeys and values. RegDeleteKeyW then removes the key
    // itself if it remains.
    RegDeleteTreeW(HKEY_CURRENT_USER, m_subkey.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, m_subkey.c_str());
}

// ---- ChildProcess

ChildProcess::~ChildProcess() {
    // Kill runs first, because it needs the process handle.
    Kill();
    if (m_process) CloseHandle(m_process);
}

bool ChildProcess::Start(const std::wstring& commandLine, const std::wstring& workDir) {
    // CreateProcessW may write into its command line, so it gets a writable copy.
    std::wstring buffer = commandLine;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // No handles are inherited. An empty workDir makes the child start in this process's current
    // folder.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    // A second Start replaces the handle of the first process, which is neither waited for nor
    // killed.
    if (m_process) CloseHandle(m_process);
    m_process = pi.hProcess;
    m_pid = pi.dwProcessId;
    return true;
}

bool ChildProcess::Wait(DWORD timeoutMs) {
    // False when never started, on timeout, or if the wait fails.
    return m_process && WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0;
}

bool ChildProcess::Running() const { return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }

DWORD ChildProcess::ExitCode() const {
    // STILL_ACTIVE is also the answer when no process was ever started.
    DWORD code = STILL_ACTIVE;
    if (m_process) GetExitCodeProcess(m_process, &code);
    return code;
}

void ChildProcess::Kill() {
    if (Running()) {
        TerminateProcess(m_process, 999);
        // Waits up to 5 s, so that the process has ended before Kill returns.
        WaitForSingleObject(m_process, 5000);
    }
}

RunResult RunAndWait(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& workDir) {
    RunResult result;
    ChildProcess child;
    result.started = child.Start(commandLine, workDir);
    if (!result.started) return result;
    result.finished = child.Wait(timeoutMs);
    // After a timeout exitCode is STILL_ACTIVE. The child is then killed as it goes out of scope.
    result.exitCode = child.ExitCode();
    return result;
}

// ---- MessageBoxAnswerer

MessageBoxAnswerer::MessageBoxAnswerer(DWORD pid, std::vector<int> answers)
    : m_pid(pid), m_answers(std::move(answers)), m_thread([this] { Loop(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    // The loop checks m_stop once per round. Destruction therefore waits for the round in
    // progress, including any icon readings, which can take seconds.
    m_stop = true;
    m_thread.join();
}

bool MessageBoxAnswerer::WaitFor(size_t count, DWORD timeoutMs) const {
    return WaitUntil(
        [&] {
            std::lock_guard lock(m_mutex);
            // Checked every 20 ms, WaitUntil's default step.
            return m_boxes.size() >= count;
        },
        timeoutMs);
}

std::vector<RecordedBox> MessageBoxAnswerer::Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

void MessageBoxAnswerer::AnswerLast(int answer) const {
    std::lock_guard lock(m_mutex);
    // Posted as if the button with that command id were clicked. With no box recorded yet, nothing
    // happens.
    if (!m_boxes.empty()) PostMessageW(m_boxes.back().window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}

void MessageBoxAnswerer::Loop() {
    while (!m_stop) {
        struct Found {
            DWORD pid;
            std::vector<HWND> boxes;
        } found{m_pid, {}};
        EnumWindows(
            [](HWND hwnd, LPARAM lp) CALLBACK -> BOOL {
                auto* f = reinterpret_cast<Found*>(lp);
                DWORD owner = 0;
                GetWindowThreadProcessId(hwnd, &owner);
                // A pid of 0 matches every process. "#32770" is the system dialog class; the
                // 0xFFFF control tells message boxes from other dialogs.
                if ((f->pid == 0 || owner == f->pid) && IsWindowVisible(hwnd) && ClassName(hwnd) == L"#32770" &&
                    GetDlgItem(hwnd, 0xFFFF) != nullptr)  // the text of a message box
                    f->boxes.push_back(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        for (HWND box : found.boxes) {
            {
                std::lock_guard lock(m_mutex);
                // Boxes handled before are skipped. The lock is released before the window is
                // read, since reading can be slow.
                if (std::find(m_seen.begin(), m_seen.end(), box) != m_seen.end()) continue;
            }
            RecordedBox record;
            record.window = box;
            record.caption = WindowText(box);
            record.text = WindowText(GetDlgItem(box, 0xFFFF));
            // Children are walked in window order, which gives the order of buttons.
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (ClassName(child) == L"Button" && IsWindowVisible(child)) {
                    record.buttons.push_back(GetDlgCtrlID(child));
                    // If several buttons have the default style, the last one wins. With none,
                    // defaultButton stays 0.
                    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                        record.defaultButton = GetDlgCtrlID(child);
                }
                if (ClassName(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                    IsWindowVisible(child)) {
                    record.hasIcon = true;
                    // This can move the box and take seconds, and always happens before the box is
                    // answered.
                    record.icon = IdentifyIcon(box, child);
                }
            }
            int answer = 0;
            {
                std::lock_guard lock(m_mutex);
                // Recorded and given its answer under one lock, so that WaitFor and Boxes only
                // ever see complete records. Answers go out in the order boxes are found; once
                // they run out, answer stays 0 and the box stays open.
                m_seen.push_back(box);
                m_boxes.push_back(record);
                if (m_next < m_answers.size()) answer = m_answers[m_next++];
            }
            if (answer) PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        }
        Sleep(20);
    }
}

ScopedVariable::ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
    wchar_t old[2048] = {};
    const DWORD length = GetEnvironmentVariableW(name, old, 2048);
    // GetEnvironmentVariableW returns 0 for an unset or empty variable, and the needed size when
    // 2048 is too small. In those cases the variable counts as absent and is deleted at the end.
    m_had = length > 0 && length < 2048;
    m_old = m_had ? std::wstring(old, length) : std::wstring();
    // This changes the environment of this process only. Programs started afterwards inherit it,
    // because ChildProcess passes no environment of its own.
    SetEnvironmentVariableW(name, value.c_str());
}

// A null value deletes the variable.
ScopedVariable::~ScopedVariable() { SetEnvironmentVariableW(m_name, m_had ? m_old.c_str() : nullptr); }

}  // namespace glt::test
