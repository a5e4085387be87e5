// The temporary-file object: its states, and its removal on every way a process ends,
// by the process that made it only. The signal cases run in a child process, which
// the signal then ends.
#include "cli/files/temp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/files/ending_signals.h"
#include "cli/files/open_files.h"
#include "cli/files/paths.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A new, empty folder of this test's own.
std::string Scratch(const std::string& name) {
  const std::string folder = std::string(CLI_SCRATCH_DIR) + "/" + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

bool Exists(const std::string& path) { return InspectPath(path).kind != PathKind::kMissing; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes text to the file through a stream of its own, on a duplicate of the
// descriptor, as the program's outputs do.
void WriteThrough(const TempFile& file, const std::string& text) {
  std::FILE* stream = StreamOn(DuplicateDescriptor(file.descriptor()), "wb");
  ASSERT_NE(stream, nullptr);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fclose(stream);
}

bool IsOpen(int fd) {
#if defined(_WIN32)
  return _get_osfhandle(fd) != -1;
#else
  return fcntl(fd, F_GETFD) != -1;
#endif
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TempFile, CommitGivesTheFileItsNameInTheFolder) {
  const std::string folder = Scratch("commit");
  {
    std::ofstream old(folder + "/out", std::ios::binary);
    old << "old";
  }
  TempFile file;
  EXPECT_EQ(file.state(), TempFile::State::kEmpty);
  ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite));
  const int fd = file.descriptor();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(file.unnamed());
  EXPECT_EQ(file.state(), TempFile::State::kActive);
  EXPECT_EQ(FolderOf(file.path()), folder);
  EXPECT_EQ(file.path().compare(folder.size() + 1, 10, ".minihost-"), 0) << file.path();
  EXPECT_TRUE(Exists(file.path()));
  WriteThrough(file, "new");
  ASSERT_EQ(file.Commit("out"), TempFile::Outcome::kCommitted);
  EXPECT_EQ(file.state(), TempFile::State::kCommitted);
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(file.descriptor(), -1);
  EXPECT_FALSE(Exists(file.path()));
  EXPECT_EQ(Read(folder + "/out"), "new");
  file.Discard();  // a committed file is no longer the object's to remove
  EXPECT_EQ(Read(folder + "/out"), "new");
}

// Each way of making the file against each state of the name it is to take: the name
// is taken (or, with kKeep, left to the file there), the descriptor closed, and nothing
// else is left in the folder.
TEST(TempFile, CommitTakesTheNameOrLeavesTheFileThere) {
  enum class There { kNothing, kFile, kFolder };
  struct Case {
    TempFile::Naming naming;
    TempFile::Existing existing;
    There there;
    TempFile::Outcome outcome;
  };
  using N = TempFile::Naming;
  using E = TempFile::Existing;
  using O = TempFile::Outcome;
  const Case cases[] = {
      {N::kNamed, E::kReplace, There::kNothing, O::kCommitted},
      {N::kNamed, E::kReplace, There::kFile, O::kCommitted},
      {N::kNamed, E::kReplace, There::kFolder, O::kFailed},
      {N::kNamed, E::kKeep, There::kNothing, O::kCommitted},
      {N::kNamed, E::kKeep, There::kFile, O::kNameTaken},
      {N::kNamed, E::kKeep, There::kFolder, O::kNameTaken},
      {N::kUnnamedWherePossible, E::kReplace, There::kNothing, O::kCommitted},
      {N::kUnnamedWherePossible, E::kReplace, There::kFile, O::kCommitted},
      {N::kUnnamedWherePossible, E::kReplace, There::kFolder, O::kFailed},
      {N::kUnnamedWherePossible, E::kKeep, There::kNothing, O::kCommitted},
      {N::kUnnamedWherePossible, E::kKeep, There::kFile, O::kNameTaken},
      {N::kUnnamedWherePossible, E::kKeep, There::kFolder, O::kNameTaken},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string what = "case " + std::to_string(n);
    const std::string folder = Scratch("outcome" + std::to_string(n++));
    if (c.there == There::kFile) {
      std::ofstream old(folder + "/out", std::ios::binary);
      old << "old";
    }
    if (c.there == There::kFolder) std::filesystem::create_directories(folder + "/out/inside");
    const std::vector<std::string> before = Entries(folder);
    TempFile file;
    ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite, c.naming)) << what;
    const int fd = file.descriptor();
#if defined(__linux__)
    // Every Linux file system the tests run on makes unnamed files.
    EXPECT_EQ(file.unnamed(), c.naming == N::kUnnamedWherePossible) << what;
#else
    EXPECT_FALSE(file.unnamed()) << what;
