// Every host operation, named: the check point that each one passes counts them in
// one sequence, and a fault report can say which call it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_types.h"

namespace minihost {

enum class HostOp : uint8_t {
  kQueryInterface,
  kCreateInstance,
  kAlloc,
  kFree,
  kAllocHandle,
  kGetHandleSize,
  kFreeHandle,
  kSetHandleSize,
  kGetLockCount,
  kLockHandle,
  kUnlockHandle,
  kStreamOpen,
  kStreamClose,
  kStreamRead,
  kStreamSkip,
  kStreamWrite,
  kStreamGetPosition,
  kStreamSetPosition,
  kStreamGetEnd,
  kStreamFlush,
  kDictCountKeys,
  kDictRemove,
  kDictGet,
  kDictPut,
  kRegistrarCountEntries,
  kRegistrarGetEntry,
  kRegistrarFindEntry,
  kRegistrarRemoveEntry,
  kRegistrarAddEntry,
  kGetFileForClass,
  kNewDict,
  kNewDictFromFormat,
  kFormatToDict,
  kDictToFormat,
  kLookupCompressorCode,
  kLookupCompressorId,
  kNewDecodingStream,
  kNewExportConverter,
  kNewSoundStream,
  kLookupFormatCode,
  kNewItemForPath,
  kOpenItemForReading,
  kOpenItemForWriting,
  kGetName,
  kFilterCheckFormat,
  kFilterSetup,
  kFilterConvert,
  kFilterReleaseOutput,
  kFilterFinish,
  kToCompressedFormat,
  kToUncompressedFormat,
  kReserved,
  kCount
};

// "ByteStream.Read" and the like.
const char* HostOpName(HostOp op);

// The failure a fault plan injects into an operation of this kind: ErrOutOfMemory
// where something is made or stored and for dictionary reads, ErrFileIo for streams
// and media items, and the like; for operations that answer a pointer, the null they
// answer instead.
QelResult HostOpFailure(HostOp op);

}  // namespace minihost
