/*
 * Maps a host operation to the name a report prints and to the result code an injected failure
 * carries. Both are plain lookups that keep no state. The name comes from an array indexed by the
 * enumerator's value, so the array has to follow the enum's order; the failure comes from a
 * switch, where order does not matter. A new operation therefore needs a name at the matching
 * place and, unless ErrBadParameter suits it, a case of its own.
 */
#include "minihost/host_ops.h"

#include "host/qel_results.h"
#include "minihost/host_results.h"

namespace minihost {

namespace {

// Indexed by the value of HostOp: kStreamRead is 13, counting from kQueryInterface as 0, and
// kNames[13] is "ByteStream.Read". An entry added, moved or removed here must go with the same
// change in the enum.
constexpr const char* kNames[] = {
    "QueryInterface",
    "HostServices.CreateInstance",
    "Allocator.Alloc",
    "Allocator.Free",
    "HandleMemory.AllocHandle",
    "HandleMemory.GetHandleSize",
    "HandleMemory.FreeHandle",
    "HandleMemory.SetHandleSize",
    "HandleMemory.GetLockCount",
    "HandleMemory.LockHandle",
    "HandleMemory.UnlockHandle",
    "ByteStream.Open",
    "ByteStream.Close",
    "ByteStream.Read",
    "ByteStream.Skip",
    "ByteStream.Write",
    "ByteStream.GetPosition",
    "ByteStream.SetPosition",
    "ByteStream.GetEnd",
    "ByteStream.Flush",
    "ValueDict.CountKeys",
    "ValueDict.Remove",
    "ValueDict.Get",
    "ValueDict.Put",
    "Registrar.CountEntries",
    "Registrar.GetEntry",
    "Registrar.FindEntry",
    "Registrar.RemoveEntry",
    "Registrar.AddRegistryEntry",
    "FileLookup.GetFileForClass",
    "SoundServices.NewDict",
    "SoundServices.NewDictFromFormat",
    "SoundServices.FormatToDict",
    "SoundServices.DictToFormat",
    "SoundServices.LookupCompressorCode",
    "SoundServices.LookupCompressorId",
    "SoundServices.NewDecodingStream",
    "SoundServices.NewExportConverter",
    "SoundServices.NewSoundStream",
    "MediaFormats.LookupFormatCode",
    "MediaServices.NewItemForPath",
    "MediaServices.OpenItemForReading",
    "MediaServices.OpenItemForWriting",
    "MediaItem.GetName",
    "SoundFilter.CheckFormat",
    "SoundFilter.Setup",
    "SoundFilter.Convert",
    "SoundFilter.ReleaseOutput",
    "SoundFilter.Finish",
    "CompressionInfo.ToCompressedFormat",
    "CompressionInfo.ToUncompressedFormat",
    "Reserved",
};
// The array takes its length from its entries, so a forgotten or surplus name stops the build.
// Only the count is compared; the order is kept by hand.
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(HostOp::kCount), "a name for every operation");

}  // namespace

// kCount and values beyond it give "?" instead of a read past the array. As size_t is unsigned,
// the one comparison covers the whole range.
const char* HostOpName(HostOp op) {
  const auto i = static_cast<size_t>(op);
  return i < static_cast<size_t>(HostOp::kCount) ? kNames[i] : "?";
}

QelResult HostOpFailure(HostOp op) {
  switch (op) {
    case HostOp::kQueryInterface:
    case HostOp::kCreateInstance:
    case HostOp::kAlloc:
    case HostOp::kAllocHandle:
    case HostOp::kSetHandleSize:
    case HostOp::kLockHandle:
    case HostOp::kDictPut:
    // Not the dictionaries' answer for a key they do not hold, which a reader may take
    // as a key left out: an injected failure must be seen as one.
    case HostOp::kDictGet:
    case HostOp::kDictRemove:
    case HostOp::kRegistrarAddEntry:
    case HostOp::kNewDict:
    case HostOp::kNewDictFromFormat:
    case HostOp::kFormatToDict:
    case HostOp::kNewDecodingStream:
    case HostOp::kNewExportConverter:
    case HostOp::kNewSoundStream: return ErrOutOfMemory;
    case HostOp::kStreamOpen:
    case HostOp::kStreamClose:
    case HostOp::kStreamRead:
    case HostOp::kStreamSkip:
    case HostOp::kStreamWrite:
    case HostOp::kStreamGetPosition:
    case HostOp::kStreamSetPosition:
    case HostOp::kStreamGetEnd:
    case HostOp::kStreamFlush:
    case HostOp::kNewItemForPath:
    case HostOp::kOpenItemForReading:
    case HostOp::kOpenItemForWriting:
    case HostOp::kFilterConvert: return ErrFileIo;
    case HostOp::kGetFileForClass: return ErrFileNotFound;
    case HostOp::kLookupCompressorCode:
    case HostOp::kLookupCompressorId: return ErrClassUnavailable;
    case HostOp::kDictToFormat:
    case HostOp::kLookupFormatCode:
    case HostOp::kFilterCheckFormat:
    case HostOp::kToCompressedFormat:
    case HostOp::kToUncompressedFormat: return ErrFormatNotSupported;
    case HostOp::kReserved: return E_NOTIMPL;
    // Takes the operations not listed above, such as kFree, kUnlockHandle and kFilterSetup. A
    // newly added enumerator also lands here until it gets a case.
    default: return ErrBadParameter;
  }
}

}  // namespace minihost
