// Links in the file system, as a standard user would make them to steer an elevated program.
// Wine has no call that makes one (its CreateSymbolicLinkW does nothing), so the link is made
// by the host system under the prefix's drive: Wine reports it as a reparse point and follows
// it as Windows follows a symbolic link.
#pragma once

#include <string>

namespace glt::test {

// Makes link (which must not exist) point to target, a file or folder; true when the link is
// there and leads to the target.
bool MakeLink(const std::wstring& link, const std::wstring& target);
// Removes the link itself, never what it points to; true when it is gone.
bool RemoveLink(const std::wstring& link);

}  // namespace glt::test
