#include "cli/files/input_files.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cli/base/command_error.h"
#include "cli/files/open_files.h"
#include "cli/files/paths.h"
#include "minihost/minihost.h"

using minihost::ReadableFile;

namespace {

std::string LimitText() { return "the host's streams address at most 2^31-1 bytes (2 GiB less one)"; }

[[noreturn]] void ThrowTooLarge(const std::string& name, const std::string& size) {
  throw CommandError(name, "is too large to read: it holds " + size + " bytes, and " + LimitText(),
                     minihost::ErrFileTooLarge);
}

[[noreturn]] void ThrowFolder(const std::string& name) {
  throw CommandError(name, "is a directory; give a file to read", minihost::ErrFileIo, EISDIR);
}

// A stream over fd, which it then owns; fd is closed on failure.
std::FILE* OpenedStream(const std::string& name, int fd) {
  std::FILE* in = StreamOn(fd, "rb");
  if (in != nullptr) return in;
  const int error = errno;
  CloseDescriptor(fd);
  throw CommandError(name, "cannot be read", minihost::ErrFileIo, error);
}

[[noreturn]] void ThrowUnopened(const std::string& name, int error) {
  throw CommandError(name, "cannot open", ReadableFile::OpenFailure(error), error);
}

// The descriptor of the input named name, opened for reading. Windows opens no folder:
// one is named as what it is.
int OpenDescriptor(const std::string& name) {
  const int fd = ReadableFile::OpenDescriptor(name);
  if (fd >= 0) return fd;
  const int error = errno;
  if (error != ENOENT && InspectPath(name).kind == PathKind::kDirectory) ThrowFolder(name);
  ThrowUnopened(name, error);
}

}  // namespace

std::vector<uint8_t> InputFile::AuHeader() const {
  if (raw.type == nullptr || raw.type->auEncoding == 0) return {};
  std::vector<uint8_t> header = raw.AuHeader(file->size());
  const int64_t most = InputFiles::kMaxInputBytes - static_cast<int64_t>(header.size());
  if (file->size() > most)
    throw CommandError(file->name(),
                       "is too large to read: it holds " + std::to_string(file->size()) +
                           " bytes of headerless sound, which is read behind a " + std::to_string(header.size()) +
                           "-byte AU header, and " + LimitText() + ": such a file may hold at most " +
                           std::to_string(most) + " bytes",
                       minihost::ErrFileTooLarge);
  return header;
}

InputFiles::~InputFiles() = default;

InputFiles::Copy::~Copy() {
  if (file != nullptr) std::fclose(file);  // NOLINT(cert-err33-c): flushed and checked when made, only read since
  named.Discard();
}

const InputFile& InputFiles::OpenAnySize(const std::string& name) { return Open(name, RawInput(), false); }

const InputFile& InputFiles::Open(const std::string& name, const RawInput& raw) { return Open(name, raw, true); }

const InputFile& InputFiles::Open(const std::string& name, const RawInput& raw, bool limited) {
  auto known = inputs_.find(name);
  if (known == inputs_.end()) {
    InputFile input{OpenOnce(name, raw.type != nullptr), raw};
    known = inputs_.emplace(name, std::move(input)).first;
  } else if (raw.type != nullptr && known->second.raw.type == nullptr) {
    throw std::logic_error(name + ": said to be headerless after it was opened as a file that says what it is");
  }
  const InputFile& input = known->second;
  if (limited && input.file->size() > kMaxInputBytes) ThrowTooLarge(name, std::to_string(input.file->size()));
  return input;
}

void InputFiles::Close() {
  inputs_.clear();
  copies_.clear();
}

// What the input is, is asked of the file opened, not of its name again.
std::shared_ptr<ReadableFile> InputFiles::OpenOnce(const std::string& name, bool headerless) {
  if (name == "-") {
    SetBinary(stdin);
    return ReadIntoCopy(name, stdin);
  }
  const int fd = OpenDescriptor(name);
  const PathState state = InspectDescriptor(fd);
  const int error = errno;
  switch (state.kind) {
    case PathKind::kRegular:
    case PathKind::kMissing:
      // A file made as it is read (/proc, sysfs) has a size that says nothing of what it
      // holds, or none at all: it is read once, to its end, as a FIFO is.
      if (state.kind == PathKind::kRegular && SizeIsUnknown(fd)) return ReadIntoCopy(name, OpenedStream(name, fd));
      break;
    case PathKind::kDirectory: CloseDescriptor(fd); ThrowFolder(name);
    case PathKind::kError: CloseDescriptor(fd); ThrowUnopened(name, error);
    case PathKind::kOther:
      // A device is read where it is: it may never end (/dev/zero), and what is read
      // of it first decides (it is no AU file, say). Headerless sound has no length
      // but its size, which a device does not have: it is read to its end.
      if (state.characterDevice && !headerless) break;
      return ReadIntoCopy(name, OpenedStream(name, fd));
  }
  int adoptError = 0;
  std::shared_ptr<ReadableFile> file = ReadableFile::Adopt(fd, name, &adoptError);
  if (file == nullptr) ThrowUnopened(name, adoptError);
  return file;
}

std::shared_ptr<ReadableFile> InputFiles::ReadIntoCopy(const std::string& name, std::FILE* in) {
  auto copy = std::make_unique<Copy>();
  try {
    MakeEmptyCopy(name, copy.get());
  } catch (...) {
    if (in != stdin) std::fclose(in);  // NOLINT(cert-err33-c): only read, nothing to lose
    throw;
  }
  CopyBytes(name, in, copy.get());
  const int fd = DuplicateDescriptor(fileno(copy->file));
  int error = errno;
  std::shared_ptr<ReadableFile> file = fd >= 0 ? ReadableFile::Adopt(fd, name, &error) : nullptr;
  if (file == nullptr)
    throw CommandError(name, "cannot be read: its temporary copy cannot be read", minihost::ErrFileIo, error);
  copies_[name] = std::move(copy);
  return file;
}

// A new, empty copy: unnamed where the system makes such files, else a named one in
// the temporary folder.
void InputFiles::MakeEmptyCopy(const std::string& name, Copy* copy) {
  const std::string folder = TemporaryFolder();
  copy->file = OpenUnnamedTemporaryFile(folder);
  if (copy->file != nullptr) return;
  // The stream is on a descriptor of its own; the named file keeps its own, and closes it.
  const int fd =
      copy->named.Create(folder, TempFile::Access::kReadWrite) ? DuplicateDescriptor(copy->named.descriptor()) : -1;
  if (fd >= 0) copy->file = StreamOn(fd, "w+b");
  if (copy->file == nullptr) {
    const int error = errno;
    if (fd >= 0) CloseDescriptor(fd);
    throw CommandError(name,
                       "cannot be read: no temporary copy of it can be made in " + folder + TemporaryFolderSource(),
                       minihost::ErrFileIo, error);
  }
}

// The input read whole, once, into the copy; in is closed (unless it is standard
// input). On failure the copy is dropped with the Copy that holds it.
void InputFiles::CopyBytes(const std::string& name, std::FILE* in, Copy* copy) {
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
