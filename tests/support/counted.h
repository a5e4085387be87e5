// Reference counting for hand-written test doubles. A double lives in the test (on
// the stack or in a fixture) and starts with the test's own reference: it is never
// freed by Release, so a test can check that every reference taken was given back.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"

template <class Iface>
class Counted : public Iface {
 public:
  // Interfaces this double answers to besides Iface itself and IQelUnknown.
  std::vector<InterfaceId> extraIids;
  int32_t refs = 1;
  int32_t addRefCalls = 0;
  int32_t releaseCalls = 0;

  QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) override {
    if (*iid == QelIid<Iface>::value || *iid == IID_IQelUnknown || Answers(*iid)) {
      *out = static_cast<Iface*>(this);
      AddRef();
      return kOk;
    }
    *out = nullptr;
    return ErrNoInterface;
  }
  int32_t QEL_CALL AddRef() override {
    ++addRefCalls;
    return ++refs;
  }
  int32_t QEL_CALL Release() override {
    ++releaseCalls;
    return --refs;
  }

  // True when every reference handed to the code under test came back.
  bool Balanced() const { return refs == 1; }

 private:
  bool Answers(const InterfaceId& iid) const {
    for (const InterfaceId& e : extraIids)
      if (e == iid) return true;
    return false;
  }
};
