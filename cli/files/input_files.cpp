#include "cli/files/input_files.h"

#include <cerrno>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/files/open_files.h"
#include "cli/files/paths.h"
#include "minihost/minihost.h"

namespace {

std::string LimitText() { return "the host's streams address at most 2^31-1 bytes (2 GiB less one)"; }

[[noreturn]] void ThrowTooLarge(const std::string& name, const std::string& size) {
  throw CommandError(name, "is too large to read: it holds " + size + " bytes, and " + LimitText(),
                     minihost::ErrFileTooLarge);
}

}  // namespace

InputFiles::~InputFiles() = default;

InputFiles::Copy::~Copy() {
  if (file != nullptr) std::fclose(file);  // NOLINT(cert-err33-c): flushed and checked when made, only read since
  named.Discard();
}

const std::string& InputFiles::Readable(const std::string& name) {
  auto known = readable_.find(name);
  if (known != readable_.end()) return known->second;
  std::string path = name;
  bool copied = name == "-";
  if (!copied) {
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
        // of it first decides (it is no AU file, say). Headerless sound has no length
        // but its size, which a device does not have: it is read to its end.
        copied = !IsCharacterDevice(name) || readToEnd_.count(name) != 0;
        break;
    }
  }
  if (copied) {
    auto copy = std::make_unique<Copy>();
    MakeCopy(name, copy.get());
    path = copy->path;
    copies_[name] = std::move(copy);
  }
  return readable_[name] = path;
}

// A new, empty copy: unnamed where the system makes such files, else a named one in
// the temporary folder.
void InputFiles::MakeEmptyCopy(const std::string& name, Copy* copy) {
  const std::string folder = TemporaryFolder();
  copy->file = OpenUnnamedTemporaryFile(folder, &copy->path);
  if (copy->file != nullptr) return;
  const int fd = copy->named.Create(folder, TempFile::Access::kReadWrite);
  if (fd >= 0) copy->file = StreamOn(fd, "w+b");
  if (copy->file == nullptr) {
    const int error = errno;
    if (fd >= 0) CloseDescriptor(fd);
    throw CommandError(name, "cannot be read: no temporary copy of it can be made", minihost::ErrFileIo, error);
  }
  copy->path = copy->named.path();
}

// The input read whole, once, into a new temporary file. On failure the copy is
// dropped with the Copy that holds it.
void InputFiles::MakeCopy(const std::string& name, Copy* copy) {
  std::FILE* in = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (in == nullptr) throw CommandError(name, "cannot be read", minihost::ErrFileIo, errno);
  if (in == stdin) SetBinary(stdin);
  try {
    MakeEmptyCopy(name, copy);
  } catch (...) {
    if (in != stdin) std::fclose(in);  // NOLINT(cert-err33-c): only read, nothing to lose
    throw;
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
    if (std::fwrite(buffer, 1, n, copy->file) != n) {
      writeError = errno;
      break;
    }
  }
  if (in != stdin) std::fclose(in);  // NOLINT(cert-err33-c): only read, nothing to lose
  if (writeError == 0 && std::fflush(copy->file) != 0) writeError = errno;
  if (tooLarge) ThrowTooLarge(name, "more than " + std::to_string(kMaxInputBytes));
  if (readError != 0) throw CommandError(name, "cannot be read", minihost::ErrFileIo, readError);
  if (writeError != 0) {
#if !defined(_WIN32)
    if (writeError == EFBIG)
      throw CommandError(name,
                         "cannot be read: its temporary copy cannot be written beyond the file size limit of this "
                         "run (ulimit -f)",
                         minihost::ErrFileTooLarge, writeError);
#endif
    throw CommandError(name, "cannot be read: its temporary copy cannot be written", minihost::ErrFileIo, writeError);
  }
}
