/*
 * Builds folders protected by the fixed descriptor text kProtectedFolderSddl, and makes random hex
 * names. ProtectedDescriptor turns that text into a descriptor held by LocalMemory.
 * CreateProtectedFolder hands the whole descriptor to CreateDirectoryW. ProtectFolder takes only
 * its access list, through DaclOf, and sets it on a path that already exists. RandomHex draws
 * bytes from SystemFunction036 and spells each byte as two digits.
 */
#include "core/security.h"

#include "core/handles.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

// The generator behind the system's own cryptographic calls, exported by advapi32 since XP.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace {

// The security descriptor of kProtectedFolderSddl; empty when it cannot be made.
LocalMemory ProtectedDescriptor() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // When the conversion fails, descriptor stays null, so the returned LocalMemory is empty and
    // callers must test it.
    ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1, &descriptor, nullptr);
    return LocalMemory(descriptor);
}

PACL DaclOf(const LocalMemory& descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // An empty descriptor, or a list it marks as absent, yields null, which ProtectFolder treats
    // as failure.
    if (!descriptor || !GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present)
        return nullptr;
    return dacl;
}

}  // namespace

bool CreateProtectedFolder(const std::wstring& path) {
    const LocalMemory descriptor = ProtectedDescriptor();
    if (!descriptor) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool ProtectFolder(const std::wstring& path) {
    const LocalMemory descriptor = ProtectedDescriptor();
    PACL dacl = DaclOf(descriptor);
    if (!dacl) return false;
    // SetNamedSecurityInfoW takes a writable name, so the path is copied first.
    std::wstring name = path;
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 dacl, nullptr) == ERROR_SUCCESS;
}

std::wstring RandomHex(size_t hexChars) {
    // Half as many bytes as digits, rounded up: 5 digits take 3 bytes, which give 6 digits, and
    // the resize below drops the last one.
    std::vector<unsigned char> bytes((hexChars + 1) / 2);
    // A request for zero digits asks for no bytes and returns empty.
    if (bytes.empty() || !SystemFunction036(bytes.data(), static_cast<ULONG>(bytes.size()))) return {};
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (unsigned char value : bytes) {
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 0x0F]);
    }
    text.resize(hexChars);
    return text;
}
