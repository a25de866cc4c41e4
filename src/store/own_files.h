// Every name the system itself writes, for every card, in one table: the files it lives on
// (catalogue, table, help, label formats, index files, side files, the new data files of a
// purge, an import or a conversion, temporaries) and the files it writes out (list files,
// CSV and design exports, the printer's file, the label reference file). A card's data file
// is none of them; an export or printout never goes over a file the system lives on.
#pragma once
#include <string>
#include <string_view>

// Whether a name is one of the files the system lives on. By name in any letter case, and
// by device and inode for those that exist, so that a link or another spelling of the same
// file counts too.
bool IsSystemFile(std::string_view name);

// Whether a name is any name the system writes: a file it lives on or one it writes out,
// the printer's file named by TOMOSU_PRINTER included. By name and by file, as above.
bool IsWrittenName(std::string_view name);

// The file that printed bytes are appended to, as the screens write names (the setting
// TOMOSU_PRINTER, or TOMOSU.PRN); empty when they go to a command.
std::string PrinterFileName();

// Whether two names are one file: the same existing file, or names equal but for the case
// of their letters (a file that does not exist yet is still taken by its name).
bool SameFileOrName(std::string_view a, std::string_view b);

// Whether a name may be a card's data file: inside the card directory (no absolute name, no
// ".." component, no link on the way that leads out) and none of the names the system
// writes.
bool MayBeDataFile(std::string_view name);
