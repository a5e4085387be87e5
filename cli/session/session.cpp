#include "cli/session/session.h"

#include "cli/files/paths.h"
#include "minihost/streams/headed_byte_stream.h"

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
  return path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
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
  HostRef<IQelMediaItem> item;
  const std::shared_ptr<minihost::ReadableFile>& file = Input(path);
  const auto headerless = headerless_.find(path);
  if (headerless != headerless_.end())
    Check(host_.NewHeadedItem(file, headerless->second.AuHeader(file->size()), item.Out()), path,
          "cannot make a media item");
  else
    Check(host_.NewItemForFile(file, item.Out()), path, "cannot make a media item");
  return item;
}

HostRef<IQelByteStream> Session::OpenForReading(const std::string& path) {
  const std::shared_ptr<minihost::ReadableFile>& file = Input(path);
  HostRef<IQelByteStream> stream;
  Check(host_.OpenFileStream(file, stream.Out()), path, "cannot open");
  const auto headerless = headerless_.find(path);
  if (headerless == headerless_.end()) return stream;
  return HostRef<IQelByteStream>(
      new minihost::HeadedByteStream(context(), headerless->second.AuHeader(file->size()), stream.get()));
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
