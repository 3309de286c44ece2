// The first two pages: the welcome page with the version being installed, and the end-user
// agreement, which the frame's "Oui" accepts and "Non" refuses.
#pragma once

#include "core/setup_options.h"
#include "framework/dialog.h"
#include "framework/wnd.h"

#include <string>

// Position 0, template 105. Nothing to check when it closes.
class CIntoDlg : public CDialog {
public:
    explicit CIntoDlg(SetupOptions& options) : m_options(options) {}
    ~CIntoDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CStatic m_versionLine;

    SetupOptions& m_options;
};

// The version line's suffix: "Beta <revision>" for a revision other than 0, else empty.
std::wstring BetaSuffix(unsigned revision);

// Position 1, template 104. It places itself (top left of the frame, over the side picture).
class CAgreementDlg : public CDialog {
public:
    explicit CAgreementDlg(SetupOptions& options) : m_options(options) {}
    ~CAgreementDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_agreementEdit;
    std::wstring m_strAgreement;

    SetupOptions& m_options;
};

// The agreement file: every two bytes one UTF-16 little-endian character, a byte-order mark
// kept as a character, an odd last byte dropped. Empty when the file cannot be read.
std::wstring ReadAgreementText(const std::wstring& path);
