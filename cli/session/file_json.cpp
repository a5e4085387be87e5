/*
 * Builds the JSON objects that name a file or report its failure, keeping names that are not UTF-8
 * recoverable.
 */
#include "cli/session/file_json.h"

#include "cli/base/command_error.h"
#include "cli/base/hex_text.h"
#include "minihost/host_results.h"

namespace {

bool IsUtf8(const std::string& text) {
  // The library's dump, with its default strict handler, throws type_error on invalid UTF-8, so
  // serializing serves as the test.
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

}  // namespace

void PutFileName(Json& object, const std::string& path) {
  object["file"] = path;
  if (!IsUtf8(path)) object["file_hex"] = HexBytes(reinterpret_cast<const uint8_t*>(path.data()), path.size());
}

Json FileErrorJson(const std::string& path, const CommandError& error) {
  Json object;
  PutFileName(object, path);
  object["error"] = error.what();
  object["result"] = minihost::DescribeResult(error.code());
  return object;
}
