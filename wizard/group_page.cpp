#include "wizard/group_page.h"

#include "app/setup_options.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "support/known_folders.h"

#include <shlobj.h>

#include <cwctype>

namespace {

// Lower case for every script: start-up folders carry localised names ("Démarrage").
std::wstring Lower(std::wstring text) {
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::wstring TrimmedName(const std::wstring& name) {
    size_t first = 0;
    size_t last = name.size();
    while (first < last && iswspace(name[first]))
        ++first;
    while (last > first && iswspace(name[last - 1]))
        --last;
    return name.substr(first, last - first);
}

std::wstring LowerLastPart(const std::wstring& folder) {
    const size_t slash = folder.rfind(L'\\');
    return Lower(slash == std::wstring::npos ? folder : folder.substr(slash + 1));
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
    m_nAutoStart = g_options.autoStart;
    m_nDesktopIcon = g_options.desktopIcon;
    m_strGroup = g_options.groupName;
    UpdateData(FALSE);
    return TRUE;
}

BOOL CGroupDlg::DestroyWindow() {
    if (!UpdateData(TRUE))
        return FALSE;
    m_strGroup = TrimmedName(m_strGroup);
    if (m_strGroup.size() < 3) {
        AfxMessageBox(IDS_GROUP_TOO_SHORT, MB_OK);
        return FALSE;
    }
    const std::wstring lower = Lower(m_strGroup);
    for (int csidl : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        if (lower == LowerLastPart(GetKnownFolder(csidl))) {
            AfxMessageBox(IDS_GROUP_IS_STARTUP, MB_OK);
            return FALSE;
        }
    }
    g_options.autoStart = m_nAutoStart;
    g_options.desktopIcon = m_nDesktopIcon;
    g_options.groupName = m_strGroup;
    return CWnd::DestroyWindow();
}
