// The shared instance list inside one process, each test with a list of its own name, read
// and written also directly through the section as another process would.
#include "instances/instance_list.h"
#include "instances/close_running_instances.h"

#include "support/raw_instance_list.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <thread>

namespace {

using glt::test::RawInstanceList;

// Combines the running test's name, the process ID and a per-process counter, so each test (and
// each looped case) gets its own section and mutex. The test name is narrow and is widened one
// char at a time.
std::wstring UniqueListName() {
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return L"GlintoraTests." + std::wstring(info->name(), info->name() + strlen(info->name())) + L"." +
           std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

// Expected region sizes come from the machine's allocation granularity rather than a fixed 65536.
DWORD Granularity() {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

// Top-level windows of the test process, destroyed at the end.
class Windows {
public:
    // Registers the class with each construction; if the class already exists, registration fails
    // but the existing class stays usable for Make.
    Windows() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GltListTestWindow";
        RegisterClassW(&wc);
    }
    // Destroys windows in reverse creation order, so an owned window made after its owner goes
    // before the owner.
    ~Windows() {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) DestroyWindow(*it);
    }
    HWND Make(const wchar_t* title, DWORD exStyle = 0, HWND owner = nullptr) {
        // Windows have no WS_VISIBLE, so they are never shown. An owner makes an owned top-level
        // window, not a child.
        HWND w = CreateWindowExW(exStyle, L"GltListTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, owner,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        m_made.push_back(w);
        return w;
    }

private:
    std::vector<HWND> m_made;
};

// The instance messages that reached a window, in order.
std::vector<std::pair<UINT, LPARAM>> DrainInstanceMessages(HWND window) {
    std::vector<std::pair<UINT, LPARAM>> got;
    MSG msg;
    // Removes every queued message for the window and keeps only instance messages. Their lParam
    // carries the process ID, as in {InstanceAddedMessage, 4242}.
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
        if (msg.message == InstanceAddedMessage || msg.message == InstanceRemovedMessage)
            got.emplace_back(msg.message, msg.lParam);
    return got;
}

TEST(InstanceList, FirstProcessCreatesAnInitialisedListAndRegisters) {
    const std::wstring name = UniqueListName();
    COXInstanceManager list(name, 1024, true);
    RawInstanceList raw(name);
    ASSERT_TRUE(raw.ok());
    // A first word of 1 marks the list as initialised by the process that created the section.
    EXPECT_EQ(raw.FirstWord(), 1);
    EXPECT_EQ(raw.Count(), 1);
    EXPECT_EQ(raw.Entry(0), GetCurrentProcessId());
    // All 999 slots after the creator's own entry must be zero.
    for (int i = 1; i < 1000; ++i) ASSERT_EQ(raw.Entry(i), 0u) << i;
    // Both regions are whole multiples of the allocation granularity (65536 here): 4008 and
    // 1024 bytes make a section of two granules.
    const DWORD g = Granularity();
    // 4008 bytes are two LONG words (first word and count) plus 1000 DWORD entries. With g =
    // 65536, (4008 + 65535) / 65536 * 65536 = 65536.
    EXPECT_EQ(list.ListRegionSize(), (4008 + g - 1) / g * g);
    EXPECT_EQ(list.AdditionalDataSize(), (1024 + g - 1) / g * g);
    EXPECT_EQ(raw.SectionSize(), SIZE_T(list.ListRegionSize()) + list.AdditionalDataSize());
    EXPECT_TRUE(list.IsKindOf(GLT_RUNTIME_CLASS(COXInstanceManager)));
    EXPECT_TRUE(list.IsKindOf(GLT_RUNTIME_CLASS(CObject)));
    EXPECT_STREQ(list.GetRuntimeClass()->m_lpszClassName, "COXInstanceManager");
}

TEST(InstanceList, DestructionLeavesTheList) {
    const std::wstring name = UniqueListName();
    // A false third argument builds the list without adding this process, as the exact entries in
    // later tests show.
    COXInstanceManager keeper(name, 1024, false);  // keeps the section alive
    RawInstanceList raw(name);
    raw.Reset({11, 22});
    {
        COXInstanceManager list(name, 1024, true);
        EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{11, 22, GetCurrentProcessId()}));
        EXPECT_EQ(raw.FirstWord(), 1);  // an existing list is used as it is, not initialised again
    }
    EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{11, 22}));
    // The destructor zeroes the slot it vacated, not just the count.
    EXPECT_EQ(raw.Entry(2), 0u);
}

