// Whole numbers as the command line takes them: decimal digits only, within a range.
#pragma once

#include <cstdint>
#include <string>

// Reads text as a whole number from low to high into *value. False, *value untouched,
// for anything else: an empty text, a sign or letters, a number out of range.
bool ParseWholeNumber(const std::string& text, int32_t low, int32_t high, int32_t* value);

// The same, or thousands written with sox's k suffix and a decimal point where the
// thousands are not whole ("8k", "44.1k", "11.025k"): a whole number in the end.
bool ParseWholeNumberOrThousands(const std::string& text, int32_t low, int32_t high, int32_t* value);
