/*
 * Wraps system calls that differ between Windows and POSIX, so callers use one set of functions
 * for paths, renames, descriptors, streams and temporary files. Small differences are settled by
 * conditionals inside a function; the rest are defined once in each branch, where the Windows side
 * may simply report success or return nothing. The functions share no state of their own, and
 * several leave the reason for a failure in errno.
 */
#include "cli/files/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::string ExecutablePath(const char* fallback) {
  std::vector<char> buffer(4096);
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n > 0 && n < buffer.size()) return std::string(buffer.data(), n);
#else
  // readlink neither ends the text with a zero nor reports truncation, so a result that fills the
  // buffer may be cut and is not used.
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
#endif
  return fallback ? fallback : "";
}

bool RenameReplacing(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  // MoveFileExA leaves its reason in GetLastError, so it is translated for callers that read
  // errno: refused access becomes EACCES, anything else ENOENT.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

// Takes a 64-bit position because the long of plain fseek has 32 bits on Windows and ends at 2
// GiB. Returns 0 on success.
int SeekFile(std::FILE* file, int64_t position, int whence) {
#if defined(_WIN32)
  return _fseeki64(file, position, whence);
#else
  return fseeko(file, static_cast<off_t>(position), whence);
#endif
}

bool IsCharacterDevice(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool IsPathSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::string FolderOf(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
  if (end == 0) return ".";
  size_t folderEnd = end;
  while (folderEnd > 1 && IsPathSeparator(path[folderEnd - 1])) --folderEnd;
  return path.substr(0, folderEnd);
}

#if defined(_WIN32)

PathState InspectPath(const std::string& path) {
  PathState state;
  struct _stati64 st;
  if (_stati64(path.c_str(), &st) != 0) {
    state.kind = errno == ENOENT ? PathKind::kMissing : PathKind::kError;
    return state;
  }
  if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
    state.kind = PathKind::kDirectory;
  } else if ((st.st_mode & _S_IFMT) == _S_IFREG) {
    state.kind = PathKind::kRegular;
    state.size = st.st_size;
  } else {
    state.kind = PathKind::kOther;
  }
  return state;
}

std::string ResolveLinks(const std::string& path) { return path; }

bool MayWrite(const std::string& path) { return _access(path.c_str(), 2) == 0; }

bool TakeModeOf(int, const std::string*) { return true; }

bool MayReplaceInFolder(const std::string&) { return true; }

std::FILE* StreamOn(int fd, const char* mode) { return _fdopen(fd, mode); }

void CloseDescriptor(int fd) { _close(fd); }

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns 0 on failure and the length it needs when the buffer is too small; both
  // cases give the current folder.
  std::string where = n > 0 && n < sizeof folder ? std::string(folder, n) : std::string(".");
  while (where.size() > 1 && IsPathSeparator(where.back())) where.pop_back();
  return where;
}

std::FILE* OpenUnnamedTemporaryFile(const std::string&, std::string*) { return nullptr; }

// In text mode the runtime would write each byte 0x0A as 0x0D 0x0A, which would damage binary
// data.
void SetBinary(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

#else

PathState InspectPath(const std::string& path) {
  PathState state;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    state.kind = errno == ENOENT ? PathKind::kMissing : PathKind::kError;
    return state;
  }
  if (S_ISDIR(st.st_mode)) {
    state.kind = PathKind::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    state.kind = PathKind::kRegular;
    state.size = static_cast<int64_t>(st.st_size);
  } else {
    state.kind = PathKind::kOther;
  }
  return state;
}

std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  // As the system itself gives up on a loop of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) return current;
    const std::string named(target.data(), static_cast<size_t>(n));
    current = named[0] == '/' ? named : FolderOf(current) + "/" + named;
  }
  return current;
}

bool MayWrite(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

// Gives the open file fd the mode of the file at modeOf or, when modeOf is null or cannot be
// examined, the mode a newly created file would get.
bool TakeModeOf(int fd, const std::string* modeOf) {
  struct stat like;
  const bool copyMode = modeOf != nullptr && stat(modeOf->c_str(), &like) == 0;
  mode_t mode = 0;
  if (copyMode) {
    mode = like.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is cleared and put back at once. With a mask
    // of 022, 0666 becomes 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // The replaced file keeps its mode, and its owner when run as root (only root may
  // give a file away); should that fail, the file stays root's with the mode copied.
  if (copyMode && geteuid() == 0) (void)!fchown(fd, like.st_uid, like.st_gid);
  // Comes after fchown, because a change of owner may clear the set-user-ID and set-group-ID bits.
  return fchmod(fd, mode) == 0;
}

// On success the stream owns fd and fclose closes it; on failure fd stays open and is still the
// caller's to close.
std::FILE* StreamOn(int fd, const char* mode) { return fdopen(fd, mode); }

void CloseDescriptor(int fd) { close(fd); }

bool MayReplaceInFolder(const std::string& path) {
  struct stat where;
  struct stat file;
  if (stat(FolderOf(path).c_str(), &where) != 0 || (where.st_mode & S_ISVTX) == 0 || stat(path.c_str(), &file) != 0)
    return true;
  const uid_t self = geteuid();
  if (self == 0 || self == file.st_uid || self == where.st_uid) return true;
  errno = EPERM;
  return false;
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

std::FILE* OpenUnnamedTemporaryFile(const std::string& folder, std::string* pathOut) {
#if defined(O_TMPFILE)
  // The file has no name in folder, so it vanishes when its last descriptor closes, however the
  // program ends. Where the file system does not support this, open fails and the caller gets a
  // null stream with pathOut untouched.
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed < 0) return nullptr;
  std::FILE* file = fdopen(unnamed, "w+b");
  if (file == nullptr) {
    close(unnamed);
    return nullptr;
  }
  *pathOut = "/proc/self/fd/" + std::to_string(unnamed);
  // The name in pathOut, "/proc/self/fd/5" for descriptor 5, leads to the file only while this
  // stream is open, and only from within this process.
  return file;
#else
  (void)folder;
  (void)pathOut;
  return nullptr;
#endif
}

void SetBinary(std::FILE*) {}

#endif
