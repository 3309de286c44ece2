/*
 * Moves values between a dialog's controls and its members, in the direction that
 * m_bSaveAndValidate chooses. Each exchange function first asks PrepareCtrl for the control's
 * handle. A missing control calls Fail; once m_bFail is set, every later PrepareCtrl returns null
 * and the remaining exchanges do nothing. UpdateData then reports a single failure for the whole
 * exchange.
 */
#include "framework/ddx.h"

#include "framework/dialog.h"

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
    : m_pDlgWnd(pDlgWnd), m_bSaveAndValidate(bSaveAndValidate) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    if (m_bFail) return nullptr;
    HWND control = m_pDlgWnd->GetDlgItem(nIDC).m_hWnd;
    if (control == nullptr) Fail();
    return control;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    HWND control = pDX->PrepareCtrl(nIDC);
    // The member is already bound to this control, so there is nothing to change.
    if (control == nullptr || rControl.m_hWnd == control) return;
    // A member may still hold the control of an earlier window made from the same template.
    rControl.Detach();
    rControl.Attach(control);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) return;
    // The value stays -1 when no button in the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    // Only radio buttons count; a group box or label inside the group is passed over.
    int index = 0;
    do {
        if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (pDX->m_bSaveAndValidate) {
                // Only the first checked button counts, by its index among the radio buttons
                // alone: with a label between the second and third buttons, checking the third
                // still gives 2.
                if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED && value == -1) value = index;
            } else {
                SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        // The group runs through the following siblings up to the next control with WS_GROUP, or
        // to the last sibling.
        control = GetWindow(control, GW_HWNDNEXT);
    } while (control != nullptr && (GetWindowLongPtrW(control, GWL_STYLE) & WS_GROUP) == 0);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        // BM_GETCHECK gives 0, 1 or 2, which goes straight into value.
        value = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
    } else {
        // Any value other than unchecked or indeterminate, 5 for example, checks the box.
        WPARAM state = value == BST_UNCHECKED       ? BST_UNCHECKED
                       : value == BST_INDETERMINATE ? BST_INDETERMINATE
                                                    : BST_CHECKED;
        SendMessageW(control, BM_SETCHECK, state, 0);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::wstring& value) {
    HWND handle = pDX->PrepareCtrl(nIDC);
    if (handle == nullptr) return;
    CWnd control(handle);
    if (pDX->m_bSaveAndValidate)
        value = control.GetWindowText();
    else
        control.SetWindowText(value);
}
