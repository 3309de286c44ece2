// Message boxes captioned with the application title, and texts from the string table.
#pragma once

#include <windows.h>

#include <string>

// Owned by the application's main window when there is one, else by this thread's active
// window. Returns MessageBoxW's result (0 when the box could not be shown).
int AfxMessageBox(const std::wstring& text, UINT nType = MB_OK);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK);

// From now on in this process, AfxMessageBox shows nothing and answers at once with the box's
// default button (the first, or the one MB_DEFBUTTON2/3 names): for a run that nobody watches.
void AfxSuppressMessageBoxes();
// The answer a box of that type gets without being shown.
int DefaultButtonOf(UINT nType);

// The entry's full text from the program's own string table; empty when there is none.
std::wstring LoadResString(UINT nID);
