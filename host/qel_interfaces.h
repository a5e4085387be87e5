// The host's component interfaces, as abstract classes whose virtual slots are the
// operation tables in their fixed order. Slot numbers are given beside each operation.
//
// Ownership, everywhere: an object handed out through an out-parameter carries one
// reference for the receiver; an object passed in is borrowed for the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_ids.h"
#include "host/qel_platform.h"
#include "host/qel_types.h"
#include "host/sound_format.h"

class IQelAllocator;
class IQelByteStream;
class IQelHostServices;
class IQelMediaItem;
class IQelRegistrar;
class IQelValueDict;
struct MediaRequest;

class IQelUnknown {
 public:
  // 0: the object as interface *iid in *out, with a reference for the caller, or
  // ErrNoInterface (E_NOINTERFACE) and null in *out.
  virtual QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) = 0;
  virtual int32_t QEL_CALL AddRef() = 0;   // 1: one more reference; the new count
  virtual int32_t QEL_CALL Release() = 0;  // 2: one fewer; the new count, 0 when it went away

 protected:
  ~IQelUnknown() = default;  // objects go away through Release, never through delete
};

// ---- Object services -------------------------------------------------------------

class IQelHostServices : public IQelUnknown {
 public:
  // 0: QueryInterface gives IQelHandleMemory or IQelFileLookup.
  // 3: a new instance of classId (a host class, or one a module provides) as interface
  // *iid in *out, with one reference for the caller; null in *out on a failure.
  virtual QelResult QEL_CALL CreateInstance(const ClassId* classId, const InterfaceId* iid, void** out) = 0;
};

class IQelAllocator : public IQelUnknown {
 public:
  virtual void* QEL_CALL Alloc(uint32_t size) = 0;   // 3: at least size bytes, contents undefined, or null
  virtual QelResult QEL_CALL Free(void* block) = 0;  // 4: takes back a block from Alloc; null is no block
};

class IQelHandleMemory : public IQelUnknown {
 public:
  // A handle names a movable block of size bytes that the caller owns until FreeHandle;
  // its address holds only while it is locked.
  virtual QelHandle QEL_CALL AllocHandle(uint32_t size) = 0;                 // 3: null when refused
  virtual uint32_t QEL_CALL GetHandleSize(QelHandle h) = 0;                  // 4: its size; 0 for no handle
  virtual QelResult QEL_CALL FreeHandle(QelHandle h) = 0;                    // 5: the block is gone
  virtual QelResult QEL_CALL SetHandleSize(QelHandle h, uint32_t size) = 0;  // 6: only while unlocked
  virtual int32_t QEL_CALL GetLockCount(QelHandle h) = 0;                    // 7: locks not yet undone
  virtual void* QEL_CALL LockHandle(QelHandle h) = 0;                        // 8: the block's address; one lock more
  virtual QelResult QEL_CALL UnlockHandle(QelHandle h) = 0;                  // 9: one lock fewer
};

class IQelByteStream : public IQelUnknown {
 public:
  // 3: begins a use of the stream: mode and flags (0, 1) to read media data, (2, 0) to
  // write it, (0, 2) on sound streams. ErrAlreadyOpen when it is open.
  virtual QelResult QEL_CALL Open(int32_t mode, int32_t flags) = 0;
  // 4: ends the use begun by Open. What a buffering stream still holds is written out
  // first, and a failure to write it is the answer: the last chance to see it. Whatever
  // the answer, the stream is closed afterwards (Open may follow) and lives on until
  // its last Release, which Close does not replace.
  virtual QelResult QEL_CALL Close() = 0;
  // 5: up to count bytes into buffer, their number in *doneOut (fewer than count is no
  // failure); ErrEndOfData at the end.
  virtual QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) = 0;
  // 6: moves the position on by up to count bytes without delivering them; their number
  // in *doneOut (not null). A failure moves nothing: ErrEndOfData at the end, E_NOTIMPL
  // from a stream that cannot skip (a caller that must skip reads instead).
  virtual QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) = 0;
  // 7: up to count bytes of buffer written at the position, their number in *doneOut;
  // ErrBadParameter from a stream that is only read.
  virtual QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) = 0;
  // 8: the position of the next byte read or written, counted from the stream's first
  // byte, in *posOut (not null). A failure leaves *posOut as it was.
  virtual QelResult QEL_CALL GetPosition(int32_t* posOut) = 0;
  // 9: the next read or write starts at pos, counted from the stream's first byte. A
  // position past the end is no failure (a read there answers ErrEndOfData); a negative
  // one is ErrBadParameter. A failure leaves the position where it was.
  virtual QelResult QEL_CALL SetPosition(int32_t pos) = 0;
  virtual QelResult QEL_CALL GetEnd(int32_t* endOut) = 0;  // 10: just past the last byte, in *endOut
  virtual QelResult QEL_CALL Flush() = 0;                  // 11: what is buffered written out
};

