#include "minihost/host_ops.h"

namespace minihost {

namespace {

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
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(HostOp::kCount), "a name for every operation");

}  // namespace

const char* HostOpName(HostOp op) {
  const auto i = static_cast<size_t>(op);
  return i < static_cast<size_t>(HostOp::kCount) ? kNames[i] : "?";
}

}  // namespace minihost
