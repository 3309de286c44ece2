/*
 * Runs the setup wizard's dialog on a thread of its own and lets a test drive and inspect it from
 * the test's thread. Pages are told apart by the controls they hold, and clicks go by BM_CLICK
 * with timeouts. The install step and the page opener are replaced by recorders. What they record
 * lives in file-level statics under s_mutex, reset by each WizardDriver's constructor, so only one
 * driver may be in use at a time. Start comes before everything else; the destructor closes stray
 * boxes and sends a private abort command until the dialog's thread ends, and a watchdog timer
 * ends the dialog after three minutes in any case.
 */
#include "support/wizard_driver.h"

#include "install/install_sequence.h"
#include "res/resource.h"
#include "support/test_support.h"

#include <commctrl.h>
#include <shlobj.h>

namespace glt::test {

namespace {

// A command id that only CDrivenSetupDlg handles: it ends the dialog with kAborted.
constexpr int kAbortCommand = 0x7F00;
constexpr INT_PTR kAborted = -2;
// Three minutes.
constexpr UINT kWatchdogMs = 180000;

// One wizard runs at a time: the install step and the opener are plain functions.
std::mutex s_mutex;
// What RecordingInstall saw on its last call.
InstallMoment s_moment;
int s_installCalls = 0;
bool s_realInstall = false;
std::vector<std::wstring> s_opened;
// Atomic because it is written on the dialog's thread and read on the test's thread.
std::atomic<HWND> s_frame{nullptr};
void (*s_installObserver)(HWND frame) = nullptr;

bool HasChild(HWND parent, int id) { return parent != nullptr && GetDlgItem(parent, id) != nullptr; }

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buffer[4096] = {};
    GetWindowTextW(hwnd, buffer, 4096);
    return buffer;
}

// The checks run in this order. The ready, installing and finished pages share IDC_RUN_OR_RESTART
// and are told apart by visibility: with the ready line hidden the page is Installing; with the
// check or the installing line visible it is Finished; otherwise it is Ready.
WizardPage KindOf(HWND page) {
    if (page == nullptr) return WizardPage::None;
    if (HasChild(page, IDC_BROWSE)) return WizardPage::Folder;
    if (HasChild(page, IDC_AUTOSTART)) return WizardPage::Group;
    if (HasChild(page, IDC_VERSION_LINE)) return WizardPage::Welcome;
    if (HasChild(page, IDC_RUN_OR_RESTART)) {
        HWND ready = GetDlgItem(page, IDC_READY_LINE);
        HWND installing = GetDlgItem(page, IDC_INSTALLING);
        HWND check = GetDlgItem(page, IDC_RUN_OR_RESTART);
        if (!IsWindowVisible(ready)) return WizardPage::Installing;
        if (IsWindowVisible(check) || IsWindowVisible(installing)) return WizardPage::Finished;
        return WizardPage::Ready;
    }
    if (HasChild(page, IDC_AGREEMENT_TEXT)) return WizardPage::Agreement;
    return WizardPage::None;
}

HWND VisiblePage(HWND frame) {
    // The page is the first visible child dialog of the frame, in z-order.
    for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"#32770" && IsWindowVisible(child)) return child;
    return nullptr;
}

// Runs on the frame's thread, inside the Next step.
int RecordingInstall(SetupOptions& options) {
    HWND frame = s_frame;
    {
        std::lock_guard lock(s_mutex);
        ++s_installCalls;
        InstallMoment& m = s_moment;
        m.called = true;
        HWND page = VisiblePage(frame);
        m.page = KindOf(page);
        // True when the page has no region left to paint, that is when it was fully painted before
        // the install step began.
        m.pagePainted = page != nullptr && !GetUpdateRect(page, nullptr, FALSE);
        m.backEnabled = IsWindowEnabled(GetDlgItem(frame, IDC_BACK));
        m.nextEnabled = IsWindowEnabled(GetDlgItem(frame, IDOK));
        m.cancelEnabled = IsWindowEnabled(GetDlgItem(frame, IDCANCEL));
        // Compared by handle with the system's wait cursor.
        m.waitCursor = GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
    }
    // Called outside the lock, so that the observer may use driver methods that take s_mutex.
    if (s_installObserver != nullptr) s_installObserver(frame);
    // Without realInstall, the step reports 0 and does nothing.
    return s_realInstall ? RunInstallSequence(options) : 0;
}

