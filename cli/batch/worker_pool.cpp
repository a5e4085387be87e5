#include "cli/batch/worker_pool.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__FreeBSD__)
#include <sys/procctl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <streambuf>
#include <string>

#include "cli/base/progress.h"
#include "cli/base/progress_lines.h"
#include "cli/files/ending_signals.h"

namespace {

constexpr int kMaxWorkers = 256;
constexpr uint32_t kNoFile = 0xFFFFFFFFu;

// What the workers share: the next file to take, the files done and failed, the file
// each worker has in hand and, for every file, whether whoever took it is done with it,
// so that the parent can name each file a lost worker took and never finished.
struct Counters {
  std::atomic<uint32_t> next{0};
  std::atomic<uint32_t> done{0};
  std::atomic<uint32_t> failed{0};
  std::atomic<uint32_t> converting[kMaxWorkers];
  Counters() {
    for (std::atomic<uint32_t>& file : converting) file.store(kNoFile);
  }
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the workers' counters must be lock-free");
static_assert(std::atomic<uint8_t>::is_always_lock_free, "the workers' flags must be lock-free");

// The counters and a flag per file, in memory mapped into every worker; in this
// process's own memory when no mapping can be had, which only the parent then uses.
class SharedState {
 public:
  explicit SharedState(uint32_t count) : count_(count), bytes_(sizeof(Counters) + count) {
    void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
      mapError_ = errno;
      own_ = std::make_unique<unsigned char[]>(bytes_);  // throws bad_alloc, as any allocation
      memory_ = own_.get();
    } else {
      memory_ = mapped;
    }
    counters_ = new (memory_) Counters();
    finished_ = reinterpret_cast<std::atomic<uint8_t>*>(static_cast<unsigned char*>(memory_) + sizeof(Counters));
    for (uint32_t i = 0; i < count; ++i) new (&finished_[i]) std::atomic<uint8_t>(0);
  }
  ~SharedState() {
    for (uint32_t i = 0; i < count_; ++i) finished_[i].~atomic();
    counters_->~Counters();
    if (!own_) munmap(memory_, bytes_);
  }
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  // 0, or why no worker can share the state (errno of the mapping).
  int mapError() const { return mapError_; }
  Counters& counters() { return *counters_; }
  bool Finished(uint32_t i) const { return finished_[i].load() != 0; }
  void Finish(uint32_t i) { finished_[i].store(1); }

 private:
  uint32_t count_;
  size_t bytes_;
  int mapError_ = 0;
  std::unique_ptr<unsigned char[]> own_;
  void* memory_ = nullptr;
  Counters* counters_ = nullptr;
  std::atomic<uint8_t>* finished_ = nullptr;
};

// What the signal handler reads: the workers' ids, each written before the count that
// makes it visible.
pid_t g_workers[kMaxWorkers];
volatile std::sig_atomic_t g_workerCount = 0;
struct sigaction g_saved[NSIG];  // the handlers before the pool's, restored after it

extern "C" void PassToWorkersAndEnd(int sig) {
  const int count = g_workerCount;
  for (int i = 0; i < count; ++i) {
    kill(g_workers[i], sig);
    // A stopped worker would hold the signal, and the wait below with it, until someone
    // continued it.
    kill(g_workers[i], SIGCONT);
  }
  // Each worker removes its own temporary file as the signal ends it: wait for that,
  // so that nothing is left once the run has ended.
  for (int i = 0; i < count; ++i) waitpid(g_workers[i], nullptr, 0);
  sigaction(sig, &g_saved[sig], nullptr);
  if (g_saved[sig].sa_handler != SIG_DFL && g_saved[sig].sa_handler != SIG_IGN) {
    g_saved[sig].sa_handler(sig);  // the run's own handler, which ends the process
    return;
  }
  EndBySignal(sig);
}

void InstallPassing() {
  for (int sig : EndingSignals()) {
    sigaction(sig, nullptr, &g_saved[sig]);
    if (g_saved[sig].sa_handler == SIG_IGN) continue;  // nohup's SIGHUP stays ignored
    struct sigaction action = {};
    action.sa_handler = PassToWorkersAndEnd;
    sigemptyset(&action.sa_mask);
    for (int other : EndingSignals()) sigaddset(&action.sa_mask, other);
    sigaction(sig, &action, nullptr);
  }
}

void RestoreSaved() {
  for (int sig : EndingSignals()) sigaction(sig, &g_saved[sig], nullptr);
}

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : EndingSignals()) sigaddset(&set, sig);
  return set;
}

// A worker's message crosses the pipe in frames of at most PIPE_BUF bytes, each put
// in by one write, which a pipe takes whole: the frames of several workers may
// alternate, but no frame is ever split by another's. A frame is its header, then
// size bytes of the message; kLastFrame marks the message's last frame.
struct FrameHeader {
  uint16_t slot;  // the worker's number
  uint16_t size;
};
constexpr uint16_t kLastFrame = 0x8000;
constexpr size_t kFrameBytes = std::min<size_t>(PIPE_BUF, 4096);
constexpr size_t kFramePayload = kFrameBytes - sizeof(FrameHeader);
static_assert(kFramePayload < kLastFrame, "a frame's size must leave its last-frame bit free");

