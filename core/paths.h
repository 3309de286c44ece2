// Folders and the paths made from them, and the questions asked of a path before it is used.
// Folders are held without a trailing backslash. Every path rule of the program lives here.
#pragma once

#include <string>

// Paths are at most 259 characters (buffers of 260).
inline constexpr size_t kMaxPathChars = 259;

// The path without its last component: one trailing backslash is ignored, a trailing "/" is
// not. Empty for a null path, for a path without a backslash and for a path whose only
// backslash is its first character (C:\ gives empty, C:\Glintora 7 gives C:).
std::wstring ParentFolder(const wchar_t* path);
std::wstring ParentFolder(const std::wstring& path);

// folder + "\" + name, without doubling a separator the folder already ends with ("\" or "/").
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// Within the limit and without a NUL: the system stops a path at a NUL, so such a path would
// name another, shorter one.
bool FitsPath(const std::wstring& path);

// "\" or "/": the system reads both as separators.
bool IsSeparator(wchar_t c);
bool EndsWithSeparator(const std::wstring& path);
// The folder with a separator at its end: one is added unless it ends with "\" or "/" already
// (so "" gives "\", the root of the current drive).
std::wstring WithTrailingSeparator(const std::wstring& folder);
// The path without one trailing "\" or "/" (so a drive's root "D:\" gives "D:").
std::wstring WithoutTrailingSeparator(std::wstring path);

bool IsDriveLetter(wchar_t c);
// "C:": not the root of the drive but that drive's current folder.
bool IsBareDrive(const std::wstring& path);
// "C:\" alone.
bool IsDriveRoot(const std::wstring& path);
// "C:\..." or "\\server\...": a path that depends on neither the current folder nor the
// current drive. Only a backslash counts as the separator here.
bool IsFullPath(const std::wstring& path);
// The same as the system reads a path: "/" counts too, and any two leading separators begin a
// network path.
bool IsFullPathAnySeparator(const std::wstring& path);

// A folder that an installation may be made in and recorded as: a full path on a drive
// ("C:\...") or a share ("\\server\share\..."), of at most 259 characters, whose components
// are all names of files: no "." or "..", no character the file system refuses, and no device
// (CON, NUL, COM1, ... with any extension), which would send the files somewhere else entirely.
bool IsUsableInstallFolder(const std::wstring& folder);

// The path made full by the system ("." and ".." applied, "/" made "\"); empty when it cannot.
std::wstring FullPathName(const std::wstring& path);
// The full path with short names made long where the file exists; the path as given when the
// system cannot resolve it.
std::wstring CanonicalPath(const std::wstring& path);
// Whether relative, taken inside base, names base itself or something below it, as the system
// resolves both (".." applied); false when either cannot be resolved.
bool StaysInside(const std::wstring& base, const std::wstring& relative);

// The path as the system finally resolves it, through every link (junction, symbolic link) on
// the way, without the "\\?\" prefix; empty when it cannot be opened.
std::wstring FinalPath(const std::wstring& path);
// The same for an open file or folder (a HANDLE).
std::wstring FinalPathOf(void* file);
// Whether both texts name the same path as written, without regard to letter case (as the
// file system compares names); nothing is resolved.
bool SamePath(const std::wstring& a, const std::wstring& b);

// Whether path lies below folder, by their full paths as written ("." and ".." applied) and
// without regard to letter case; nothing is resolved on the disk, so neither need exist.
bool NamesInside(const std::wstring& folder, const std::wstring& path);
// Whether subfolder is folder itself or lies below it: by the full paths as written, and by
// where the system finally resolves both. False when either cannot be resolved.
bool ResolvesInside(const std::wstring& folder, const std::wstring& subfolder);
// Whether path lies below folder, never folder itself: by the full paths as written ("." and
// ".." applied), and by where the system finally resolves path's parent folder and folder, so
// that no link on the way leads out. False when either cannot be resolved. path itself may be
// a link: removing it removes the link, not what it points to.
bool LiesInside(const std::wstring& folder, const std::wstring& path);

// A file or folder of that path exists.
bool PathExists(const std::wstring& path);
// Takes the read-only and hidden attributes off, so that the file can be deleted or replaced.
// Nothing is written when neither is set; attributes that cannot be read are set to normal.
void ClearReadOnlyAndHidden(const std::wstring& path);

// The text in lower case by the system's rules, which know the accented capitals of localised
// folder names (the run-time's towlower knows only A to Z).
std::wstring LowerCase(std::wstring text);
