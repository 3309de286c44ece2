/*
 * Fills the table of optional system entry points, limits where libraries load from, and reads the
 * system version. LookUpEntryPoints looks up each function by name, either in modules already in
 * the process or, for the version functions, in a library loaded once from the system folder. A
 * name or module that is not found leaves its pointer null.
 */
#include "core/system_entry_points.h"

#include "core/handles.h"
#include "core/paths.h"

namespace {

template <class Pointer>
void LookUp(Pointer& target, HMODULE module, const char* name) {
    // A null module gives a null pointer without calling GetProcAddress. The cast through void*
    // turns the returned pointer into the typed one.
    target = module ? reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

SystemEntryPoints LookUpEntryPoints() {
    SystemEntryPoints points;
    // GetModuleHandle finds only modules already loaded and takes no reference, so nothing here is
    // freed.
    HMODULE advapi = GetModuleHandleA("Advapi32.dll");
    LookUp(points.lookupPrivilegeValue, advapi, "LookupPrivilegeValueW");
    LookUp(points.adjustTokenPrivileges, advapi, "AdjustTokenPrivileges");
    LookUp(points.openProcessToken, advapi, "OpenProcessToken");
    const HMODULE kernel = GetModuleHandleW(L"kernel32");
    LookUp(points.isWow64Process, kernel, "IsWow64Process");

    // Kept for as long as the process runs.
    static const LoadedModule version = [] {
        wchar_t system[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        // A system folder that cannot be read or would not fit leaves the module empty, so all
        // three version lookups give null.
        if (length == 0 || length >= MAX_PATH) return LoadedModule();
        return LoadedModule(LoadLibraryW(JoinPath(std::wstring(system, length), L"version.dll").c_str()));
    }();
    LookUp(points.getFileVersionInfoSize, version.get(), "GetFileVersionInfoSizeW");
    LookUp(points.getFileVersionInfo, version.get(), "GetFileVersionInfoW");
    LookUp(points.verQueryValue, version.get(), "VerQueryValueW");
    return points;
}

bool RestrictLibrarySearch() {
    BOOL(WINAPI * set)(DWORD) = nullptr;
    LookUp(set, GetModuleHandleW(L"kernel32"), "SetDefaultDllDirectories");
    // True only when the call exists and succeeds.
    return set != nullptr && set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

bool ReadOsVersion(OSVERSIONINFOW& version) {
    // Clearing first leaves no old fields behind when the call fails.
    version = {};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    return GetVersionExW(&version) != 0;
}
