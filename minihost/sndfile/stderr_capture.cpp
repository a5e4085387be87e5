/*
 * Swaps descriptor 2 for an anonymous file, then restores it and splits what the file received
 * into lines. A non-negative saved_ marks a running capture: the constructor sets both descriptors
 * or leaves both at -1, and Finish resets them, so a second Finish, or the destructor after one,
 * does nothing.
 */
#include "minihost/sndfile/stderr_capture.h"

#include <cstdio>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace minihost {

#if defined(__unix__)

namespace {

int AnonymousFile() {
#if defined(__linux__) && defined(MFD_CLOEXEC)
  const int memory = memfd_create("minihost-stderr", MFD_CLOEXEC);
  if (memory >= 0) return memory;
#endif
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -1;
  // The duplicate keeps the unnamed file alive after fclose closes the stream's own descriptor.
  const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
  static_cast<void>(std::fclose(file));
  return fd;
}

}  // namespace

StderrCapture::StderrCapture(bool on) {
  if (!on) return;
  capture_ = AnonymousFile();
  if (capture_ < 0) return;
  static_cast<void>(std::fflush(stderr));  // what was written before the capture, shown
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(capture_);
    saved_ = capture_ = -1;
  }
}

void StderrCapture::Finish(std::vector<std::string>* lines) {
  if (saved_ < 0) return;
  static_cast<void>(std::fflush(stderr));  // what the library wrote, kept
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
  std::string text;
  char block[4096];
  for (off_t at = 0;;) {
    // Descriptor 2 shared this file's offset, which the writes left at the end; pread takes its
    // own offset and so starts from 0.
    const ssize_t got = pread(capture_, block, sizeof block, at);
    if (got <= 0) break;
    text.append(block, static_cast<size_t>(got));
    at += got;
  }
  close(capture_);
  capture_ = -1;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    // Blank lines are dropped and an unterminated last one is kept: "a \r\n\nb" gives "a" and "b".
    std::string line = text.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && lines != nullptr) lines->push_back(std::move(line));
    begin = end + 1;
  }
}

StderrCapture::~StderrCapture() { Finish(nullptr); }

#else

StderrCapture::StderrCapture(bool) {}
void StderrCapture::Finish(std::vector<std::string>*) {}
StderrCapture::~StderrCapture() = default;

#endif

}  // namespace minihost
