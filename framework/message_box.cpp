#include "framework/message_box.h"

#include "framework/app.h"
#include "framework/wnd.h"
#include "res/resource.h"

namespace {

HWND MessageBoxOwner() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr) {
        HWND mainWindow = app->m_pMainWnd->GetSafeHwnd();
        if (mainWindow != nullptr && IsWindow(mainWindow)) return mainWindow;
    }
    return GetActiveWindow();
}

bool s_suppressed = false;

}  // namespace

void AfxSuppressMessageBoxes() { s_suppressed = true; }

int DefaultButtonOf(UINT nType) {
    // The buttons of each MB_ kind, in their order on the box.
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE},       {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    const UINT kind = nType & MB_TYPEMASK;
    if (kind >= sizeof kButtons / sizeof kButtons[0]) return IDOK;
    const UINT position = (nType & MB_DEFMASK) >> 8;
    const int button = position < 3 ? kButtons[kind][position] : 0;
    return button != 0 ? button : kButtons[kind][0];
}

int AfxMessageBox(const std::wstring& text, UINT nType) {
    if (s_suppressed) return DefaultButtonOf(nType);
    std::wstring caption = LoadResString(IDS_APP_TITLE);
    return MessageBoxW(MessageBoxOwner(), text.c_str(), caption.c_str(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType) { return AfxMessageBox(LoadResString(nIDPrompt), nType); }

std::wstring LoadResString(UINT nID) {
    // With a buffer size of 0 LoadStringW hands out the resource's own read-only text, which
    // is not terminated; its length comes back as the result. No length limit applies.
    const wchar_t* text = nullptr;
    int length = LoadStringW(GetModuleHandleW(nullptr), nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return {};
    return std::wstring(text, static_cast<size_t>(length));
}
