/*
 * Fills the last page's controls for each phase of the installation and builds what the wizard
 * does when it ends. The frame calls ShowInstallingLook before running the installation and
 * ShowFinishedLook after it, and its End then reads the check box these leave behind.
 * RunFinishActions, called once from End, checks the options, reads the home-page file from the
 * installation folder, turns its URL and Update lines into one address and hands that to the
 * opener.
 */
#include "wizard/start_page.h"

#include "core/diagnostic_log.h"
#include "core/handles.h"
#include "core/paths.h"
#include "core/text_format.h"
#include "framework/message_box.h"
#include "framework/wnd.h"
#include "product/product_names.h"
#include "res/resource.h"

#include <shellapi.h>

#include <cstdio>
#include <cwctype>

CStartDlg::~CStartDlg() = default;

void ShowInstallingLook(CDialog& page) {
    page.GetDlgItem(IDC_READY_LINE).ShowWindow(SW_HIDE);
    page.GetDlgItem(IDC_READY_HINT).ShowWindow(SW_HIDE);
    page.GetDlgItem(IDC_INSTALLING).ShowWindow(SW_SHOW);
}

// Every occurrence of the product name is replaced. The search resumes past the inserted text,
// which itself begins with the name and would otherwise be found again without end. With minor 5
// and build 3, the name gains ".05.03".
std::wstring FinishedLine(unsigned minor, unsigned build) {
    const std::wstring name = product::kProductName;
    const std::wstring versioned =
        FormatText((name + L".%02d.%02d").c_str(), static_cast<int>(minor), static_cast<int>(build));
    std::wstring line = LoadResString(IDS_FINISHED_LINE);
    for (size_t at = line.find(name); at != std::wstring::npos; at = line.find(name, at + versioned.size()))
        line.replace(at, name.size(), versioned);
    return line;
}

void ShowFinishedLook(CDialog& page, const SetupOptions& o) {
    CButton check(page.GetDlgItem(IDC_RUN_OR_RESTART).m_hWnd);
    CWnd finished = page.GetDlgItem(IDC_READY_LINE);
    CWnd closing = page.GetDlgItem(IDC_READY_HINT);
    if (o.installFailed) {
        // Nothing to run and nothing to restart for: the page says what went wrong and where.
        page.GetDlgItem(IDC_INSTALLING).ShowWindow(SW_HIDE);
        // Left unchecked, so the frame's End stores runAfter as 0 after a failure.
        check.SetCheck(BST_UNCHECKED);
        check.ShowWindow(SW_HIDE);
        finished.SetWindowText(FormatText(LoadResString(IDS_INSTALL_FAILED).c_str(), o.installDir.c_str()));
        // Where to look, when a log was asked for.
        const std::wstring& log = DiagnosticLogPath();
        closing.SetWindowText(log.empty() ? LoadResString(IDS_FINISHED_HINT)
                                          : FormatText(LoadResString(IDS_SEE_LOG).c_str(), log.c_str()));
        finished.ShowWindow(SW_SHOW);
        closing.ShowWindow(SW_SHOW);
        return;
    }
    if (o.restartNeeded) {
        check.SetWindowText(LoadResString(IDS_RESTART_CHECK));
        check.SetCheck(BST_CHECKED);
    }
    CWnd installing = page.GetDlgItem(IDC_INSTALLING);
    // In the portable case, this function neither shows nor hides the check box, so it keeps the
    // visibility the template gives it.
    if (o.installType == InstallPortable) {
        // The starter lies in the folder that was chosen, above the installation folder.
        const std::wstring starterFolder = ParentFolder(o.installDir);
        installing.SetWindowText(FormatText(LoadResString(IDS_PORTABLE_STARTER).c_str(), starterFolder.c_str()));
    } else {
        installing.ShowWindow(SW_HIDE);
        check.ShowWindow(SW_SHOW);
    }
    finished.SetWindowText(FinishedLine(o.productVersion.minor, o.productVersion.build));
    closing.SetWindowText(LoadResString(o.restartNeeded ? IDS_RESTART_HINT : IDS_FINISHED_HINT));
    finished.ShowWindow(SW_SHOW);
    closing.ShowWindow(SW_SHOW);
}

bool ShouldOpenFinishPage(const SetupOptions& options) {
    return options.uiMode == UiInteractive && (options.freshInstall || options.upgradeInstall) &&
           !options.configCarried && !options.installFailed;
}

namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Controls, blanks, quotes and the other characters that no address holds as they are, and
// everything beyond ASCII, as %XX of their UTF-8 bytes.
std::wstring EncodedForAddress(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // Printable ASCII other than the listed characters passes through, including '%', '?', '&'
        // and '=', so the query's own separators survive. A space becomes %20 and U+00E9 becomes
        // %C3%A9.
        if (c > 0x20 && c < 0x7F && wcschr(L"\"<>\\^`{|}", c) == nullptr) {
            out += c;
            continue;
        }
        char bytes[8] = {};
        // A high surrogate is converted together with the unit after it, giving the four UTF-8
        // bytes of the pair. n is 0 when the conversion fails, and then nothing is written for the
        // character.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size();
        const int n = WideCharToMultiByte(CP_UTF8, 0, &text[i], pair ? 2 : 1, bytes, sizeof bytes, nullptr, nullptr);
        if (pair) ++i;
        for (int k = 0; k < n; ++k) {
            wchar_t hex[4];
            swprintf(hex, 4, L"%%%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[k])));
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::wstring FinishPageAddress(const std::vector<std::wstring>& homePageLines) {
    std::wstring query;
    for (const std::wstring& raw : homePageLines) {
        // Lines arrive with their line break, which this trimming removes along with other white
        // space.
        size_t first = 0;
        size_t last = raw.size();
        while (first < last && iswspace(raw[first])) ++first;
        while (last > first && iswspace(raw[last - 1])) --last;
        const std::wstring line = raw.substr(first, last - first);
        // A later URL line with a '?' replaces the whole query, including any Lang part added
        // before it.
        if (StartsWith(line, L"URL=http://")) {
            const size_t mark = line.find(L'?');
            if (mark != std::wstring::npos) query = line.substr(mark);
        }
        if (StartsWith(line, L"Update=http://")) {
            const wchar_t a = line[line.size() - 2];
            const wchar_t b = line[line.size() - 1];
            if (!IsDigit(a) && !IsDigit(b)) {
                query += query.empty() ? L"?" : L"&";
                query += L"Lang=";
                query += static_cast<wchar_t>(towupper(a));
                query += static_cast<wchar_t>(towupper(b));
            }
        }
    }
    // With no query found, the address is just the site host followed by the page path.
    return std::wstring(L"http://") + product::kMakerSiteHost + product::kFinishPagePath + EncodedForAddress(query);
}

std::vector<std::wstring> ReadHomePageLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    const UniqueFile file(_wfopen(path.c_str(), L"r"));
    if (!file) return lines;
    wchar_t buffer[260];
    while (fgetws(buffer, 260, file.get()) != nullptr) lines.emplace_back(buffer);
    return lines;
}

void OpenWithShell(const std::wstring& address) {
    // The "open" verb hands the address to whatever the shell has registered for it; the result is
    // not checked.
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
}

void RunFinishActions(const SetupOptions& options, FinishPageOpener open) {
    if (!ShouldOpenFinishPage(options)) return;
    const std::wstring address =
        FinishPageAddress(ReadHomePageLines(JoinPath(options.installDir, product::kHomePageFile)));
    // A null opener still builds the address but opens nothing.
    if (open != nullptr) open(address);
}
