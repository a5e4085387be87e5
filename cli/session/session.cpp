#include "cli/session/session.h"

#include <algorithm>

#include "cli/files/paths.h"

namespace {

#if defined(_WIN32)
constexpr const char kModuleFileName[] = "au_plugin.dll";
#else
constexpr const char kModuleFileName[] = "au_plugin.so";
#endif
// Where an installation puts the module, from the program's folder: lib/minihost/
// beside bin/ (the build sets the path from its install folders).
#if defined(MINIHOST_INSTALLED_MODULE_DIR)
constexpr const char kInstalledModuleDir[] = MINIHOST_INSTALLED_MODULE_DIR;
#else
constexpr const char kInstalledModuleDir[] = "../lib/minihost";
#endif

// A bare file name would send the system's loader searching its own folders; the
// user means the file here.
std::string LoadablePath(const std::string& path) {
  return std::none_of(path.begin(), path.end(), IsPathSeparator) ? "./" + path : path;
}

}  // namespace

const char* ModuleFileName() { return kModuleFileName; }
const char* InstalledModuleDir() { return kInstalledModuleDir; }

// Beside the program first, as in the build folder and the Windows release; then
// where an installation puts it. When neither holds the file, the path beside the
// program is the one the error names.
std::string DefaultModulePath(const char* argv0) {
  const std::string folder = FolderOf(ExecutablePath(argv0));
  std::string beside = folder + "/" + kModuleFileName;
  if (InspectPath(beside).kind == PathKind::kRegular) return beside;
  std::string installed = folder + "/" + kInstalledModuleDir + "/" + kModuleFileName;
  if (InspectPath(installed).kind == PathKind::kRegular) return installed;
  return beside;
}

Session::Session(const GlobalOptions& options) : options_(options) {
  const QelResult r = host_.LoadModule(LoadablePath(options_.modulePath));
  if (Failed(r)) throw CommandError(options_.modulePath, "cannot load the module: " + host_.LoadError(), r);
}

HostRef<IQelMediaItem> Session::ItemFor(const std::string& path) {
  const InputFile& input = Input(path);
  HostRef<IQelMediaItem> item;
  Check(host_.NewItemForFile(input.file, input.AuHeader(), item.Out()), path, "cannot make a media item");
  return item;
}

HostRef<IQelByteStream> Session::OpenForReading(const std::string& path) {
  HostRef<IQelMediaItem> item = ItemFor(path);
  HostRef<IQelMediaServices> media;
  Check(host_.NewMediaServices(media.Out()), path, "cannot open");
  MediaRequest request{};  // as the module's reader asks
  request.cfFormat = minihost::kAuFormatCode;
  request.dwAspect = 1;
  request.lindex = -1;
  request.tymed = 0x7FFFFFFF;
  HostRef<IQelByteStream> stream;
  Check(media->OpenItemForReading(item.get(), &request, stream.Out()), path, "cannot open");
  return stream;
}

void Session::Warn(const std::string& file, const std::string& text) {
  if (options_.quiet || options_.warnings == nullptr) return;
  *options_.warnings << "minihost: " << file << ": warning: " << text << "\n";
}

void Session::Tell(const std::string& file, const std::string& text) {
  if (options_.quiet || options_.warnings == nullptr) return;
  *options_.warnings << "minihost: " << file << ": " << text << "\n";
}

void Session::CheckModuleUnloadable() {
  const QelResult r = host_.CanUnloadNow();
  if (r != kOk)
    throw CommandError(options_.modulePath,
                       "the module still has live objects at the end of the run (DllCanUnloadNow answered " +
                           minihost::DescribeResult(r) + ")",
                       r);
}
