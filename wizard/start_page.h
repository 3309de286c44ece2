// The last page in its three looks (ready, installing, finished), and the finish actions that
// may open a page of the maker's web site when the wizard ends.
#pragma once

#include "core/setup_options.h"
#include "framework/dialog.h"

#include <string>
#include <vector>

// Positions 4 and 5, template 108. The frame sets its looks.
class CStartDlg : public CDialog {
public:
    CStartDlg() = default;
    ~CStartDlg() override;
};

// The two ready lines hidden, the installing line shown.
void ShowInstallingLook(CDialog& page);
// From the options: the restart or run check box, the portable message, the finished line with
// the version, the closing line. After an installation that failed (installFailed), the line
// that says so and names the folder, the closing line (or, when a diagnostic log was asked
// for, where it is), and no check box.
void ShowFinishedLook(CDialog& page, const SetupOptions& options);

// The finished line: string 9 with "Glintora 7" made "Glintora 7.<minor>.<build>", both padded
// to two digits.
std::wstring FinishedLine(unsigned minor, unsigned build);

// Whether the finish actions open the web page: only after an interactive first installation or
// update that carried no configuration from beside the archive and did not fail.
bool ShouldOpenFinishPage(const SetupOptions& options);

// The web page's address from the lines of "HomePage.url" as they were read (each piece of at
// most 259 characters counts as a line). Characters that cannot stand in an address are
// percent-encoded, so that the address stays one argument wherever it is passed on.
std::wstring FinishPageAddress(const std::vector<std::wstring>& homePageLines);

// The lines of the file as text, read in pieces of at most 259 characters; none when it cannot
// be opened.
std::vector<std::wstring> ReadHomePageLines(const std::wstring& path);

// How the finish actions open the address: with the shell, unless a test records it instead.
using FinishPageOpener = void (*)(const std::wstring& address);
void OpenWithShell(const std::wstring& address);

// What the frame runs once when the user ends the wizard: opens the web page when the options
// call for it, its address made from "HomePage.url" in installDir.
void RunFinishActions(const SetupOptions& options, FinishPageOpener open = OpenWithShell);
