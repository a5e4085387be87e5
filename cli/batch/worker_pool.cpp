#include "cli/batch/worker_pool.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <new>
#include <streambuf>
#include <string>

#include "cli/base/progress.h"
#include "cli/files/ending_signals.h"

namespace {

// The counters the workers share, in memory mapped into every one of them.
struct SharedCounters {
  std::atomic<uint32_t> next{0};
  std::atomic<uint32_t> done{0};
  std::atomic<uint32_t> failed{0};
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the workers' counters must be lock-free");

// What the signal handler reads: the workers' ids, each written before the count that
// makes it visible.
constexpr int kMaxWorkers = 256;
pid_t g_workers[kMaxWorkers];
volatile std::sig_atomic_t g_workerCount = 0;
struct sigaction g_saved[NSIG];  // the handlers before the pool's, restored after it

extern "C" void PassToWorkersAndEnd(int sig) {
  const int count = g_workerCount;
  for (int i = 0; i < count; ++i) kill(g_workers[i], sig);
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

// A stream whose lines go into a pipe whole, one write each, so that the lines of
// several workers never mix.
class PipeLines final : public std::streambuf {
 public:
  explicit PipeLines(int fd) : fd_(fd) {}
  ~PipeLines() override { PipeLines::sync(); }  // this class's own, as a destructor calls it

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    pending_ += static_cast<char>(c);
    if (c == '\n') WriteLines();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.find('\n') != std::string::npos) WriteLines();
    return n;
  }
  int sync() override {
    if (!pending_.empty()) pending_ += '\n';
    WriteLines();
    return 0;
  }

 private:
  void WriteLines() {
    const size_t end = pending_.rfind('\n');
    if (end == std::string::npos) return;
    size_t done = 0;
    while (done <= end) {
      const ssize_t n = write(fd_, pending_.data() + done, end + 1 - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the parent is gone: nobody to tell
      done += static_cast<size_t>(n);
    }
    pending_.erase(0, end + 1);
  }

  int fd_;
  std::string pending_;
};

[[noreturn]] void RunWorker(SharedCounters* counters, uint32_t count, int fd,
                            const std::function<bool(uint32_t, std::ostream&)>& work) {
  {
    PipeLines lines(fd);
    std::ostream messages(&lines);
    for (;;) {
      const uint32_t i = counters->next.fetch_add(1);
      if (i >= count) break;
      if (!work(i, messages)) counters->failed.fetch_add(1);
      counters->done.fetch_add(1);
    }
  }
  // The parent's state (its files, its streams) is the parent's: nothing of it is
  // flushed or destroyed here.
  _exit(0);
}

// Writes what the workers say to err as it comes, and counts their files on the
// progress line, until every worker has closed the pipe.
void RelayUntilClosed(int fd, SharedCounters* counters, std::ostream& err, Progress& progress) {
  uint32_t shown = 0;
  char buffer[4096];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    const uint32_t done = counters->done.load();
    if (done > shown) {
      progress.Advance(done - shown);
      shown = done;
    }
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    err.write(buffer, n);
    err.flush();
  }
}

}  // namespace

PoolResult RunInWorkers(uint32_t count, int jobs, const std::function<bool(uint32_t, std::ostream&)>& work,
                        std::ostream& err, Progress& progress) {
  if (jobs > kMaxWorkers) jobs = kMaxWorkers;
  void* mapped = mmap(nullptr, sizeof(SharedCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* counters = new (mapped) SharedCounters();
  int fds[2];
  if (pipe(fds) != 0) {
    munmap(mapped, sizeof(SharedCounters));
    throw std::bad_alloc();
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);

  const sigset_t ending = EndingSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  err.flush();
  InstallPassing();
  for (int i = 0; i < jobs; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      g_workerCount = 0;
      RestoreSaved();
      sigprocmask(SIG_SETMASK, &before, nullptr);
      RunWorker(counters, count, fds[1], work);
    }
    if (pid < 0) break;  // fewer workers share the files
    g_workers[g_workerCount] = pid;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_workerCount = g_workerCount + 1;
  }
  close(fds[1]);
  sigprocmask(SIG_SETMASK, &before, nullptr);

  RelayUntilClosed(fds[0], counters, err, progress);
  close(fds[0]);
  PoolResult result;
  for (int i = 0; i < g_workerCount; ++i) {
    int status = 0;
    while (waitpid(g_workers[i], &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.workerLost = true;
      err << "minihost: a worker process ended "
          << (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status)) : std::string("early"))
          << "; the files it was converting are counted as failed\n";
    }
  }
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  g_workerCount = 0;
  RestoreSaved();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  result.done = counters->done.load();
  result.failed = counters->failed.load();
  counters->~SharedCounters();
  munmap(mapped, sizeof(SharedCounters));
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

PoolResult RunInWorkers(uint32_t, int, const std::function<bool(uint32_t, std::ostream&)>&, std::ostream&, Progress&) {
  return {};
}

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

#endif