// A worker's stream: its lines go to the parent whole, as one message each time a
// line ends.
class FramedLines final : public std::streambuf {
 public:
  FramedLines(int fd, int slot) : fd_(fd), slot_(static_cast<uint16_t>(slot)) {}
  ~FramedLines() override { FramedLines::sync(); }  // this class's own, as a destructor calls it
  FramedLines(const FramedLines&) = delete;
  FramedLines& operator=(const FramedLines&) = delete;

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    pending_ += static_cast<char>(c);
    if (c == '\n') SendLines();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.find('\n') != std::string::npos) SendLines();
    return n;
  }
  int sync() override {
    if (!pending_.empty()) pending_ += '\n';
    SendLines();
    return 0;
  }

 private:
  void SendLines() {
    const size_t end = pending_.rfind('\n');
    if (end == std::string::npos) return;
    Send(end + 1);
    pending_.erase(0, end + 1);
  }

  // The first size bytes of pending_, as one message.
  void Send(size_t size) {
    char frame[kFrameBytes];
    size_t at = 0;
    while (at < size) {
      const size_t part = std::min(kFramePayload, size - at);
      const FrameHeader header = {slot_, static_cast<uint16_t>(part | (at + part == size ? kLastFrame : 0))};
      std::memcpy(frame, &header, sizeof header);
      std::memcpy(frame + sizeof header, pending_.data() + at, part);
      if (!WriteFrame(frame, sizeof header + part)) return;  // the parent is gone: nobody to tell
      at += part;
    }
  }

  bool WriteFrame(const char* frame, size_t size) const {
    for (;;) {
      const ssize_t n = write(fd_, frame, size);
      if (n < 0 && errno == EINTR) continue;
      return n == static_cast<ssize_t>(size);
    }
  }

  int fd_;
  uint16_t slot_;
  std::string pending_;
};

// The parent's side of the pipe: frames put back together into each worker's
// messages, and each message written on whole, above the progress line. A message a
// lost worker left unfinished is dropped: the failure line of its file says why.
class FrameReader {
 public:
  FrameReader(int workers, std::ostream& err, Progress& progress)
      : messages_(static_cast<size_t>(workers)), err_(err), progress_(progress) {}

  void Take(const char* data, size_t size) {
    inbox_.append(data, size);
    size_t at = 0;
    while (inbox_.size() - at >= sizeof(FrameHeader)) {
      FrameHeader header;
      std::memcpy(&header, inbox_.data() + at, sizeof header);
      const size_t part = header.size & ~kLastFrame;
      if (inbox_.size() - at - sizeof header < part) break;
      if (header.slot < messages_.size()) {
        std::string& message = messages_[header.slot];
        message.append(inbox_, at + sizeof header, part);
        if ((header.size & kLastFrame) != 0) {
          ProgressLines::Write(err_, progress_, message);
          message.clear();
        }
      }
      at += sizeof header + part;
    }
    inbox_.erase(0, at);
  }

 private:
  std::string inbox_;  // bytes read that do not yet make a whole frame
  std::vector<std::string> messages_;
  std::ostream& err_;
  Progress& progress_;
};

// The worker ends when its parent does, however the parent ended: by SIGTERM, whose
// handler removes the worker's temporary file, or by SIGKILL where SIGTERM is ignored.
// Where the system sends no such signal, the worker sees it between files (RunWorker).
void EndWithParent(pid_t parent) {
#if defined(__linux__) || defined(__FreeBSD__)
  struct sigaction term = {};
  sigaction(SIGTERM, nullptr, &term);
  int sig = term.sa_handler == SIG_IGN ? SIGKILL : SIGTERM;
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, sig);
#else
  procctl(P_PID, 0, PROC_PDEATHSIG_CTL, &sig);
#endif
#endif
  // The parent may have ended before the signal was asked for.
  if (getppid() != parent) _exit(0);
}

[[noreturn]] void RunWorker(SharedState& shared, uint32_t count, int slot, int fd, pid_t parent,
                            const WorkOnFile& work) {
  EndWithParent(parent);
  Counters& counters = shared.counters();
  {
    FramedLines lines(fd, slot);
    std::ostream messages(&lines);
    while (getppid() == parent) {
      const uint32_t i = counters.next.fetch_add(1);
      if (i >= count) break;
      counters.converting[slot].store(i);
      if (!work(i, messages)) counters.failed.fetch_add(1);
      shared.Finish(i);
      counters.converting[slot].store(kNoFile);
      counters.done.fetch_add(1);
    }
  }
  // The parent's state (its files, its streams) is the parent's: nothing of it is
  // flushed or destroyed here.
  _exit(0);
}