class IQelValueDict : public IQelUnknown {
 public:
  // Values are typed: kDictInteger (size 4), kDictId (16), kDictBytes (size bytes),
  // kDictString (with its terminator). The dictionary keeps copies; keys are strings.
  virtual QelResult QEL_CALL CountKeys(int32_t* countOut) = 0;  // 3: the keys it holds, in *countOut
  virtual QelResult QEL_CALL Remove(const char* key) = 0;       // 4: key and its value gone
  // 5: copies the value under key into buffer (size bytes; strings up to size with
  // terminator). ErrNoSuchKey for a key it does not hold, or holds as another type.
  virtual QelResult QEL_CALL Get(int32_t type, void* buffer, int32_t size, const char* key) = 0;
  // 6: copies the value in, replacing what key held; size is 0 for strings.
  virtual QelResult QEL_CALL Put(int32_t type, const void* value, int32_t size, const char* key) = 0;
};

// Entries of a registry, each named by a class and an interface and holding a
// dictionary of values; registry is the host's value that Register was given.
class IQelRegistrar : public IQelUnknown {
 public:
  virtual QelResult QEL_CALL CountEntries(void* registry, int32_t* countOut) = 0;  // 3: entries held
  // 4: entry index's class, interface and dictionary (with a reference for the caller);
  // ErrBadParameter past the last.
  virtual QelResult QEL_CALL GetEntry(void* registry, int32_t index, ClassId* classIdOut, InterfaceId* iidOut,
                                      IQelValueDict** entryOut) = 0;
  virtual QelResult QEL_CALL FindEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                                       IQelValueDict** entryOut) = 0;  // 5: entry gets a reference
  // 6: the entry and its dictionary gone from the registry.
  virtual QelResult QEL_CALL RemoveEntry(void* registry, const ClassId* classId, const InterfaceId* iid) = 0;
  // 7: a new entry dictionary that the registrar keeps; the caller takes no reference.
  virtual QelResult QEL_CALL AddRegistryEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                                              IQelValueDict** entryOut) = 0;
};

class IQelFileLookup : public IQelUnknown {
 public:
  // 3: path of the module file providing the class, at most 260 bytes with its terminator.
  virtual QelResult QEL_CALL GetFileForClass(const ClassId* classId, char* pathBuffer) = 0;
};

// ---- Sound and media services ------------------------------------------------------

