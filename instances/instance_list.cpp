/*
 * Keeps a list of process IDs in a named, session-local shared section guarded by a named mutex,
 * so every process using the same application name sees one list. The constructor creates or opens
 * the mutexes and the section, and sizes it to the allocation granularity. It zeroes the list only
 * when it made the section itself, and may add the calling process; the destructor removes it.
 * Every list access goes through InsideFrame, which maps a view, waits for the mutex, runs the
 * work and releases it. Adding or removing an ID posts a message carrying that ID to the main
 * window of each other listed instance.
 */
#include "instances/instance_list.h"

#include "product/product_names.h"

#include <cwchar>

GLT_IMPLEMENT_RUNTIME_CLASS(COXInstanceManager, CObject)

struct COXInstanceManager::ListWords {
    LONG firstWord;
    LONG count;
    DWORD entries[kMaxInstances];
};
// These checks bind the struct to the published offsets, so a change to its fields stops the build
// instead of silently disagreeing with the shared layout.
static_assert(offsetof(COXInstanceManager::ListWords, count) == COXInstanceManager::kCountOffset);
static_assert(offsetof(COXInstanceManager::ListWords, entries) == COXInstanceManager::kEntriesOffset);
static_assert(sizeof(COXInstanceManager::ListWords) == COXInstanceManager::kListBytes);

namespace {

// Rounds up to a multiple: 4008 with granularity 65536 gives 65536; 0 stays 0, and granularity 0
// returns size unchanged.
DWORD RoundUp(DWORD size, DWORD granularity) {
    if (granularity == 0) return size;
    return (size + granularity - 1) / granularity * granularity;
}

// Any process of the session can write the section: a count outside 0..1000 must never make
// us read or write outside the list.
int ClampedCount(LONG count) {
    // For example, -5 gives 0 and 1200 gives 1000.
    if (count < 0) return 0;
    if (count > COXInstanceManager::kMaxInstances) return COXInstanceManager::kMaxInstances;
    return static_cast<int>(count);
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// Skips windows of other processes, owned windows, tool windows and the two helper titles; the
// first window whose title starts with kWindowTitlePrefix is kept, and returning FALSE stops the
// enumeration.
BOOL CALLBACK TestWindow(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<WindowSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner != search->processId) return TRUE;
    if (GetWindow(hwnd, GW_OWNER) != nullptr) return TRUE;
    if (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
    wchar_t title[512] = {};
    GetWindowTextW(hwnd, title, 512);
    if (wcscmp(title, L"DDE Server Window") == 0 || wcscmp(title, L"OleMainThreadWndName") == 0) return TRUE;
    size_t prefix = wcslen(product::kWindowTitlePrefix);
    if (wcsncmp(title, product::kWindowTitlePrefix, prefix) != 0) return TRUE;
    search->found = hwnd;
    return FALSE;
}

// The view covers the whole list: a section made beforehand, smaller than the list, is not read.
bool HoldsTheList(const void* view) {
    // RegionSize is measured from the view's base, so it tells how much of the section lies behind
    // the view.
    MEMORY_BASIC_INFORMATION region = {};
    return VirtualQuery(view, &region, sizeof region) == sizeof region &&
           region.RegionSize >= COXInstanceManager::kListBytes;
}

}  // namespace

COXInstanceManager::COXInstanceManager(const std::wstring& applicationName, DWORD additionalDataSize, bool registerSelf)
    : m_applicationName(applicationName) {
    m_listMutex.reset(
        CreateMutexW(nullptr, FALSE, (L"Local\\COXInstanceManager_InstanceList_Mutex_" + m_applicationName).c_str()));
    m_additionalMutex.reset(
        CreateMutexW(nullptr, FALSE, (L"Local\\COXInstanceManager_Additional_Mutex_" + m_applicationName).c_str()));

    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    // Rounding the list region keeps the additional data starting at an offset where a view can be
    // mapped.
    m_listRegionSize = RoundUp(kListBytes, info.dwAllocationGranularity);
    m_additionalDataSize = RoundUp(additionalDataSize, info.dwAllocationGranularity);

    m_section.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                       m_listRegionSize + m_additionalDataSize,
                                       (L"Local\\COXInstanceManager_FileMap_" + m_applicationName).c_str()));
    // Read right after the creation call: only the process that made the section initialises the
    // list; if creation failed, m_section is empty and InsideFrame refuses the work.
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
        InsideFrame(
            [](ListWords* list) {
                list->firstWord = 1;
                list->count = 0;
                for (DWORD& entry : list->entries) entry = 0;
                return true;
            },
            false);
    }
    if (registerSelf) AddInstance(GetCurrentProcessId());
}

