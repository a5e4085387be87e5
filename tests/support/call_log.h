// A list of "object.Operation" names that several doubles append to, so that a test
// can check the order in which code under test called them across objects.
#pragma once

#include <string>
#include <vector>

using CallLog = std::vector<std::string>;

inline void LogCall(CallLog* log, const std::string& object, const char* operation) {
  if (log != nullptr) log->push_back(object + "." + operation);
}
