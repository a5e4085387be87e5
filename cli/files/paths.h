// What the command line asks the system about paths: their parts, what they name, who
// may write or replace them. Kept apart from the host headers (the system's own
// headers declare some of the same names).
#pragma once

#include <cstdint>
#include <string>

// Whether c separates a path's parts here ('/', and on Windows '\\' too).
bool IsPathSeparator(char c);
// The folder part of path ("." for a bare name; "/" for a file in the root).
std::string FolderOf(const std::string& path);
// The last part of a path that does not end with a separator.
std::string BaseName(const std::string& path);
// The running program's file, or fallback when the system does not say.
std::string ExecutablePath(const char* fallback);

// What a path names, symbolic links followed. kError: the system would not say
// (errno set), as for a path through something that is not a folder.
enum class PathKind { kMissing, kRegular, kDirectory, kOther, kError };
struct PathState {
  PathKind kind = PathKind::kMissing;
  int64_t size = 0;              // for a regular file
  bool characterDevice = false;  // a kOther that is a character device (/dev/zero, a terminal): no size, only bytes
};
PathState InspectPath(const std::string& path);
// The same of the file open at fd (never kMissing).
PathState InspectDescriptor(int fd);

// What makes a file the one it is, whatever name reaches it: its device and its number
// there (on Windows, its volume and index). Two names of one file (a hard link, a bind
// mount, another case on a case-insensitive file system) give the same identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator<(const FileIdentity& other) const {
    return device != other.device ? device < other.device : file < other.file;
  }
};
// The identity of the file path names, symbolic links followed; false when there is
// none (a missing file, one the system will not say of).
bool IdentityOf(const std::string& path, FileIdentity* identity);
// What path itself is, a symbolic link not followed: nothing, a link, or another entry
// with its identity. One question of the system, for the many names of a batch.
struct PathEntry {
  bool exists = false;
  bool link = false;
  FileIdentity identity;  // of an entry that is not a link
};
PathEntry EntryOf(const std::string& path);
// The file path finally names when it is a symbolic link (a chain followed to its end,
// relative links read from the link's own folder, a dangling link giving the missing
// file it names); path itself otherwise, and on systems without links.
std::string ResolveLinks(const std::string& path);

// Whether this user may write the existing file at path, as opening it would decide
// (false with errno set).
bool MayWrite(const std::string& path);
// Whether this user may replace the existing file at path by a rename in its folder:
// in a sticky folder (mode 1777, as /tmp) only the file's owner, the folder's or root
// may. False with errno set to EPERM.
bool MayReplaceInFolder(const std::string& path);
