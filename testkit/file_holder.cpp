// Holds the files named on its command line open without FILE_SHARE_DELETE, as a program that
// uses them would: they can be neither deleted nor moved until it ends. Ends by itself after
// five minutes, so that a forgotten holder never outlives a test run for long. With
// "-denywrite" first, the files cannot be written either, as with a program that keeps them
// open exclusively for its own writing.
#include <windows.h>

#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    std::vector<HANDLE> held;
    int first = 1;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (argc > 1 && wcscmp(argv[1], L"-denywrite") == 0) {
        share = FILE_SHARE_READ;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        HANDLE h = CreateFileW(argv[i], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return 2;
        held.push_back(h);
    }
    Sleep(5 * 60 * 1000);
    for (HANDLE h : held) CloseHandle(h);
    return 0;
}
