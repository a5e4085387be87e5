/*
 * Puts one signature over each operating system call, with the Windows or the POSIX form chosen at
 * compile time where they differ. The functions keep no state and do not call one another, so they
 * need no order of calls.
 */
#include "tools/platform.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <io.h>
#include <process.h>
#include <cerrno>
#else
#include <unistd.h>
#endif

std::string ExecutablePath(const char* fallback) {
  std::vector<char> buffer(4096);
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n > 0 && n < buffer.size()) return std::string(buffer.data(), n);
#else
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminating zero and cuts a long path silently. The length therefore comes
  // from n, and a count that fills all 4096 bytes is taken as cut and gives the fallback.
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
#endif
  return fallback ? fallback : "";
}

bool RenameReplacing(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  // MoveFileExA reports through GetLastError, while OutputFile::Commit builds its message from
  // errno, so the failure is translated here.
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
  // When stat fails, the && stops before info is read, since it was never filled in.
  return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}
