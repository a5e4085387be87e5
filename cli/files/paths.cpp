/*
 * Splits path strings and asks the system what a path or descriptor refers to, with one set of
 * functions for Windows and another for the rest. Splitting works on the text alone; the other
 * functions query the system on each call and keep nothing between calls. Both sets turn a stat
 * record into a PathState through their own StateOf, so paths and open descriptors are classed
 * alike. A failed lookup shows in the return value, and OutputFile reads errno right after some of
 * them, so no call may come between.
 */
#include "cli/files/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

bool IsPathSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Cuts after the last separator, then drops repeated ones but never the first character, so the
// root survives: "a//b" gives "a", "/x" gives "/", "x" gives ".".
std::string FolderOf(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
  if (end == 0) return ".";
  size_t folderEnd = end;
  while (folderEnd > 1 && IsPathSeparator(path[folderEnd - 1])) --folderEnd;
  return path.substr(0, folderEnd);
}

// Empty for a path that ends in a separator: "out/" has no name after it.
std::string BaseName(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) --start;
  return path.substr(start);
}

#if defined(_WIN32)

std::string ExecutablePath(const char* fallback) {
  std::vector<char> buffer(4096);
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A full buffer means the path was cut short, so the fallback is used.
  if (n > 0 && n < buffer.size()) return std::string(buffer.data(), n);
  return fallback ? fallback : "";
}

namespace {

PathState StateOf(const struct _stati64& st) {
  PathState state;
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
    state.kind = PathKind::kDirectory;
  } else if ((st.st_mode & _S_IFMT) == _S_IFREG) {
    state.kind = PathKind::kRegular;
    state.size = st.st_size;
  } else {
    state.kind = PathKind::kOther;
    state.characterDevice = (st.st_mode & _S_IFMT) == _S_IFCHR;
  }
  return state;
}

}  // namespace

PathState InspectPath(const std::string& path) {
  struct _stati64 st;
  if (_stati64(path.c_str(), &st) != 0) {
    PathState state;
    state.kind = errno == ENOENT ? PathKind::kMissing : PathKind::kError;
    return state;
  }
  return StateOf(st);
}

PathState InspectDescriptor(int fd) {
  struct _stati64 st;
  if (_fstati64(fd, &st) != 0) {
    PathState state;
    state.kind = PathKind::kError;
    return state;
  }
  return StateOf(st);
}

std::string ResolveLinks(const std::string& path) { return path; }

bool IdentityOf(const std::string& path, FileIdentity* identity) {
  // No access asked beyond the file's attributes; a folder needs the backup flag.
  const HANDLE file =
      CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity->device = info.dwVolumeSerialNumber;
  // Widened before the shift, which would be undefined on a 32-bit value: high 1 and low 2 give
  // 0x100000002.
  identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

PathEntry EntryOf(const std::string& path) {
  PathEntry entry;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return entry;
  entry.exists = true;
  entry.link = std::filesystem::is_symlink(status);
  // IdentityOf opens what a link leads to, so a link's own identity stays unset here.
  if (!entry.link) IdentityOf(path, &entry.identity);
  return entry;
}

bool MayWrite(const std::string& path) { return _access(path.c_str(), 2) == 0; }

bool MayReplaceInFolder(const std::string&) { return true; }

#else

std::string ExecutablePath(const char* fallback) {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
  return fallback ? fallback : "";
}

namespace {

PathState StateOf(const struct stat& st) {
  PathState state;
  if (S_ISDIR(st.st_mode)) {
    state.kind = PathKind::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    state.kind = PathKind::kRegular;
    state.size = static_cast<int64_t>(st.st_size);
  } else {
    state.kind = PathKind::kOther;
    state.characterDevice = S_ISCHR(st.st_mode);
  }
  return state;
}

}  // namespace

PathState InspectPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    PathState state;
    // A dangling link counts as missing too, since stat follows it. Any other failure, such as a
    // folder that may not be searched, is kError with errno left for the caller's message.
    state.kind = errno == ENOENT ? PathKind::kMissing : PathKind::kError;
    return state;
  }
  return StateOf(st);
}

PathState InspectDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    PathState state;
    state.kind = PathKind::kError;
    return state;
  }
  return StateOf(st);
}

// Follows links in the last component only, one per turn. A name that does not exist is returned
// as it is, so a dangling link yields the file to create.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  // As the system itself gives up on a loop of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // One byte more than the link's text, so that a filled buffer reveals a cut: 10 characters get
    // 11 bytes, and reading 11 means the link grew meanwhile. Some links report size 0, hence the
    // 255.
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return current;
    const std::string named(target.data(), static_cast<size_t>(n));
    if (named[0] == '/') {
      current = named;
    } else {
      // A relative link counts from its own folder: /a/out leading to ../b/x becomes /a/../b/x.
      current = FolderOf(current);
      current += '/';
      current += named;
    }
  }
  return current;
}

bool IdentityOf(const std::string& path, FileIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->file = static_cast<uint64_t>(st.st_ino);
  return true;
}

PathEntry EntryOf(const std::string& path) {
  PathEntry entry;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return entry;
  entry.exists = true;
  entry.link = S_ISLNK(st.st_mode);
  // lstat describes the link itself, whereas IdentityOf gives the file it leads to.
  entry.identity.device = static_cast<uint64_t>(st.st_dev);
  entry.identity.file = static_cast<uint64_t>(st.st_ino);
  return entry;
}

bool MayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// Answers for the sticky rule alone: true does not promise that the folder is writable. In a
// sticky folder of root's, user 1001 is refused a file of user 1000.
bool MayReplaceInFolder(const std::string& path) {
  struct stat where;
  struct stat file;
  if (stat(FolderOf(path).c_str(), &where) != 0 || (where.st_mode & S_ISVTX) == 0 || stat(path.c_str(), &file) != 0)
    return true;
  const uid_t self = geteuid();
  if (self == 0 || self == file.st_uid || self == where.st_uid) return true;
  // No call failed here, so errno is set by hand for OpenReplacing to report.
  errno = EPERM;
  return false;
}

#endif
