#include "cli/files/output_file.h"

#include <cerrno>
#include <cstring>

#include "cli/base/command_error.h"
#include "cli/files/open_files.h"
#include "cli/files/paths.h"
#include "minihost/minihost.h"
#include "minihost/streams/file_position.h"

namespace {

// A buffer of this size keeps the number of write calls small on large files; larger
// ones write no faster, and cost page faults at start-up.
constexpr size_t kFileBufferSize = size_t{64} * 1024;
// The bytes go to the system from a buffer of our own, not the C library's, placed so
// that each block sits at the same offset within a cache line as its place in the
// file, and every block but the first and the last fills whole buffer-sized stretches
// of the file. The system copies blocks that are out of step with their place (as a
// 44-byte WAV header puts all that follows) several times slower on some processors.
constexpr size_t kLineSize = 64;

bool EndsWithSeparator(const std::string& path) { return !path.empty() && IsPathSeparator(path.back()); }

}  // namespace

OutputFile::OutputFile(std::string target, Existing existing) : target_(std::move(target)) {
  existing_ = existing == Existing::kKeep ? TempFile::Existing::kKeep : TempFile::Existing::kReplace;
}

OutputFile::~OutputFile() {
  CloseFile();
  temporary_.Discard();
}

void OutputFile::OpenForWriting() {
  if (target_ == "-") {
    kind_ = Kind::kStandardOutput;
    file_ = stdout;
    SetBinary(stdout);
  } else if (InspectPath(target_).kind == PathKind::kOther) {
    // Decided before links are followed: /dev/stdout or /dev/fd/N on a pipe leads to
    // "pipe:[N]", a name no file has, but opens as the pipe itself.
    OpenDirect(target_);
  } else {
    final_ = ResolveLinks(target_);
    // "out/" is asked about as "out": some systems answer nothing for the name with
    // its separator.
    std::string inspected = final_;
    while (inspected.size() > 1 && EndsWithSeparator(inspected)) inspected.pop_back();
    const PathState state = InspectPath(inspected);
    switch (state.kind) {
      case PathKind::kDirectory:
        throw CommandError(target_, "is a directory; give the name of a file to write", minihost::ErrFileIo, EISDIR);
      case PathKind::kError: throw CommandError(target_, "cannot be written", minihost::ErrFileIo, errno);
      case PathKind::kOther: OpenDirect(final_); break;
      case PathKind::kRegular:
      case PathKind::kMissing:
        if (EndsWithSeparator(target_))
          throw CommandError(target_, "names a folder, which does not exist; give the name of a file to write",
                             minihost::ErrFileIo, ENOENT);
        OpenReplacing(final_, state.kind == PathKind::kRegular);
        break;
    }
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // NOLINT(cert-err33-c): refused, it only copies once more
  storage_.reset(new uint8_t[kFileBufferSize + 2 * kLineSize]);
  const size_t misalignment = reinterpret_cast<uintptr_t>(storage_.get()) % kLineSize;
  buffer_ = storage_.get() + (misalignment == 0 ? 0 : kLineSize - misalignment);
  StartBuffer();
}

// Everything goes to a new file beside the target, so that the rename never crosses
// file systems and the target stays as it was until the run has succeeded.
void OutputFile::OpenReplacing(const std::string& path, bool exists) {
  if (exists && !MayWrite(path)) throw CommandError(target_, "cannot be written", minihost::ErrFileIo, errno);
  const std::string folder = FolderOf(path);
  if (!exists) {
    const PathState where = InspectPath(folder);
    if (where.kind == PathKind::kMissing)
      throw CommandError(target_, "cannot be created: its folder " + folder + " does not exist", minihost::ErrFileIo,
                         ENOENT);
    if (where.kind != PathKind::kDirectory)
      throw CommandError(target_, "cannot be created: " + folder + " is not a folder", minihost::ErrFileIo, ENOTDIR);
  }
  // The rename at the end needs what the write permission does not say: in a sticky
  // folder, to own the file or the folder. Refused now, before the whole output is
  // written only to be thrown away.
  if (exists && !MayReplaceInFolder(path))
    throw CommandError(target_,
                       "cannot be replaced: it is another user's in the sticky folder " + folder +
                           ", where only its owner or the folder's may replace it",
                       minihost::ErrFileIo, errno);
  // The stream is made on a second descriptor of the file: closed first, it says
  // whether the writes reached the file, while the temporary file keeps its own to
  // give the file its name.
  int stream = -1;
  if (temporary_.Create(folder, TempFile::Access::kWrite, TempFile::Naming::kUnnamedWherePossible) &&
      TakeModeOf(temporary_.descriptor(), exists ? &path : nullptr))
    stream = DuplicateDescriptor(temporary_.descriptor());
  if (stream >= 0) file_ = StreamOn(stream, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    if (stream >= 0) CloseDescriptor(stream);
    temporary_.Discard();
    throw CommandError(target_, "cannot be written: no file can be made in its folder " + folder, minihost::ErrFileIo,
                       error);
  }
  kind_ = Kind::kReplaced;
}

// A device or a FIFO is the output itself: written in place, as cp and sox do, and
// never replaced by a regular file.
void OutputFile::OpenDirect(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) throw CommandError(target_, "cannot be opened for writing", minihost::ErrFileIo, errno);
  kind_ = Kind::kDirect;
}