TEST(InstanceList, RemovingShiftsTheRestAndClearsTheFreedEntry) {
    const std::wstring name = UniqueListName();
    COXInstanceManager list(name, 1024, false);
    RawInstanceList raw(name);
    for (DWORD id : {11u, 22u, 33u}) ASSERT_TRUE(list.AddInstance(id));
    // Trace: the adds write entries 0..3, so the raw list becomes {11, 22, 33, 22}.
    ASSERT_TRUE(list.AddInstance(22));  // a duplicate is appended like any other
    EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{11, 22, 33, 22}));

    // Removing entry 0 shifts 22, 33, 22 down one place and zeroes slot 3.
    EXPECT_TRUE(list.RemoveInstance(11));  // entry 0
    EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{22, 33, 22}));
    EXPECT_EQ(raw.Entry(3), 0u);
    EXPECT_TRUE(list.RemoveInstance(22));  // only the first of two
    EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{33, 22}));
    EXPECT_EQ(raw.Entry(2), 0u);
    EXPECT_FALSE(list.RemoveInstance(99));
    EXPECT_EQ(raw.Entries(), (std::vector<DWORD>{33, 22}));

    // GetInstanceList replaces the vector's old contents rather than appending to them.
    std::vector<DWORD> copy{7, 7, 7, 7, 7};
    ASSERT_TRUE(list.GetInstanceList(copy));
    EXPECT_EQ(copy, (std::vector<DWORD>{33, 22}));
    EXPECT_EQ(list.GetInstanceCount(), 2);
}

TEST(InstanceList, AFullListRefusesThe1001st) {
    const std::wstring name = UniqueListName();
    COXInstanceManager list(name, 1024, false);
    RawInstanceList raw(name);
    std::vector<DWORD> ids;
    // 999 raw entries plus one add reach exactly the 1000-entry capacity, so the next add is
    // refused and the count stays 1000.
    for (DWORD i = 0; i < 999; ++i) ids.push_back(0x7F000000u + i * 4);
    raw.Reset(ids);
    EXPECT_TRUE(list.AddInstance(5));
    EXPECT_EQ(list.GetInstanceCount(), 1000);
    EXPECT_FALSE(list.AddInstance(6));
    EXPECT_EQ(raw.Count(), 1000);
    EXPECT_EQ(raw.Entry(999), 5u);
}

