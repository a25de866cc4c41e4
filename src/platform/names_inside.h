// Names of the files the system lives on, kept inside the card directory (the current
// directory). The cards' data, side and index files and the system's own files lie there,
// in subfolders too, and may be links to one another; a link that leads out of the
// directory (an absolute one, or one that climbs above it), as a card directory unpacked
// from an archive may carry, is never followed, so that nothing meant for a card is read
// from or written into another folder's file. The names a user types for an export, an
// import or a printout are not these: they go where the user says (OsName).
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <string>
#include <string_view>

// The name as the operating system takes it: UTF-8, with the old machines' backslash as
// the folder separator (but not as the trail byte of a double-byte character).
std::string OsText(std::string_view name);

// A folder ("" the current directory) opened for reading its entries; closedir() lets its
// descriptor go. Null when it cannot be opened.
DIR* OpenFolderEntries(const std::string& folder);

// An entry of `folder` ("" the current directory) whose name equals `base` but for the case
// of its letters; "" when there is none.
std::string FindCaseInsensitive(const std::string& folder, const std::string& base);

// The path, relative to the card directory, of the file a name of the system (Shift-JIS)
// stands for: each folder and the file looked up by its name, or by one that differs only
// in letter case when the exact one is missing (files copied from old disks come in either
// case); links inside followed to their targets, so that a file replaced whole replaces the
// target and the link stays. The path has no link and no "..", and its last part may not
// exist yet. kOk, or kAccessError for a name that leads out (absolute, ".." above the
// directory, a link that does so, too many links), kFileNotFound or kPathNotFound when a
// folder on the way is missing or no folder, kBadFileName for an empty name.
int ResolveInside(std::string_view name, std::string& path);

// open(2) of a path from ResolveInside, following no link and never leaving the directory,
// also when a link was put on the way since the path was resolved (openat2 beneath the
// directory where the kernel has it, one folder at a time with O_NOFOLLOW where not). The
// descriptor, or -1 with errno.
int OpenInside(const std::string& path, int flags, mode_t mode);