#endif
    if (file.unnamed()) {
      EXPECT_EQ(Entries(folder), before) << what << ": the unnamed file is in the folder";
    }
    WriteThrough(file, "new");
    EXPECT_EQ(file.Commit("out", c.existing), c.outcome) << what;
    if (c.outcome == O::kFailed) {
      EXPECT_EQ(file.state(), TempFile::State::kActive) << what;
      file.Discard();
    }
    EXPECT_EQ(file.state(), c.outcome == O::kCommitted ? TempFile::State::kCommitted : TempFile::State::kRemoved)
        << what;
    EXPECT_FALSE(IsOpen(fd)) << what;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"out"}) << what;
    if (c.there != There::kFolder) {
      EXPECT_EQ(Read(folder + "/out"), c.outcome == O::kCommitted ? "new" : "old") << what;
    }
  }
}

TEST(TempFile, DiscardAndTheDestructorRemoveAnActiveFile) {
  for (TempFile::Naming naming : {TempFile::Naming::kNamed, TempFile::Naming::kUnnamedWherePossible}) {
    const std::string folder = Scratch("discard");
    int fd = -1;
    {
      TempFile dropped;
      ASSERT_TRUE(dropped.Create(folder, TempFile::Access::kReadWrite, naming));
      fd = dropped.descriptor();
      WriteThrough(dropped, "x");
    }
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{});
    TempFile file;
    ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite, naming));
    fd = file.descriptor();
    WriteThrough(file, "x");
    file.Discard();
    EXPECT_EQ(file.state(), TempFile::State::kRemoved);
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{});
  }
}

#if defined(__linux__)
// The descriptors this process has open.
size_t OpenDescriptors() {
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return 0;
  size_t count = 0;
  while (readdir(fds) != nullptr) ++count;
  closedir(fds);
  return count;
}

// A batch makes a file for every output: once committed or discarded, the file holds
// nothing open, its folder included, while the object is still there.
TEST(TempFile, CommitAndDiscardLeaveNothingOpen) {
  const std::string folder = Scratch("descriptors");
  const size_t before = OpenDescriptors();
  ASSERT_GT(before, 0u);
  for (bool commit : {true, false})
    for (TempFile::Naming naming : {TempFile::Naming::kNamed, TempFile::Naming::kUnnamedWherePossible}) {
      SCOPED_TRACE(commit ? "Create and Commit" : "Create and Discard");
      TempFile file;
      ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite, naming));
      EXPECT_GT(OpenDescriptors(), before);
      WriteThrough(file, "x");
      if (commit) {
        ASSERT_EQ(file.Commit("out"), TempFile::Outcome::kCommitted);
      } else {
        file.Discard();
      }
      EXPECT_EQ(OpenDescriptors(), before);
    }
}
#endif

TEST(TempFile, NamesDifferAndNoneIsMadeWithoutAFolder) {
  const std::string folder = Scratch("names");
  std::vector<TempFile> files(20);
  for (TempFile& file : files) ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite));
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = i + 1; j < files.size(); ++j) EXPECT_NE(files[i].path(), files[j].path());
  for (TempFile::Naming naming : {TempFile::Naming::kNamed, TempFile::Naming::kUnnamedWherePossible}) {
    TempFile nowhere;
    errno = 0;
    EXPECT_FALSE(nowhere.Create(folder + "/no_such_folder", TempFile::Access::kWrite, naming));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(nowhere.state(), TempFile::State::kEmpty);
    EXPECT_EQ(nowhere.descriptor(), -1);
  }
}

#if !defined(_WIN32)

// Runs body in a child process and gives its wait status. The child makes no core
// file, and ends by _exit(0) if body returns.
template <class Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// Files kept active until the process ends, never destroyed (and still reachable, so
// that a leak checker at exit says nothing of them).
std::vector<TempFile*>* g_kept = nullptr;

void MakeFiles(const std::string& folder, int count) {
  if (g_kept == nullptr) g_kept = new std::vector<TempFile*>;
  for (int i = 0; i < count; ++i) {
    TempFile* file = new TempFile;
    g_kept->push_back(file);
    if (!file->Create(folder, TempFile::Access::kWrite)) _exit(3);
    if (write(file->descriptor(), "data", 4) != 4) _exit(4);
  }
}