// Any process can write the count: it is clamped to 0..1000 and never leads outside the list.
TEST(InstanceList, ACorruptCountIsClamped) {
    // count is written raw; seen is what GetInstanceCount reports after clamping. For -7, seen is
    // 0, so the add writes entry 0 and the count becomes 1. For 1001, seen is 1000, so the add is
    // refused and the raw count stays 1001.
    struct Case {
        LONG count;
        int seen;
        bool addAccepted;
        LONG countAfterAdd;
    } cases[] = {
        {-7, 0, true, 1},
        {INT_MIN, 0, true, 1},
        {1001, 1000, false, 1001},
        {0x7FFFFFFF, 1000, false, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const std::wstring name = UniqueListName();
        COXInstanceManager list(name, 1024, false);
        RawInstanceList raw(name);
        // Every slot is filled, so a read clamped to 1000 still returns real values.
        for (int i = 0; i < 1000; ++i) raw.SetEntry(i, 0x7E000000u + DWORD(i) * 4);
        raw.SetCount(c.count);
        EXPECT_EQ(list.GetInstanceCount(), c.seen);
        std::vector<DWORD> copy;
        ASSERT_TRUE(list.GetInstanceList(copy));
        EXPECT_EQ(copy.size(), size_t(c.seen));
        EXPECT_EQ(list.AddInstance(42), c.addAccepted);
        EXPECT_EQ(raw.Count(), c.countAfterAdd);
        if (c.addAccepted) {
            EXPECT_EQ(raw.Entry(0), 42u);
        }
        // The last entry within the list can still be found and removed.
        if (c.seen == 1000) {
            // The stored count after removal is the clamped count minus one. That gives 999 even
            // when the raw count was 0x7FFFFFFF.
            EXPECT_TRUE(list.RemoveInstance(0x7E000000u + 999 * 4));
            EXPECT_EQ(raw.Count(), 999);
            EXPECT_EQ(raw.Entry(999), 0u);
        }
    }
}

TEST(InstanceList, AnAbandonedMutexCountsAsAcquired) {
    const std::wstring name = UniqueListName();
    COXInstanceManager list(name, 1024, false);
    std::thread([&] {
        HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\COXInstanceManager_InstanceList_Mutex_" + name).c_str());
        ASSERT_NE(m, nullptr);
        // The thread exits still owning the mutex, which makes it abandoned. The next wait then
        // reports WAIT_ABANDONED instead of blocking.
        ASSERT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
        CloseHandle(m);  // the thread ends still owning it
    }).join();
    // Runs on another thread with a 10-second limit, so a list that never returns fails the test
    // instead of stalling the run.
    auto added = std::async(std::launch::async, [&] { return list.AddInstance(77); });
    ASSERT_EQ(added.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the list hangs";
    EXPECT_TRUE(added.get());
    EXPECT_EQ(list.GetInstanceCount(), 1);
}

TEST(InstanceList, ASectionThatCannotBeCreatedActsAsAnEmptyList) {
    const std::wstring name = UniqueListName();
    // Another kind of object already holds the section's name.
    HANDLE squatter = CreateMutexW(nullptr, FALSE, (L"Local\\COXInstanceManager_FileMap_" + name).c_str());
    ASSERT_NE(squatter, nullptr);
    {
        COXInstanceManager list(name, 1024, true);
        EXPECT_EQ(list.GetInstanceCount(), 0);
        std::vector<DWORD> copy{1, 2};
        EXPECT_FALSE(list.GetInstanceList(copy));
        // On failure the caller's vector is left exactly as it was.
        EXPECT_EQ(copy, (std::vector<DWORD>{1, 2}));
        EXPECT_FALSE(list.AddInstance(5));
        EXPECT_FALSE(list.RemoveInstance(5));
        CloseRunningInstances(list, 5);  // nothing to walk, nothing happens
    }
    CloseHandle(squatter);
}

TEST(InstanceList, ArrivalsAndDeparturesAreAnnouncedToListedWindows) {
    const std::wstring name = UniqueListName();
    Windows windows;
    // The title starts with "Glintora", so FindInstanceWindow resolves the test process's entry to
    // this window.
    HWND mine = windows.Make(L"Glintora (test instance)");
    COXInstanceManager list(name, 1024, true);  // the test process is entry 0
    // Discards any messages queued while the list was built, so only the adds below are counted.
    DrainInstanceMessages(mine);

    ASSERT_TRUE(list.AddInstance(4242));
    ASSERT_TRUE(list.AddInstance(4343));
    EXPECT_EQ(DrainInstanceMessages(mine),
              (std::vector<std::pair<UINT, LPARAM>>{{InstanceAddedMessage, 4242}, {InstanceAddedMessage, 4343}}));
    ASSERT_TRUE(list.RemoveInstance(4242));
    EXPECT_EQ(DrainInstanceMessages(mine), (std::vector<std::pair<UINT, LPARAM>>{{InstanceRemovedMessage, 4242}}));
    // Nothing is posted for an ID that is not listed, nor to the departing instance itself.
    EXPECT_FALSE(list.RemoveInstance(4242));
    // The test process is now the only listed instance and is the one leaving, so no window
    // receives a message.
    ASSERT_TRUE(list.RemoveInstance(GetCurrentProcessId()));
    EXPECT_TRUE(DrainInstanceMessages(mine).empty());
}

TEST(InstanceList, FindInstanceWindowTakesOnlyTheMainWindow) {
    Windows windows;
    HWND anchor = windows.Make(L"Plain anchor");
    // Each of these decoys is rejected. The first is owned and the second is a tool window. The
    // third does not match because the title check is case-sensitive. The last two lack the
    // prefix.
    windows.Make(L"Glintora owned", 0, anchor);
    windows.Make(L"Glintora tool", WS_EX_TOOLWINDOW);
    windows.Make(L"glintora lower case");
    windows.Make(L"OleMainThreadWndName");
    windows.Make(L"DDE Server Window");
    EXPECT_EQ(COXInstanceManager::FindInstanceWindow(GetCurrentProcessId()), nullptr);

    HWND main = windows.Make(L"Glintora 7 - capture");
    EXPECT_EQ(COXInstanceManager::FindInstanceWindow(GetCurrentProcessId()), main);
    // An ID with no windows at all yields nullptr.
    EXPECT_EQ(COXInstanceManager::FindInstanceWindow(0x7FFFFFF0u), nullptr);
}

}  // namespace
