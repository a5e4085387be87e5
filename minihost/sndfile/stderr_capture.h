// StderrCapture: what a library writes to the process's stderr while one is alive, kept
// instead of shown. The MPEG decoder under libsndfile writes its warnings there, with
// neither the program's name nor the file's; a capture around the calls that decode
// keeps them for the program to tell as its own lines, naming the input.
//
// Standard error is pointed at an anonymous file (memfd, else a temporary file) for the
// capture's life: such a file never fills as a pipe would, so a library that writes
// much cannot block on it. A program that shows progress on stderr writes it between
// the calls captured, never inside one. Where no such file can be made, or on a
// system without file descriptors to swap, nothing is captured and the library's
// lines reach stderr as they would.
#pragma once

#include <string>
#include <vector>

namespace minihost {

class StderrCapture {
 public:
  // Captures when on is true; otherwise does nothing.
  explicit StderrCapture(bool on);
  // Puts stderr back, and adds each line captured to lines.
  void Finish(std::vector<std::string>* lines);
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

 private:
  int saved_ = -1;    // stderr as it was
  int capture_ = -1;  // the file it writes to meanwhile
};

}  // namespace minihost
