/*
 * Loads the plug-in module through the host when a Session is built, then hands out the media
 * items and byte streams the commands work on. Failures become CommandErrors that carry the path,
 * a reason and the host's result code. CheckModuleUnloadable belongs at the end of a run, after
 * the module's objects have been released.
 */
#include "tools/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char kModuleFileName[] = "au_plugin.dll";
#else
constexpr const char kModuleFileName[] = "au_plugin.so";
#endif

std::string ExecutablePath(const char* argv0) {
  std::vector<char> buffer(4096);
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n > 0 && n < buffer.size()) return std::string(buffer.data(), n);
#else
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
#endif
  return argv0 ? argv0 : "";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "bin/tool" gives "bin" and a bare name gives ".". "/tool" gives an empty folder, which still
  // works because DefaultModulePath adds the slash.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Why the system will not open path for reading, in its own words.
std::string SystemReason(const std::string& path) {
  errno = 0;
  // Opens the file a second time only to make the C library set errno. If this attempt succeeds
  // there is no system reason to quote, so a general text is returned.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return "the file cannot be read";
  }
  return std::strerror(errno);
}

}  // namespace

std::string DefaultModulePath(const char* argv0) {
  return FolderOf(ExecutablePath(argv0)) + "/" + kModuleFileName;
}

Session::Session(const GlobalOptions& options) : options_(options) {
  const QelResult r = host_.LoadModule(options_.modulePath);
  if (Failed(r)) throw CommandError(options_.modulePath, "cannot load the module: " + host_.LoadError(), r);
}

HostRef<IQelMediaItem> Session::ItemFor(const std::string& path) {
  HostRef<IQelMediaItem> item;
  Check(host_.NewItemForPath(path, item.Out()), path, "cannot make a media item");
  return item;
}

HostRef<IQelByteStream> Session::OpenForReading(const std::string& path) {
  HostRef<IQelByteStream> stream;
  const QelResult r = host_.OpenFileStream(path, minihost::FileAccess::kRead, stream.Out());
  if (Failed(r)) throw CommandError(path, "cannot open: " + SystemReason(path), r);
  return stream;
}

void Session::CheckModuleUnloadable() {
  const QelResult r = host_.CanUnloadNow();
  // Compares with kOk instead of using Failed: in COM, DllCanUnloadNow says "not yet" with
  // S_FALSE, which is a success code.
  if (r != kOk)
    throw CommandError(options_.modulePath,
                       "the module still has live objects at the end of the run (DllCanUnloadNow answered " +
                           minihost::DescribeResult(r) + ")",
                       r);
}