void RecordingOpener(const std::wstring& address) {
    std::lock_guard lock(s_mutex);
    s_opened.push_back(address);
}

// The frame with a way out for the test: a private command ends it, and a watchdog ends it if
// nothing else does, so that a fault cannot hang the run.
class CDrivenSetupDlg : public CSetupDlg {
public:
    explicit CDrivenSetupDlg(SetupOptions& options) : CSetupDlg(options) {}
    BOOL OnInitDialog() override {
        // Set before the base class initialises, so that the frame is already known to code that
        // runs during initialisation.
        s_frame = m_hWnd;
        BOOL result = CSetupDlg::OnInitDialog();
        // Timer 1 calls Watchdog on the dialog's thread if the dialog is still open then.
        SetTimer(m_hWnd, 1, kWatchdogMs, Watchdog);
        return result;
    }
    BOOL OnCommand(int nControlId, int nNotifyCode) override {
        if (nControlId == kAbortCommand) {
            EndDialog(static_cast<int>(kAborted));
            return TRUE;
        }
        return CSetupDlg::OnCommand(nControlId, nNotifyCode);
    }

private:
    static void CALLBACK Watchdog(HWND hWnd, UINT, UINT_PTR, DWORD) { ::EndDialog(hWnd, WizardDriver::kWatchdogFired); }
};

}  // namespace

// "?" is returned for a value outside the enumeration.
const char* PageName(WizardPage page) {
    switch (page) {
    case WizardPage::None:
        return "none";
    case WizardPage::Welcome:
        return "welcome";
    case WizardPage::Agreement:
        return "agreement";
    case WizardPage::Folder:
        return "folder";
    case WizardPage::Group:
        return "group";
    case WizardPage::Ready:
        return "ready";
    case WizardPage::Installing:
        return "installing";
    case WizardPage::Finished:
        return "finished";
    }
    return "?";
}

WizardDriver::WizardDriver(SetupOptions& options, int presetPage, bool realInstall)
    : m_dialog(std::make_unique<CDrivenSetupDlg>(options)) {
    // A negative presetPage leaves the dialog's own first page.
    if (presetPage >= 0) m_dialog->m_nPage = presetPage;
    m_dialog->m_pfnInstall = RecordingInstall;
    m_dialog->m_pfnOpenPage = RecordingOpener;
    std::lock_guard lock(s_mutex);
    // Clears what an earlier driver left in the shared statics.
    s_moment = {};
    s_installCalls = 0;
    s_realInstall = realInstall;
    s_opened.clear();
    s_frame = nullptr;
}

WizardDriver::~WizardDriver() {
    if (m_thread.joinable()) {
        // Up to 50 rounds: close stray boxes that would hold the modal loop, send the abort with a
        // 200 ms timeout, and wait 200 ms for the end. If the frame never appeared, only the boxes
        // are closed, and join waits for the dialog to end some other way, such as the watchdog.
        for (int attempt = 0; attempt < 50 && !m_ended; ++attempt) {
            CloseStrayWindows();
            DWORD_PTR ignored = 0;
            if (m_frame != nullptr)
                SendMessageTimeoutW(m_frame, WM_COMMAND, MAKEWPARAM(kAbortCommand, BN_CLICKED), 0, SMTO_NORMAL, 200,
                                    &ignored);
            WaitUntil([this] { return m_ended.load(); }, 200);
        }
        m_thread.join();
    }
}

bool WizardDriver::Start() {
    // DoModal runs its own message loop on this thread; the test's thread only sends or posts to
    // the frame.
    m_thread = std::thread([this] {
        INT_PTR r = m_dialog->DoModal();
        m_result = r;
        m_ended = true;
    });
    const bool shown = WaitUntil(
        [this] {
            HWND found = s_frame;
            // The frame is taken only once it is visible and shows a page.
            if (found != nullptr && IsWindowVisible(found) && VisiblePage(found) != nullptr) m_frame = found;
            return m_frame != nullptr || m_ended;
        },
        20000);
    // False if the dialog ended before it showed, or after 20 s.
    return shown && m_frame != nullptr;
}

