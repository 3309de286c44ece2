/*
 * Lists the accounts standing for every user that a path's permissions let write to it.
 * EveryUserWriters reads the path's DACL and walks its entries. It keeps only allow entries that
 * apply to the path itself and carry any write-type bit. It then tests each such entry's SID
 * against the well-known groups in IsEveryUser and turns matches into text with SidText. The
 * results are plain strings, so a test can print them directly, with two sentinel texts for a DACL
 * that cannot be read or is absent.
 */
#include "support/acl.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace glt::test {

namespace {

// Generic bits sit beside the file-specific ones so that an entry stored with GENERIC_WRITE or
// GENERIC_ALL still counts; one shared bit is enough, since the check is a plain AND.
constexpr ACCESS_MASK kAnyWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsEveryUser(PSID sid) {
    // Each well-known SID is built fresh with no domain; if building one fails, that group is
    // simply not matched.
    for (WELL_KNOWN_SID_TYPE type : {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid, WinInteractiveSid}) {
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        // The size is in/out: the call reads the buffer's capacity from it.
        DWORD size = sizeof buffer;
        if (CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
    }
    return false;
}

std::wstring SidText(PSID sid) {
    LPWSTR text = nullptr;
    // A SID that cannot be converted still appears in the list, as "?", rather than being dropped.
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring result = text;
    // The text is allocated by the conversion call and must be released with LocalFree once it has
    // been copied.
    LocalFree(text);
    return result;
}

}  // namespace

std::vector<std::wstring> EveryUserWriters(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The DACL pointer points into the descriptor, so the descriptor stays alive until the loop
    // below has finished.
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return {L"unreadable"};
    std::vector<std::wstring> writers;
    // A null DACL grants everyone full access, so it is reported as a writer in its own right.
    if (dacl == nullptr) writers.push_back(L"no permissions");
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        // An entry only for what is made inside says nothing of the path itself.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // SidStart is the first field of the SID embedded in the entry, so its address is the SID
        // itself.
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & kAnyWrite) && IsEveryUser(sid)) writers.push_back(SidText(sid));
    }
    LocalFree(descriptor);
    return writers;
}

}  // namespace glt::test