class IQelSoundServices : public IQelUnknown {
 public:
  // 3: a new empty dictionary, with a reference for the caller.
  virtual QelResult QEL_CALL NewDict(IQelValueDict** dictOut) = 0;
  // 4: a new dictionary describing the record, with a reference for the caller.
  virtual QelResult QEL_CALL NewDictFromFormat(const SoundFormat* format, IQelValueDict** dictOut) = 0;
  // 5: the record's values stored into the caller's dictionary *dictRef (no reference moves).
  virtual QelResult QEL_CALL FormatToDict(const SoundFormat* format, IQelValueDict** dictRef) = 0;
  // 6: the whole record filled from the dictionary.
  virtual QelResult QEL_CALL DictToFormat(IQelValueDict* dict, SoundFormat* formatOut) = 0;
  // 7 to 9, 13 to 15: no known use; E_NOTIMPL.
  virtual QelResult QEL_CALL Reserved7() = 0;  // 7
  virtual QelResult QEL_CALL Reserved8() = 0;  // 8
  virtual QelResult QEL_CALL Reserved9() = 0;  // 9
  // 10: the "CompressorID" registered by compressorId under "CompressorFormat" familyId.
  // reserved1 and reserved2 are 0 in every call the host is known to take.
  virtual QelResult QEL_CALL LookupCompressorCode(const ClassId* compressorId, const ClassId* familyId,
                                                  int32_t reserved1, int32_t reserved2, int32_t* codeOut) = 0;
  // 11: the compressor registered with code under the record's SampleType; reserved is 0.
  virtual QelResult QEL_CALL LookupCompressorId(int32_t reserved, int32_t code, const SoundFormat* format,
                                                ClassId* compressorIdOut) = 0;
  // 12: source decoded by compressorId, with a reference for the caller; *outputFormat
  // rewritten to describe it, and it may be the same record as sourceFormat. reserved is
  // 0. The stream takes its own reference to source.
  virtual QelResult QEL_CALL NewDecodingStream(const ClassId* compressorId, const SoundFormat* sourceFormat,
                                               IQelByteStream* source, int32_t reserved, SoundFormat* outputFormat,
                                               IQelByteStream** streamOut) = 0;
  virtual QelResult QEL_CALL Reserved13() = 0;  // 13
  virtual QelResult QEL_CALL Reserved14() = 0;  // 14
  virtual QelResult QEL_CALL Reserved15() = 0;  // 15
  // 16: source shaped as options ask (a null options keeps the source's shape), with a
  // reference for the caller; *outputFormat rewritten to describe it, and it may be the
  // same record as sourceFormat. The stream takes its own reference to source.
  virtual QelResult QEL_CALL NewExportConverter(const SoundFormat* sourceFormat, IQelByteStream* source,
                                                const ClassId* targetFamilyId, IQelValueDict* options,
                                                SoundFormat* outputFormat, IQelByteStream** streamOut) = 0;
  // 17: a stream, with a reference for the caller, delivering iDataSize bytes from
  // iDataOffset of byteStream, which it takes its own reference to. reserved1 and
  // reserved2 are 1 in every call the host is known to take.
  virtual QelResult QEL_CALL NewSoundStream(const SoundFormat* format, IQelByteStream* byteStream, int32_t reserved1,
                                            int32_t reserved2, IQelByteStream** streamOut) = 0;
};

// The media request, laid out as the platform's FORMATETC.
struct MediaRequest {
  uint16_t cfFormat;  // the host's code for the format name
  uint16_t padding;
  void* ptd;          // target device, null
  uint32_t dwAspect;  // 1: content
  int32_t lindex;     // -1
  uint32_t tymed;     // 0x7FFFFFFF: any medium
};
#if QEL_LAYOUT_32
static_assert(sizeof(MediaRequest) == 20, "");
static_assert(offsetof(MediaRequest, cfFormat) == 0, "");
static_assert(offsetof(MediaRequest, ptd) == 4, "");
static_assert(offsetof(MediaRequest, dwAspect) == 8, "");
static_assert(offsetof(MediaRequest, lindex) == 12, "");
static_assert(offsetof(MediaRequest, tymed) == 16, "");
#endif

class IQelMediaItem : public IQelUnknown {
 public:
  // 3: the item's name (for a file, its path), truncated to size bytes with its terminator.
  virtual QelResult QEL_CALL GetName(char* buffer, int32_t size) = 0;
};

class IQelMediaFormats : public IQelUnknown {
 public:
  // 3: the 16-bit code registered for name, in request->cfFormat.
  virtual QelResult QEL_CALL LookupFormatCode(const char* name, MediaRequest* requestOut) = 0;
};

