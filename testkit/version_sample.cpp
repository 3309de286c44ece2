// A program that carries a version resource whose file and product versions differ and whose
// parts need all 16 bits, for tests that read versions. It reads its own version through
// VERSION.dll, so that it names that library in its import table as an unguarded program
// would: the tests of planted libraries use it to show that a planted VERSION.dll gets loaded.
#include <windows.h>

int wmain() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    return GetFileVersionInfoSizeW(self, &ignored) != 0 ? 0 : 1;
}
