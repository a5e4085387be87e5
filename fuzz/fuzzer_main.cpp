// The libFuzzer program of one harness: QEL_FUZZ_ENTRY names its entry function, and
// QEL_FUZZ_MODULE, where given, the module the import harness loads. A harness's
// complaint aborts, so libFuzzer keeps the input that caused it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harnesses.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef QEL_FUZZ_MODULE
  SetModulePath(QEL_FUZZ_MODULE);
#endif
  // A first, empty run makes what the harness keeps for all its runs (the import
  // harness's host, and the module it loads) before libFuzzer counts the modules
  // whose coverage guides it and starts watching for leaks.
  QEL_FUZZ_ENTRY(nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = QEL_FUZZ_ENTRY(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "harness: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
