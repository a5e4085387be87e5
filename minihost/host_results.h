// The host's own result codes, and the names and messages of every code the host or
// the module answers.
#pragma once

#include <string>

#include "host/qel_results.h"
#include "host/qel_types.h"

namespace minihost {

// The module passes host failures through unchanged, so these reach the caller too.
inline constexpr QelResult ErrFileNotFound = static_cast<QelResult>(0x80041F01u);
inline constexpr QelResult ErrFileIo = static_cast<QelResult>(0x80041F02u);
inline constexpr QelResult ErrNoRateConversion = static_cast<QelResult>(0x80041F03u);
inline constexpr QelResult ErrFileTooLarge = static_cast<QelResult>(0x80041F04u);
inline constexpr QelResult ErrNotOpen = static_cast<QelResult>(0x80041F05u);
inline constexpr QelResult ErrModuleLoad = static_cast<QelResult>(0x80041F06u);
// A source gave out before the size it announced (a file that shrank while it was
// read, a stream that delivered less than its end said). The host never pads such a
// sound with silence: the read fails with this code.
inline constexpr QelResult ErrSourceEndedEarly = static_cast<QelResult>(0x80041F07u);
// The resampler cannot convert between the two frame rates asked for.
inline constexpr QelResult ErrRateRatio = static_cast<QelResult>(0x80041F08u);
// The resampler would need more memory than the host lets one take.
inline constexpr QelResult ErrResamplerMemory = static_cast<QelResult>(0x80041F09u);
// A dictionary of the host's holds no value under the key asked for (or holds one of
// another type): what Get and Remove answer, so that a reader that can do without the
// key tells that apart from a call the dictionary refused (ErrBadParameter).
inline constexpr QelResult ErrNoSuchKey = static_cast<QelResult>(0x80041F0Au);
// A service of the host failed in a way it did not foresee (an exception other than a
// failed allocation, caught before it could reach the module).
inline constexpr QelResult ErrHostFailure = static_cast<QelResult>(0x80041F0Bu);

// Name and message of a result code, of the module's table or of the host's; null
// for a code neither knows.
const QelResultInfo* FindAnyResultInfo(QelResult code);
// "ErrName 0x8004...." (or "0x........" alone for an unknown code).
std::string DescribeResult(QelResult code);

}  // namespace minihost
