// Files: a small owner of a POSIX descriptor with reads and writes at 64-bit byte offsets.
// Every failure comes back as a code of the system's error table (error_codes.h), never as
// errno, so callers hand it straight to the error handler.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

int ErrnoToCode(int err);

enum class OpenMode {
  Read,       // existing file, reading only
  ReadWrite,  // reading and writing, created empty when missing
  Create,     // created or emptied, writing
  Append,     // writing at the end, created when missing
};

struct File {
  int fd = -1;
  // Read-ahead window: reads of a data file come from here, so a scan costs memory speed
  // rather than a system call per record. Dropped on every write.
  std::vector<char> window;
  int64_t windowStart = 0;
  size_t windowFill = 0;
  size_t windowSize = 0;  // 0 = no read-ahead

  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  ~File();
};

// Where a name may lead. The files of the cards and of the system are the card directory's
// (the current directory): resolved inside it, links inside followed to their targets, no
// link out of it followed (platform/names_inside.h). A name the user types or sets for an
// export, an import, a printout or a design or label file goes where the user says.
enum class Reach { CardDirectory, AsTyped };

// Names are the system's own (Shift-JIS) texts. They are converted to UTF-8 for the
// operating system; when the exact name is not there, one that differs only in letter case
// is used, because files copied from old disks come in either case. Only a regular file is
// opened, and never blocks in the opening (a FIFO under the name).
int FileOpen(File& f, std::string_view name, OpenMode mode, Reach reach = Reach::CardDirectory);
bool FileIsOpen(const File& f);
void FileClose(File& f);
void FileSetReadAhead(File& f, size_t bytes);

// Opens a file that is read once from its start, as an import reads its input: a regular
// file, or, when `pipes`, a pipe (a FIFO, /dev/stdin, a shell's <(...)), which waits for its
// writer as any reader of a pipe does; "-" is then standard input. Anything else (a
// folder, a device) is an access error. `stream` tells that the input is read in order
// (FileReadNext) rather than by offset.
int FileOpenInput(File& f, std::string_view name, bool pipes, bool& stream);
// Reads up to n bytes from where the last read ended: what a pipe holds at the moment (at
// least one byte unless at its end), or a regular file's next bytes.
int FileReadNext(File& f, void* buf, size_t n, size_t& got);

// Reads up to n bytes at a 0-based offset; got says how many arrived (fewer at the end).
int FileReadAt(File& f, int64_t offset, void* buf, size_t n, size_t& got);
int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n);
// The same; `written` says how many bytes from the start are in the file also when the
// write fails part way (a disk that fills up takes what fits, then refuses the rest).
int FileWriteAt(File& f, int64_t offset, const void* buf, size_t n, size_t& written);
int FileAppend(File& f, std::string_view bytes);
int FileLength(const File& f, int64_t& length);
int FileTruncate(File& f, int64_t length);
int FileSync(File& f);

// Waits until no other program holds the open file so, then holds it until the file is
// closed: a printout appended to a file that others append to as well (the printer's file,
// a list file) reaches it whole. A file system without locks lets the printout go as it is.
void HoldFileAlone(const File& f);

// Of a file of the card directory: a link's target goes, the link stays.
int FileDelete(std::string_view name);
// Whether the name leads to a regular file.
bool FileExists(std::string_view name, Reach reach = Reach::CardDirectory);
// Whether two names lead to the same existing file (by device and inode, so letter case,
// directories and links do not matter, wherever they lead: a check that a name the user
// typed is none of the system's files must see through every link).
bool SameFile(std::string_view a, std::string_view b);
// Whether the file `a` was last written after `b` was, at a later tick of the clock: false
// when either is missing or both were written in the same tick. A file kept up to date from another (an index from its data
// file) is out of date when it is not.
bool FileWrittenAfter(std::string_view a, std::string_view b);
// Reads at most `limit` bytes from the start of the file: a small file of the system that
// has grown huge (a sparse file of gigabytes) is never read whole.
int FileReadWhole(std::string_view name, std::string& out, size_t limit = SIZE_MAX);
// A file that takes another one's place whole: it is written beside its target (in the same
// directory, so on the same file system) and renamed over it only when complete and on
// disk. ESC, a write error, a full disk or a killed process therefore leave the old file or
// the new one, never a mixture. The new file has no name while it is written where the file
// system allows it, so a killed process leaves nothing; it gets the name "TARGET.tmp-PID"
// just before the rename (or for the whole write elsewhere), which RemoveDeadTemporaries
// clears once its process is gone. Every writer that replaces a file whole goes through it.
inline constexpr char kReplacementMark[] = ".tomosu.tmp-";
struct ReplacingFile {
  File file;
  int folder = -1;      // the folder of the file replaced, held open: the names are in it
  std::string target;   // the operating-system name of the file replaced, in that folder
  std::string temp;     // the temporary name beside it
  bool named = false;   // the new file stands under the temporary name
  int64_t length = 0;   // bytes written so far

  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();
};

