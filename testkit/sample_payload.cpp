// Lays out a sample payload, as the product's packaging would unpack it beside the setup:
// the stand-in product, the setup under both its names, the help file, the agreement, the home
// page, the three thumbnail handlers (the stand-in handler under their names; the 64-bit one
// from the kit's x64 folder), a language folder, a run-time library that the system does not
// provide (installed only where it cannot be loaded already), a file stored under another name,
// the portable starter and the payload log that lists them.
//
//   sample_payload.exe <folder> [-product <Glintr7.exe to use>] [-mark <text>]
//
// The files sit beside this program in the test kit; setup.exe is one folder above it. -mark
// goes into the text files, so that an update can be told from the files it replaced.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring Folder(const std::wstring& path) {
    const size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

std::string Utf16Le(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

std::string Ascii(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += static_cast<char>(c < 128 ? c : '?');
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: sample_payload <folder> [-product <Glintr7.exe>] [-mark <text>]\n");
        return 2;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring kit = Folder(self);
    const std::wstring setup = Folder(kit) + L"\\setup.exe";
    const std::wstring folder = argv[1];
    std::wstring product = kit + L"\\Glintr7.exe";
    std::string mark = "7.1.2.3";
    for (int i = 2; i + 1 < argc; i += 2) {
        if (wcscmp(argv[i], L"-product") == 0)
            product = argv[i + 1];
        else if (wcscmp(argv[i], L"-mark") == 0)
            mark = Ascii(argv[i + 1]);
    }

    bool ok = true;
    for (const wchar_t* sub : {L"", L"\\x64", L"\\lang"}) {
        const std::wstring dir = folder + sub;
        if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) ok = false;
    }
    const std::wstring thumb = kit + L"\\GltThumbStandIn.dll";
    const std::wstring thumb64 = kit + L"\\x64\\GltThumbStandIn.dll";
    const std::wstring probe = kit + L"\\GltProbe.dll";
    const struct {
        const wchar_t* from;
        const wchar_t* to;
    } copies[] = {
        {product.c_str(), L"Glintr7.exe"},    {setup.c_str(), L"setup.exe"},
        {setup.c_str(), L"GltUnInst.exe"},    {thumb.c_str(), L"ThumbDgl32.dll"},
        {thumb.c_str(), L"ThumbDglXP32.dll"}, {thumb64.c_str(), L"x64\\ThumbDgl64.dll"},
        {probe.c_str(), L"GltRuntime.dll"},
    };
    for (const auto& c : copies) ok = CopyFileW(c.from, (folder + L"\\" + c.to).c_str(), FALSE) && ok;

    ok = WriteBytes(folder + L"\\Glintr7Man.chm", "Glintora 7 help " + mark + "\r\n") && ok;
    ok = WriteBytes(folder + L"\\HomePage.url",
                    "[InternetShortcut]\r\nURL=http://www.morvane.com/?src=setup\r\nUpdate=http://www.morvane.com/upd/"
                    "fr\r\n") &&
         ok;
    ok = WriteBytes(folder + L"\\readme.txt", "Glintora 7 lisez-moi " + mark + "\r\n") && ok;
    ok = WriteBytes(folder + L"\\lang\\fr.txt", "Glintora 7 fr " + mark + "\r\n") && ok;
    ok = WriteBytes(folder + L"\\lang\\en.txt", "Glintora 7 en " + mark + "\r\n") && ok;
    ok = WriteBytes(folder + L"\\StartGT7.exe", "portable starter " + mark + "\r\n") && ok;
    ok = WriteBytes(
             folder + L"\\agreement.txt",
             Utf16Le(L"\uFEFFCONTRAT DE LICENCE UTILISATEUR FINAL\r\n\r\nGlintora 7, \u00e9chantillon de test.\r\n")) &&
         ok;
    const char* const lines[] = {
        "Make Dir: x64",
        "Make Dir: lang",
        "File Copy: Glintr7.exe",
        "File Copy: GltUnInst.exe",
        "File Copy: Glintr7Man.chm",
        "File Copy: HomePage.url",
        "File Copy: lang\\*.txt",
        "File Copy: readme.txt > LisezMoi.txt",
        "File Copy ind: GltRuntime.dll",
        "File Copy: ThumbDgl32.dll",
        "File Copy: ThumbDglXP32.dll",
        "File Copy x64: x64\\ThumbDgl64.dll",
        "File Copy prt: StartGT7.exe",
    };
    std::string log;
    for (const char* line : lines) log += std::string(line) + "\r\n";
    ok = WriteBytes(folder + L"\\GltUnInst.log", log) && ok;
    if (!ok) fwprintf(stderr, L"sample_payload: could not lay out everything in %ls\n", folder.c_str());
    return ok ? 0 : 1;
}