// Called even when the process was never registered; RemoveInstance then finds nothing and returns
// false.
COXInstanceManager::~COXInstanceManager() { RemoveInstance(GetCurrentProcessId()); }

template <class Work, class Result>
Result COXInstanceManager::InsideFrame(Work work, Result failure) {
    // Once a time-out has set m_listUnavailable, every later call returns failure at once without
    // waiting again.
    if (!m_section || !m_listMutex || m_listUnavailable) return failure;
    const MappedView view(MapViewOfFile(m_section.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, m_listRegionSize));
    if (!view || !HoldsTheList(view.get())) return failure;
    // An owner that ended while holding the mutex leaves it abandoned: the list is still ours.
    // Any program of the session can hold it for ever: after the time-out the list counts as
    // empty for the rest of the run, which goes on without it.
    const DWORD wait = WaitForSingleObject(m_listMutex.get(), kListMutexTimeoutMs);
    if (wait == WAIT_TIMEOUT) m_listUnavailable = true;
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return failure;
    m_listView = view.get();
    Result result = work(static_cast<ListWords*>(view.get()));
    m_listView = nullptr;
    ReleaseMutex(m_listMutex.get());
    return result;
}

// A failure also gives 0, the same as an empty list.
int COXInstanceManager::GetInstanceCount() {
    return InsideFrame([](ListWords* list) { return ClampedCount(list->count); }, 0);
}

// On failure the caller's vector is left as it was.
bool COXInstanceManager::GetInstanceList(std::vector<DWORD>& list) {
    return InsideFrame(
        [&list](ListWords* words) {
            int count = ClampedCount(words->count);
            list.assign(words->entries, words->entries + count);
            return true;
        },
        false);
}

// Fails when the list is full; the new ID is appended even if already listed, and it is announced
// only to the instances listed before it.
bool COXInstanceManager::AddInstance(DWORD processId) {
    return InsideFrame(
        [processId](ListWords* list) {
            int count = ClampedCount(list->count);
            if (count >= kMaxInstances) return false;
            for (int i = 0; i < count; ++i)
                if (HWND window = FindInstanceWindow(list->entries[i]))
                    PostMessageW(window, InstanceAddedMessage, 0, static_cast<LPARAM>(processId));
            list->entries[count] = processId;
            list->count = count + 1;
            return true;
        },
        false);
}

// Only the first match is removed and the rest shift down: removing 20 from 10, 20, 30 leaves 10,
// 30 with the freed slot set to 0 and count 2; the remaining instances are then told.
bool COXInstanceManager::RemoveInstance(DWORD processId) {
    return InsideFrame(
        [processId](ListWords* list) {
            int count = ClampedCount(list->count);
            int found = -1;
            for (int i = 0; i < count && found < 0; ++i)
                if (list->entries[i] == processId) found = i;
            if (found < 0) return false;
            for (int i = found; i + 1 < count; ++i) list->entries[i] = list->entries[i + 1];
            list->entries[count - 1] = 0;
            list->count = count - 1;
            for (int i = 0; i < count - 1; ++i)
                if (HWND window = FindInstanceWindow(list->entries[i]))
                    PostMessageW(window, InstanceRemovedMessage, 0, static_cast<LPARAM>(processId));
            return true;
        },
        false);
}

// Returns null when no window of the process passes TestWindow.
HWND COXInstanceManager::FindInstanceWindow(DWORD processId) {
    WindowSearch search{processId, nullptr};
    EnumWindows(TestWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
