/*
 * Runs the page where the user picks the installation type and folder. OnInitDialog and Refresh
 * fill the destination and hint from the shared options and the chosen radio button. OnBrowse
 * opens the shell's folder browser and turns the picked folder into installDir through
 * InstallFolderFor, which may add the product's name below it. The flag s_portableFolderChosen
 * records that Browse gave a portable folder; OnInitDialog clears it, OnBrowse sets it and Refresh
 * reads it. DestroyWindow writes the type back to the options only when the destination is not
 * empty.
 */
#include "wizard/folder_page.h"

#include "core/handles.h"
#include "core/paths.h"
#include "core/setup_options.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

namespace {

// This lives outside the dialog, so PortableFolderChosen can still answer after the page has
// closed.
bool s_portableFolderChosen = false;

// Made at or after the moment: a folder that the browser's button for a new folder made.
bool MadeSince(const std::wstring& folder, const FILETIME& moment) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Anything whose attributes cannot be read counts as not made, so the caller removes nothing.
    if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return false;
    // A creation time equal to the moment also counts, since CompareFileTime returns 0 for it.
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           CompareFileTime(&data.ftCreationTime, &moment) >= 0;
}

}  // namespace

bool PortableFolderChosen() { return s_portableFolderChosen; }

int CountFolderEntries(const std::wstring& folder) {
    // A root such as E:\ ends with its backslash already: no second one.
    const std::wstring pattern = JoinPath(folder, L"*");
    // A pattern this long counts as an empty folder, so InstallFolderFor would use the chosen
    // folder as it is.
    if (pattern.size() >= 520) return 0;
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileW(pattern.c_str(), &data));
    if (!find) return 0;
    int count = 0;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") ++count;
    } while (FindNextFileW(find.get(), &data));
    return count;
}

bool HoldsOlderProduct(const std::wstring& folder) {
    return PathExists(JoinPath(folder, product::kOlderProductExe5)) ||
           PathExists(JoinPath(folder, product::kOlderProductExe6));
}

std::wstring InstallFolderFor(const std::wstring& chosen, bool portable) {
    // For example, take a non-portable choice of C:\Tools that holds other files but not the
    // product's program: the result is C:\Tools plus the product's name. If C:\Tools is empty or
    // already holds the program, it is used unchanged.
    const bool add =
        portable || (!PathExists(JoinPath(chosen, product::kProductExe)) && CountFolderEntries(chosen) != 0);
    return add ? JoinPath(chosen, product::kProductName) : chosen;
}

int CALLBACK FolderBrowserCallback(HWND hWnd, UINT uMsg, LPARAM, LPARAM lpData) {
    switch (uMsg) {
    case BFFM_INITIALIZED:
        // lpData: the folder to select first.
        if (lpData != 0) SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, lpData);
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
    // This is cleared on every opening, so a folder browsed on an earlier visit no longer keeps a
    // portable destination.
    s_portableFolderChosen = false;
    // The template's own hint is kept so Refresh can put it back once the type is no longer
    // portable.
    m_strSavedHint = GetDlgItem(IDC_FOLDER_HINT).GetWindowText();
    Refresh();
    // This is set after Refresh, so the options' folder is shown on opening, whatever Refresh
    // wrote.
    m_destination.SetWindowText(m_options.installDir);
    m_nType = m_options.installType;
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
    // The radio group is read first, so the hint and destination follow the type just clicked.
    UpdateData(TRUE);
    CWnd hint = GetDlgItem(IDC_FOLDER_HINT);
    if (m_nType == InstallPortable) {
        // With no browsed folder, the portable type leaves the destination empty, and
        // DestroyWindow then refuses to close.
        if (!s_portableFolderChosen) m_destination.SetWindowText(L"");
        hint.SetWindowText(LoadResString(IDS_PORTABLE_HINT));
    } else {
        m_destination.SetWindowText(m_options.installDir);
        // The hint is replaced only when freshInstall is 0 and the product's program already lies
        // in installDir.
        if (m_options.freshInstall == 0 && PathExists(JoinPath(m_options.installDir, product::kProductExe)))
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
    // The callback receives this local copy's buffer, which outlives SHBrowseForFolderW.
    const std::wstring proposed = m_options.installDir;
    info.lParam = reinterpret_cast<LPARAM>(proposed.c_str());

    // The browser of the new style needs OLE on this thread; balanced at once.
    const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
    FILETIME opened;
    // This is taken before the browser opens, so any folder created while browsing counts as made
    // since.
    GetSystemTimeAsFileTime(&opened);
    // Made so that the browser can select it, and taken away again only if made here: an
    // empty folder of the user's, chosen before, stays.
    const bool proposedMade = CreateDirectoryW(proposed.c_str(), nullptr) != FALSE;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    // RemoveDirectoryW fails, and the folder stays, if something was put into it during browsing.
    if (proposedMade) RemoveDirectoryW(proposed.c_str());

    if (item != nullptr) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(item, path)) {
            const std::wstring chosen = path;
            // A folder just made in the browser goes again while empty: the installation makes
            // it. A folder that was there before is the user's and stays, empty or not.
            if (MadeSince(chosen, opened)) RemoveDirectoryW(chosen.c_str());
            // A folder holding the version 5 or 6 program is refused with a message, and the
            // options keep their folder.
            if (HoldsOlderProduct(chosen)) {
                AfxMessageBox(IDS_OLDER_VERSION_FOLDER, MB_OK);
            } else {
                const bool portable = m_nType == InstallPortable;
                m_options.installDir = InstallFolderFor(chosen, portable);
                m_destination.SetWindowText(m_options.installDir);
                if (portable) s_portableFolderChosen = true;
                // For the portable type, the flag set just above keeps Refresh from blanking the
                // new destination.
                Refresh();
            }
        }
        // The item list is freed whether or not it gave a path.
        CoTaskMemFree(item);
    }
    if (oleStarted) OleUninitialize();
}

BOOL CFolderDlg::DestroyWindow() {
    // Returning FALSE keeps the page open.
    if (m_destination.GetWindowText().empty()) {
        AfxMessageBox(IDS_PORTABLE_NO_FOLDER, MB_OK);
        return FALSE;
    }
    UpdateData(TRUE);
    // The type is stored only after the check passes, so a refused close leaves the options' type
    // as it was.
    m_options.installType = static_cast<InstallType>(m_nType);
    return CWnd::DestroyWindow();
}
