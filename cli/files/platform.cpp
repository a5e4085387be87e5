#include "cli/files/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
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
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
#endif
  return fallback ? fallback : "";
}

bool RenameReplacing(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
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

namespace {

// Names made by CreateExclusiveFile: a fixed prefix, short whatever the target's name,
// and 16 random hex digits.
constexpr const char kTemporaryPrefix[] = ".minihost-";
constexpr int kCreateAttempts = 64;

uint64_t RandomBits() {
  std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  // Mixed with the clock and the process, in case the device is a fixed sequence.
  const uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return ((high << 32) ^ low ^ (clock * 0x9E3779B97F4A7C15ull)) + static_cast<uint64_t>(ProcessId());
}

std::string RandomName() {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(RandomBits()));
  return std::string(kTemporaryPrefix) + hex + ".tmp";
}

}  // namespace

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

namespace {

// A new file of a name nobody could predict in folder, created exclusively: its
// descriptor, or -1 with errno set.
int OpenNewFile(const std::string& folder, int access, std::string* pathOut) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string path = folder + "\\" + RandomName();
    const int fd = _open(path.c_str(), access | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      *pathOut = path;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

std::FILE* OpenedAs(int fd, const std::string& path, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, mode);
  if (file == nullptr) {
    _close(fd);
    _unlink(path.c_str());
  }
  return file;
}

}  // namespace

std::FILE* CreateExclusiveFile(const std::string& folder, const std::string*, std::string* pathOut) {
  std::string path;
  std::FILE* file = OpenedAs(OpenNewFile(folder, _O_WRONLY, &path), path, "wb");
  if (file != nullptr) *pathOut = path;
  return file;
}

std::FILE* CreateUnnamedTemporaryFile(std::string* pathOut, std::string* removeOut) {
  char folder[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  std::string where = n > 0 && n < sizeof folder ? std::string(folder, n) : std::string(".");
  while (where.size() > 1 && IsPathSeparator(where.back())) where.pop_back();
  std::string path;
  std::FILE* file = OpenedAs(OpenNewFile(where, _O_RDWR, &path), path, "w+b");
  if (file != nullptr) *pathOut = *removeOut = path;
  return file;
}

void SetBinary(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

void IgnoreFileSizeSignal() {}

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

namespace {

// A new file of a name nobody could predict in folder, created exclusively (O_EXCL:
// a name that exists, a link included, is never opened): its descriptor, or -1 with
// errno set.
int OpenNewFile(const std::string& folder, int access, std::string* pathOut) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string path = (folder == "/" ? std::string() : folder) + "/" + RandomName();
    const int fd = open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *pathOut = path;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The stream on a new file's descriptor; on failure the file is gone, errno kept.
std::FILE* OpenedAs(int fd, const std::string& path, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return file;
}

}  // namespace

std::FILE* CreateExclusiveFile(const std::string& folder, const std::string* modeOf, std::string* pathOut) {
  struct stat like;
  const bool copyMode = modeOf != nullptr && stat(modeOf->c_str(), &like) == 0;
  mode_t mode = 0;
  if (copyMode) {
    mode = like.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string path;
  int fd = OpenNewFile(folder, O_WRONLY, &path);
  if (fd < 0) return nullptr;
  // The replaced file keeps its mode, and its owner when run as root (only root may
  // give a file away); should that fail, the file stays root's with the mode copied.
  if (copyMode && geteuid() == 0) (void)!fchown(fd, like.st_uid, like.st_gid);
  if (fchmod(fd, mode) != 0) {
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
    return nullptr;
  }
  std::FILE* file = OpenedAs(fd, path, "wb");
  if (file != nullptr) *pathOut = path;
  return file;
}

std::FILE* CreateUnnamedTemporaryFile(std::string* pathOut, std::string* removeOut) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
#if defined(O_TMPFILE)
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    if (std::FILE* file = fdopen(unnamed, "w+b")) {
      *pathOut = "/proc/self/fd/" + std::to_string(unnamed);
      removeOut->clear();
      return file;
    }
    close(unnamed);
  }
#endif
  // Without unnamed files (another system, a file system that has none): a name
  // nobody could predict, removed by the caller.
  std::string path;
  std::FILE* file = OpenedAs(OpenNewFile(folder, O_RDWR, &path), path, "w+b");
  if (file != nullptr) *pathOut = *removeOut = path;
  return file;
}

void SetBinary(std::FILE*) {}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

#endif
