// A host may unload the module whenever DllCanUnloadNow answers 0 and load it again
// later. Each load must give back at unload what it took from the process: a module
// that kept one thread-local storage slot per load ran the process out of them
// after about a thousand loads (the limit on Windows is 1088), and the next load
// aborted.
#include <gtest/gtest.h>

#include "frame/host_ref.h"
#include "minihost/minihost.h"

namespace {

constexpr int kLoads = 1500;

TEST(ModuleReload, LoadsAndUnloadsWithoutExhaustingTheProcess) {
  for (int i = 0; i < kLoads; ++i) {
    minihost::Host host;
    ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << "load " << i << ": " << host.LoadError();
    // Something built and let go, so that the unload follows real use.
    HostRef<IQelReader> reader;
    ASSERT_EQ(host.Create(AuClassId, reader.Out()), kOk) << "load " << i;
    reader.Reset();
    ASSERT_EQ(host.CanUnloadNow(), kOk) << "load " << i;
  }  // each host unloads the module as it goes
}

}  // namespace
