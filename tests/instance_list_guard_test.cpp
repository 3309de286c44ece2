// Any program of the session can open the instance list's mutex and section by their names:
// one that squats on them must neither hang the setup nor make it read outside the list.
#include "instances/instance_list.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

std::wstring UniqueListName() {
    static int counter = 0;
    return L"GlintoraTests.Guard." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++counter);
}

// Another thread owns the mutex, as another process would, until the test ends.
class HeldMutex {
public:
    explicit HeldMutex(const std::wstring& listName) {
        m_owner = std::async(std::launch::async, [this, listName] {
            HANDLE mutex =
                CreateMutexW(nullptr, TRUE, (L"Local\\COXInstanceManager_InstanceList_Mutex_" + listName).c_str());
            m_taken.set_value(mutex != nullptr);
            m_release.get_future().wait();
            if (mutex) {
                ReleaseMutex(mutex);
                CloseHandle(mutex);
            }
        });
    }
    ~HeldMutex() {
        m_release.set_value();
        m_owner.wait();
    }
    bool Taken() { return m_takenFuture.get(); }

private:
    std::promise<bool> m_taken;
    std::future<bool> m_takenFuture = m_taken.get_future();
    std::promise<void> m_release;
    std::future<void> m_owner;
};

TEST(InstanceListGuard, AHeldMutexCostsOneTimeOutAndTheListCountsAsEmpty) {
    const std::wstring name = UniqueListName();
    HeldMutex held(name);
    ASSERT_TRUE(held.Taken());

    const auto start = std::chrono::steady_clock::now();
    COXInstanceManager list(name, 1024, true);
    std::vector<DWORD> ids;
    EXPECT_EQ(list.GetInstanceCount(), 0);
    EXPECT_FALSE(list.GetInstanceList(ids));
    EXPECT_FALSE(list.AddInstance(1234));
    EXPECT_FALSE(list.RemoveInstance(GetCurrentProcessId()));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // One wait for the whole run, not one per call.
    EXPECT_GE(took.count(), static_cast<long long>(COXInstanceManager::kListMutexTimeoutMs) - 100);
    EXPECT_LT(took.count(), static_cast<long long>(COXInstanceManager::kListMutexTimeoutMs) * 2);
}

// Made beforehand with a size smaller than the list, the section is never read or written: a
// count it claims leads nowhere.
TEST(InstanceListGuard, ASectionSmallerThanTheListIsNotRead) {
    const std::wstring name = UniqueListName();
    HANDLE small = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                      (L"Local\\COXInstanceManager_FileMap_" + name).c_str());
    ASSERT_NE(small, nullptr);
    if (void* view = MapViewOfFile(small, FILE_MAP_WRITE, 0, 0, 16)) {
        static_cast<LONG*>(view)[1] = 1000;  // the count
        UnmapViewOfFile(view);
    }
    {
        COXInstanceManager list(name, 1024, true);
        std::vector<DWORD> ids;
        EXPECT_EQ(list.GetInstanceCount(), 0);
        EXPECT_FALSE(list.GetInstanceList(ids));
        EXPECT_TRUE(ids.empty());
        EXPECT_FALSE(list.AddInstance(1234));
    }
    CloseHandle(small);
}

}  // namespace