// Writes what the workers say to err as it comes, and counts their files on the
// progress line, until every worker has closed the pipe. Answers the files counted.
uint32_t RelayUntilClosed(int fd, Counters& counters, FrameReader& frames, Progress& progress) {
  uint32_t shown = 0;
  char buffer[16384];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    const uint32_t done = counters.done.load();
    if (done > shown) {
      progress.Advance(done - shown);
      shown = done;
    }
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    frames.Take(buffer, static_cast<size_t>(n));
  }
  return shown;
}

// How a worker ended, when not as it should have.
struct WorkerEnd {
  bool lost = false;
  std::string what;
  std::string reason;
};

WorkerEnd Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  WorkerEnd end;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return end;
  end.lost = true;
  if (WIFSIGNALED(status)) {
    end.what = "its worker process ended by signal " + std::to_string(WTERMSIG(status));
    const char* name = strsignal(WTERMSIG(status));
    end.reason = name != nullptr ? name : "signal";
  } else {
    end.what = "its worker process ended early";
    end.reason = "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return end;
}

// The files no worker took, converted in this process, its lines above the progress line.
void ConvertHere(SharedState& shared, uint32_t count, const WorkOnFile& work, std::ostream& err, Progress& progress) {
  Counters& counters = shared.counters();
  ProgressLines lines(err, progress);
  std::ostream messages(&lines);
  for (;;) {
    const uint32_t i = counters.next.fetch_add(1);
    if (i >= count) break;
    if (!work(i, messages)) counters.failed.fetch_add(1);
    shared.Finish(i);
    counters.done.fetch_add(1);
    progress.Advance(1);
  }
}

}  // namespace

PoolResult RunInWorkers(uint32_t count, int jobs, const WorkOnFile& work, std::ostream& err, std::ostream* warnings,
                        Progress& progress) {
  jobs = std::max(1, std::min(jobs, kMaxWorkers));
  SharedState shared(count);
  Counters& counters = shared.counters();
  int cannotStart = shared.mapError();
  int fds[2] = {-1, -1};
  if (cannotStart == 0 && pipe(fds) != 0) cannotStart = errno;

  int started = 0;
  std::vector<WorkerEnd> ends;
  const sigset_t ending = EndingSignalSet();
  sigset_t before;
  sigemptyset(&before);
  const bool passing = cannotStart == 0;
  if (passing) {
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    sigprocmask(SIG_BLOCK, &ending, &before);
    err.flush();
    InstallPassing();
    const pid_t parent = getpid();
    for (int slot = 0; slot < jobs; ++slot) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        g_workerCount = 0;
        RestoreSaved();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        RunWorker(shared, count, slot, fds[1], parent, work);
      }
      if (pid < 0) {
        cannotStart = errno;
        break;
      }
      g_workers[g_workerCount] = pid;
      std::atomic_signal_fence(std::memory_order_seq_cst);
      g_workerCount = g_workerCount + 1;
      ++started;
    }
    close(fds[1]);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  if (cannotStart != 0 && warnings != nullptr) {
    ProgressLines::Write(*warnings, progress,
                         std::string("minihost: cannot start worker processes (") + std::strerror(cannotStart) +
                             "); converting in " + std::to_string(std::max(started, 1)) + "\n");
  }

  uint32_t shown = 0;
  if (started > 0) {
    FrameReader frames(started, err, progress);
    shown = RelayUntilClosed(fds[0], counters, frames, progress);
  }
  if (passing) {
    // Every worker has closed the pipe, so each is ending: reaped with the ending
    // signals held, so that the handler never signals an id the system may have given
    // to another process since.
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    for (int slot = 0; slot < started; ++slot) ends.push_back(Reap(g_workers[slot]));
    g_workerCount = 0;
    RestoreSaved();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(fds[0]);
  }
  progress.Advance(counters.done.load() - shown);

  PoolResult result;
  const uint32_t taken = std::min(counters.next.load(), count);
  for (uint32_t i = 0; i < taken; ++i) {
    if (shared.Finished(i)) continue;
    // The worker that had it in hand, or, had none, the first that was lost.
    const WorkerEnd* end = nullptr;
    for (int slot = 0; slot < started; ++slot) {
      if (ends[slot].lost && (counters.converting[slot].load() == i || end == nullptr)) end = &ends[slot];
    }
    LostFile lost;
    lost.index = i;
    lost.what = end != nullptr ? end->what : "its worker process ended";
    lost.reason = end != nullptr ? end->reason : "unknown";
    result.lost.push_back(std::move(lost));
  }
  for (int slot = 0; slot < started; ++slot) {
    if (ends[slot].lost && counters.converting[slot].load() == kNoFile)
      ProgressLines::Write(err, progress,
                           "minihost: a worker process ended between files (" + ends[slot].reason + ")\n");
  }
  ConvertHere(shared, count, work, err, progress);
  result.failed = counters.failed.load();
  return result;
}

int ProcessorCount() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

#else  // _WIN32

#include <windows.h>

PoolResult RunInWorkers(uint32_t, int, const WorkOnFile&, std::ostream&, std::ostream*, Progress&) { return {}; }

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

#endif
