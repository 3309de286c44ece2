#include "wizard/folder_page.h"

#include "app/setup_options.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"
#include "support/paths.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <io.h>

namespace {

bool s_portableFolderChosen = false;

bool Exists(const std::wstring& path) {
    return _waccess(path.c_str(), 0) == 0;
}

// Made at or after the moment: a folder that the browser's button for a new folder made.
bool MadeSince(const std::wstring& folder, const FILETIME& moment) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data))
        return false;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && CompareFileTime(&data.ftCreationTime, &moment) >= 0;
}

}  // namespace

bool PortableFolderChosen() {
    return s_portableFolderChosen;
}

int CountFolderEntries(const std::wstring& folder) {
    // A root such as E:\ ends with its backslash already: no second one.
    const std::wstring pattern = JoinPath(folder, L"*");
    if (pattern.size() >= 520)
        return 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

bool HoldsOlderProduct(const std::wstring& folder) {
    return Exists(JoinPath(folder, product::kOlderProductExe5)) || Exists(JoinPath(folder, product::kOlderProductExe6));
}

std::wstring InstallFolderFor(const std::wstring& chosen, bool portable) {
    const bool add = portable || (!Exists(JoinPath(chosen, product::kProductExe)) && CountFolderEntries(chosen) != 0);
    return add ? JoinPath(chosen, product::kProductName) : chosen;
}

int CALLBACK FolderBrowserCallback(HWND hWnd, UINT uMsg, LPARAM, LPARAM) {
    switch (uMsg) {
    case BFFM_INITIALIZED:
        SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_options.installDir.c_str()));
        return 0;
    case BFFM_VALIDATEFAILEDW:
        AfxMessageBox(IDS_BAD_FOLDER_NAME, MB_OK);
        return 1;  // the browser stays open
    default:
        return 0;
    }
}

CFolderDlg::~CFolderDlg() = default;

void CFolderDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DESTINATION, m_destination);
    DDX_Radio(pDX, IDC_TYPE_CURRENT, m_nType);
}

BOOL CFolderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    s_portableFolderChosen = false;
    m_strSavedHint = GetDlgItem(IDC_FOLDER_HINT).GetWindowText();
    Refresh();
    m_destination.SetWindowText(g_options.installDir);
    m_nType = g_options.installType;
    UpdateData(FALSE);
    return TRUE;
}

BOOL CFolderDlg::OnCommand(int nControlId, int nNotifyCode) {
    if (nNotifyCode == BN_CLICKED) {
        switch (nControlId) {
        case IDC_BROWSE:
            OnBrowse();
            return TRUE;
        case IDC_TYPE_CURRENT:
        case IDC_TYPE_ALLUSERS:
        case IDC_TYPE_PORTABLE:
            Refresh();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(nControlId, nNotifyCode);
}

void CFolderDlg::Refresh() {
    UpdateData(TRUE);
    CWnd hint = GetDlgItem(IDC_FOLDER_HINT);
    if (m_nType == InstallPortable) {
        if (!s_portableFolderChosen)
            m_destination.SetWindowText(L"");
        hint.SetWindowText(LoadResString(IDS_PORTABLE_HINT));
    } else {
        m_destination.SetWindowText(g_options.installDir);
        if (g_options.freshInstall == 0 && Exists(JoinPath(g_options.installDir, product::kProductExe)))
            hint.SetWindowText(LoadResString(IDS_FOLDER_HAS_PRODUCT));
        else
            hint.SetWindowText(m_strSavedHint);
    }
}

void CFolderDlg::OnBrowse() {
    wchar_t displayName[MAX_PATH] = {};
    const std::wstring title = LoadResString(IDS_BROWSE_TITLE);
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;
    info.lpfn = FolderBrowserCallback;
    info.lParam = 0;

    // The browser of the new style needs OLE on this thread; balanced at once.
    const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
    const std::wstring proposed = g_options.installDir;
    FILETIME opened;
    GetSystemTimeAsFileTime(&opened);
    // Made so that the browser can select it, and taken away again only if made here: an
    // empty folder of the user's, chosen before, stays.
    const bool proposedMade = CreateDirectoryW(proposed.c_str(), nullptr) != FALSE;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    if (proposedMade)
        RemoveDirectoryW(proposed.c_str());

    if (item != nullptr) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(item, path)) {
            const std::wstring chosen = path;
            // A folder just made in the browser goes again while empty: the installation makes
            // it. A folder that was there before is the user's and stays, empty or not.
            if (MadeSince(chosen, opened))
                RemoveDirectoryW(chosen.c_str());
            if (HoldsOlderProduct(chosen)) {
                AfxMessageBox(IDS_OLDER_VERSION_FOLDER, MB_OK);
            } else {
                const bool portable = m_nType == InstallPortable;
                g_options.installDir = InstallFolderFor(chosen, portable);
                m_destination.SetWindowText(g_options.installDir);
                if (portable)
                    s_portableFolderChosen = true;
                Refresh();
            }
        }
        IMalloc* malloc = nullptr;
        if (SUCCEEDED(SHGetMalloc(&malloc)) && malloc != nullptr) {
            malloc->Free(item);
            malloc->Release();
        }
    }
    if (oleStarted)
        OleUninitialize();
}

BOOL CFolderDlg::DestroyWindow() {
    if (m_destination.GetWindowText().empty()) {
        AfxMessageBox(IDS_PORTABLE_NO_FOLDER, MB_OK);
        return FALSE;
    }
    UpdateData(TRUE);
    g_options.installType = m_nType;
    return CWnd::DestroyWindow();
}
