// The one-file setup: checks the archive that follows this program, unpacks it into a private
// folder under %TEMP%, starts the setup there with this program's own command line and ends with
// the setup's exit code.
#include "core/exit_codes.h"
#include "core/handles.h"
#include "core/paths.h"
#include "core/security.h"
#include "core/system_entry_points.h"
#include "pack/archive_reader.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// The caption of every message box and of the progress window.
constexpr wchar_t kCaption[] = L"Glintora 7 - Installation";
constexpr wchar_t kDamaged[] =
    L"Le fichier d'installation est endommagé ou incomplet.\n\nVeuillez le télécharger à nouveau.";
// wvsprintfW takes the arguments in this order: the megabytes needed as an unsigned long, then the
// folder.
constexpr wchar_t kNoSpace[] =
    L"L'espace disque est insuffisant pour préparer l'installation.\n\nIl faut %lu Mo libres dans le dossier "
    L"temporaire :\n%s";
// This text takes the folder first and the error second, the reverse of kNoSpace.
constexpr wchar_t kCannotUnpack[] =
    L"L'installation n'a pas pu être préparée dans le dossier temporaire :\n%s\n\nErreur %lu.";
constexpr wchar_t kCannotStart[] = L"Le programme d'installation n'a pas pu être lancé.\n\nErreur %lu.";
constexpr wchar_t kPreparing[] = L"Préparation de l'installation…";
// The private folder's name is this prefix followed by RandomHex(16)'s text.
constexpr wchar_t kFolderPrefix[] = L"GltSfx-";
// Unpacking that ends sooner than this shows no window at all.
constexpr DWORD kProgressDelayMs = 500;
// The dictionaries decoded at once stay within this, whatever the number of cores.
constexpr uint64_t kDecodeMemoryBudget = 192u << 20;

// Set once in wWinMain before Run. Say and Unpack read it to stay silent.
bool g_quiet = false;

// The message boxes have no owner window; MB_SETFOREGROUND brings them to the front.
void Say(const wchar_t* format, ...) {
    if (g_quiet) return;
    wchar_t text[1024];
    va_list arguments;
    va_start(arguments, format);
    // The system's own formatting (at most 1024 characters), not the run-time's larger one.
    wvsprintfW(text, format, arguments);
    va_end(arguments);
    MessageBoxW(nullptr, text, kCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// "-s" and "-nomsg" ask for a run that shows nothing and waits on nobody.
bool AskedForQuiet() {
    // The argument array is freed by LocalMemory. Argument 0, the program's own name, is skipped,
    // and the comparison ignores case, so "-S" also counts. If splitting fails, the run is not
    // quiet.
    int count = 0;
    const LocalMemory owner(CommandLineToArgvW(GetCommandLineW(), &count));
    auto* arguments = static_cast<wchar_t**>(owner.get());
    for (int i = 1; arguments != nullptr && i < count; ++i)
        if (_wcsicmp(arguments[i], L"-s") == 0 || _wcsicmp(arguments[i], L"-nomsg") == 0) return true;
    return false;
}

// Everything after the program's own name, exactly as it was given.
std::wstring CommandLineTail() {
    // A quoted name ends after its closing quote; an unquoted one ends at the first blank or tab.
    // The blank before the arguments stays in the result. For example, "C:\a b\x.exe" -s gives "
    // -s", and a bare x.exe gives an empty tail.
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p != 0 && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != 0 && *p != L' ' && *p != L'\t') ++p;
    }
    return p;
}

std::wstring ModulePath() {
    // A result that fills the whole buffer may be cut short, so the buffer doubles (260, 520, ...)
    // until the path fits. A failed call gives an empty path.
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// Archive paths are UTF-8. Invalid or empty text gives an empty name, which callers reject with
// ERROR_INVALID_NAME.
std::wstring Widen(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), text.data(), length);
    return text;
}

// The folders on the way to a file of the private folder; 0, or the error. The folder is new and
// private, so what exists there is ours.
DWORD MakeFoldersOnTheWay(const std::wstring& root, const std::wstring& relative) {
    // Creates each prefix that ends before a backslash, never the file itself. For example,
    // "x64\ThumbDgl64.dll" creates only root\x64, and "a\b\c" creates root\a and then root\a\b.
    // Only backslashes separate folders here.
    for (size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
        const std::wstring folder = root + L'\\' + relative.substr(0, at);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return GetLastError();
    }
    return 0;
}