void OutputFile::ThrowWriteFailure(int systemError) const {
#if !defined(_WIN32)
  if (systemError == EFBIG)
    throw CommandError(target_, "cannot be written beyond the file size limit of this run (ulimit -f)",
                       minihost::ErrFileTooLarge, systemError);
#endif
  throw CommandError(target_, "cannot be written", minihost::ErrFileIo, systemError != 0 ? systemError : EIO);
}

// The buffer's next block begins at the end of the file: it is placed at that
// position's offset within a cache line and ends where the next buffer-sized
// stretch of the file begins.
void OutputFile::StartBuffer() {
  lead_ = static_cast<size_t>(flushed_ % kLineSize);
  fill_ = lead_;
  limit_ = lead_ + (kFileBufferSize - static_cast<size_t>(flushed_ % kFileBufferSize));
}

void OutputFile::FlushBuffer() {
  const size_t n = fill_ - lead_;
  if (n == 0) return;
  if (std::fwrite(buffer_ + lead_, 1, n, file_) != n) ThrowWriteFailure(errno);
  flushed_ += n;
  StartBuffer();
}

void OutputFile::Write(const void* data, size_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  written_ += size;
  while (size > 0) {
    if (fill_ == limit_) FlushBuffer();
    const size_t n = size < limit_ - fill_ ? size : limit_ - fill_;
    std::memcpy(buffer_ + fill_, in, n);
    fill_ += n;
    in += n;
    size -= n;
  }
}

void OutputFile::WriteAt(uint32_t position, const void* data, size_t size) {
  FlushBuffer();
  if (minihost::SeekTo(file_, position, SEEK_SET) != 0) ThrowWriteFailure(errno);
  if (std::fwrite(data, 1, size, file_) != size || minihost::SeekTo(file_, 0, SEEK_END) != 0) ThrowWriteFailure(errno);
}

void OutputFile::Commit() {
  if (file_ != nullptr) {
    FlushBuffer();
    if (std::fflush(file_) != 0) ThrowWriteFailure(errno);
    if (kind_ != Kind::kStandardOutput) {
      std::FILE* f = file_;
      file_ = nullptr;
      if (std::fclose(f) != 0) ThrowWriteFailure(errno);
    }
  }
  if (kind_ != Kind::kReplaced) return;
  switch (temporary_.Commit(BaseName(final_), existing_)) {
    case TempFile::Outcome::kCommitted: return;
    case TempFile::Outcome::kNameTaken: throw OutputExists(target_);
    case TempFile::Outcome::kFailed:
      throw CommandError(target_, existing_ == TempFile::Existing::kKeep ? "cannot be made" : "cannot be replaced",
                         minihost::ErrFileIo, errno);
  }
}

void OutputFile::CloseFile() {
  // Only a run that was not committed gets here (Commit checks its flush and close), and
  // its output is dropped.
  if (file_ != nullptr && kind_ != Kind::kStandardOutput) std::fclose(file_);  // NOLINT(cert-err33-c): dropped
  file_ = nullptr;
}
