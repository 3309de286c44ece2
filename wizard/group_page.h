// The program group page: the group's name, start with Windows, the desktop icon.
#pragma once

#include "core/setup_options.h"
#include "framework/dialog.h"
#include "framework/wnd.h"

#include <string>

// Position 3, template 107; skipped for a portable installation.
class CGroupDlg : public CDialog {
public:
    explicit CGroupDlg(SetupOptions& options) : m_options(options) {}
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

    SetupOptions& m_options;
};

// White space removed from both ends.
std::wstring TrimmedName(const std::wstring& name);

// The last part of a folder's path (the whole path without a backslash), lower-cased.
std::wstring LowerLastPart(const std::wstring& folder);