void SetTime(HANDLE file, uint64_t fileTime) {
    // FILETIME takes the low word first. A zero time means none was stored, and the file keeps the
    // time of its writing.
    const FILETIME time = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    if (fileTime != 0) SetFileTime(file, nullptr, nullptr, &time);
}

// The files stored once for two names get their second name, from the file already checked.
DWORD MakeCopies(const ArchiveIndex& index, const std::wstring& folder) {
    // Runs only after every stream has been written, because each copy is made from a file already
    // on disk. For such an entry, offset holds the position of the original in the same entry
    // list.
    for (const ArchiveEntry& entry : index.entries) {
        if (entry.stream != kCopyOfEntry) continue;
        const std::wstring relative = Widen(entry.path);
        const std::wstring original = Widen(index.entries[static_cast<size_t>(entry.offset)].path);
        if (relative.empty() || original.empty()) return ERROR_INVALID_NAME;
        if (const DWORD error = MakeFoldersOnTheWay(folder, relative); error != 0) return error;
        const std::wstring path = folder + L'\\' + relative;
        // Fail-if-exists is TRUE, so a name already written is an error, not overwritten.
        if (!CopyFileW((folder + L'\\' + original).c_str(), path.c_str(), TRUE)) return GetLastError();
        // A failure to reopen the copy for its time is ignored; the copy stays.
        const UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) SetTime(file.get(), entry.fileTime);
    }
    return 0;
}

// What the workers share with the window that shows their progress.
struct Progress {
    // Added to by every worker without the lock; only the window reads it.
    std::atomic<uint64_t> written{0};
    // Set once before the workers start.
    uint64_t total = 0;
    // Guards current only.
    CRITICAL_SECTION lock;
    std::wstring current;
    // Set only from 0, by compare-exchange, so later failures never replace the first.
    std::atomic<DWORD> error{0};  // the first failure's Win32 error; ERROR_CRC for damaged content
};

// Writes one stream's entries as files of the private folder.
class FolderSink : public EntrySink {
public:
    // Each worker has its own sink and open file, and all sinks share one Progress.
    FolderSink(const std::wstring& folder, Progress& progress) : m_folder(folder), m_progress(progress) {}

    bool Begin(const ArchiveEntry& entry) override {
        // Once any worker has failed, no further file is started.
        if (m_progress.error != 0) return false;
        const std::wstring relative = Widen(entry.path);
        if (relative.empty()) return Fail(ERROR_INVALID_NAME);
        if (const DWORD error = MakeFoldersOnTheWay(m_folder, relative); error != 0) return Fail(error);
        const std::wstring path = m_folder + L'\\' + relative;
        // CREATE_NEW makes a path already written, such as a duplicate entry, fail instead of
        // overwriting. A share mode of 0 keeps the file closed to others while it is written.
        m_file.reset(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_file) return Fail(GetLastError());
        EnterCriticalSection(&m_progress.lock);
        m_progress.current = relative;
        LeaveCriticalSection(&m_progress.lock);
        return true;
    }

    // Returns false as soon as any worker has failed, so this stream stops too.
    bool Write(const uint8_t* bytes, size_t size) override {
        DWORD written = 0;
        if (!WriteFile(m_file.get(), bytes, static_cast<DWORD>(size), &written, nullptr) || written != size)
            return Fail(GetLastError());
        m_progress.written += size;
        return m_progress.error == 0;
    }

    bool End(const ArchiveEntry& entry, bool crcMatches) override {
        // The time is set before the handle is closed; the file is closed whatever the checksum.
        SetTime(m_file.get(), entry.fileTime);
        m_file.reset();
        // A checksum mismatch is recorded as ERROR_CRC, which Run reports as a damaged package.
        return crcMatches || Fail(ERROR_CRC);
    }

private:
    bool Fail(DWORD error) {
        DWORD none = 0;
        // A zero error becomes ERROR_WRITE_FAULT, so a nonzero error always marks a failure. The
        // return is always false, so callers can write return Fail(...).
        m_progress.error.compare_exchange_strong(none, error == 0 ? ERROR_WRITE_FAULT : error);
        return false;
    }

    std::wstring m_folder;
    Progress& m_progress;
    UniqueHandle m_file;
};

// One job is shared by every worker. nextStream hands out stream numbers, so each stream is
// decoded by exactly one worker.
struct Unpacking {
    const LocatedArchive* archive = nullptr;
    std::wstring folder;
    Progress progress;
    std::atomic<size_t> nextStream{0};
};

