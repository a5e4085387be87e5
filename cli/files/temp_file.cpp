#include "cli/files/temp_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "cli/files/ending_signals.h"
#include "cli/files/open_files.h"
#include "cli/files/paths.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>
#endif

// A slot of the list the handlers walk: one for each named file active at once, kept
// for the process's life and reused once its file is gone, so that a handler never
// reads memory being freed. The handler reads `active`, `owner`, `folder` and `name`; a
// slot is made active only after the other three are complete, and made inactive
// before any of them changes, each with a fence the compiler may not move a store
// across. The folder's descriptor is the TempFile's, which closes it.
struct TempFile::Slot {
  std::atomic<Slot*> next{nullptr};
  volatile std::sig_atomic_t active = 0;
  volatile std::sig_atomic_t owner = 0;  // the process that made the file
  int folder = -1;                       // POSIX: the folder, held open
  std::unique_ptr<char[]> name;          // POSIX: the name in folder; Windows: the whole path
};

namespace {

static_assert(std::atomic<TempFile::Slot*>::is_always_lock_free, "the handlers' list must be lock-free");

std::atomic<TempFile::Slot*> g_slots{nullptr};

constexpr const char kTemporaryPrefix[] = ".minihost-";
constexpr int kCreateAttempts = 64;

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());          // async-signal-safe
#endif
}

uint64_t RandomBits() {
  // One for the process: making one costs more than drawing from it, and a batch made
  // one for every output. Each draw is new, in a worker forked from the parent too.
  static std::random_device device;
  const uint64_t high = device();
  const uint64_t low = device();
  // Mixed with the clock and the process, in case the device is a fixed sequence.
  const uint64_t clock = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return ((high << 32) ^ low ^ (clock * 0x9E3779B97F4A7C15ull)) + static_cast<uint64_t>(ProcessId());
}

// A fixed prefix, short whatever the target's name, and 16 random hex digits.
std::string RandomName() {
  char hex[17];
  // NOLINTNEXTLINE(cert-err33-c): 16 hex digits and the end fit
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(RandomBits()));
  return std::string(kTemporaryPrefix) + hex + ".tmp";
}

void RemoveSlotFile(const TempFile::Slot& slot) {
#if defined(_WIN32)
  _unlink(slot.name.get());
#else
  unlinkat(slot.folder, slot.name.get(), 0);  // async-signal-safe
#endif
}

// Every active file of this process, from a handler or at exit.
void RemoveOwnedFiles() {
  const int self = ProcessId();
  for (TempFile::Slot* slot = g_slots.load(); slot != nullptr; slot = slot->next.load()) {
    if (!slot->active || slot->owner != self) continue;
    RemoveSlotFile(*slot);
    slot->active = 0;
  }
}

extern "C" void RemoveAndEnd(int sig) {
  const int saved = errno;
  RemoveOwnedFiles();
  errno = saved;
  EndBySignal(sig);
}

extern "C" void RemoveAtExit() { RemoveOwnedFiles(); }

TempFile::Slot* FreeSlot() {
  static bool registered = false;
  if (!registered) {
    registered = true;
    HandleEndingSignals(RemoveAndEnd);
    std::atexit(RemoveAtExit);  // NOLINT(cert-err33-c): among the first of the 32 the C library must take
  }
  for (TempFile::Slot* slot = g_slots.load(); slot != nullptr; slot = slot->next.load())
    if (!slot->active) return slot;
  TempFile::Slot* slot = new TempFile::Slot;
  slot->next.store(g_slots.load());
  g_slots.store(slot);
  return slot;
}

