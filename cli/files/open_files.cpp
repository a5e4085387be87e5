/*
 * Wraps the system's calls on descriptors, streams, renames and temporary files in one set of
 * functions, written once for Windows and once for POSIX. The code that copies inputs asks
 * SizeIsUnknown whether a file must be copied, then tries an unnamed file in TemporaryFolder and
 * falls back to a named one. Most failures come back as a negative, null or false result with the
 * reason in errno, so callers must read errno before another call changes it.
 */
#include "cli/files/open_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "cli/files/paths.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <unistd.h>

#include <cstdio>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#if defined(_WIN32)

int DuplicateDescriptor(int fd) { return _dup(fd); }

std::FILE* StreamOn(int fd, const char* mode) { return _fdopen(fd, mode); }

void CloseDescriptor(int fd) { _close(fd); }

void SetBinary(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool TakeModeOf(int, const std::string*) { return true; }

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  // Without the replace flag the move fails when the target exists.
  if (MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0) != 0)
    return true;
  const DWORD error = GetLastError();
  // Callers look only at errno, so the Windows error is translated; whatever is neither a name
  // clash nor a denied access becomes ENOENT.
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST
          : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                      : ENOENT;
  return false;
}

std::string TemporaryFolder() {
  char folder[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  // For a buffer too small, GetTempPathA returns the size it needs, so n is checked against both
  // ends.
  std::string where = n > 0 && n < sizeof folder ? std::string(folder, n) : std::string(".");
  while (where.size() > 1 && IsPathSeparator(where.back())) where.pop_back();
  return where;
}

std::FILE* OpenUnnamedTemporaryFile(const std::string&) { return nullptr; }

std::string TemporaryFolderSource() { return ""; }

bool SizeIsUnknown(int) { return false; }

#else

// The duplicate shares its file offset with fd and is closed on exec.
int DuplicateDescriptor(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::FILE* StreamOn(int fd, const char* mode) { return fdopen(fd, mode); }

void CloseDescriptor(int fd) { close(fd); }

void SetBinary(std::FILE*) {}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool TakeModeOf(int fd, const std::string* modeOf) {
  struct stat like;
  const bool copyMode = modeOf != nullptr && stat(modeOf->c_str(), &like) == 0;
  mode_t mode = 0;
  if (copyMode) {
    mode = like.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // The replaced file keeps its mode, and its owner when run as root (only root may
  // give a file away); should that fail, the file stays root's with the mode copied.
  if (copyMode && geteuid() == 0) (void)!fchown(fd, like.st_uid, like.st_gid);
  // Comes after fchown, which may clear the set-user-ID and set-group-ID bits.
  return fchmod(fd, mode) == 0;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (replace) return std::rename(from.c_str(), to.c_str()) == 0;
#if defined(RENAME_NOREPLACE)
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These errors mean the flag is not supported here, and link is tried; any other, such as
  // EEXIST, is final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // link fails when the target exists, so nothing is replaced.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

std::FILE* OpenUnnamedTemporaryFile(const std::string& folder) {
#if defined(O_TMPFILE)
  const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed < 0) return nullptr;
  std::FILE* file = fdopen(unnamed, "w+b");
  if (file == nullptr) {
    close(unnamed);
    return nullptr;
  }
  return file;
#else
  (void)folder;
  return nullptr;
#endif
}

std::string TemporaryFolderSource() {
  const char* tmp = std::getenv("TMPDIR");
  // The same test as in TemporaryFolder, so messages name TMPDIR only when it chose the folder.
  return tmp != nullptr && tmp[0] != '\0' ? " (TMPDIR)" : "";
}

bool SizeIsUnknown(int fd) {
#if defined(__linux__)
  // The file systems' magic numbers (linux/magic.h): proc, sysfs, debugfs, tracefs,
  // securityfs, configfs, cgroup and cgroup2.
  constexpr unsigned long kMadeAsRead[] = {0x9fa0,     0x62656572, 0x64626720, 0x74726163,
                                           0x73636673, 0x62656570, 0x27e0eb,   0x63677270};
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return false;
  for (const unsigned long magic : kMadeAsRead)
    if (static_cast<unsigned long>(system.f_type) == magic) return true;
  return false;
#else
  (void)fd;
  return false;
#endif
}

#endif