DWORD WINAPI UnpackStreams(void* parameter) {
    auto& job = *static_cast<Unpacking*>(parameter);
    FolderSink sink(job.folder, job.progress);
    // A worker takes numbers until they run out or any failure is recorded.
    for (size_t s; job.progress.error == 0 && (s = job.nextStream++) < job.archive->index.streams.size();) {
        const DecodeResult result = DecodeStream(*job.archive, s, sink);
        // Damaged and out-of-memory results become Win32 errors; a sink's failures are already
        // recorded by the sink.
        if (result == DecodeResult::Damaged) {
            DWORD none = 0;
            job.progress.error.compare_exchange_strong(none, ERROR_CRC);
        } else if (result == DecodeResult::OutOfMemory) {
            DWORD none = 0;
            job.progress.error.compare_exchange_strong(none, ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    // The outcome is read from progress.error, not from the thread's exit code.
    return 0;
}

// The small window that shows the unpacking when it takes a while.
class ProgressWindow {
public:
    ~ProgressWindow() {
        if (m_window) DestroyWindow(m_window);
    }
    // Sizes are given at 96 dpi and scaled by the screen's vertical dpi. For example, scaled(400)
    // is 600 at 144 dpi.
    void Show() {
        INITCOMMONCONTROLSEX controls = {};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_PROGRESS_CLASS;
        InitCommonControlsEx(&controls);
        const HDC screen = GetDC(nullptr);
        const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_WAIT);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = L"GltOneFileSetupProgress";
        RegisterClassW(&windowClass);
        RECT frame = {0, 0, scaled(400), scaled(96)};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        // Turns the wanted client size into the outer size, so the window is centred by its whole
        // frame.
        AdjustWindowRect(&frame, style, FALSE);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        m_window =
            CreateWindowExW(0, windowClass.lpszClassName, kCaption, style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                            windowClass.hInstance, nullptr);
        // Without a window the unpacking goes on, and Update does nothing.
        if (!m_window) return;
        // The close box does nothing: the unpacking finishes, then the setup asks its own questions.
        EnableMenuItem(GetSystemMenu(m_window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        HWND title = CreateWindowExW(0, L"STATIC", kPreparing, WS_CHILD | WS_VISIBLE, scaled(14), scaled(12),
                                     scaled(372), scaled(18), m_window, nullptr, nullptr, nullptr);
        m_file = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_PATHELLIPSIS, scaled(14), scaled(34),
                                 scaled(372), scaled(18), m_window, nullptr, nullptr, nullptr);
        m_bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, scaled(14), scaled(60), scaled(372),
                                scaled(18), m_window, nullptr, nullptr, nullptr);
        for (HWND control : {title, m_file}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // A range of 0 to 1000 gives steps of a tenth of a percent.
        SendMessageW(m_bar, PBM_SETRANGE32, 0, 1000);
        ShowWindow(m_window, SW_SHOWNORMAL);
        UpdateWindow(m_window);
    }
    bool Shown() const { return m_window != nullptr; }
    void Update(Progress& progress) {
        if (!m_window) return;
        // At least 1, so an empty archive divides safely. For example, 250 MB written of 1000 MB
        // sets the bar to 250.
        const uint64_t total = std::max<uint64_t>(progress.total, 1);
        SendMessageW(m_bar, PBM_SETPOS, static_cast<WPARAM>(progress.written * 1000 / total), 0);
        EnterCriticalSection(&progress.lock);
        // The name is copied under the lock because a worker may replace it at any moment.
        const std::wstring current = progress.current;
        LeaveCriticalSection(&progress.lock);
        // The text is set only when the name changes, not on every 50 ms tick.
        if (current != m_shown) {
            SetWindowTextW(m_file, current.c_str());
            m_shown = current;
        }
    }

private:
    HWND m_window = nullptr;
    HWND m_file = nullptr;
    HWND m_bar = nullptr;
    std::wstring m_shown;
};

// Empties the queue so the window paints and moves while the main thread waits.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs the workers on all cores the memory budget allows; shows the window after a while.
DWORD Unpack(const LocatedArchive& archive, const std::wstring& folder) {
    Unpacking job;
    job.archive = &archive;
    job.folder = folder;
    job.progress.total = archive.header.unpackedBytes;
    // Initialised before any worker starts, because workers take the lock in Begin.
    InitializeCriticalSection(&job.progress.lock);

    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    // A stream's dictionary is taken as its unpacked size, capped at 64 MiB. For example, a 64 MiB
    // stream allows 192 / 64 = 3 workers, and streams of at most 10 MiB allow 19.
    uint64_t largestDictionary = 1;
    for (const auto& s : archive.index.streams)
        largestDictionary = std::max<uint64_t>(largestDictionary, std::min<uint64_t>(s.unpackedBytes, 64u << 20));
    const size_t byMemory = static_cast<size_t>(std::max<uint64_t>(1, kDecodeMemoryBudget / largestDictionary));
    // The worker count is the smallest of the cores, the streams and the memory limit, and at
    // least 1. With no streams, one worker starts and finds nothing to do.
    const size_t workers = std::max<size_t>(
        1, std::min({static_cast<size_t>(system.dwNumberOfProcessors), archive.index.streams.size(), byMemory}));

    std::vector<UniqueHandle> threads;
    std::vector<HANDLE> waits;
    for (size_t i = 0; i < workers; ++i) {
        // If a thread cannot start, its error is recorded and no more are started. Workers already
        // running see the error and stop.
        UniqueHandle thread(CreateThread(nullptr, 0, UnpackStreams, &job, 0, nullptr));
        if (!thread) {
            DWORD none = 0;
            job.progress.error.compare_exchange_strong(none, GetLastError());
            break;
        }
        waits.push_back(thread.get());
        threads.push_back(std::move(thread));
    }
    ProgressWindow window;
    const DWORD started = GetTickCount();
    // Waits for the workers in order, 50 ms at a time. Between waits it pumps messages, shows the
    // window after the delay unless quiet, and refreshes it. The unsigned tick difference stays
    // right across a wrap.
    for (size_t done = 0; done < waits.size();) {
        // One worker at a time: waiting for all of them at once would also wait for input.
        if (MsgWaitForMultipleObjects(1, &waits[done], FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) {
            ++done;
            continue;
        }
        PumpMessages();
        if (!g_quiet && !window.Shown() && done < waits.size() && GetTickCount() - started >= kProgressDelayMs)
            window.Show();
        window.Update(job.progress);
    }
    // Deleted only after every worker has ended, since all of them used it.
    DeleteCriticalSection(&job.progress.lock);
    // The copies are made only when no worker failed; otherwise the first error is returned.
    return job.progress.error != 0 ? job.progress.error.load() : MakeCopies(archive.index, folder);
}

// Removes the private folder and what it holds; what is still in use goes at the next restart.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = folder + L"\\*";
    // An empty or unreadable folder skips straight to removing the folder itself.
    const FindHandle search(FindFirstFileW(pattern.c_str(), &data));
    if (search) {
        do {
            const std::wstring name = data.cFileName;
            // The folder's own entry and its parent's are never removed.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L'\\' + name;
            const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A link is removed itself, never followed.
            if (isFolder && !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(path);
                continue;
            }
            // A read-only file would refuse deletion.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            bool removed = isFolder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
            // The setup's own image may stay mapped a moment after its end: short waits first,
            // about three seconds in all.
            for (DWORD wait = 10; !removed && wait <= 1280; wait *= 2) {
                Sleep(wait);
                removed = isFolder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
            }
            if (!removed) MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        } while (FindNextFileW(search.get(), &data));
    }
    // The folder is removed after its contents; if anything inside remained, its removal is
    // scheduled as well.
    if (!RemoveDirectoryW(folder.c_str())) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// A new folder only administrators may change, with a name nobody can guess.
std::wstring MakePrivateFolder(DWORD& error) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // The error stays ERROR_PATH_NOT_FOUND for a missing temporary path or failed randomness.
    error = ERROR_PATH_NOT_FOUND;
    // A result larger than the buffer is the size it would need, which is treated as no path at
    // all.
    if (length == 0 || length > MAX_PATH) return {};
    // Only a name clash leads to another try, up to eight; any other error ends the search with
    // that error.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring random = RandomHex(16);
        if (random.empty()) return {};
        const std::wstring folder = WithTrailingSeparator(std::wstring(temp, length)) + kFolderPrefix + random;
        if (CreateProtectedFolder(folder)) return folder;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// Used for the free-space check and in messages; empty when the temporary path cannot be had.
std::wstring TempFolderForMessages() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(temp, length);
}

// The steps run in order: map this file, locate the archive, check space, make the folder, unpack,
// start the setup, wait for it, remove the folder, return its code. Each failure before the setup
// starts maps to its own exit code.
int Run() {
    const std::wstring self = ModulePath();
    // Nobody may change this file while it is read and checked.
    const UniqueHandle file(self.empty() ? INVALID_HANDLE_VALUE
                                         : CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    // A size of zero, or one that a size_t cannot hold, cannot be mapped and searched whole.
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        static_cast<uint64_t>(size.QuadPart) > SIZE_MAX) {
        Say(kDamaged);
        return kExitPackageDamaged;
    }
    // Zero sizes map the whole file, read-only.
    const UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    const MappedView view(mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
    if (!view) {
        Say(kDamaged);
        return kExitPackageDamaged;
    }
    LocatedArchive archive;
    if (LocateArchive(static_cast<const uint8_t*>(view.get()), static_cast<size_t>(size.QuadPart), archive) !=
        ArchiveProblem::None) {
        Say(kDamaged);
        return kExitPackageDamaged;
    }

    const std::wstring temp = TempFolderForMessages();
    ULARGE_INTEGER available = {};
    // Room for every file (the copies too), and for each one's last cluster.
    uint64_t needed = 1u << 20;
    for (const ArchiveEntry& entry : archive.index.entries) needed += entry.size + 4096;
    // When the temporary path or its free space is unknown, the check is skipped and the unpacking
    // simply tries.
    if (!temp.empty() && GetDiskFreeSpaceExW(temp.c_str(), &available, nullptr, nullptr) &&
        available.QuadPart < needed) {
        Say(kNoSpace, static_cast<unsigned long>(needed >> 20) + 1, temp.c_str());
        return kExitDiskFull;
    }

    DWORD error = 0;
    const std::wstring folder = MakePrivateFolder(error);
    if (folder.empty()) {
        // Names the temporary folder, since the private one was never made.
        Say(kCannotUnpack, temp.c_str(), error);
        return kExitNotPerformed;
    }
    error = Unpack(archive, folder);
    // The partly unpacked folder is removed before any message. The disk-full message repeats the
    // earlier estimate.
    if (error != 0) {
        RemoveTree(folder);
        if (error == ERROR_CRC) {
            Say(kDamaged);
            return kExitPackageDamaged;
        }
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
            Say(kNoSpace, static_cast<unsigned long>(needed >> 20) + 1, temp.c_str());
            return kExitDiskFull;
        }
        // Other errors name the private folder and give the Win32 error number.
        Say(kCannotUnpack, folder.c_str(), error);
        return kExitNotPerformed;
    }

    // The setup finds its settings beside this file through "sfxname".
    SetEnvironmentVariableW(L"sfxname", self.c_str());
    // The setup is expected at the top of the unpacked folder as setup.exe.
    const std::wstring setup = folder + L"\\setup.exe";
    std::wstring commandLine = L"\"" + setup + L"\"";
    const std::wstring tail = CommandLineTail();
    // A space is added only when the tail does not already start with a blank. For example,
    // "x.exe"-s leaves the tail "-s", and the result is "...\setup.exe" -s.
    if (!tail.empty() && tail[0] != L' ' && tail[0] != L'\t') commandLine += L' ';
    commandLine += tail;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // CreateProcessW needs a writable command line, hence data(). The setup runs in the private
    // folder, inherits no handles, and gets this process's environment, sfxname included.
    if (!CreateProcessW(setup.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &started)) {
        error = GetLastError();
        RemoveTree(folder);
        Say(kCannotStart, error);
        return kExitNotPerformed;
    }
    // Both handles are owned here only so that they are closed.
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    // No messages are pumped here; the progress window was destroyed when Unpack returned.
    WaitForSingleObject(process.get(), INFINITE);
    // Starts at kExitNotPerformed, the value returned if no exit code is read.
    DWORD exitCode = static_cast<DWORD>(kExitNotPerformed);
    GetExitCodeProcess(process.get(), &exitCode);
    // RemoveTree's retries allow for the setup's image still being mapped just after it ends.
    RemoveTree(folder);
    return static_cast<int>(exitCode);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything can load a library: from here on only the system folder is searched.
    RestrictLibrarySearch();
    // Decided before Run, so even the first message obeys it.
    g_quiet = AskedForQuiet();
    return Run();
}
