// Tells whether this 32-bit program runs as the shipping setup will: a 32-bit process under
// WoW64 that can show a message box. Exit code 0 when it does; otherwise what is wrong, on stderr.
// Wine's other WoW64 mode runs a 32-bit program without a working window driver, and a
// missing 32-bit loader runs nothing: both must stop a test run, not pass it by.
#include <windows.h>

#include <cstdio>
#include <thread>

int wmain() {
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) {
        fwprintf(stderr, L"wow64_probe: not a 32-bit process under WoW64\n");
        return 1;
    }
    // Without a working window driver a message box returns -1 at once; a shown one waits for
    // its answer, which a second thread gives it here.
    const wchar_t* caption = L"wow64_probe";
    std::thread answer([caption] {
        for (int i = 0; i < 200; ++i) {
            Sleep(50);
            if (HWND box = FindWindowW(L"#32770", caption)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
        }
    });
    const int answered = MessageBoxW(nullptr, L"WoW64", caption, MB_OK);
    answer.join();
    if (answered != IDOK) {
        fwprintf(stderr, L"wow64_probe: no message box could be shown (it returned %d)\n", answered);
        return 1;
    }
    wprintf(L"A 32-bit process under WoW64, with windows: the shipping setup runs as on 64-bit Windows.\n");
    return 0;
}
