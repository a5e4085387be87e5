#include "cli/batch/file_list.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "cli/base/command_error.h"
#include "minihost/host_results.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Splits what comes in at each separator; a name cut by the end of one read is kept
// until the next ends it.
class ListSplitter {
 public:
  ListSplitter(char separator, NameList* names) : separator_(separator), names_(names) {}

  void Take(std::string_view bytes) {
    for (;;) {
      const size_t end = bytes.find(separator_);
      if (end == std::string_view::npos) break;
      End(bytes.substr(0, end));
      bytes.remove_prefix(end + 1);
    }
    pending_.append(bytes);
  }
  // The last name of a list need not be followed by a separator.
  void Finish() { End({}); }

 private:
  void End(std::string_view tail) {
    if (pending_.empty()) {
      if (!tail.empty()) names_->Add(tail);
      return;
    }
    pending_.append(tail);
    names_->Add(pending_);
    pending_.clear();
  }

  char separator_;
  NameList* names_;
  std::string pending_;
};

}  // namespace

void ReadFileList(const std::string& path, bool nullSeparated, NameList* names) {
  const bool standardInput = path == "-";
  const std::string shown = standardInput ? std::string("standard input") : path;
  std::FILE* file = nullptr;
  if (standardInput) {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    file = stdin;
  } else {
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
      throw CommandError(shown, "cannot open the list of files",
                         errno == ENOENT ? minihost::ErrFileNotFound : minihost::ErrFileIo, errno);
  }
  ListSplitter splitter(nullSeparated ? '\0' : '\n', names);
  char buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    splitter.Take(std::string_view(buffer, n));
    if (n < sizeof buffer) break;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (!standardInput) (void)std::fclose(file);  // a list read whole: nothing is lost at its close
  if (failed) throw CommandError(shown, "cannot read the list of files", minihost::ErrFileIo, error);
  splitter.Finish();
}
