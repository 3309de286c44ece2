// The wizard frame run modally on a thread of its own, as the install driver runs it, and
// driven from the test's thread like a user would: clicks by control id, texts typed and read
// back, the visible page told by its controls.
#pragma once

#include "wizard/setup_dlg.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace glt::test {

// The pages as the user sees them.
enum class WizardPage { None, Welcome, Agreement, Folder, Group, Ready, Installing, Finished };
const char* PageName(WizardPage page);

// What the test's install step saw when the frame called it, on the frame's own thread.
struct InstallMoment {
    bool called = false;
    WizardPage page = WizardPage::None;
    bool pagePainted = false;  // nothing of the page was waiting to be painted
    bool backEnabled = true, nextEnabled = true, cancelEnabled = true;
    bool waitCursor = false;
};

class WizardDriver {
public:
    // presetPage >= 0 is set into m_nPage before DoModal, as the install driver does.
    // realInstall: the frame runs the real install sequence; otherwise a step that records the
    // moment and installs nothing.
    // The wizard shows and changes options.
    explicit WizardDriver(SetupOptions& options, int presetPage = -1, bool realInstall = false);
    // Ends a wizard that is still open (closing its message boxes and browser first).
    ~WizardDriver();
    WizardDriver(const WizardDriver&) = delete;
    WizardDriver& operator=(const WizardDriver&) = delete;

    // Starts the wizard and waits until its frame shows a page.
    bool Start();
    HWND frame() const { return m_frame; }

    WizardPage Page() const;
    HWND PageWindow() const;
    // BM_CLICK on a control of the frame or of the page, waited for; false when it did not
    // return in time (a message box nobody answers, for instance).
    bool Click(int id, DWORD timeoutMs = 30000);
    bool ClickOnPage(int id, DWORD timeoutMs = 30000);
    // The same without waiting, for a click that opens something modal.
    void PostClickOnPage(int id);

    // What the shell's folder browser showed and did.
    struct BrowseResult {
        bool opened = false;
        std::wstring title;            // the text above the folder tree
        std::wstring preselectedName;  // the folder's name in the browser's edit box at first
        bool selected = false;         // the folder was selected and OK pressed (else Cancel)
        std::wstring madeName;         // the name of the folder made in the browser
        std::wstring lastShown;        // the edit box's text when the browser was closed
    };
    // Opens the browser with the page's Browse button, selects the folder in it and presses OK;
    // with an empty folder presses Cancel. makeInBrowser: a new folder is made in the selected
    // one with the browser's own button, and chosen. Returns once the page has dealt with the
    // choice (a message box it shows is left to a MessageBoxAnswerer).
    BrowseResult Browse(const std::wstring& folder, bool makeInBrowser = false);
    // Waits until the frame's thread has no message box or browser open and is idle.
    void Sync() const;

    std::wstring Caption() const;
    std::wstring Text(int id) const;  // of a frame control
    std::wstring PageText(int id) const;
    void SetPageText(int id, const std::wstring& text);
    bool Visible(int id) const;
    bool Enabled(int id) const;
    bool PageVisible(int id) const;
    int PageCheck(int id) const;
    void SetPageCheck(int id, int state);
    // The position of the page's top left corner in the frame's client area.
    POINT PageOrigin() const;

    // The result of DoModal once it has returned, or none after the time.
    // The watchdog's result, when it had to end a wizard that nothing else ended.
    static constexpr INT_PTR kWatchdogFired = -3;
    std::optional<INT_PTR> WaitResult(DWORD timeoutMs = 30000);
    bool Ended() const { return m_ended; }

    // What the install step and the finish actions did.
    InstallMoment moment() const;
    int installCalls() const;
    std::vector<std::wstring> OpenedAddresses() const;

    CSetupDlg& dialog();

    // Called on the frame's thread at the moment of the install step, after it was recorded;
    // null for none. For a screenshot of what the user sees meanwhile.
    static void SetInstallObserver(void (*observer)(HWND frame));

private:
    void CloseStrayWindows() const;

    std::unique_ptr<CSetupDlg> m_dialog;
    std::thread m_thread;
    std::atomic<HWND> m_frame{nullptr};
    std::atomic<bool> m_ended{false};
    std::atomic<INT_PTR> m_result{0};
};

}  // namespace glt::test
