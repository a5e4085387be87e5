// The few things the command line asks of the operating system, kept apart from the
// host headers (the system's own headers declare some of the same names).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The running program's file, or fallback when the system does not say.
std::string ExecutablePath(const char* fallback);
// Renames from over to, replacing a file there in one step. False on failure (errno set).
bool RenameReplacing(const std::string& from, const std::string& to);
int ProcessId();
bool StderrIsTerminal();
// True for a character device (/dev/zero, a terminal): it has no size, only bytes to read.
bool IsCharacterDevice(const std::string& path);
// fseek with a 64-bit position, for files past 2 GB where long is 32 bits.
int SeekFile(std::FILE* file, int64_t position, int whence);

// What a path names, symbolic links followed. kError: the system would not say
// (errno set), as for a path through something that is not a folder.
enum class PathKind { kMissing, kRegular, kDirectory, kOther, kError };
struct PathState {
  PathKind kind = PathKind::kMissing;
  int64_t size = 0;  // for a regular file
};
PathState InspectPath(const std::string& path);
// The file path finally names when it is a symbolic link (a chain followed to its end,
// relative links read from the link's own folder, a dangling link giving the missing
// file it names); path itself otherwise, and on systems without links.
std::string ResolveLinks(const std::string& path);
// Whether c separates a path's parts here ('/', and on Windows '\\' too).
bool IsPathSeparator(char c);
// The folder part of path ("." for a bare name; "/" for a file in the root).
std::string FolderOf(const std::string& path);
// Whether this user may write the existing file at path, as opening it would decide
// (false with errno set).
bool MayWrite(const std::string& path);
// Gives the new file fd the mode of the existing file at modeOf (and, run as root, its
// owner), or, for a null modeOf, a new file's (0666 less the umask). False with errno
// set on failure.
bool TakeModeOf(int fd, const std::string* modeOf);
// Whether this user may replace the existing file at path by a rename in its folder:
// in a sticky folder (mode 1777, as /tmp) only the file's owner, the folder's or root
// may. False with errno set to EPERM.
bool MayReplaceInFolder(const std::string& path);
// A stream over the open descriptor fd, which it then owns; null with errno set.
std::FILE* StreamOn(int fd, const char* mode);
void CloseDescriptor(int fd);
// The system's folder for temporary files ($TMPDIR, /tmp; Windows' own).
std::string TemporaryFolder();
// On Linux, a new unnamed temporary file in folder, open for reading and writing and
// reached at *pathOut through /proc/self/fd: it is gone with the process whatever ends
// it. Null where the system or the folder's file system makes none.
std::FILE* OpenUnnamedTemporaryFile(const std::string& folder, std::string* pathOut);
// Standard input or output set to carry bytes as they are (Windows turns line ends).
void SetBinary(std::FILE* file);
