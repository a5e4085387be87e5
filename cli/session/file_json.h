// The JSON shapes that name a file and that tell a file's failure, as every command
// that prints JSON gives them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class CommandError;

using Json = nlohmann::ordered_json;

// Puts "file": path, and, for a name that is not UTF-8, "file_hex": its bytes in hex.
// A file's name is bytes, and JSON holds Unicode text: such a name stands in "file"
// with U+FFFD for each byte that is not part of a UTF-8 character (as the whole output
// is written, with error_handler_t::replace), and byte for byte in "file_hex".
void PutFileName(Json& object, const std::string& path);

// {"file", "error", "result"}: a file that could not be read, in its turn.
Json FileErrorJson(const std::string& path, const CommandError& error);
