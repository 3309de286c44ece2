// The installation type and folder page: three types, the destination chosen through the
// shell's folder browser, a hint under it, and the check that a portable installation has a
// folder of its own.
#pragma once

#include "core/setup_options.h"
#include "framework/dialog.h"
#include "framework/wnd.h"

#include <windows.h>

#include <string>

// Position 2, template 106.
class CFolderDlg : public CDialog {
public:
    explicit CFolderDlg(SetupOptions& options) : m_options(options) {}
    ~CFolderDlg() override;

    // The close check: refuses the portable type without a folder (string 27), else stores the
    // type and closes.
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(int nControlId, int nNotifyCode) override;

    void Refresh();
    void OnBrowse();

    std::wstring m_strSavedHint;
    CStatic m_destination;
    int m_nType = -1;  // the radio group from 1001: 0, 1, 2, or -1 for none

    SetupOptions& m_options;
};

// Set when a folder was chosen through Browse with the portable type; reset whenever a folder
// page opens.
bool PortableFolderChosen();

// The browser's callback: preselects installDir, and keeps the browser open (string 13) on a
// typed name that is not a folder.
int CALLBACK FolderBrowserCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// Files and folders in the folder, "." and ".." not counted; 0 when it cannot be listed.
int CountFolderEntries(const std::wstring& folder);

// True when the folder holds the program of major version 5 or 6.
bool HoldsOlderProduct(const std::wstring& folder);

// The installation folder for a chosen folder: the product's folder name added for the
// portable type always, otherwise unless the folder holds the product already or is empty.
std::wstring InstallFolderFor(const std::wstring& chosen, bool portable);
