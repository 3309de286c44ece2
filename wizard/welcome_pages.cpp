/*
 * Prepares the first two wizard pages when the frame creates them. The welcome page formats its
 * version line from the options' version, a beta suffix and the current year. The agreement page
 * reads the agreement file as UTF-16 from the payload folder and shows it in its edit control.
 */
#include "wizard/welcome_pages.h"

#include "core/handles.h"
#include "core/paths.h"
#include "core/setup_options.h"
#include "core/text_format.h"
#include "framework/ddx.h"
#include "framework/message_box.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <cstdio>
#include <ctime>

CIntoDlg::~CIntoDlg() = default;

void CIntoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VERSION_LINE, m_versionLine);
}

std::wstring BetaSuffix(unsigned revision) {
    return revision != 0 ? FormatText(L"Beta %d", static_cast<int>(revision)) : std::wstring();
}

BOOL CIntoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's own text is the format, so its conversions must take, in order, the short
    // name, the major, minor and build numbers, the suffix and the year.
    const std::wstring format = m_versionLine.GetWindowText();
    const ProductVersion& v = m_options.productVersion;
    const std::wstring suffix = BetaSuffix(v.revision);
    const std::wstring name = LoadResString(IDS_SHORT_NAME);
    const __time64_t now = _time64(nullptr);
    const tm* local = _localtime64(&now);
    // The year is 0 when the local time cannot be computed.
    const int year = local != nullptr ? local->tm_year + 1900 : 0;
    m_versionLine.SetWindowText(FormatText(format.c_str(), name.c_str(), static_cast<int>(v.major),
                                           static_cast<int>(v.minor), static_cast<int>(v.build), suffix.c_str(), year));
    return TRUE;
}

CAgreementDlg::~CAgreementDlg() = default;

void CAgreementDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AGREEMENT_TEXT, m_agreementEdit);
}

std::wstring ReadAgreementText(const std::wstring& path) {
    std::wstring text;
    const UniqueFile file(_wfopen(path.c_str(), L"rb"));
    if (!file) return text;
    long size = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0) size = ftell(file.get());
    if (size > 0 && fseek(file.get(), 0, SEEK_SET) == 0) {
        // A short read keeps only the characters actually read: a 10-byte file that yields 6 bytes
        // gives 3 characters.
        text.resize(static_cast<size_t>(size) / 2);
        const size_t read = fread(text.data(), 2, text.size(), file.get());
        text.resize(read);
    }
    return text;
}

BOOL CAgreementDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The payload's folder, wherever the setup was started from.
    m_strAgreement =
        ReadAgreementText(m_options.sourceDir.empty() ? std::wstring(product::kAgreementFile)
                                                      : JoinPath(m_options.sourceDir, product::kAgreementFile));
    // With sourceDir empty, the bare file name was opened relative to the current directory.
    m_agreementEdit.SetWindowText(m_strAgreement);
    UpdateData(FALSE);
    m_agreementEdit.SetSel(-1, 0);  // nothing selected, the beginning in view
    SetWindowPos(&wndTop, 4, 4, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateData(FALSE);
    // FALSE leaves the focus alone, and the frame does not set it for this page either, since it
    // places this page without PlacePage.
    return FALSE;
}
