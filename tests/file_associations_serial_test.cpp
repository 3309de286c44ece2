// The uninstallation giving the image types back to what they were before the product claimed
// them, against the current user's FileExts key and HKEY_CLASSES_ROOT (serial: every key it
// touches is saved first and put back as it was), with the shell's notification observed.
#include "uninstall/uninstall_sequence.h"

#include "core/registry.h"

#include "support/registry_tree.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace glt::test;

// The shell's notifications of changed associations that reach this process.
class AssociationNotifications {
public:
    AssociationNotifications() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GlintoraTestsNotifications";
        RegisterClassW(&wc);
        m_window =
            CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SHChangeNotifyEntry everything = {nullptr, TRUE};
        m_id = SHChangeNotifyRegister(m_window, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ASSOCCHANGED, kMessage,
                                      1, &everything);
        m_count = 0;
    }
    ~AssociationNotifications() {
        if (m_id) SHChangeNotifyDeregister(m_id);
        if (m_window) DestroyWindow(m_window);
    }
    AssociationNotifications(const AssociationNotifications&) = delete;
    AssociationNotifications& operator=(const AssociationNotifications&) = delete;

    bool registered() const { return m_id != 0; }
    // How many arrived, with time for late ones to come in.
    int Take() {
        const ULONGLONG end = GetTickCount64() + 500;
        while (GetTickCount64() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
        return m_count.exchange(0);
    }

private:
    static constexpr UINT kMessage = WM_APP + 17;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
        if (message == kMessage && (static_cast<LONG>(lp) & SHCNE_ASSOCCHANGED)) ++m_count;
        return DefWindowProcW(hwnd, message, wp, lp);
    }
    static inline std::atomic<int> m_count{0};
    HWND m_window = nullptr;
    ULONG m_id = 0;
};

// What an extension's key holds of what the restore looks at; "-" for what is missing.
struct Association {
    const wchar_t* userChoice = L"-";  // "Progid" of its "UserChoice" subkey
    const wchar_t* examined = L"-";    // "Application" under FileExts, the default value under HKEY_CLASSES_ROOT
    const wchar_t* saved = L"-";       // "GlintrOld"
};

std::wstring Render(const Association& a) {
    return std::wstring(L"UserChoice=") + a.userChoice + L" examined=" + a.examined + L" GlintrOld=" + a.saved;
}

struct ExtensionCase {
    const wchar_t* extension;
    Association before;
    Association after;
};

struct AssociationRun {
    const char* name;
    DWORD major, minor;
    bool fileExtsRoot;  // else the per-user FileExts key does not exist
    std::vector<ExtensionCase> extensions;
    int notifications;
};

constexpr const wchar_t* kClaimed = L"Applications\\Glintr7.exe";

class FileAssociations : public ::testing::Test {
protected:
    static std::vector<RegPlace> SavedPlaces() {
        std::vector<RegPlace> places = {{HKEY_CURRENT_USER, kFileExtsKey}};
        // Under HKEY_CLASSES_ROOT only extensions that the prefix does not know of itself.
        for (const wchar_t* extension : kClassesExtensions) places.push_back({HKEY_CLASSES_ROOT, extension});
        return places;
    }

    void Prepare(const AssociationRun& run) {
        ASSERT_TRUE(m_saved.Clear());
        if (run.fileExtsRoot) {
            ASSERT_TRUE(MakeKey(HKEY_CURRENT_USER, kFileExtsKey));
        }
        for (const ExtensionCase& c : run.extensions) {
            const HKEY root = run.fileExtsRoot ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
            const std::wstring key = Key(run, c.extension);
            const wchar_t* examined = run.fileExtsRoot ? L"Application" : nullptr;
            ASSERT_TRUE(MakeKey(root, key));
            if (std::wstring(c.before.userChoice) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key + L"\\UserChoice", L"Progid", c.before.userChoice));
            }
            if (std::wstring(c.before.examined) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key, examined, c.before.examined));
            }
            if (std::wstring(c.before.saved) != L"-") {
                ASSERT_TRUE(WriteRegString(root, key, L"GlintrOld", c.before.saved));
            }
        }
    }

    static std::wstring Key(const AssociationRun& run, const wchar_t* extension) {
        return run.fileExtsRoot ? std::wstring(kFileExtsKey) + L"\\" + extension : std::wstring(extension);
    }

    static std::wstring Seen(const AssociationRun& run, const wchar_t* extension) {
        const HKEY root = run.fileExtsRoot ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
        const std::wstring key = Key(run, extension);
        const auto userChoice = ReadText(root, key + L"\\UserChoice", L"Progid");
        const auto examined = ReadText(root, key, run.fileExtsRoot ? L"Application" : nullptr);
        const auto saved = ReadText(root, key, L"GlintrOld");
        const std::wstring u = userChoice.value_or(L"-"), e = examined.value_or(L"-"), s = saved.value_or(L"-");
        return Render({u.c_str(), e.c_str(), s.c_str()});
    }

    void Check(const std::vector<AssociationRun>& runs) {
        AssociationNotifications notifications;
        ASSERT_TRUE(notifications.registered());
        // The observer must be able to see a notification at all, or its zero would prove nothing.
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        ASSERT_EQ(notifications.Take(), 1) << "the notification cannot be observed here";
        for (const AssociationRun& run : runs) {
            SCOPED_TRACE(run.name);
            Prepare(run);
            RestoreFileAssociations(run.major);
            for (const ExtensionCase& c : run.extensions)
                EXPECT_EQ(Narrow(Seen(run, c.extension)), Narrow(Render(c.after))) << Narrow(c.extension);
            EXPECT_EQ(notifications.Take(), run.notifications);
        }
    }

    static constexpr const wchar_t* kClassesExtensions[] = {L".cmp", L".wpg", L".j2k", L".dgl"};
    SavedRegTrees m_saved{SavedPlaces()};
};