WizardPage WizardDriver::Page() const { return KindOf(PageWindow()); }

HWND WizardDriver::PageWindow() const { return VisiblePage(m_frame); }

bool WizardDriver::Click(int id, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    // A sent click runs the whole command, possibly the install step, before returning. It is
    // false on timeout or if the control is missing.
    return SendMessageTimeoutW(GetDlgItem(m_frame, id), BM_CLICK, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

bool WizardDriver::ClickOnPage(int id, DWORD timeoutMs) {
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(GetDlgItem(PageWindow(), id), BM_CLICK, 0, 0, SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

// Posted, so it returns at once. This is needed when the click opens a modal window, such as the
// browser, that would hold a sent message.
void WizardDriver::PostClickOnPage(int id) { PostMessageW(GetDlgItem(PageWindow(), id), BM_CLICK, 0, 0); }

std::wstring WizardDriver::Caption() const { return TextOf(m_frame); }
std::wstring WizardDriver::Text(int id) const { return TextOf(GetDlgItem(m_frame, id)); }
std::wstring WizardDriver::PageText(int id) const { return TextOf(GetDlgItem(PageWindow(), id)); }

void WizardDriver::SetPageText(int id, const std::wstring& text) {
    SetWindowTextW(GetDlgItem(PageWindow(), id), text.c_str());
}

bool WizardDriver::Visible(int id) const { return IsWindowVisible(GetDlgItem(m_frame, id)) != FALSE; }
bool WizardDriver::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(m_frame, id)) != FALSE; }
bool WizardDriver::PageVisible(int id) const { return IsWindowVisible(GetDlgItem(PageWindow(), id)) != FALSE; }

int WizardDriver::PageCheck(int id) const {
    return static_cast<int>(SendMessageW(GetDlgItem(PageWindow(), id), BM_GETCHECK, 0, 0));
}

void WizardDriver::SetPageCheck(int id, int state) {
    SendMessageW(GetDlgItem(PageWindow(), id), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

POINT WizardDriver::PageOrigin() const {
    RECT r = {};
    GetWindowRect(PageWindow(), &r);
    POINT p = {r.left, r.top};
    // The page's top-left corner in the frame's client coordinates.
    ScreenToClient(m_frame, &p);
    return p;
}

std::optional<INT_PTR> WizardDriver::WaitResult(DWORD timeoutMs) {
    // Empty when the dialog has not ended within the time.
    if (!WaitUntil([this] { return m_ended.load(); }, timeoutMs)) return std::nullopt;
    return m_result.load();
}

InstallMoment WizardDriver::moment() const {
    std::lock_guard lock(s_mutex);
    return s_moment;
}

int WizardDriver::installCalls() const {
    std::lock_guard lock(s_mutex);
    return s_installCalls;
}

std::vector<std::wstring> WizardDriver::OpenedAddresses() const {
    std::lock_guard lock(s_mutex);
    return s_opened;
}

CSetupDlg& WizardDriver::dialog() { return *m_dialog; }

void WizardDriver::SetInstallObserver(void (*observer)(HWND frame)) {
    std::lock_guard lock(s_mutex);
    s_installObserver = observer;
}

namespace {

// A visible dialog window of this process other than the frame: a message box or the browser.
HWND OtherDialog(HWND frame) {
    // Stops at the first window that matches.
    struct Search {
        HWND frame;
        HWND found;
    } search{frame, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) CALLBACK -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId() && hwnd != s->frame && ClassOf(hwnd) == L"#32770" &&
                IsWindowVisible(hwnd)) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The browser's own controls.
constexpr int kBrowserTitle = 14146;
constexpr int kBrowserTree = 14145;
constexpr int kBrowserEdit = 14149;
constexpr int kBrowserNewFolder = 14150;

}  // namespace

WizardDriver::BrowseResult WizardDriver::Browse(const std::wstring& folder, bool makeInBrowser) {
    BrowseResult result;
    // Posted, because the browser is modal and a sent click would return only once it closed.
    PostClickOnPage(IDC_BROWSE);
    HWND browser = nullptr;
    WaitUntil(
        [&] {
            HWND other = OtherDialog(m_frame);
            // A dialog that has the tree control is taken for the browser. It gets up to 15 s to
            // appear.
            if (other != nullptr && GetDlgItem(other, kBrowserTree) != nullptr) browser = other;
            return browser != nullptr;
        },
        15000);
    if (browser == nullptr) return result;
    result.opened = true;
    // The browser walks to the preselected folder a level at a time; its edit box (made after
    // the tree, so looked up on each read) names the folder selected last.
    auto edit = [browser] { return GetDlgItem(browser, kBrowserEdit); };
    std::wstring shown;
    int stableReads = 0;
    WaitUntil(
        [&] {
            const std::wstring now = TextOf(edit());
            // Counts consecutive equal, non-empty reads 50 ms apart. Eight of them, about 400 ms
            // without change, mean the walk has stopped.
            stableReads = now == shown && !now.empty() ? stableReads + 1 : 0;
            shown = now;
            return stableReads >= 8;
        },
        10000, 50);
    DWORD_PTR ignored = 0;
    result.title = TextOf(GetDlgItem(browser, kBrowserTitle));
    result.preselectedName = shown;
    if (folder.empty()) {
        // With no folder given, the browser is only read and then cancelled.
        SendMessageTimeoutW(GetDlgItem(browser, IDCANCEL), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored);
    } else {
        // The last part of the path, e.g. C:\glt-tests\4120.2\App gives "App". The selection
        // counts once the edit box shows it.
        const std::wstring name = folder.substr(folder.find_last_of(L'\\') + 1);
        // While other programs keep the machine busy, Wine's browser may still be walking its
        // drives and lose the request: asked again, for half a minute at most.
        for (int attempt = 0; attempt < 6 && !result.selected; ++attempt) {
            SendMessageTimeoutW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()),
                                SMTO_NORMAL, 5000, &ignored);
            result.selected = WaitUntil([&] { return TextOf(edit()) == name; }, 5000);
        }
        if (result.selected && makeInBrowser) {
            // The browser's own button: a new folder in the selected one, its name being edited.
            SendMessageTimeoutW(GetDlgItem(browser, kBrowserNewFolder), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored);
            // FALSE keeps the name the browser proposed. The new folder counts as made once the
            // edit box shows a name other than its parent's.
            SendMessageTimeoutW(GetDlgItem(browser, kBrowserTree), TVM_ENDEDITLABELNOW, FALSE, 0, SMTO_NORMAL, 5000,
                                &ignored);
            result.selected = WaitUntil([&] { return TextOf(edit()) != name; }, 5000);
            result.madeName = TextOf(edit());
        }
        result.lastShown = TextOf(edit());
        // Never OK on whatever else is selected: the page would take that folder.
        SendMessageTimeoutW(GetDlgItem(browser, result.selected ? IDOK : IDCANCEL), BM_CLICK, 0, 0, SMTO_NORMAL, 5000,
                            &ignored);
    }
    // Waits up to 10 s for the browser's window to be destroyed.
    WaitUntil([&] { return !IsWindow(browser); }, 10000);
    // The page's own work after the browser: done when its thread takes a message again.
    SendMessageTimeoutW(m_frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    return result;
}

void WizardDriver::Sync() const {
    // Waits up to 15 s until no other dialog of this process is open. The WM_NULL round trip then
    // returns only after the frame's thread has handled what was queued before it.
    WaitUntil([this] { return OtherDialog(m_frame) == nullptr; }, 15000);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(m_frame, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

void WizardDriver::CloseStrayWindows() const {
    // Message boxes and the folder browser of this process that a failed test left open.
    EnumWindows(
        [](HWND hwnd, LPARAM lp) CALLBACK -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId() && hwnd != reinterpret_cast<HWND>(lp) && ClassOf(hwnd) == L"#32770" &&
                IsWindowVisible(hwnd)) {
                // Cancel, No and OK are posted in turn, so that whichever of them the window has
                // closes it.
                for (int answer : {IDCANCEL, IDNO, IDOK})
                    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(m_frame.load()));
}

}  // namespace glt::test
