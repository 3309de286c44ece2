// Closing the running copies of the product before files are replaced or removed.
#pragma once

#include <windows.h>

class COXInstanceManager;

// n is the count of registered instances read at start-up, the setup's own entry included:
// of the first n - 1 entries of the list, the processes of the setup's own session that run
// the product are asked to close and then terminated; anything else listed is left alone.
void CloseRunningInstances(COXInstanceManager& list, int n);

// Whether the process runs the product's executable: its image is named "Glintr7.exe" (any
// letter case) and its version information names the product ("Glintora 7").
bool IsProductProcess(HANDLE process);

// Whether the process runs in the session of the calling process.
bool RunsInOwnSession(DWORD processId);