// Starts the new file for `name`; it keeps the access rights, and the owner and group where
// the user may give them, of the file it replaces. An existing name that is no regular file,
// that the user may not write, or whose group the user cannot give the new file (another
// member of that group could no longer use it), is an access error. Of the card
// directory's files, a link's target is replaced and the link stays; a name the user typed
// (Reach::AsTyped) is replaced itself.
int ReplaceBegin(ReplacingFile& f, std::string_view name, Reach reach = Reach::CardDirectory);
// Gives the new file the owner, group and rights of the card directory's file `model`, as
// ReplaceBegin does with those of its target: for a file made under a name of its own and
// renamed over `model` later (a card's converted records). An access error, the new file
// dropped, when the group cannot be kept.
int ReplaceLike(ReplacingFile& f, std::string_view model);
// Adds bytes at the end of the new file. A failure leaves the file to ReplaceAbandon.
int ReplaceWrite(ReplacingFile& f, std::string_view bytes);
// Whether the file system of the file can share blocks between files (copy on write, or a
// copy on the server): there a copy by the kernel (ReplaceCopy) costs no copying of the
// bytes. Elsewhere the kernel copies them through memory as the program would.
bool FileSystemSharesBlocks(const File& f);
// Adds n bytes of `from`, starting at byte `offset`, at the end of the new file, copied by
// the kernel (copy_file_range: nothing passes through the program, and a file system that
// can share the blocks does); read and written where the file system refuses that (another
// file system, an old kernel). A failure leaves the file to ReplaceAbandon.
int ReplaceCopy(ReplacingFile& f, File& from, int64_t offset, int64_t n);
// Puts the new file in place: synced, renamed over the target, the directory synced so the
// rename lasts too. On failure the new file is gone and the target is as it was, except when
// only the directory's sync failed: the new file is then in place, and the failure is told
// all the same, as the rename may not outlast a power cut.
int ReplaceCommit(ReplacingFile& f);
// Drops the new file; the target stays as it was. Safe to call more than once.
void ReplaceAbandon(ReplacingFile& f);

// Writes a whole file through a ReplacingFile, so a crash or a full disk never leaves half a
// file under the name.
int FileReplaceWhole(std::string_view name, std::string_view bytes, Reach reach = Reach::CardDirectory);

// Renames a file of the card directory and syncs the directories of both names, so that the
// rename survives a crash that follows it. A failed sync is told, though the file has its
// new name.
int FileRename(std::string_view from, std::string_view to);

// Syncs the directory that holds `name`, so that a delete or a rename there lasts.
int SyncDirectoryOf(std::string_view name);

// Removes the temporary files of ReplacingFile ("NAME.tomosu.tmp-PID", regular files) left in
// a directory by processes that were killed before their rename; nothing else, however
// much it looks like a temporary file ("budget.xls.tmp-2024" is the user's). Call it only
// while holding the directory's lock exclusively.
void RemoveDeadTemporaries(std::string_view directory);

// The names of the entries of a directory, wherever it leads (operating-system text, "."
// and ".." left out); none when it cannot be read.
std::vector<std::string> DirectoryNames(std::string_view directory);

// Whether a name stays inside the current directory: not absolute and without a ".."
// component (subfolders are fine).
bool NameStaysInside(std::string_view name);
// The same, and no link on its way leads out of the directory (a folder or file that is a
// link to another folder, as an archive unpacked there may carry).
bool NameLeadsInside(std::string_view name);

// The name as the operating system gets it, as typed: UTF-8, with the old machines'
// backslash as the directory separator, and the letter-case fallback applied for names
// that exist.
std::string OsName(std::string_view name);

// The standard descriptors a program was started without.
struct MissingDescriptors {
  bool input = false;
  bool output = false;
  bool error = false;
};
// Opens /dev/null on each standard descriptor (input, output, error) the program was
// started without (by cron, a daemon, `>&-`), so that no file opened later takes its
// number and gets what the program writes to standard output or error. Says which were
// missing: a job that reads or writes one of them must fail, not use /dev/null.
MissingDescriptors OpenMissingStandardDescriptors();

// Opens a scratch file beside `name`, a file of the card directory (in its folder, so on
// its file system: a sort of a card's records needs room for them where the card has it,
// which the temporary folder, often memory, may not): read and write, without a name, so
// that it is gone when it is closed or the program is killed. Where the file system has no
// unnamed files it stands for a moment under a temporary name that the sweep at start knows.
int ScratchFileBeside(File& f, std::string_view name);
// Gives the disk and the memory that holds it back the part of a scratch file from byte
// `from` to byte `to`, read for the last time (reads there give zeros afterwards): a merge
// that reads its runs once frees their pages as it goes, and the file it writes takes them
// while they are still at hand, instead of pages the system must find anew. Only whole
// megabytes go, as a piece at either end may hold bytes still to be read; `from` moves to
// the end of what went. Nothing goes where the file system cannot punch holes, which changes
// nothing else.
void GiveBackRead(File& f, int64_t& from, int64_t to);

// Opens a scratch file of the program's own in the temporary folder (TMPDIR, /tmp when it
// is not set): read and write, without a name, so that it is gone when it is closed or the
// program is killed. 0 and the descriptor, or an error code.
int ScratchFileOpen(int& fd);
// The temporary folder ScratchFileOpen uses, for messages.
std::string ScratchFolder();

// When descriptor `fd` is a pipe or a socket: reads it to its end into a scratch file, which
// then takes the descriptor's number, read from its start (the pipe is closed). Nothing to
// do for any other kind of file. 0, or an error code; on an error `fd` is as it was.
int GatherPipe(int fd);