// The slot's fields the handler reads, complete before it is made active.
void Activate(TempFile::Slot* slot, int folder, const std::string& name) {
  slot->owner = ProcessId();
  slot->folder = folder;
  slot->name.reset(new char[name.size() + 1]);
  std::memcpy(slot->name.get(), name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot->active = 1;
}

void Deactivate(TempFile::Slot* slot) {
  slot->active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot->folder = -1;
}

// The one loop that makes a file of a new random name, by the system's exclusive open
// (or, with linkNew, a new name of an open file): true with the name, or false with
// errno set.
template <class MakeNew>
bool UnderNewName(MakeNew makeNew, std::string* nameOut) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string name = RandomName();
    if (makeNew(name)) {
      *nameOut = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

TempFile::~TempFile() { Discard(); }

// Named for removal by the handlers and at exit, until Unregister. Called with the
// ending signals held.
void TempFile::Register(const std::string& name) {
  slot_ = FreeSlot();
#if defined(_WIN32)
  Activate(slot_, -1, path_);
  (void)name;
#else
  Activate(slot_, folder_, name);
#endif
}

void TempFile::Unregister() {
  if (slot_ == nullptr) return;
  Deactivate(slot_);
  slot_ = nullptr;
}

void TempFile::Discard() {
  if (state_ != State::kActive) return;
  const HoldEndingSignals hold;
#if defined(_WIN32)
  Close();  // Windows removes no open file
#endif
  if (slot_ != nullptr && slot_->owner == ProcessId()) RemoveSlotFile(*slot_);
  Unregister();
  Close();
  state_ = State::kRemoved;
}

#if defined(_WIN32)

bool TempFile::Create(const std::string& folder, Access access, Naming) {
  const int mode = (access == Access::kWrite ? _O_WRONLY : _O_RDWR) | _O_CREAT | _O_EXCL | _O_BINARY;
  const std::string prefix = folder + "\\";
  const HoldEndingSignals hold;
  int fd = -1;
  if (!UnderNewName(
          [&](const std::string& n) {
            fd = _open((prefix + n).c_str(), mode, _S_IREAD | _S_IWRITE);
            return fd >= 0;
          },
          &name_))
    return false;
  fd_ = fd;
  path_ = prefix + name_;
  Register(name_);
  state_ = State::kActive;
  return true;
}

TempFile::Outcome TempFile::Commit(const std::string& name, Existing existing) {
  const HoldEndingSignals hold;
  const std::string target = FolderOf(path_) + "\\" + name;
  // Windows renames no open file: the data are made to reach the disk first where an
  // existing file is replaced, and the rename is written through.
  if (existing == Existing::kReplace && InspectPath(target).kind != PathKind::kMissing) _commit(fd_);
  Close();
  if (!RenameFile(path_, target, existing == Existing::kReplace)) {
    if (existing == Existing::kKeep && errno == EEXIST) {
      _unlink(path_.c_str());
      Unregister();
      state_ = State::kRemoved;
      return Outcome::kNameTaken;
    }
    return Outcome::kFailed;  // still active, its name registered: Discard removes it
  }
  Unregister();
  state_ = State::kCommitted;
  return Outcome::kCommitted;
}

void TempFile::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

#else

namespace {

// The path by which the process's descriptor fd names its file, for linkat.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives the unnamed file open at fd the name in the folder dir: fails with EEXIST where
// the name exists. By the descriptor's path in /proc, which any user may link (linkat
// of the descriptor itself, AT_EMPTY_PATH, is only for a process that may read any
// file).
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  return linkat(AT_FDCWD, DescriptorPath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Renames from to to in the folder dir, failing with EEXIST where to exists: in one
// step where the file system can, else by a second name and the first one's removal.
bool RenameKeeping(int dir, const char* from, const char* to) {
#if defined(RENAME_NOREPLACE)
  if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  if (linkat(dir, from, dir, to, 0) != 0) return false;
  unlinkat(dir, from, 0);
  return true;
}

bool NameExists(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The folder's entries made to reach the disk. A folder its user may search but not
// read cannot be opened to sync; that, and a file system that syncs no folder, leave
// it to the system's own write-back.
void SyncFolder(int dir) {
  const int readable = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return;
  (void)!fsync(readable);
  close(readable);
}

}  // namespace

bool TempFile::Create(const std::string& folder, Access access, Naming naming) {
#if defined(O_PATH)
  const int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  const int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const HoldEndingSignals hold;
  const int dir = open(folder.c_str(), folderFlags);
  if (dir < 0) return false;
  const std::string where = folder == "/" ? std::string() : folder;
  if (naming == Naming::kUnnamedWherePossible && CreateUnnamed(dir, access)) {
    folder_ = dir;
    path_ = folder;
    state_ = State::kActive;
    return true;
  }
  // O_EXCL: a name that exists, a link included, is never opened.
  const int mode = (access == Access::kWrite ? O_WRONLY : O_RDWR) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = -1;
  if (!UnderNewName(
          [&](const std::string& n) {
            fd = openat(dir, n.c_str(), mode, 0600);
            return fd >= 0;
          },
          &name_)) {
    const int error = errno;
    close(dir);
    errno = error;
    return false;
  }
  fd_ = fd;
  folder_ = dir;
  path_ = where + "/" + name_;
  Register(name_);
  state_ = State::kActive;
  return true;
}

// An unnamed file in the folder, where the kernel and the folder's file system make
// one and it can be linked in at the end (by its path in /proc, there to look at now).
// False otherwise, and nothing is left.
bool TempFile::CreateUnnamed(int dir, Access access) {
#if defined(O_TMPFILE)
  const int fd = openat(dir, ".", O_TMPFILE | (access == Access::kWrite ? O_WRONLY : O_RDWR) | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (stat(DescriptorPath(fd).c_str(), &st) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  unnamed_ = true;
  return true;
#else
  (void)dir;
  (void)access;
  return false;
#endif
}

TempFile::Outcome TempFile::Commit(const std::string& name, Existing existing) {
  const HoldEndingSignals hold;
  const Outcome outcome = unnamed_ ? CommitUnnamed(name, existing) : CommitNamed(name, existing);
  if (outcome == Outcome::kFailed) return outcome;  // still active
  if (outcome == Outcome::kNameTaken && slot_ != nullptr) RemoveSlotFile(*slot_);
  Unregister();
  Close();
  state_ = outcome == Outcome::kCommitted ? State::kCommitted : State::kRemoved;
  return outcome;
}

// Linked in under its name where that is free. A file to replace cannot be replaced by
// a link: the file takes a second, registered name, and that is renamed over it.
TempFile::Outcome TempFile::CommitUnnamed(const std::string& name, Existing existing) {
  if (LinkUnnamed(fd_, folder_, name)) return Outcome::kCommitted;
  if (errno != EEXIST) return Outcome::kFailed;
  if (existing == Existing::kKeep) return Outcome::kNameTaken;
  if (fsync(fd_) != 0) return Outcome::kFailed;
  if (!UnderNewName([&](const std::string& n) { return LinkUnnamed(fd_, folder_, n); }, &name_))
    return Outcome::kFailed;
  Register(name_);
  if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
    const int error = errno;
    RemoveSlotFile(*slot_);
    Unregister();
    errno = error;
    return Outcome::kFailed;
  }
  SyncFolder(folder_);
  return Outcome::kCommitted;
}

TempFile::Outcome TempFile::CommitNamed(const std::string& name, Existing existing) {
  if (existing == Existing::kKeep) {
    if (RenameKeeping(folder_, name_.c_str(), name.c_str())) return Outcome::kCommitted;
    return errno == EEXIST ? Outcome::kNameTaken : Outcome::kFailed;
  }
  // Whether a file is replaced decides only whether to wait for the disk: a name
  // taken between the look and the rename is replaced all the same, unsynced.
  const bool replaces = NameExists(folder_, name);
  if (replaces && fsync(fd_) != 0) return Outcome::kFailed;
  if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return Outcome::kFailed;
  if (replaces) SyncFolder(folder_);
  return Outcome::kCommitted;
}

void TempFile::Close() {
  if (fd_ >= 0) close(fd_);
  if (folder_ >= 0) close(folder_);
  fd_ = -1;
  folder_ = -1;
  unnamed_ = false;
}

#endif
