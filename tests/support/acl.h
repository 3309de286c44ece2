// What a file's or folder's permissions allow, as the system reads them back.
#pragma once

#include <string>
#include <vector>

namespace glt::test {

// The accounts that stand for every user (Everyone, Users, Authenticated Users, Interactive)
// to which the path's permissions give any kind of write access (data, attributes, deletion,
// the permissions themselves), as SID texts; "no permissions" when the path has none at all,
// which lets anybody do anything; "unreadable" when they cannot be read.
std::vector<std::wstring> EveryUserWriters(const std::wstring& path);

}  // namespace glt::test
