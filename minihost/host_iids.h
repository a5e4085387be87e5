// Interface ids private to the host: by them the host recognises its own objects
// among those it is handed back (a dictionary it made, a stream that knows its layout).
#pragma once

#include "host/qel_results.h"
#include "host/qel_types.h"

namespace minihost {

// Answers with the implementing ValueDict itself.
inline constexpr InterfaceId IID_HostValueDict = {
    0x3d6f0b12, 0x8c44, 0x4e7a, {0x91, 0x2e, 0x5b, 0x07, 0xc8, 0x6d, 0xa3, 0x41}};
// Answers with the implementing MemoryByteStream itself.
inline constexpr InterfaceId IID_HostMemoryStream = {
    0x6a92e4d8, 0x1f35, 0x4b0c, {0xa6, 0x7d, 0x2c, 0x81, 0x9e, 0x50, 0x3b, 0x17}};
// Answers with the implementing MemoryMediaItem itself.
inline constexpr InterfaceId IID_HostMemoryItem = {
    0x1b7c52e9, 0xa408, 0x4d6f, {0x83, 0x2a, 0xf1, 0x5e, 0x09, 0xc6, 0x74, 0xbd}};
// Answers with the implementing OpenFileItem itself.
inline constexpr InterfaceId IID_HostOpenFileItem = {
    0x92d04f6b, 0x37e1, 0x4a58, {0xb0, 0x3c, 0x6e, 0x21, 0xd7, 0x8a, 0x45, 0x9f}};
// Answers with the implementing FileMediaItem itself.
inline constexpr InterfaceId IID_HostFileItem = {
    0x6452103c, 0xcc48, 0x4982, {0x8f, 0x67, 0x12, 0x6b, 0xe3, 0x7f, 0x88, 0xf0}};
// Answers with the item's IHostMediaItem (minihost/services/host_media_item.h), which
// every media item of the host implements.
inline constexpr InterfaceId IID_HostMediaItem = {
    0x5e8a13c7, 0x2b6d, 0x4f90, {0x9c, 0x41, 0xd3, 0x7e, 0x05, 0xa2, 0x68, 0xfb}};
// Answers with the stream's IHostSoundSource (minihost/streams/sound_source.h).
inline constexpr InterfaceId IID_HostSoundSource = {
    0xc47b19e0, 0x5d2a, 0x4f83, {0x8b, 0x61, 0x0e, 0x94, 0x37, 0xfa, 0x2c, 0x58}};

// The host's own object of type T behind object, asked for by its private id iid (one
// of the above): borrowed, as object is, since the reference the question gives is
// given back at once. Null for a null object and for one that is not the host's. Where
// failure is given it gets the question's own failure (a fault the host injects, say);
// an object that is not the host's answers ErrNoInterface, which is no failure.
template <class T, class I>
T* FindHostObject(I* object, const InterfaceId& iid, QelResult* failure = nullptr) {
  if (failure != nullptr) *failure = kOk;
  if (object == nullptr) return nullptr;
  void* found = nullptr;
  const QelResult r = object->QueryInterface(&iid, &found);
  if (r != kOk || found == nullptr) {
    if (failure != nullptr && r != kOk && r != ErrNoInterface) *failure = r;
    return nullptr;
  }
  T* self = static_cast<T*>(found);
  self->Release();
  return self;
}

}  // namespace minihost
