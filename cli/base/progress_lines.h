// A stream of whole lines written above a progress line: each line, once it ends, clears
// the progress line and is written on, so that a failure or a warning never runs into
// "converting 4926/10002 files". What is left without a newline is ended with one when
// the stream is flushed or destroyed.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

class Progress;

class ProgressLines final : public std::streambuf {
 public:
  ProgressLines(std::ostream& out, Progress& progress) : out_(out), progress_(progress) {}
  ~ProgressLines() override { ProgressLines::sync(); }  // this class's own, as a destructor calls it
  ProgressLines(const ProgressLines&) = delete;
  ProgressLines& operator=(const ProgressLines&) = delete;

  // Writes text (whole lines) to out, the progress line cleared first.
  static void Write(std::ostream& out, Progress& progress, const std::string& text);

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void WriteLines();

  std::ostream& out_;
  Progress& progress_;
  std::string pending_;
};