class IQelMediaServices : public IQelUnknown {
 public:
  // 3: a new item naming the file at path (not opened yet), with a reference for the caller.
  virtual QelResult QEL_CALL NewItemForPath(const char* path, IQelMediaItem** itemOut) = 0;
  // 4 to 8: no known use; E_NOTIMPL.
  virtual QelResult QEL_CALL Reserved4() = 0;  // 4
  virtual QelResult QEL_CALL Reserved5() = 0;  // 5
  virtual QelResult QEL_CALL Reserved6() = 0;  // 6
  virtual QelResult QEL_CALL Reserved7() = 0;  // 7
  virtual QelResult QEL_CALL Reserved8() = 0;  // 8
  // 9: a byte stream over the item's data in the format request names (its cfFormat
  // from LookupFormatCode), with a reference for the caller; item is borrowed.
  virtual QelResult QEL_CALL OpenItemForReading(IQelMediaItem* item, const MediaRequest* request,
                                                IQelByteStream** streamOut) = 0;
  // 10: a byte stream to which the item's data is written, with a reference for the
  // caller; item is borrowed.
  virtual QelResult QEL_CALL OpenItemForWriting(IQelMediaItem* item, IQelByteStream** streamOut) = 0;
};

// ---- Receptors ----------------------------------------------------------------------

class IQelReceptor : public IQelUnknown {
 public:
  virtual QelResult QEL_CALL SetClient(IQelUnknown* client) = 0;  // 3: no known use; 0, nothing kept
  virtual QelResult QEL_CALL Notify(int32_t value) = 0;           // 4: no known use; 0
};

class IQelReceptorSound : public IQelReceptor {
 public:
  // 5: the source's offer; the receptor answers by what it leaves in types[0] and compressors[0].
  virtual QelResult QEL_CALL NegotiateFormat(int32_t frameRateCount, int32_t* frameRates, int32_t frameRateFlags,
                                             int32_t sampleSizeCount, int32_t* sampleSizes, int32_t typeCount,
                                             ClassId* types, int32_t compressorCount, ClassId* compressors) = 0;
  // 6: the format of the sound to come, read during the call: the receptor keeps its own
  // description of it.
  virtual QelResult QEL_CALL SetSoundFormat(const SoundFormat* format) = 0;
};

class IQelReceptorSoundStream : public IQelReceptorSound {
 public:
  virtual QelResult QEL_CALL SetSoundStream(IQelByteStream* stream) = 0;  // 7: receptor takes its own reference
  virtual QelResult QEL_CALL SetExtra(IQelUnknown* extra) = 0;            // 8: kept with a reference; null: none
  // 9: each out address may be null; what is handed out carries a reference.
  virtual QelResult QEL_CALL GetReceived(IQelByteStream** soundStreamOut, IQelValueDict** formatDictOut,
                                         IQelUnknown** extraOut) = 0;
};

class IQelReceptorSoundBuffer : public IQelReceptorSound {
 public:
  // 7: a buffer the caller may fill, of the size given back (the receptor's choice).
  virtual QelResult QEL_CALL RequestBuffer(uint32_t bytesDue, void** bufferOut, uint32_t* sizeOut) = 0;
  // 8: count bytes placed in buffer, a buffer RequestBuffer gave; the receptor takes them.
  virtual QelResult QEL_CALL CommitBuffer(void* buffer, uint32_t count) = 0;
};

class IQelReceptorMediaInfo : public IQelReceptor {
 public:
  // 5: what the source tells of its media, borrowed (no source of this host calls it).
  virtual QelResult QEL_CALL SetMediaInfo(IQelValueDict* info) = 0;
};

// ---- Interfaces the plug-in implements ------------------------------------------------

class IQelAgent : public IQelUnknown {};

