/*
 * Opens an existing named instance-list section by application name and maps the whole of it
 * read-write, so tests can read and overwrite its words directly. Word 1 holds the count and
 * entries start at word 2. Nothing is created here, so ok() stays false until some process has
 * made the section.
 */
#include "support/raw_instance_list.h"

namespace glt::test {

RawInstanceList::RawInstanceList(const std::wstring& applicationName) {
    m_section = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE,
                                 (L"Local\\COXInstanceManager_FileMap_" + applicationName).c_str());
    if (m_section)
        m_words = static_cast<volatile LONG*>(MapViewOfFile(m_section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
}

RawInstanceList::~RawInstanceList() {
    if (m_words) UnmapViewOfFile(const_cast<LONG*>(m_words));
    if (m_section) CloseHandle(m_section);
}

std::vector<DWORD> RawInstanceList::Entries() const {
    std::vector<DWORD> out;
    // The count is read from shared memory on every pass and capped at 1000, so a negative or huge
    // count gives zero or at most 1000 entries.
    for (LONG i = 0; i < Count() && i < 1000; ++i) out.push_back(Entry(static_cast<int>(i)));
    return out;
}

void RawInstanceList::Reset(const std::vector<DWORD>& entries) {
    for (int i = 0; i < 1000; ++i) SetEntry(i, 0);
    for (size_t i = 0; i < entries.size(); ++i) SetEntry(static_cast<int>(i), entries[i]);
    SetCount(static_cast<LONG>(entries.size()));
}

SIZE_T RawInstanceList::SectionSize() const {
    MEMORY_BASIC_INFORMATION info = {};
    if (!m_words || !VirtualQuery(const_cast<LONG*>(m_words), &info, sizeof info)) return 0;
    return info.RegionSize;
}

}  // namespace glt::test
