// The program group page: the group's name, start with Windows, the desktop icon.
#pragma once

#include "framework/dialog.h"
#include "framework/wnd.h"

#include <string>

// Position 3, template 107; skipped for a portable installation.
class CGroupDlg : public CDialog {
public:
    CGroupDlg() = default;
    ~CGroupDlg() override;

    // The close check: refuses a name of fewer than 3 characters (string 23) and the name of a
    // start-up folder (string 24), else stores the three values and closes.
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CEdit m_groupEdit;
    int m_nAutoStart = 0;
    int m_nDesktopIcon = 0;
    std::wstring m_strGroup;
};

// White space removed from both ends.
std::wstring TrimmedName(const std::wstring& name);

// The last part of a folder's path (the whole path without a backslash), lower-cased.
std::wstring LowerLastPart(const std::wstring& folder);