class IQelRegister : public IQelUnknown {
 public:
  // 3: registry is the host's value, handed unchanged to every AddRegistryEntry.
  virtual QelResult QEL_CALL Register(IQelRegistrar* registrar, void* registry) = 0;
};

class IQelHxSupportFileEnumerator : public IQelUnknown {
 public:
  // 3: the number of support files in *countOut; 0 there and the host's failure when
  // one cannot be found.
  virtual QelResult QEL_CALL GetFileCount(int32_t* countOut) = 0;
  // 4: the path of support file index in pathOut, a buffer of at least 260 bytes (as
  // GetFileForClass fills); ErrBadParameter for an index past the count.
  virtual QelResult QEL_CALL GetFilePath(int32_t index, char* pathOut) = 0;
};

class IQelCompressionInfo : public IQelUnknown {
 public:
  // 3: rewrites the caller's format dictionary from linear sound to the coded format.
  virtual QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) = 0;
  // 4: rewrites it from the coded format to the linear sound it decodes to.
  virtual QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) = 0;
  // 5: no known use; an implementation answers E_NOTIMPL.
  virtual QelResult QEL_CALL ReservedOperation(int32_t first, int32_t second, int32_t third, int32_t fourth) = 0;
};

// The host drives a filter through slots 3 to 8; an implementation may add slots after them.
class IQelSoundFilter : public IQelUnknown {
 public:
  // 3: 0 when the filter converts sound of the format the dictionary describes.
  virtual QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) = 0;
  // 4: readies the filter for sound of that format (read, not kept) and starts it
  // afresh; first, second and fourth are not read.
  virtual QelResult QEL_CALL Setup(int32_t first, int32_t second, IQelValueDict* formatDict, int32_t fourth) = 0;
  // 5: no known use; an implementation answers E_NOTIMPL.
  virtual QelResult QEL_CALL ReservedOperation(int32_t first, int32_t second, int32_t third, int32_t fourth) = 0;
  // 6: writes what is pending, then converts a further block; ErrNoOutput once exhausted.
  virtual QelResult QEL_CALL Convert(IQelByteStream* source, IQelByteStream* output) = 0;
  // 7: lets go of the output stream a Convert kept, if any; first and second are not read.
  virtual QelResult QEL_CALL ReleaseOutput(int32_t first, int32_t second) = 0;
  virtual QelResult QEL_CALL Finish() = 0;  // 8: the end of a conversion: ReleaseOutput(0, 0)
};

class IQelSoundCompress : public IQelSoundFilter {};
class IQelSoundDecompress : public IQelSoundFilter {};

class IQelReader : public IQelUnknown {
 public:
  // 3: how many kinds of receptor the reader can fill, in *countOut.
  virtual QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) = 0;
  // 4: kind index's interface id in *kindOut; ErrBadParameter past the count, *kindOut untouched.
  virtual QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) = 0;
  // 5: the item to read from then on, kept with a reference (null: none); the one held
  // before is released.
  virtual QelResult QEL_CALL SetMediaItem(IQelMediaItem* item) = 0;
  virtual QelResult QEL_CALL SetImportOptions(IQelValueDict* options) = 0;  // 6: 0; a reader may ignore them
  // 7: the reader's import options, with a reference for the caller.
  virtual QelResult QEL_CALL GetImportOptions(IQelValueDict** dictOut) = 0;
  // 8: a new dictionary of the reader's default import options, with a reference for the caller.
  virtual QelResult QEL_CALL NewDefaultImportOptions(IQelValueDict** dictOut) = 0;
  // 9 to 13: values a host may ask of or give to a reader; a file format without them
  // refuses each with ErrBadParameter (CheckPair excepted), and its out-parameters are
  // written even then, so that a caller never reads what it did not set.
  // 9: the value at index in *valueOut (not null); 0 there on a refusal.
  virtual QelResult QEL_CALL GetIndexedValue(int32_t index, int32_t* valueOut) = 0;
  // 10: a check of the two values; a reader that knows none answers
  // StatusNoCommonReceptor, a success code (not ErrBadParameter), and changes nothing.
  virtual QelResult QEL_CALL CheckPair(int32_t first, int32_t second) = 0;
  // 11: the reader's value in *valueOut (not null); 0 there on a refusal.
  virtual QelResult QEL_CALL GetSingleValue(int32_t* valueOut) = 0;
  // 12: the text at index in textOut (not null, room for its terminator), its length
  // without the terminator in *lengthOut (not null); a refusal leaves an empty text and
  // a length of 0.
  virtual QelResult QEL_CALL GetIndexedText(int32_t index, char* textOut, int32_t* lengthOut) = 0;
  // 13: sets the reader's value; a refusal changes nothing.
  virtual QelResult QEL_CALL SetSingleValue(int32_t value) = 0;
  // 14: reads the media item into receptor, an object of interface *kind (one
  // GetReceptorKind gave), and returns once it has filled it or failed; receptor is
  // borrowed, and keeps what it is handed with references of its own.
  virtual QelResult QEL_CALL ReadToReceptor(IQelUnknown* receptor, const InterfaceId* kind) = 0;
  // 15: item opened as a byte stream of the reader's format, with a reference for the caller.
  virtual QelResult QEL_CALL OpenSourceStream(IQelMediaItem* item, IQelByteStream** streamOut) = 0;
};

