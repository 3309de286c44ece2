// The application object: start-up decides the role and hands over; it never runs a main
// window of its own.
#pragma once

#include "framework/app.h"

#include <string>

#include "core/exit_codes.h"

class CSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;

private:
    // The work of the role the command line and the program's name give.
    BOOL RunRole();
};

// The message boxes of start-up: no owner, caption string 2.
int StartupMessageBox(const std::wstring& text, UINT flags);
