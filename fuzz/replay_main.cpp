// fuzz_replay HARNESS PATH...: runs every file named, and every file of every folder
// named, once through the harness's entry function, as the libFuzzer program would
// but in any build. scripts/coverage replays the corpora with it; a complaint is
// printed with the input's name, and the exit status counts the inputs that failed
// (at most 100).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harnesses.h"

namespace {

namespace fs = std::filesystem;

int Replay(const FuzzHarness& harness, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string problem = harness.entry(input.data(), input.size());
  if (problem.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", file.string().c_str(), problem.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const FuzzHarness* harness = argc > 1 ? FindFuzzHarness(argv[1]) : nullptr;
  if (harness == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay HARNESS PATH...  (harnesses:");
    for (const FuzzHarness& h : kFuzzHarnesses) std::fprintf(stderr, " %s", h.name);
    std::fprintf(stderr, ")\n");
    return 2;
  }
  SetModulePath(QEL_MODULE_PATH);
  int failed = 0;
  size_t run = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path path(argv[i]);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      for (const fs::directory_entry& e : fs::directory_iterator(path, error)) {
        if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
        failed += Replay(*harness, e.path());
        ++run;
      }
    } else if (fs::is_regular_file(path, error)) {
      failed += Replay(*harness, path);
      ++run;
    }
  }
  std::printf("fuzz_replay %s: %zu inputs, %d failed\n", harness->name, run, failed);
  return failed > 100 ? 100 : failed;
}