class IQelStreamReader : public IQelUnknown {
 public:
  // 3: attaches receptor (may be null), of interface *kind: a media-information or a
  // sound receptor, one of each, kept with a reference. ErrReceptorAlreadySet for a
  // second of a sort, ErrReceptorNotSupported for another kind.
  virtual QelResult QEL_CALL AddReceptor(IQelUnknown* receptor, const InterfaceId* kind) = 0;
  virtual QelResult QEL_CALL CountStreams(int32_t* countOut) = 0;  // 4: receptors attached, in *countOut
  // 5: E_NOTIMPL below the count, ErrNoSuchStream from it on; *infoOut is never written.
  virtual QelResult QEL_CALL GetStreamInfo(int32_t index, void* infoOut) = 0;
  // 6: parses the file at stream's position and hands its sound to the sound receptor;
  // stream is borrowed, and the reader keeps nothing of the sound once it returns.
  virtual QelResult QEL_CALL ReadStream(IQelByteStream* stream) = 0;
  // 7: reads the header at stream's position into *format, and tells mediaInfo (may be
  // null) what it holds.
  virtual QelResult QEL_CALL ParseHeader(IQelByteStream* stream, IQelReceptorMediaInfo* mediaInfo,
                                         SoundFormat* format) = 0;
  // 8 to 11: no known use; an implementation answers 0 and changes nothing.
  virtual QelResult QEL_CALL ReservedPair8(int32_t first, int32_t second) = 0;                    // 8
  virtual QelResult QEL_CALL ReservedPair9(int32_t first, int32_t second) = 0;                    // 9
  virtual QelResult QEL_CALL ReservedTriple10(int32_t first, int32_t second, int32_t third) = 0;  // 10
  virtual QelResult QEL_CALL ReservedPair11(int32_t first, int32_t second) = 0;                   // 11
  // 12: count bytes of stream copied into the receptor's buffers, RequestBuffer, Read
  // and CommitBuffer in turn until none is due; the first failure ends it and is the answer.
  virtual QelResult QEL_CALL PumpBuffers(IQelByteStream* stream, IQelReceptorSoundBuffer* receptor, uint32_t count) = 0;
  // 13: the sound stream of the read replaced by the host's decoding stream over it; a
  // failure leaves it as it was.
  virtual QelResult QEL_CALL AttachDecoder() = 0;
};

