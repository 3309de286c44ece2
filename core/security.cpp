#include "core/security.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

// The generator behind the system's own cryptographic calls, exported by advapi32 since XP.
extern "C" BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

namespace {

// The security descriptor of kProtectedFolderSddl, freed with the object.
class ProtectedDescriptor {
public:
    ProtectedDescriptor() {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1, &m_descriptor,
                                                             nullptr);
    }
    ~ProtectedDescriptor() {
        if (m_descriptor) LocalFree(m_descriptor);
    }
    ProtectedDescriptor(const ProtectedDescriptor&) = delete;
    ProtectedDescriptor& operator=(const ProtectedDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const { return m_descriptor; }
    PACL Dacl() const {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        if (!m_descriptor || !GetSecurityDescriptorDacl(m_descriptor, &present, &dacl, &defaulted) || !present)
            return nullptr;
        return dacl;
    }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

}  // namespace

bool CreateProtectedFolder(const std::wstring& path) {
    const ProtectedDescriptor descriptor;
    if (!descriptor.get()) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool ProtectFolder(const std::wstring& path) {
    const ProtectedDescriptor descriptor;
    PACL dacl = descriptor.Dacl();
    if (!dacl) return false;
    std::wstring name = path;
    return SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 dacl, nullptr) == ERROR_SUCCESS;
}

std::wstring RandomHex(size_t hexChars) {
    std::vector<unsigned char> bytes((hexChars + 1) / 2);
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
