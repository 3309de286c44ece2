#include "wizard/setup_dlg.h"

#include "core/setup_options.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "install/install_sequence.h"
#include "res/resource.h"
#include "wizard/folder_page.h"
#include "wizard/group_page.h"
#include "wizard/side_picture.h"
#include "wizard/start_page.h"
#include "wizard/welcome_pages.h"

CSetupDlg::CSetupDlg(SetupOptions& options, CWnd* pParent) : CDialog(IDD_SETUP, pParent), m_options(options) {}

// The page goes first, while the frame's window (its parent) may still be there.
CSetupDlg::~CSetupDlg() { m_pPage.reset(); }

void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_SIDE_PICTURE, m_picture);
    DDX_Control(pDX, IDC_BACK, m_btnBack);
    DDX_Control(pDX, IDOK, m_btnNext);
}

BOOL CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_strSavedNext = m_btnNext.GetWindowText();
    m_strSavedCancel = m_btnCancel.GetWindowText();
    SetWindowText(LoadResString(IDS_STARTUP_CAPTION));
    ShowPictureForScale();
    FitPictureInsideBorder();
    NextStep();
    return FALSE;  // the step has set the focus
}

void CSetupDlg::OnOK() { NextStep(); }

void CSetupDlg::OnCancel() {
    // From the installation on there is nothing left to cancel: Escape and the close box, which
    // also arrive here, do what the disabled button would do.
    if (!m_btnCancel.IsWindowEnabled()) return;
    if (AfxMessageBox(IDS_CONFIRM_CANCEL, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) CDialog::OnCancel();
}

BOOL CSetupDlg::OnCommand(int nControlId, int nNotifyCode) {
    if (nControlId == IDC_BACK && nNotifyCode == BN_CLICKED) {
        OnBack();
        return TRUE;
    }
    return CDialog::OnCommand(nControlId, nNotifyCode);
}

void CSetupDlg::OnBack() {
    // The installation cannot be gone back on, whatever sends the command.
    if (m_nPage <= kWelcome || m_nPage >= kInstalling) return;
    const int before = m_nPage;
    m_nPage -= 2;
    if (m_nPage == kFolder && m_options.installType == InstallPortable) m_nPage = kAgreement;
    if (!NextStep()) m_nPage = before;
}

bool CSetupDlg::NextStep() {
    if (m_pPage != nullptr && m_nPage < kInstalling) {
        if (!m_pPage->DestroyWindow()) return false;
        m_pPage.reset();
    }
    if (m_nPage >= kEnd) return true;  // already ended: a late second click does nothing

    ++m_nPage;
    if (m_nPage == kGroup && m_options.installType == InstallPortable) m_nPage = kReady;
    if (m_strTitle.empty()) m_strTitle = GetWindowText();
    if (m_nPage != kAgreement) {
        m_btnNext.SetWindowText(m_strSavedNext);
        m_btnCancel.SetWindowText(m_strSavedCancel);
    }

    switch (m_nPage) {
    case kWelcome:
        m_pPage = std::make_unique<CIntoDlg>(m_options);
        m_pPage->Create(IDD_INTO, this);
        m_btnBack.ShowWindow(SW_HIDE);
        PlacePage();
        break;
    case kAgreement:
        m_btnNext.SetWindowText(LoadResString(IDS_YES));
        m_btnCancel.SetWindowText(LoadResString(IDS_NO));
        m_btnBack.ShowWindow(SW_SHOW);
        m_picture.ShowWindow(SW_HIDE);
        m_pPage = std::make_unique<CAgreementDlg>(m_options);
        m_pPage->Create(IDD_AGREEMENT, this);
        SetWindowText(LoadResString(IDS_AGREEMENT_CAPTION));
        break;
    case kFolder:
        m_pPage = std::make_unique<CFolderDlg>(m_options);
        m_pPage->Create(IDD_FOLDER, this);
        PlacePage();
        break;
    case kGroup:
        m_pPage = std::make_unique<CGroupDlg>(m_options);
        m_pPage->Create(IDD_GROUP, this);
        PlacePage();
        break;
    case kReady:
        m_pPage = std::make_unique<CStartDlg>();
        m_pPage->Create(IDD_START, this);
        PlacePage();
        break;
    case kInstalling:
        RunInstallation();
        break;
    default:
        End();
        break;
    }
    return true;
}

void CSetupDlg::PlacePage() {
    SetWindowText(m_strTitle);
    m_picture.ShowWindow(SW_SHOW);
    m_btnNext.EnableWindow(TRUE);
    m_btnNext.SetFocus();
    MovePageBesidePicture();
}

// The dialog grows with the display's scale and the template's bitmap does not: a drawing made
// for the picture's size at this scale replaces it, or a larger one scaled down to that size.
void CSetupDlg::ShowPictureForScale() {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const SIZE size = SidePictureSize(module, m_hWnd);
    if (size.cx <= 0 || size.cy <= 0) return;  // the template's picture stays
    const SidePictureChoice choice = ChooseSidePicture(module, size);
    if (choice.bitmapId == 0 || (choice.bitmapId == IDB_SIDE_PICTURE && !choice.scaled)) return;
    GdiBitmap picture = MakeSidePicture(module, choice, size);
    if (!picture) return;
    const auto previous = reinterpret_cast<HBITMAP>(
        m_picture.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.get())));
    // The template's bitmap was loaded by the control for itself and is nobody else's.
    if (previous != nullptr && previous != picture.get()) DeleteObject(previous);
    m_sidePicture = std::move(picture);
}