class IQelWriter : public IQelUnknown {
 public:
  // 3, 4: the receptor kinds through which the writer takes sound, as a reader's.
  virtual QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) = 0;                 // 3
  virtual QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) = 0;  // 4
  // 5: the reader to export from, kept with a reference once it offers a receptor kind
  // the writer takes; ErrNoCommonReceptor when none, and a failure keeps the one held.
  virtual QelResult QEL_CALL SetSource(IQelReader* source) = 0;
  // 6: the options of the export, kept with a reference in place of those held.
  virtual QelResult QEL_CALL SetExportOptions(IQelValueDict* options) = 0;
  // 7: the options held, with a reference for the caller.
  virtual QelResult QEL_CALL GetExportOptions(IQelValueDict** optionsOut) = 0;
  // 8: a new dictionary of the writer's default options, with a reference for the
  // caller; null in *optionsOut on a failure.
  virtual QelResult QEL_CALL NewDefaultExportOptions(IQelValueDict** optionsOut) = 0;
  virtual QelResult QEL_CALL GetIndexedValue(int32_t selector, int32_t* valueOut) = 0;  // 9: 0 in *valueOut
  // 10: -1 in *valueOut with a source; ErrBadParameter, nothing stored, without one.
  virtual QelResult QEL_CALL GetSingleValue(int32_t* valueOut) = 0;
  // 11: exports the source into a stream the media services open on item, which is
  // borrowed; the stream is flushed, closed and released before it returns.
  virtual QelResult QEL_CALL WriteToMediaItem(IQelMediaItem* item) = 0;
  // 12: reads the source into a receptor and writes the file into target, borrowed.
  virtual QelResult QEL_CALL WriteToStream(IQelByteStream* target) = 0;
  // 13: writes the AU file of soundStream, whose format formatDict describes, into
  // target at its position, shaped by the export options; every argument is borrowed,
  // and extra is not read.
  virtual QelResult QEL_CALL WriteAuFile(IQelByteStream* soundStream, IQelValueDict* formatDict, IQelUnknown* extra,
                                         IQelByteStream* target) = 0;
};

// The interface id of each interface type, for typed QueryInterface helpers.
template <class I>
struct QelIid;
#define QEL_DECLARE_IID(I)                               \
  template <>                                            \
  struct QelIid<I> {                                     \
    static constexpr const InterfaceId& value = IID_##I; \
  };

QEL_DECLARE_IID(IQelUnknown)
QEL_DECLARE_IID(IQelHostServices)
QEL_DECLARE_IID(IQelAllocator)
QEL_DECLARE_IID(IQelHandleMemory)
QEL_DECLARE_IID(IQelByteStream)
QEL_DECLARE_IID(IQelValueDict)
QEL_DECLARE_IID(IQelRegistrar)
QEL_DECLARE_IID(IQelFileLookup)
QEL_DECLARE_IID(IQelSoundServices)
QEL_DECLARE_IID(IQelMediaServices)
QEL_DECLARE_IID(IQelMediaFormats)
QEL_DECLARE_IID(IQelMediaItem)
QEL_DECLARE_IID(IQelReceptor)
QEL_DECLARE_IID(IQelReceptorSound)
QEL_DECLARE_IID(IQelReceptorSoundStream)
QEL_DECLARE_IID(IQelReceptorSoundBuffer)
QEL_DECLARE_IID(IQelReceptorMediaInfo)
QEL_DECLARE_IID(IQelAgent)
QEL_DECLARE_IID(IQelRegister)
QEL_DECLARE_IID(IQelHxSupportFileEnumerator)
QEL_DECLARE_IID(IQelCompressionInfo)
QEL_DECLARE_IID(IQelSoundFilter)
QEL_DECLARE_IID(IQelSoundCompress)
QEL_DECLARE_IID(IQelSoundDecompress)
QEL_DECLARE_IID(IQelReader)
QEL_DECLARE_IID(IQelStreamReader)
QEL_DECLARE_IID(IQelWriter)
#undef QEL_DECLARE_IID

// Asks obj for interface I; the result carries one reference.
template <class I>
QelResult QueryAs(IQelUnknown* obj, I** out) {
  return obj->QueryInterface(&QelIid<I>::value, reinterpret_cast<void**>(out));
}
