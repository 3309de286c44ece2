/*
 * Runs the program group page. OnInitDialog copies the autostart, desktop icon and group name
 * choices from the shared options into the controls, and DestroyWindow checks the name before
 * writing all three back. The name is trimmed of white space, must keep at least three characters,
 * and may not equal, ignoring case, the last part of the user's or the all-users start-up folder.
 */
#include "wizard/group_page.h"

#include "core/known_folders.h"
#include "core/paths.h"
#include "core/setup_options.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "res/resource.h"

#include <shlobj.h>

#include <cwctype>

namespace {}  // namespace

// For example, "  Tools " gives "Tools", and a name of spaces only gives an empty string, which
// the length check refuses.
std::wstring TrimmedName(const std::wstring& name) {
    size_t first = 0;
    size_t last = name.size();
    while (first < last && iswspace(name[first])) ++first;
    while (last > first && iswspace(name[last - 1])) --last;
    return name.substr(first, last - first);
}

// A path without a backslash is taken whole, and an empty path gives an empty string.
std::wstring LowerLastPart(const std::wstring& folder) {
    const size_t slash = folder.rfind(L'\\');
    return LowerCase(slash == std::wstring::npos ? folder : folder.substr(slash + 1));
}

CGroupDlg::~CGroupDlg() = default;

void CGroupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_NAME, m_groupEdit);
    DDX_Check(pDX, IDC_AUTOSTART, m_nAutoStart);
    DDX_Check(pDX, IDC_DESKTOP_ICON, m_nDesktopIcon);
    DDX_Text(pDX, IDC_GROUP_NAME, m_strGroup);
}

BOOL CGroupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nAutoStart = m_options.autoStart;
    m_nDesktopIcon = m_options.desktopIcon;
    m_strGroup = m_options.groupName;
    UpdateData(FALSE);
    return TRUE;
}

BOOL CGroupDlg::DestroyWindow() {
    // A failed exchange keeps the page open and leaves the options untouched.
    if (!UpdateData(TRUE)) return FALSE;
    m_strGroup = TrimmedName(m_strGroup);
    if (m_strGroup.size() < 3) {
        AfxMessageBox(IDS_GROUP_TOO_SHORT, MB_OK);
        return FALSE;
    }
    const std::wstring lower = LowerCase(m_strGroup);
    for (int csidl : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        if (lower == LowerLastPart(GetKnownFolder(csidl))) {
            AfxMessageBox(IDS_GROUP_IS_STARTUP, MB_OK);
            return FALSE;
        }
    }
    m_options.autoStart = m_nAutoStart;
    m_options.desktopIcon = m_nDesktopIcon;
    m_options.groupName = m_strGroup;
    return CWnd::DestroyWindow();
}
