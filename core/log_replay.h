// Undoing what a log records: the setup's shortcuts and program group outside the installation
// folder, and the payload inside it. A log that cannot be opened changes nothing. A log may have
// been written by anyone who can write the installation folder: a line longer than the reader's
// limit or holding a NUL is passed over whole, and nothing outside the places an installation
// makes is ever touched, nor anything reached through a link.
#pragma once

#include <string>
#include <vector>

// Where an installation puts its shortcuts and its program group.
struct ShortcutFolders {
    std::vector<std::wstring> linkFolders;      // start menus, desktops, start-up folders
    std::vector<std::wstring> programsFolders;  // the start menus' programs folders
};
// The folders of the current user and of all users, as the shell reports them.
ShortcutFolders SystemShortcutFolders();

// Deletes the file of every "Shell Link: " line that names a ".lnk" file inside one of the link
// folders, then removes the folder of every "Made Dir: " line that lies inside one of the
// programs folders, and each parent folder that this leaves empty, up to the first one that
// cannot go and never the programs folder itself. Nothing is scheduled for the restart: what
// cannot be removed now is left as it is. Lines whose path is not absolute, or longer than 259
// characters, are skipped.
void RemoveLinksAndMadeDirs(const std::wstring& logPath, const ShortcutFolders& folders = SystemShortcutFolders());

// Deletes every file that the file lines of the log name, relative to folder (for
// "File Copy prt: " lines, relative to its parent, and only for a portable installation), then
// removes the folder of every "Make Dir: " line; what cannot go now is scheduled for the restart.
// kind restricts the file lines to that one kind; nullptr or an empty text means all six file
// kinds, and any other kind acts on no file line. The "Make Dir: " lines are replayed whatever
// the kind. A line that would reach outside its base folder, through ".." or through a link, or
// that names nothing, is skipped.
// keep names a file the caller removes itself (the running uninstaller's own): left alone.
void ReplayLog(const std::wstring& logPath, const std::wstring& folder, const wchar_t* kind = nullptr,
               bool portable = false, const std::wstring& keep = {});
