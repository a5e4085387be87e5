/*
 * Bytes put into the stream gather in pending_ until a newline is among them; all text up to the
 * last newline then goes out in one write, just after the progress line is cleared, while an
 * unfinished tail waits.
 */
#include "cli/base/progress_lines.h"

#include "cli/base/progress.h"

void ProgressLines::Write(std::ostream& out, Progress& progress, const std::string& text) {
  if (text.empty()) return;
  progress.Clear();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

int ProgressLines::overflow(int c) {
  if (c == traits_type::eof()) return 0;
  pending_ += static_cast<char>(c);
  if (c == '\n') WriteLines();
  return c;
}

std::streamsize ProgressLines::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  if (pending_.find('\n') != std::string::npos) WriteLines();
  return n;
}

int ProgressLines::sync() {
  if (!pending_.empty() && pending_.back() != '\n') pending_ += '\n';
  WriteLines();
  return 0;
}

void ProgressLines::WriteLines() {
  // The last newline, not the first: "a\nb\nc" writes "a\nb\n" and keeps "c".
  const size_t end = pending_.rfind('\n');
  if (end == std::string::npos) return;
  Write(out_, progress_, pending_.substr(0, end + 1));
  pending_.erase(0, end + 1);
}
