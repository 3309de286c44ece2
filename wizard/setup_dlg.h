// The wizard frame: the side picture, one page at a time beside it, Back, Next and Cancel
// below. It moves between the pages, runs the installation at position 5 and ends with the
// finish actions.
#pragma once

#include "core/handles.h"
#include "core/setup_options.h"
#include "framework/dialog.h"
#include "framework/wnd.h"
#include "install/install_sequence.h"
#include "wizard/start_page.h"

#include <memory>
#include <string>

class CSetupDlg : public CDialog {
public:
    // Positions of the wizard (m_nPage).
    static constexpr int kWelcome = 0;
    static constexpr int kAgreement = 1;
    static constexpr int kFolder = 2;
    static constexpr int kGroup = 3;
    static constexpr int kReady = 4;
    static constexpr int kInstalling = 5;  // installing, then finished
    static constexpr int kEnd = 6;

    // The wizard shows and changes the options of the installation it runs.
    explicit CSetupDlg(SetupOptions& options, CWnd* pParent = nullptr);
    ~CSetupDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The Next step.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(int nControlId, int nNotifyCode) override;

    CButton m_btnCancel;
    CStatic m_picture;
    CButton m_btnBack;
    CButton m_btnNext;
    // The position: -1 before the first step; set to 4 before DoModal to open straight on the
    // finished page after a silent installation.
    int m_nPage = -1;
    std::unique_ptr<CDialog> m_pPage;
    std::wstring m_strTitle;

    // What position 5 runs and how the finish actions open their page; tests observe through them.
    int (*m_pfnInstall)(SetupOptions&) = RunInstallSequence;
    FinishPageOpener m_pfnOpenPage = OpenWithShell;

    SetupOptions& m_options;

private:
    // The template texts of the Next and Cancel buttons, saved when the frame opens.
    std::wstring m_strSavedNext;
    std::wstring m_strSavedCancel;
    // The side picture for the display's scale when it is not the template's own bitmap; the
    // control shows it but does not own it.
    GdiBitmap m_sidePicture;

    // False when the current page refused to close; nothing changed then.
    bool NextStep();
    void OnBack();
    void PlacePage();
    void ShowPictureForScale();
    void FitPictureInsideBorder();
    void MovePageBesidePicture();
    void RunInstallation();
    void End();
};
