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
#include <unistd.h>
#endif

// A slot of the list the handlers walk: one for each file active at once, kept for
// the process's life and reused once its file is gone, so that a handler never reads
// memory being freed. The handler reads `active`, `owner`, `folder` and `name`; a slot
// is made active only after the other three are complete, and made inactive before
// any of them changes, each with a fence the compiler may not move a store across.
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
#if !defined(_WIN32)
  if (slot->folder >= 0) close(slot->folder);
#endif
  slot->folder = -1;
}

// The one loop that makes a file of a new random name, by the system's exclusive open:
// its descriptor and name, or -1 with errno set.
template <class OpenNew>
int OpenUnderNewName(OpenNew openNew, std::string* nameOut) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::string name = RandomName();
    const int fd = openNew(name);
    if (fd >= 0) {
      *nameOut = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

TempFile::~TempFile() { Discard(); }

#if defined(_WIN32)

int TempFile::Create(const std::string& folder, Access access) {
  const int mode = (access == Access::kWrite ? _O_WRONLY : _O_RDWR) | _O_CREAT | _O_EXCL | _O_BINARY;
  const std::string prefix = folder + "\\";
  std::string name;
  const HoldEndingSignals hold;
  const int fd = OpenUnderNewName(
      [&](const std::string& n) { return _open((prefix + n).c_str(), mode, _S_IREAD | _S_IWRITE); }, &name);
  if (fd < 0) return -1;
  path_ = prefix + name;
  slot_ = FreeSlot();
  Activate(slot_, -1, path_);
  state_ = State::kActive;
  return fd;
}

bool TempFile::Commit(const std::string& name) {
  const HoldEndingSignals hold;
  if (!RenameReplacing(path_, FolderOf(path_) + "\\" + name)) return false;
  Deactivate(slot_);
  slot_ = nullptr;
  state_ = State::kCommitted;
  return true;
}

void TempFile::Discard() {
  if (state_ != State::kActive) return;
  const HoldEndingSignals hold;
  if (slot_->owner == ProcessId()) _unlink(path_.c_str());
  Deactivate(slot_);
  slot_ = nullptr;
  state_ = State::kRemoved;
}

int TempFile::folderDescriptor() const { return -1; }

#else

int TempFile::Create(const std::string& folder, Access access) {
#if defined(O_PATH)
  const int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  const int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  // O_EXCL: a name that exists, a link included, is never opened.
  const int mode = (access == Access::kWrite ? O_WRONLY : O_RDWR) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const HoldEndingSignals hold;
  const int dir = open(folder.c_str(), folderFlags);
  if (dir < 0) return -1;
  std::string name;
  const int fd = OpenUnderNewName([&](const std::string& n) { return openat(dir, n.c_str(), mode, 0600); }, &name);
  if (fd < 0) {
    const int error = errno;
    close(dir);
    errno = error;
    return -1;
  }
  path_ = (folder == "/" ? std::string() : folder) + "/" + name;
  slot_ = FreeSlot();
  Activate(slot_, dir, name);
  state_ = State::kActive;
  return fd;
}

bool TempFile::Commit(const std::string& name) {
  const HoldEndingSignals hold;
  if (renameat(slot_->folder, slot_->name.get(), slot_->folder, name.c_str()) != 0) return false;
  Deactivate(slot_);
  slot_ = nullptr;
  state_ = State::kCommitted;
  return true;
}

void TempFile::Discard() {
  if (state_ != State::kActive) return;
  const HoldEndingSignals hold;
  if (slot_->owner == ProcessId()) RemoveSlotFile(*slot_);
  Deactivate(slot_);
  slot_ = nullptr;
  state_ = State::kRemoved;
}

int TempFile::folderDescriptor() const { return slot_ != nullptr ? slot_->folder : -1; }

#endif
