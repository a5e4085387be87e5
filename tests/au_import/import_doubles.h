// Host and receptor doubles for the AU import tests: fake sound services and media
// formats, sound receptors of both kinds with an optional media-information side, and
// AU file bytes built from header words (the media services are tests/support's).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "au/au_format.h"
#include "host/qel_ids.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/counted.h"
#include "tests/support/media_services_double.h"

// A failure that no host operation gives by itself, to show codes pass unchanged.
inline constexpr QelResult kInjectedFailure = static_cast<QelResult>(0x80047A01u);

inline std::vector<uint8_t> AuFileBytes(uint32_t magic, int32_t dataOffset, int32_t dataSize, int32_t encoding,
                                        int32_t sampleRate, int32_t channels, const std::vector<uint8_t>& rest = {}) {
  std::vector<uint8_t> bytes(kAuHeaderSize);
  const uint32_t words[] = {magic,
                            static_cast<uint32_t>(dataOffset),
                            static_cast<uint32_t>(dataSize),
                            static_cast<uint32_t>(encoding),
                            static_cast<uint32_t>(sampleRate),
                            static_cast<uint32_t>(channels)};
  for (int i = 0; i < kAuHeaderWords; ++i) StoreBigEndian32(bytes.data() + 4 * i, words[i]);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// n bytes counting up from first, so that any misplaced byte shows.
inline std::vector<uint8_t> CountingBytes(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

class DictDouble final : public Counted<IQelValueDict> {
 public:
  QelResult QEL_CALL CountKeys(int32_t* countOut) override {
    *countOut = 0;
    return kOk;
  }
  QelResult QEL_CALL Remove(const char*) override { return kOk; }
  QelResult QEL_CALL Get(int32_t, void*, int32_t, const char*) override { return ErrBadParameter; }
  QelResult QEL_CALL Put(int32_t, const void*, int32_t, const char*) override { return kOk; }
};

// Sound services over ByteStreamDoubles. NewSoundStream gives a stream of the bytes the
// record describes; NewDecodingStream "decodes" by doubling every byte and rewrites the
// output record as 16-bit linear sound.
class FakeSoundServices final : public Counted<IQelSoundServices> {
 public:
  // LookupCompressorId answers from this table; an unknown code gets lookupFailure,
  // after writing leftOnFailure into the compressor.
  std::map<int32_t, ClassId> compressors;
  QelResult lookupFailure = ErrFormatNotSupported;
  ClassId leftOnFailure = NullId;
  struct LookupCall {
    int32_t zero;
    int32_t code;
    const SoundFormat* formatAddress;
    SoundFormat format;  // as handed over
    ClassId* compressorOut;
  };
  std::vector<LookupCall> lookups;

  QelResult newSoundStreamResult = kOk;
  struct SoundStreamCall {
    const SoundFormat* formatAddress;
    SoundFormat format;
    IQelByteStream* byteStream;
    int32_t one1;
    int32_t one2;
  };
  std::vector<SoundStreamCall> soundStreamCalls;

  QelResult newDecodingStreamResult = kOk;
  struct DecodingCall {
    ClassId compressor;
    const SoundFormat* sourceFormat;
    IQelByteStream* source;
    int32_t zero;
    const SoundFormat* outputFormat;
  };
  std::vector<DecodingCall> decodingCalls;

  // A failing New* call still hands out a stream or dictionary when this is set, as a
  // careless host might; the caller must give it back.
  bool handOutOnFailure = false;
  // Lets a test shape the streams it is given (make Open or GetEnd fail, script Read).
  std::function<void(ByteStreamDouble&)> shapeSoundStream;
  std::function<void(ByteStreamDouble&)> shapeDecodingStream;

  std::vector<std::unique_ptr<ByteStreamDouble>> soundStreams;
  std::vector<std::unique_ptr<ByteStreamDouble>> decodingStreams;

  QelResult newDictResult = kOk;
  std::vector<std::unique_ptr<DictDouble>> dicts;

  bool AllBalanced() const {
    for (auto* list : {&soundStreams, &decodingStreams})
      for (auto& s : *list)
        if (!s->Balanced()) return false;
    for (auto& d : dicts)
      if (!d->Balanced()) return false;
    return Balanced();
  }

  QelResult QEL_CALL NewDict(IQelValueDict** dictOut) override {
    if (Failed(newDictResult) && !handOutOnFailure) return newDictResult;
    dicts.push_back(std::make_unique<DictDouble>());
    dicts.back()->AddRef();
    *dictOut = dicts.back().get();
    return newDictResult;
  }
  QelResult QEL_CALL NewDictFromFormat(const SoundFormat*, IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL FormatToDict(const SoundFormat*, IQelValueDict**) override { return E_NOTIMPL; }
  QelResult QEL_CALL DictToFormat(IQelValueDict*, SoundFormat*) override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved7() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved8() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved9() override { return E_NOTIMPL; }
  QelResult QEL_CALL LookupCompressorCode(const ClassId*, const ClassId*, int32_t, int32_t, int32_t*) override {
    return E_NOTIMPL;
  }
  QelResult QEL_CALL LookupCompressorId(int32_t zero, int32_t code, const SoundFormat* format,
                                        ClassId* compressorIdOut) override {
    lookups.push_back({zero, code, format, *format, compressorIdOut});
    auto it = compressors.find(code);
    if (it == compressors.end()) {
      *compressorIdOut = leftOnFailure;
      return lookupFailure;
    }
    *compressorIdOut = it->second;
    return kOk;
  }
  QelResult QEL_CALL NewDecodingStream(const ClassId* compressorId, const SoundFormat* sourceFormat,
                                       IQelByteStream* source, int32_t zero, SoundFormat* outputFormat,
                                       IQelByteStream** streamOut) override {
    decodingCalls.push_back({*compressorId, sourceFormat, source, zero, outputFormat});
    if (Failed(newDecodingStreamResult) && !handOutOnFailure) return newDecodingStreamResult;
    std::vector<uint8_t> decoded;
    for (uint8_t b : Remaining(source)) decoded.insert(decoded.end(), {b, b});
    Hand(decodingStreams, std::move(decoded), shapeDecodingStream, streamOut);
    if (Failed(newDecodingStreamResult)) return newDecodingStreamResult;
    outputFormat->iBitsPerSample = 16;
    outputFormat->iBytesPerSample = 2;
    outputFormat->iDataSize *= 2;
    outputFormat->iNumBytes = outputFormat->iDataSize;
    outputFormat->Compressor = NullId;
    return kOk;
  }
  QelResult QEL_CALL Reserved13() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved14() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved15() override { return E_NOTIMPL; }
  QelResult QEL_CALL NewExportConverter(const SoundFormat*, IQelByteStream*, const ClassId*, IQelValueDict*,
                                        SoundFormat*, IQelByteStream**) override {
    return E_NOTIMPL;
  }
  QelResult QEL_CALL NewSoundStream(const SoundFormat* format, IQelByteStream* byteStream, int32_t one1, int32_t one2,
                                    IQelByteStream** streamOut) override {
    soundStreamCalls.push_back({format, *format, byteStream, one1, one2});
    if (Failed(newSoundStreamResult) && !handOutOnFailure) return newSoundStreamResult;
    Hand(soundStreams, Range(byteStream, format->iDataOffset, format->iDataSize), shapeSoundStream, streamOut);
    return newSoundStreamResult;
  }

 private:
  static ByteStreamDouble& AsDouble(IQelByteStream* s) { return *dynamic_cast<ByteStreamDouble*>(s); }

  // size bytes from offset, as far as the stream has them (a size of -1 means all).
  static std::vector<uint8_t> Range(IQelByteStream* s, int32_t offset, int32_t size) {
    const std::vector<uint8_t>& d = AsDouble(s).data;
    const size_t from = std::min(d.size(), static_cast<size_t>(std::max(offset, 0)));
    const size_t count = std::min(d.size() - from, static_cast<size_t>(static_cast<uint32_t>(size)));
    return std::vector<uint8_t>(d.begin() + from, d.begin() + from + count);
  }
  static std::vector<uint8_t> Remaining(IQelByteStream* s) {
    ByteStreamDouble& d = AsDouble(s);
    return Range(s, d.position, -1);
  }
  static void Hand(std::vector<std::unique_ptr<ByteStreamDouble>>& list, std::vector<uint8_t> bytes,
                   const std::function<void(ByteStreamDouble&)>& shape, IQelByteStream** out) {
    list.push_back(std::make_unique<ByteStreamDouble>(std::move(bytes)));
    if (shape) shape(*list.back());
    list.back()->AddRef();
    *out = list.back().get();
  }
};

class MediaFormatsDouble final : public Counted<IQelMediaFormats> {
 public:
  uint16_t formatCode = 0xC0DE;
  QelResult result = kOk;
  std::vector<std::string> names;
  std::vector<MediaRequest> requests;  // as given, before the code is written

  QelResult QEL_CALL LookupFormatCode(const char* name, MediaRequest* requestOut) override {
    names.emplace_back(name);
    requests.push_back(*requestOut);
    if (Failed(result)) return result;
    requestOut->cfFormat = formatCode;
    return kOk;
  }
};

class MediaItemDouble final : public Counted<IQelMediaItem> {
 public:
  QelResult QEL_CALL GetName(char* buffer, int32_t size) override {
    if (size > 0) buffer[0] = '\0';
    return kOk;
  }
};

class MediaInfoDouble final : public Counted<IQelReceptorMediaInfo> {
 public:
  QelResult setClientResult = kOk;
  std::vector<IQelUnknown*> clients;
  int32_t otherCalls = 0;

  IQelUnknown* AsUnknown() { return static_cast<IQelReceptorMediaInfo*>(this); }

  QelResult QEL_CALL SetClient(IQelUnknown* client) override {
    clients.push_back(client);
    return setClientResult;
  }
  QelResult QEL_CALL Notify(int32_t) override {
    ++otherCalls;
    return kOk;
  }
  QelResult QEL_CALL SetMediaInfo(IQelValueDict*) override {
    ++otherCalls;
    return kOk;
  }
};

// What NegotiateFormat was offered, copied at the call.
struct RecordedOffer {
  int32_t frameRateCount;
  int32_t frameRate;
  int32_t frameRateFlags;
  int32_t sampleSizeCount;
  int32_t sampleSize;
  int32_t typeCount;
  ClassId types[2];
  int32_t compressorCount;
  ClassId compressors[2];
};

// How a receptor answers the offer: which entries it moves to the front.
enum class Pick { kLeave, kType, kCompressor, kBoth };

// The operations both sound receptor kinds share. The receptor may also have a
// media-information side (mediaInfo), handed out by QueryInterface.
template <class I>
class SoundReceptorDouble : public Counted<I> {
 public:
  Pick pick = Pick::kLeave;
  QelResult negotiateResult = kOk;
  QelResult setSoundFormatResult = kOk;
  std::vector<RecordedOffer> offers;
  std::vector<SoundFormat> formatsTold;
  std::vector<IQelUnknown*> clients;
  int32_t notifyCalls = 0;

  MediaInfoDouble* mediaInfo = nullptr;
  QelResult mediaInfoQueryFailure = ErrNoInterface;  // the answer when mediaInfo is null

  IQelUnknown* AsUnknown() { return static_cast<I*>(this); }

  QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) override {
    if (*iid == IID_IQelReceptorMediaInfo) {
      if (!mediaInfo) {
        *out = nullptr;
        return mediaInfoQueryFailure;
      }
      mediaInfo->AddRef();
      *out = static_cast<IQelReceptorMediaInfo*>(mediaInfo);
      return kOk;
    }
    return Counted<I>::QueryInterface(iid, out);
  }
  QelResult QEL_CALL SetClient(IQelUnknown* client) override {
    clients.push_back(client);
    return kOk;
  }
  QelResult QEL_CALL Notify(int32_t) override {
    ++notifyCalls;
    return kOk;
  }
  QelResult QEL_CALL NegotiateFormat(int32_t frameRateCount, int32_t* frameRates, int32_t frameRateFlags,
                                     int32_t sampleSizeCount, int32_t* sampleSizes, int32_t typeCount, ClassId* types,
                                     int32_t compressorCount, ClassId* compressors) override {
    offers.push_back({frameRateCount,
                      *frameRates,
                      frameRateFlags,
                      sampleSizeCount,
                      *sampleSizes,
                      typeCount,
                      {types[0], types[1]},
                      compressorCount,
                      {compressors[0], compressors[1]}});
    if (pick == Pick::kType || pick == Pick::kBoth) types[0] = types[1];
    if (pick == Pick::kCompressor || pick == Pick::kBoth) compressors[0] = compressors[1];
    // What else a receptor scribbles into the offer must not matter.
    *frameRates = -7;
    *sampleSizes = -7;
    types[1] = NullId;
    compressors[1] = NullId;
    return negotiateResult;
  }
  QelResult QEL_CALL SetSoundFormat(const SoundFormat* format) override {
    formatsTold.push_back(*format);
    return setSoundFormatResult;
  }
};

// Takes its own reference to the stream it is given and reads it all there and then.
class StreamReceptorDouble final : public SoundReceptorDouble<IQelReceptorSoundStream> {
 public:
  QelResult setSoundStreamResult = kOk;
  ByteStreamDouble* held = nullptr;
  std::vector<uint8_t> received;
  int32_t setSoundStreamCalls = 0;

  QelResult QEL_CALL SetSoundStream(IQelByteStream* stream) override {
    ++setSoundStreamCalls;
    if (Failed(setSoundStreamResult)) return setSoundStreamResult;
    stream->AddRef();
    held = dynamic_cast<ByteStreamDouble*>(stream);
    uint8_t chunk[64];
    uint32_t done = 0;
    while (Succeeded(stream->Read(chunk, sizeof chunk, &done)) && done > 0)
      received.insert(received.end(), chunk, chunk + done);
    return kOk;
  }
  QelResult QEL_CALL SetExtra(IQelUnknown*) override { return E_NOTIMPL; }
  QelResult QEL_CALL GetReceived(IQelByteStream**, IQelValueDict**, IQelUnknown**) override { return E_NOTIMPL; }

  // Gives back the reference taken in SetSoundStream.
  void Drop() {
    if (held) held->Release();
    held = nullptr;
  }
};

// Lends buffers of at most lendSize bytes (exactly lendSize when lendFullSize) and
// keeps what is committed into them.
class BufferReceptorDouble final : public SoundReceptorDouble<IQelReceptorSoundBuffer> {
 public:
  uint32_t lendSize = 256;
  bool lendFullSize = false;
  int32_t failRequestAt = -1;  // round whose RequestBuffer fails with kInjectedFailure
  int32_t failCommitAt = -1;   // round whose CommitBuffer fails with kInjectedFailure
  struct Round {
    uint32_t due;
    uint32_t lent;
    bool committed;
    uint32_t count;
  };
  std::vector<Round> rounds;
  std::vector<uint8_t> received;
  bool foreignCommit = false;  // a commit of a buffer that was not lent

  QelResult QEL_CALL RequestBuffer(uint32_t bytesDue, void** bufferOut, uint32_t* sizeOut) override {
    const int32_t round = static_cast<int32_t>(rounds.size());
    const uint32_t size = lendFullSize ? lendSize : std::min(bytesDue, lendSize);
    rounds.push_back({bytesDue, size, false, 0});
    if (round == failRequestAt) return kInjectedFailure;
    buffer_.assign(size, 0xEE);
    *bufferOut = buffer_.data();
    *sizeOut = size;
    return kOk;
  }
  QelResult QEL_CALL CommitBuffer(void* buffer, uint32_t count) override {
    Round& r = rounds.back();
    r.committed = true;
    r.count = count;
    if (buffer != buffer_.data() || count > buffer_.size()) {
      foreignCommit = true;
      return ErrBadParameter;
    }
    if (static_cast<int32_t>(rounds.size()) - 1 == failCommitAt) return kInjectedFailure;
    received.insert(received.end(), buffer_.begin(), buffer_.begin() + count);
    return kOk;
  }

 private:
  std::vector<uint8_t> buffer_;
};
