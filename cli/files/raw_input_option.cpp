/*
 * Ties --input to ParseRawInputFormat; the reader holds input by reference, so input must outlive
 * any use of the returned record.
 */
#include "cli/files/raw_input_option.h"

#include "cli/base/option_refused.h"

OptionRecord RawInputOption(RawInput& input, const std::string& help) {
  const auto read = [&input](const std::string& text) {
    const std::string wrong = ParseRawInputFormat(text, &input);
    if (!wrong.empty()) throw OptionRefused("--input", wrong);
  };
  return Value("--input", RawSampleTypeNames() + ",HZ,N", read, help, OptionCategory::kInput);
}
