// The system's own files and the names a card may give its data file or a design export.
#pragma once
#include <string_view>

// Whether a name is one of the system's files: the catalogue, the environment table, the
// help file, the label formats, the purge's temporary file, an index file or a side file of
// deleted bytes. By name in any letter case, and by device and inode for those that exist,
// so that a link or another spelling of the same file counts too.
bool IsSystemFile(std::string_view name);

// Whether two names are one file: the same existing file, or names equal but for the case
// of their letters (a file that does not exist yet is still taken by its name).
bool SameFileOrName(std::string_view a, std::string_view b);

// Whether a name may be a card's data file or a design export: inside the card directory
// (no absolute name, no ".." component) and not one of the system's files.
bool OwnFileNameAllowed(std::string_view name);