struct SignalCase {
  const char* name;
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

// Twenty files at once, more than any fixed table of slots would watch, all removed;
// the signal then ends the process as it would have.
TEST_P(EndingSignal, RemovesEveryActiveFileAndEndsTheProcess) {
  const SignalCase& c = GetParam();
  const std::string folder = Scratch(std::string("signal_") + c.name);
  const int status = InChild([&] {
    MakeFiles(folder, 20);
    if (Entries(folder).size() != 20) _exit(5);
    kill(getpid(), c.sig);
    _exit(6);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), c.sig);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases = {
      {"HUP", SIGHUP},   {"INT", SIGINT},     {"QUIT", SIGQUIT},   {"TERM", SIGTERM},        {"PIPE", SIGPIPE},
      {"ALRM", SIGALRM}, {"USR1", SIGUSR1},   {"XCPU", SIGXCPU},   {"VTALRM", SIGVTALRM},    {"PROF", SIGPROF},
      {"IO", SIGIO},     {"PWR", SIGPWR},     {"SYS", SIGSYS},     {"TRAP", SIGTRAP},        {"STKFLT", SIGSTKFLT},
      {"ABRT", SIGABRT}, {"RTMIN", SIGRTMIN}, {"RTMAX", SIGRTMAX}, {"RTMIN5", SIGRTMIN + 5},
  };
  // Faults, where the build leaves them to this program rather than to a sanitizer.
  for (const SignalCase& fault : {SignalCase{"SEGV", SIGSEGV}, SignalCase{"BUS", SIGBUS}})
    for (int sig : EndingSignals())
      if (sig == fault.sig) cases.push_back(fault);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Each, EndingSignal, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

TEST(TempFile, ExitRemovesEveryActiveFile) {
  const std::string folder = Scratch("exit");
  const int status = InChild([&] {
    MakeFiles(folder, 12);
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// What no handler sees: an unnamed file is gone with the process that SIGKILL ends.
TEST(TempFile, UnnamedFileIsGoneWithAProcessEndedBySigkill) {
  const std::string folder = Scratch("sigkill");
  const int status = InChild([&] {
    TempFile* file = new TempFile;  // never destroyed: the process ends holding it
    if (!file->Create(folder, TempFile::Access::kWrite, TempFile::Naming::kUnnamedWherePossible)) _exit(3);
    if (!file->unnamed()) _exit(4);
    if (write(file->descriptor(), "data", 4) != 4) _exit(5);
    kill(getpid(), SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// A forked worker inherits its parent's list and objects: neither its exit, nor a
// signal that ends it, nor its Discard of the parent's object removes the parent's file.
TEST(TempFile, ForkedChildLeavesItsParentsFileAlone) {
  const std::string folder = Scratch("fork");
  TempFile parents;
  ASSERT_TRUE(parents.Create(folder, TempFile::Access::kWrite));
  const int exited = InChild([] { std::exit(0); });
  EXPECT_TRUE(WIFEXITED(exited));
  EXPECT_TRUE(Exists(parents.path()));
  const int killed = InChild([] { kill(getpid(), SIGTERM); });
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGTERM);
  EXPECT_TRUE(Exists(parents.path()));
  const int discarded = InChild([&] {
    parents.Discard();
    std::exit(0);
  });
  EXPECT_TRUE(WIFEXITED(discarded));
  EXPECT_TRUE(Exists(parents.path()));
  // A child's own files are its to remove.
  const int own = InChild([&] {
    MakeFiles(folder, 2);
    kill(getpid(), SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(own));
  EXPECT_EQ(Entries(folder).size(), 1u);
  parents.Discard();
  EXPECT_EQ(Entries(folder), std::vector<std::string>{});
}

// The folder is held open: renamed while the file is active, it still has the file
// renamed within it, or removed from it.
TEST(TempFile, FolderRenamedWhileActiveKeepsItsFile) {
  const std::string base = Scratch("moved");
  const std::string folder = base + "/before";
  const std::string moved = base + "/after";
  for (bool commit : {true, false})
    for (TempFile::Naming naming : {TempFile::Naming::kNamed, TempFile::Naming::kUnnamedWherePossible}) {
      mkdir(folder.c_str(), 0755);
      TempFile file;
      ASSERT_TRUE(file.Create(folder, TempFile::Access::kWrite, naming));
      WriteThrough(file, "sound");
      ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
      mkdir(folder.c_str(), 0755);  // another folder of the same name
      if (commit) {
        ASSERT_EQ(file.Commit("out"), TempFile::Outcome::kCommitted);
        EXPECT_EQ(Entries(moved), std::vector<std::string>{"out"});
        EXPECT_EQ(Read(moved + "/out"), "sound");
      } else {
        file.Discard();
        EXPECT_EQ(Entries(moved), std::vector<std::string>{});
      }
      EXPECT_EQ(Entries(folder), std::vector<std::string>{});
      unlink((moved + "/out").c_str());
      rmdir(moved.c_str());
      rmdir(folder.c_str());
    }
}

#endif

}  // namespace
