// Result codes: 0 is success, negative is failure. One table names them all.
#pragma once

#include <cstddef>

#include "host/qel_types.h"

// The codes are 32-bit values written in hex as unsigned numbers and cast to the signed QelResult,
// so a set top bit makes the value negative: 0x80040001 becomes -2147221503. That sign is what
// Failed and Succeeded test, so a new failure code needs its top bit set. kOk is the only zero,
// which lets callers write "if (QelResult r = ...)" to stop on anything but plain success,
// positive status codes included. The constants feed the table below, which FindResultInfo
// searches to turn a code into text.
inline constexpr QelResult kOk = 0;
inline constexpr QelResult ErrBadParameter = static_cast<QelResult>(0x80040001u);
inline constexpr QelResult ErrOutOfMemory = static_cast<QelResult>(0x80040002u);
inline constexpr QelResult ErrStillInUse = static_cast<QelResult>(0x80040003u);
inline constexpr QelResult ErrNoInterface = static_cast<QelResult>(0x80040004u);
inline constexpr QelResult ErrClassUnavailable = static_cast<QelResult>(0x80040005u);
inline constexpr QelResult ErrAlreadyOpen = static_cast<QelResult>(0x80040051u);
inline constexpr QelResult ErrEndOfData = static_cast<QelResult>(0x80040054u);
inline constexpr QelResult ErrBadFileFormat = static_cast<QelResult>(0x800412C2u);
inline constexpr QelResult ErrNoCommonReceptor = static_cast<QelResult>(0x800412C3u);
inline constexpr QelResult ErrReceptorNotSupported = static_cast<QelResult>(0x800412C4u);
inline constexpr QelResult ErrReceptorAlreadySet = static_cast<QelResult>(0x800412C5u);
inline constexpr QelResult ErrNoSuchStream = static_cast<QelResult>(0x800412C6u);
inline constexpr QelResult ErrNoOutput = static_cast<QelResult>(0x8004044Cu);
inline constexpr QelResult ErrFormatNotSupported = static_cast<QelResult>(0x8004044Du);
// Windows headers define E_NOTIMPL as a macro of the same value; either spelling works.
#ifndef E_NOTIMPL
inline constexpr QelResult E_NOTIMPL = static_cast<QelResult>(0x80004001u);
#endif
// A success code (sign bit clear) that shares its number with ErrNoCommonReceptor.
inline constexpr QelResult StatusNoCommonReceptor = 0x000412C3;

// In the table below both pointers refer to string literals, so a row can be kept for the life of
// the program and nothing in it is freed.
struct QelResultInfo {
  QelResult code;
  const char* name;
  const char* message;
};

// Codes are unique across the rows. The status row at the end does not clash with
// ErrNoCommonReceptor, because 0x000412C3 and 0x800412C3 differ in the top bit and the whole value
// is compared.
inline constexpr QelResultInfo kQelResults[] = {
    {kOk, "Ok", "success"},
    {ErrBadParameter, "ErrBadParameter", "bad parameter"},
    {ErrOutOfMemory, "ErrOutOfMemory", "out of memory"},
    {ErrStillInUse, "ErrStillInUse", "objects still in use"},
    {ErrNoInterface, "ErrNoInterface", "interface not supported"},
    {ErrClassUnavailable, "ErrClassUnavailable", "class not available"},
    {ErrAlreadyOpen, "ErrAlreadyOpen", "stream already open"},
    {ErrEndOfData, "ErrEndOfData", "unexpected end of data"},
    {ErrBadFileFormat, "ErrBadFileFormat", "not an AU file"},
    {ErrNoCommonReceptor, "ErrNoCommonReceptor", "no common receptor"},
    {ErrReceptorNotSupported, "ErrReceptorNotSupported", "receptor kind not supported"},
    {ErrReceptorAlreadySet, "ErrReceptorAlreadySet", "receptor already set"},
    {ErrNoSuchStream, "ErrNoSuchStream", "no such stream"},
    {ErrNoOutput, "ErrNoOutput", "no more output"},
    {ErrFormatNotSupported, "ErrFormatNotSupported", "sound format not supported"},
    {static_cast<QelResult>(E_NOTIMPL), "E_NOTIMPL", "operation not implemented"},
    {StatusNoCommonReceptor, "StatusNoCommonReceptor", "no common receptor (status)"},
};

// The table row for a code, or null for a code this table does not know.
inline const QelResultInfo* FindResultInfo(QelResult code) {
  // A plain linear search, so the order of the rows does not matter; if a code were listed twice,
  // the first row would win.
  for (const QelResultInfo& info : kQelResults) {
    if (info.code == code) return &info;
  }
  // Callers must test for null before they read the name or message.
  return nullptr;
}
