#include "cli/files/input_files.h"

#include <cerrno>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/files/pending_removal.h"
#include "cli/files/platform.h"
#include "minihost/minihost.h"

namespace {

std::string LimitText() { return "the host's streams address at most 2^31-1 bytes (2 GiB less one)"; }

[[noreturn]] void ThrowTooLarge(const std::string& name, const std::string& size) {
  throw CommandError(name, "is too large to read: it holds " + size + " bytes, and " + LimitText(),
                     minihost::ErrFileTooLarge);
}

}  // namespace

InputFiles::~InputFiles() {
  for (auto& entry : copies_) {
    Copy& copy = entry.second;
    if (copy.file != nullptr) std::fclose(copy.file);
    if (!copy.removeAt.empty()) {
      std::remove(copy.removeAt.c_str());
      StopRemovingOnSignal(copy.removeAt);
    }
  }
}

const std::string& InputFiles::Readable(const std::string& name) {
  auto known = readable_.find(name);
  if (known != readable_.end()) return known->second;
  std::string path = name;
  if (name == "-") {
    copies_[name] = MakeCopy(name);
    path = copies_[name].path;
  } else {
    const PathState state = InspectPath(name);
    switch (state.kind) {
      case PathKind::kMissing: throw CommandError(name, "cannot open", minihost::ErrFileNotFound, ENOENT);
      case PathKind::kError: throw CommandError(name, "cannot open", minihost::ErrFileIo, errno);
      case PathKind::kDirectory:
        throw CommandError(name, "is a directory; give a file to read", minihost::ErrFileIo, EISDIR);
      case PathKind::kRegular:
        if (state.size > kMaxInputBytes) ThrowTooLarge(name, std::to_string(state.size));
        break;
      case PathKind::kOther:
        // A device is read where it is: it may never end (/dev/zero), and what is read
        // of it first decides (it is no AU file, say).
        if (IsCharacterDevice(name)) break;
        copies_[name] = MakeCopy(name);
        path = copies_[name].path;
        break;
    }
  }
  return readable_[name] = path;
}

// The input read whole, once, into a new temporary file.
InputFiles::Copy InputFiles::MakeCopy(const std::string& name) {
  std::FILE* in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (in == nullptr) throw CommandError(name, "cannot be read", minihost::ErrFileIo, errno);
  if (in == stdin) SetBinary(stdin);
  Copy copy;
  int createError = 0;
  {
    const HoldEndingSignals hold;  // until the new file is watched
    copy.file = CreateUnnamedTemporaryFile(&copy.path, &copy.removeAt);
    if (copy.file == nullptr) {
      createError = errno;
    } else if (!copy.removeAt.empty()) {
      RemoveOnSignal(copy.removeAt);
    }
  }
  if (copy.file == nullptr) {
    if (in != stdin) std::fclose(in);
    throw CommandError(name, "cannot be read: no temporary copy of it can be made", minihost::ErrFileIo, createError);
  }
  char buffer[64 * 1024];
  int64_t total = 0;
  bool tooLarge = false;
  int readError = 0;
  int writeError = 0;
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n == 0) {
      if (std::ferror(in)) readError = errno != 0 ? errno : EIO;
      break;
    }
    total += static_cast<int64_t>(n);
    if (total > kMaxInputBytes) {
      tooLarge = true;
      break;
    }
    if (std::fwrite(buffer, 1, n, copy.file) != n) {
      writeError = errno;
      break;
    }
  }
  if (in != stdin) std::fclose(in);
  if (writeError == 0 && std::fflush(copy.file) != 0) writeError = errno;
  if (tooLarge || readError != 0 || writeError != 0) {
    std::fclose(copy.file);
    if (!copy.removeAt.empty()) {
      std::remove(copy.removeAt.c_str());
      StopRemovingOnSignal(copy.removeAt);
    }
    if (tooLarge) ThrowTooLarge(name, "more than " + std::to_string(kMaxInputBytes));
    if (readError != 0) throw CommandError(name, "cannot be read", minihost::ErrFileIo, readError);
    throw CommandError(name, "cannot be read: its temporary copy cannot be written", minihost::ErrFileIo, writeError);
  }
  return copy;
}
