/*
 * Runs dialogs made from resource templates, either modal through DoModal or modeless through
 * Create, and sends their messages to the CDialog that owns them. DialogProc stores the object's
 * pointer in the window's DWLP_USER slot on WM_INITDIALOG and reads it back for later messages.
 * WM_NCDESTROY and the destructor clear that slot and m_hWnd. OK and Cancel end a top-level
 * dialog, but are passed to the parent when the dialog is a child page.
 */
#include "framework/dialog.h"

#include "framework/ddx.h"

namespace {

bool IsChildWindow(HWND hWnd) { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) != 0; }

// A child page has no dialog of its own to end: Enter and Escape inside it (a multi-line edit
// sends them to its own parent) are meant for the frame.
void ForwardToParent(HWND hWnd, int nCommand) {
    HWND parentWindow = ::GetParent(hWnd);
    if (parentWindow != nullptr) ::SendMessageW(parentWindow, WM_COMMAND, MAKEWPARAM(nCommand, BN_CLICKED), 0);
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_hWnd != nullptr) {
        HWND hWnd = m_hWnd;
        // Clearing the slot and m_hWnd before DestroyWindow means the messages sent during
        // destruction find no object, so the WM_NCDESTROY case never reaches an object that is
        // being destroyed.
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        m_hWnd = nullptr;
        ::DestroyWindow(hWnd);
    }
}

INT_PTR CDialog::DoModal() {
    // Refused when no template is set or the object already holds a window: one window per object.
    if (m_nIDTemplate == 0 || m_hWnd != nullptr) return -1;
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
    // Returns only after EndDialog, with EndDialog's value, or -1 when the dialog cannot be made.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    if (nIDTemplate == 0 || m_hWnd != nullptr) return FALSE;
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HWND parentWindow = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
    // Returns at once and leaves the window open; its messages must be pumped by a loop such as
    // CWinApp::Run.
    HWND hWnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nIDTemplate), parentWindow, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

BOOL CDialog::OnInitDialog() {
    // Fills the controls from the members before the dialog is shown.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (IsChildWindow(m_hWnd)) {
        ForwardToParent(m_hWnd, IDOK);
        return;
    }
    // A failed exchange leaves the dialog open.
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
    if (IsChildWindow(m_hWnd)) {
        ForwardToParent(m_hWnd, IDCANCEL);
        return;
    }
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(int nControlId, int nNotifyCode) {
    // Returning FALSE passes every other notification on to default processing.
    if (nNotifyCode != BN_CLICKED) return FALSE;
    switch (nControlId) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    // Before the window exists there are no controls to exchange with.
    if (m_hWnd == nullptr) return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFail;
}

void CDialog::EndDialog(int result) {
    if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dlg = reinterpret_cast<CDialog*>(lParam);
        // The pointer is stored before OnInitDialog, so messages sent during that call already
        // find the object.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        dlg->m_hWnd = hWnd;
        return dlg->OnInitDialog();
    }
    // Messages that come before WM_INITDIALOG (WM_SETFONT and the like) find no object yet.
    auto* dlg = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (dlg == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND:
        // LOWORD carries the control id and HIWORD the notification code.
        return dlg->OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_NCDESTROY:
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        dlg->m_hWnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}