TEST_F(FileAssociations, FromWindows6OnAUserChoiceOfTheProductGoesAndEverySavedChoice) {
    Check({
        {"Windows 7, FileExts",
         6,
         1,
         true,
         {
             {L".bmp", {kClaimed, L"-", L"PhotoViewer.dll"}, {L"-", L"-", L"-"}},
             {L".gif",
              {L"Applications\\OtherViewer.exe", L"-", L"old"},
              {L"Applications\\OtherViewer.exe", L"-", L"-"}},
             // Compared case-sensitively.
             {L".png", {L"applications\\glintr7.exe", L"-", L"-"}, {L"applications\\glintr7.exe", L"-", L"-"}},
             {L".jpg", {L"-", L"-", L"old"}, {L"-", L"-", L"-"}},
             // The value of earlier Windows is not looked at.
             {L".tif", {L"-", L"Glintr7.exe", L"-"}, {L"-", L"Glintr7.exe", L"-"}},
             // Not one of the image types.
             {L".txt", {kClaimed, L"-", L"old"}, {kClaimed, L"-", L"old"}},
         },
         1},
        {"Windows 10, nothing claimed: saved choices go, and the shell is not told",
         10,
         0,
         true,
         {
             {L".gif",
              {L"Applications\\OtherViewer.exe", L"-", L"old"},
              {L"Applications\\OtherViewer.exe", L"-", L"-"}},
             {L".dgl", {L"-", L"-", L"old"}, {L"-", L"-", L"-"}},
         },
         0},
        {"Windows 7 without FileExts: the keys of HKEY_CLASSES_ROOT",
         6,
         1,
         false,
         {
             {L".j2k", {kClaimed, L"j2kfile", L"old"}, {L"-", L"j2kfile", L"-"}},
             {L".cmp", {L"Applications\\OtherViewer.exe", L"-", L"-"}, {L"Applications\\OtherViewer.exe", L"-", L"-"}},
         },
         1},
    });
}

TEST_F(FileAssociations, BeforeWindows6TheSavedProgramComesBack) {
    Check({
        {"Windows XP, FileExts",
         5,
         1,
         true,
         {
             {L".bmp", {L"-", L"Glintr7.exe", L"mspaint.exe"}, {L"-", L"mspaint.exe", L"-"}},
             {L".gif", {L"-", L"C:\\Program Files\\Glintora 7\\Glintr7.exe", L"-"}, {L"-", L"-", L"-"}},
             // An empty saved text is no saved program.
             {L".png", {L"-", L"Glintr7.exe", L""}, {L"-", L"-", L"-"}},
             // Another program's keeps its value and the saved one.
             {L".jpg", {L"-", L"OtherViewer.exe", L"mspaint.exe"}, {L"-", L"OtherViewer.exe", L"mspaint.exe"}},
             {L".tiff", {L"-", L"glintr7.exe", L"old"}, {L"-", L"glintr7.exe", L"old"}},
             // The choice of Windows 6 is not looked at.
             {L".tga", {kClaimed, L"-", L"old"}, {kClaimed, L"-", L"old"}},
         },
         1},
        {"Windows XP, nothing claimed",
         5,
         1,
         true,
         {
             {L".jpg", {L"-", L"OtherViewer.exe", L"mspaint.exe"}, {L"-", L"OtherViewer.exe", L"mspaint.exe"}},
         },
         0},
        {"Windows 2000 without FileExts: the default values of HKEY_CLASSES_ROOT",
         5,
         0,
         false,
         {
             {L".cmp", {L"-", L"Glintr7.exe", L"cmpfile"}, {L"-", L"cmpfile", L"-"}},
             {L".wpg", {L"-", L"Glintr7.exe", L"-"}, {L"-", L"-", L"-"}},
             {L".dgl", {L"-", L"GT7.Document", L"old"}, {L"-", L"GT7.Document", L"old"}},
         },
         1},
    });
}

}  // namespace
