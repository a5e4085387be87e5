/*
 * Loads the module into the host and gives commands their streams and messages. The constructor
 * throws when loading fails, so a finished Session has its module. A path goes through Input to a
 * media item and from there to a stream, and CheckModuleUnloadable belongs after those objects are
 * released.
 */
#include "cli/session/session.h"

#include <algorithm>

#include "cli/files/paths.h"
#include "minihost/host_classes.h"
#include "minihost/host_results.h"

namespace {

// A bare file name would send the system's loader searching its own folders; the
// user means the file here.
std::string LoadablePath(const std::string& path) {
  // "module.so" becomes "./module.so", while "lib/module.so" already has a separator and stays as
  // it is.
  return std::none_of(path.begin(), path.end(), IsPathSeparator) ? "./" + path : path;
}

}  // namespace

Session::Session(const GlobalOptions& options) : options_(options) {
  const QelResult r = host_.LoadModule(LoadablePath(options_.modulePath));
  if (Failed(r)) {
    std::string what = "cannot load the module: " + host_.LoadError();
    if (!options_.moduleAlsoLookedIn.empty()) what += "; nor is it at " + options_.moduleAlsoLookedIn;
    throw CommandError(options_.modulePath, what, r);
  }
}

HostRef<IQelMediaItem> Session::ItemFor(const std::string& path) {
  const InputFile& input = Input(path);
  HostRef<IQelMediaItem> item;
  // Input and its AU header go to the host together, so headerless sound and real AU files take
  // the same path from here on.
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
  // Compared with kOk and not tested with Failed: DllCanUnloadNow says "still in use" with
  // S_FALSE, which is a success code and would slip through.
  const QelResult r = host_.CanUnloadNow();
  if (r != kOk)
    throw CommandError(options_.modulePath,
                       "the module still has live objects at the end of the run (DllCanUnloadNow answered " +
                           minihost::DescribeResult(r) + ")",
                       r);
}
