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
// A new, empty file in folder under a name nobody could predict, created exclusively:
// never an existing name, never through a link. Its mode (and, run as root, its owner)
// is that of the existing file at modeOf when given, else a new file's. Null with
// errno set on failure; *pathOut names it.
std::FILE* CreateExclusiveFile(const std::string& folder, const std::string* modeOf, std::string* pathOut);
// A new temporary file, open for reading and writing, in the system's temporary
// folder: on Linux an unnamed one, reached at *pathOut through /proc/self/fd
// (*removeOut empty); elsewhere one of an unpredictable name created exclusively,
// which the caller removes (*removeOut names it). Null with errno set on failure.
std::FILE* CreateUnnamedTemporaryFile(std::string* pathOut, std::string* removeOut);
// Standard input or output set to carry bytes as they are (Windows turns line ends).
void SetBinary(std::FILE* file);
// Signals stop writes at a size limit as failures (EFBIG), not by killing the program.
void IgnoreFileSizeSignal();