// The picture control takes the size of its bitmap, and its sunken border then takes its room
// from that size: the control squeezes the bitmap into what is left, and the merged rows and
// columns show as stray colours. The border goes around the bitmap instead.
void CSetupDlg::FitPictureInsideBorder() {
    const auto picture = reinterpret_cast<HBITMAP>(m_picture.SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    BITMAP bm;
    if (picture == nullptr || GetObjectW(picture, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return;
    RECT window, client;
    m_picture.GetWindowRect(&window);
    m_picture.GetClientRect(&client);
    const int borderX = (window.right - window.left) - client.right;
    const int borderY = (window.bottom - window.top) - client.bottom;
    m_picture.SetWindowPos(nullptr, 0, 0, bm.bmWidth + borderX, bm.bmHeight + borderY,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSetupDlg::MovePageBesidePicture() {
    if (m_pPage == nullptr) return;
    RECT picture;
    m_picture.GetWindowRect(&picture);
    ScreenToClient(&picture);
    m_pPage->SetWindowPos(&wndTop, picture.right + 4, picture.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CSetupDlg::RunInstallation() {
    m_pPage = std::make_unique<CStartDlg>();
    m_pPage->Create(IDD_START, this);
    ShowInstallingLook(*m_pPage);
    MovePageBesidePicture();
    m_pPage->UpdateWindow();

    m_btnBack.EnableWindow(FALSE);
    m_btnNext.EnableWindow(FALSE);
    m_btnCancel.EnableWindow(FALSE);
    // The message loop stands still during the installation: what is painted now is what the
    // user sees meanwhile, the disabled buttons included.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    if (m_options.uiMode == UiInteractive) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        if (m_pfnInstall != nullptr) m_pfnInstall(m_options);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }

    m_btnNext.EnableWindow(TRUE);
    ShowFinishedLook(*m_pPage, m_options);
    m_btnNext.SetWindowText(LoadResString(IDS_FINISH_BUTTON));
    PlacePage();
}

void CSetupDlg::End() {
    if (m_nPage != kEnd || m_pPage == nullptr) return;
    const LRESULT check = m_pPage->GetDlgItem(IDC_RUN_OR_RESTART).SendMessage(BM_GETCHECK);
    m_options.runAfter = check == BST_CHECKED ? 1 : 0;
    RunFinishActions(m_options, m_pfnOpenPage);
    CDialog::OnOK();
}
