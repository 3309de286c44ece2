// The record of the user's choices and of what the setup has learnt. The process holds one
// (start-up and the install driver own it); the engines receive it from their caller.
#pragma once

#include <windows.h>

#include <string>

enum UiMode : int { UiInteractive = 0, UiSilent = 1, UiSilentFinish = 2 };
enum InstallType : int { InstallCurrentUser = 0, InstallAllUsers = 1, InstallPortable = 2 };

struct ProductVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned revision = 0;
};

struct SetupOptions {
    UiMode uiMode = UiSilent;
    InstallType installType = InstallAllUsers;
    int desktopIcon = 1;
    int autoStart = 0;
    int runAfter = 0;
    int restartNeeded = 0;
    int freshInstall = 0;
    int upgradeInstall = 0;
    int configCarried = 0;
    std::wstring installDir;
    std::wstring sourceDir;
    std::wstring groupName;
    ProductVersion productVersion;
    OSVERSIONINFOW osVersion = {};
    // Set by the install sequence when the product is not in installDir after the payload copy:
    // nothing was installed.
    int installFailed = 0;
    // "-nomsg" with a silent mode: no message box is shown and nothing waits on a person.
    bool noMessages = false;
};
