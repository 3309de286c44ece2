/*
 * Wraps an HWND in CWnd and forwards each call to the matching Win32 function on m_hWnd, with
 * CButton and CEdit adding control messages. GetDlgItem, GetParent and SetFocus return temporary
 * CWnd values that only wrap the handle found, or a null one when there is none. The destructor
 * clears the application's main-window pointer when it points at this object.
 */
#include "framework/wnd.h"

#include "framework/app.h"

// A wrapper of HWND_TOP for callers that pass a CWnd as SetWindowPos's insert-after window.
const CWnd wndTop{HWND_TOP};

CWnd::~CWnd() {
    // The application must not keep pointing at a window object that is gone.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

BOOL CWnd::Attach(HWND hWnd) {
    // Refuses to replace a handle already held, and refuses a null or dead handle; the object then
    // stays as it was.
    if (m_hWnd != nullptr || hWnd == nullptr || !IsWindow(hWnd)) return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

// Hands the handle back without destroying the window; the object wraps nothing afterwards.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

CWnd CWnd::GetDlgItem(int nID) const { return CWnd(m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, nID) : nullptr); }

CWnd CWnd::GetParent() const { return CWnd(m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr); }

void CWnd::SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }

std::wstring CWnd::GetWindowText() const {
    if (m_hWnd == nullptr) return {};
    // The length may be an over-estimate; the copy tells the real one.
    int length = ::GetWindowTextLengthW(m_hWnd);
    // Zero also stands for a failed call, so an error yields empty text.
    if (length <= 0) return {};
    // One more for the terminator GetWindowTextW writes: length 5 gives a buffer of 6 and at most
    // 5 characters, and the string is then cut to the count actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null insert-after window means the top of the Z order.
    HWND insertAfter = pWndInsertAfter != nullptr ? pWndInsertAfter->m_hWnd : HWND_TOP;
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(RECT* pRect) const {
    // A failed call leaves an empty rectangle rather than whatever pRect held before.
    if (!::GetWindowRect(m_hWnd, pRect)) SetRectEmpty(pRect);
}

void CWnd::GetClientRect(RECT* pRect) const {
    if (!::GetClientRect(m_hWnd, pRect)) SetRectEmpty(pRect);
}

void CWnd::ScreenToClient(RECT* pRect) const {
    // The rectangle is converted as its two corner points, which is what ScreenToClient takes.
    POINT topLeft = {pRect->left, pRect->top};
    POINT bottomRight = {pRect->right, pRect->bottom};
    ::ScreenToClient(m_hWnd, &topLeft);
    ::ScreenToClient(m_hWnd, &bottomRight);
    *pRect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void CWnd::ScreenToClient(POINT* pPoint) const { ::ScreenToClient(m_hWnd, pPoint); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

CWnd CWnd::SetFocus() { return CWnd(::SetFocus(m_hWnd)); }

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    BOOL destroyed = ::DestroyWindow(m_hWnd);
    // A dialog's procedure has already cleared the handle at WM_NCDESTROY; a plain window
    // has no procedure of ours to do it.
    if (destroyed) m_hWnd = nullptr;
    return destroyed;
}

void CButton::SetCheck(int nCheck) { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }

int CButton::GetCheck() const { return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0)); }

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}
