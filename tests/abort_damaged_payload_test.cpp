// The stop on a damaged payload, in a copy of this program started as a child: the message box,
// the maker's site opened through the shell once the message has been read, the instance list
// left through the normal exit, and the exit code.
#include "app/install_driver.h"
#include "framework/message_box.h"
#include "instances/instance_list.h"
#include "product/product_names.h"
#include "res/resource.h"

#include "support/command_recorder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using glt::test::ChildProcess;
using glt::test::MessageBoxAnswerer;
using glt::test::Narrow;
using glt::test::OwnPath;
using glt::test::Quote;
using glt::test::ReadRecord;
using glt::test::Record;
using glt::test::RecordedPid;
using glt::test::RecordedProcess;
using glt::test::Recorder;
using glt::test::ScopedVariable;
using glt::test::TempDir;
using glt::test::TestRegKey;

// The child half runs in a copy of this program started by the test below; it never reaches
// GoogleTest (see main at the end).
constexpr const wchar_t* kChildList = L"GLT_ABORT_LIST";        // instance list the child enters
constexpr const wchar_t* kChildClasses = L"GLT_ABORT_CLASSES";  // HKCU key that stands in for HKCR
constexpr const wchar_t* kChildHandler = L"GLT_ABORT_HANDLER";  // the http command registered there

std::wstring Environment(const wchar_t* name) {
    wchar_t buffer[2048] = {};
    DWORD n = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

// Exit codes of the child that say why it did not get as far as AbortDamagedPayload.
constexpr int kChildNoClasses = 70, kChildNoOverride = 71, kChildWrongHandler = 72;

int RunAbortChild() {
    // Like the setup's own list object: a static that only the normal exit takes away.
    static COXInstanceManager listed(Environment(kChildList), 1024, true);

    // The shell of this process sees the test's key as HKEY_CLASSES_ROOT, so "http" opens the
    // recorder and no browser of the host is ever reached.
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Environment(kChildClasses).c_str(), 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return kChildNoClasses;
    const LSTATUS overridden = RegOverridePredefKey(HKEY_CLASSES_ROOT, classes);
    RegCloseKey(classes);
    if (overridden != ERROR_SUCCESS) return kChildNoOverride;
    wchar_t command[1024] = {};
    DWORD bytes = sizeof command;
    if (RegGetValueW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr, RRF_RT_REG_SZ, nullptr, command,
                     &bytes) != ERROR_SUCCESS ||
        command != Environment(kChildHandler))
        return kChildWrongHandler;

    AbortDamagedPayload();
}

bool Listed(COXInstanceManager& list, DWORD pid) {
    std::vector<DWORD> ids;
    if (!list.GetInstanceList(ids)) return false;
    for (DWORD id : ids)
        if (id == pid) return true;
    return false;
}

TEST(AbortDamagedPayload, ShowsMessage18OpensTheMakersSiteAndExitsWithCode1) {
    TempDir dir;
    TestRegKey classes;
    const std::wstring handler = Quote(Recorder()) + L" " + Quote(dir.Path(L"opened.txt")) + L" \"%1\"";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(classes.root(), (classes.subkey() + L"\\http\\shell\\open\\command").c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(handler.c_str()),
                   static_cast<DWORD>((handler.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);

    const std::wstring listName = L"GlintoraTests.Abort." + std::to_wstring(GetCurrentProcessId());
    COXInstanceManager list(listName, 1024, false);  // keeps the list alive after the child is gone

    ChildProcess child;
    {
        // Set for as long as the child is being started.
        ScopedVariable listVariable(kChildList, listName);
        ScopedVariable classesVariable(kChildClasses, classes.subkey());
        ScopedVariable handlerVariable(kChildHandler, handler);
        ASSERT_TRUE(child.Start(Quote(OwnPath())));
    }
    MessageBoxAnswerer answerer(child.pid(), {});
    glt::test::WaitUntil([&] { return !answerer.Boxes().empty() || !child.Running(); }, 30000);
    ASSERT_FALSE(answerer.Boxes().empty()) << "no message box; the child's exit code: " << child.ExitCode();

    const glt::test::RecordedBox box = answerer.Boxes().front();
    EXPECT_EQ(Narrow(box.caption), "Glintora - Installation");
    EXPECT_EQ(Narrow(box.text), Narrow(LoadResString(IDS_DAMAGED_PAYLOAD)));
    EXPECT_NE(box.text.find(std::wstring(L"depuis ") + product::kMakerSite + L" et redémarrer"), std::wstring::npos);
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(Narrow(box.icon), "error");
    // The site opens only once the message has been read, and the setup is listed meanwhile.
    Sleep(300);
    EXPECT_FALSE(dir.Exists(L"opened.txt"));
    EXPECT_TRUE(Listed(list, child.pid()));

    answerer.AnswerLast(IDOK);
    ASSERT_TRUE(child.Wait(30000));
    EXPECT_EQ(child.ExitCode(), 1u);
    EXPECT_FALSE(Listed(list, child.pid())) << "the list entry stayed: the process did not end through the normal exit";
    EXPECT_EQ(list.GetInstanceCount(), 0);

    ASSERT_TRUE(glt::test::WaitUntil([&] { return dir.Exists(L"opened.txt"); }, 15000)) << "the site was not opened";
    const Record opened = ReadRecord(dir, L"opened.txt");
    EXPECT_EQ(opened.Args(), std::vector<std::wstring>{product::kMakerSite});
    RecordedProcess recorder(RecordedPid(opened));  // ends within moments; never left behind
}

}  // namespace

// Our own entry point, in place of GoogleTest's: a copy of this program started as the child of
// the damaged-payload test runs only its half and ends through AbortDamagedPayload.
int main(int argc, char** argv) {
    if (!Environment(kChildList).empty()) return RunAbortChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
