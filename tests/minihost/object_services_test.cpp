// The host's allocator, handle memory, value dictionaries, registrar and file lookup.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "minihost/host_context.h"
#include "minihost/services/file_media_item.h"
#include "minihost/streams/readable_file.h"
#include "tests/minihost/host_fixture.h"
#include "tests/support/counted.h"
#include "tests/support/host_books.h"

namespace {

using minihost::Host;

// No test here loads a module, so only the host's own classes can be made. There is no leak check
// in a TearDown either: a test that wants one calls ExpectNoLeaks itself, after dropping its
// references.
class ObjectServicesTest : public HostTest {};

TEST_F(ObjectServicesTest, AllocatorRefusesWhatThePlanSaysAndBlocksItNeverGave) {
  // The plan is asked with the size of the allocation, and the comparison is strict: 1001 bytes
  // are refused while 1000 are granted.
  host.Faults().refuseAlloc = [](uint32_t size) { return size > 1000; };
  IQelAllocator* a = host.Allocator();
  EXPECT_EQ(a->Alloc(1001), nullptr);
  void* block = a->Alloc(1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(host.Stats().liveBlocks, 1);
  // The address of a local variable is a valid pointer that did not come from this allocator, so
  // Free must recognise its own blocks and refuse this one.
  int local = 0;
  EXPECT_EQ(a->Free(&local), ErrBadParameter);
  EXPECT_EQ(a->Free(block), kOk);
  EXPECT_EQ(a->Free(block), ErrBadParameter);  // twice is once too many
  ExpectNoLeaks();
}

TEST_F(ObjectServicesTest, HandleMemoryAnswersEverySlot) {
  HostRef<IQelHandleMemory> memory;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelHandleMemory, memory.OutVoid()), kOk);
  // A handle is not the address of the bytes: the memory is reached through LockHandle, and the
  // lock count starts at zero.
  QelHandle h = memory->AllocHandle(100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(memory->GetHandleSize(h), 100u);
  EXPECT_EQ(memory->GetLockCount(h), 0);

  // Two locks are taken in all, so two unlocks are needed before the handle can be resized or
  // freed; a third unlock is an error and must not push the count below zero.
  auto* p = static_cast<uint8_t*>(memory->LockHandle(h));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(memory->LockHandle(h), p);  // locks nest, and a locked block stays put
  EXPECT_EQ(memory->GetLockCount(h), 2);
  // While a lock is held someone may be using the pointer, so neither a resize, which could move
  // the block, nor a free is allowed.
  EXPECT_EQ(memory->SetHandleSize(h, 5000), ErrStillInUse);
  EXPECT_EQ(memory->FreeHandle(h), ErrStillInUse);
  EXPECT_EQ(memory->UnlockHandle(h), kOk);
  EXPECT_EQ(memory->UnlockHandle(h), kOk);
  EXPECT_EQ(memory->UnlockHandle(h), ErrBadParameter);

  ASSERT_EQ(memory->SetHandleSize(h, 5000), kOk);
  EXPECT_EQ(memory->GetHandleSize(h), 5000u);
  // The pointer is fetched again because the resize from 100 to 5000 bytes may have moved the
  // block. Only the old bytes 0 to 99 have known contents, so the checks stay at the two ends of
  // that range.
  p = static_cast<uint8_t*>(memory->LockHandle(h));
  EXPECT_EQ(p[0], 0xAB);  // the contents move with the block
  EXPECT_EQ(p[99], 0xAB);
  EXPECT_EQ(memory->UnlockHandle(h), kOk);
  EXPECT_EQ(memory->FreeHandle(h), kOk);
  // A freed handle is still recognised as invalid: freeing it again gives an error and locking it
  // gives null.
  EXPECT_EQ(memory->FreeHandle(h), ErrBadParameter);
  EXPECT_EQ(memory->LockHandle(h), nullptr);
  // The interface reference itself counts as something taken from the host, so it is dropped
  // before the leak check.
  memory.Reset();
  ExpectNoLeaks();
}

TEST_F(ObjectServicesTest, HandleMemoryRefusesSizesThePlanNames) {
  host.Faults().refuseHandle = [](uint32_t size) { return size >= 1048576; };
  HostRef<IQelHandleMemory> memory;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelHandleMemory, memory.OutVoid()), kOk);
  EXPECT_EQ(memory->AllocHandle(1048576), nullptr);
  QelHandle h = memory->AllocHandle(524288);
  ASSERT_NE(h, nullptr);
  // A refused resize must leave the handle as it was, still 524288 bytes and still to be freed by
  // its owner.
  EXPECT_EQ(memory->SetHandleSize(h, 2000000), ErrOutOfMemory);
  EXPECT_EQ(memory->GetHandleSize(h), 524288u);
  EXPECT_EQ(memory->FreeHandle(h), kOk);
}

TEST_F(ObjectServicesTest, DictionaryHoldsFourTypes) {
  HostRef<IQelValueDict> d = Dict();
  const int32_t number = -123456;
  const ClassId id = AuClassId;
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // The size argument depends on the type: 4 for an integer, 16 for an id, the real length for
  // bytes, and 0 for a string, whose end is found from its terminator.
  ASSERT_EQ(d->Put(kDictInteger, &number, 4, "Integer"), kOk);
  ASSERT_EQ(d->Put(kDictId, &id, 16, "Id"), kOk);
  ASSERT_EQ(d->Put(kDictBytes, bytes, 5, "Bytes"), kOk);
  ASSERT_EQ(d->Put(kDictString, "Sun AU Sound", 0, "String"), kOk);
  int32_t count = 0;
  ASSERT_EQ(d->CountKeys(&count), kOk);
  EXPECT_EQ(count, 4);

  int32_t n = 0;
  EXPECT_EQ(d->Get(kDictInteger, &n, 4, "Integer"), kOk);
  EXPECT_EQ(n, number);
  ClassId got{};
  EXPECT_EQ(d->Get(kDictId, &got, 16, "Id"), kOk);
  EXPECT_EQ(got, AuClassId);
  uint8_t b[8] = {};
  // For bytes the size passed to Get is the room available, not the exact length: 8 bytes of room
  // accept the 5 stored, and only those 5 are compared.
  EXPECT_EQ(d->Get(kDictBytes, b, 8, "Bytes"), kOk);
  EXPECT_EQ(std::memcmp(b, bytes, 5), 0);
  char s[32];
  EXPECT_EQ(d->Get(kDictString, s, sizeof s, "String"), kOk);
  EXPECT_STREQ(s, "Sun AU Sound");
}

TEST_F(ObjectServicesTest, DictionaryRefusesWrongTypesSizesAndMissingKeys) {
  HostRef<IQelValueDict> d = Dict();
  const int32_t number = 7;
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  // Integers and ids have one fixed size, so an integer of 2 bytes or an id of 4 is refused, as is
  // a type number outside the known four.
  EXPECT_EQ(d->Put(kDictInteger, &number, 2, "Short"), ErrBadParameter);
  EXPECT_EQ(d->Put(kDictId, &number, 4, "NotAnId"), ErrBadParameter);
  EXPECT_EQ(d->Put(5, &number, 4, "NoSuchType"), ErrBadParameter);
  ASSERT_EQ(d->Put(kDictInteger, &number, 4, "Integer"), kOk);
  ASSERT_EQ(d->Put(kDictBytes, bytes, 5, "Bytes"), kOk);

  int32_t n = 0;
  ClassId id{};
  uint8_t b[4];
  // A missing key is told apart from a refused call: a reader may do without the key.
  EXPECT_EQ(d->Get(kDictInteger, &n, 4, "Missing"), minihost::ErrNoSuchKey);
  // Asking with the wrong type counts as not finding the key, so a caller that tolerates missing
  // keys tolerates this as well.
  EXPECT_EQ(d->Get(kDictId, &id, 16, "Integer"), minihost::ErrNoSuchKey);  // stored as another type
  EXPECT_EQ(d->Get(kDictBytes, b, 4, "Bytes"), ErrBadParameter);           // the value would not fit
  EXPECT_EQ(d->Get(kDictInteger, &n, 4, nullptr), ErrBadParameter);
  // Removing works once; the second attempt reports a missing key, while a null key is a bad call,
  // just as it is for Get.
  EXPECT_EQ(d->Remove("Integer"), kOk);
  EXPECT_EQ(d->Remove("Integer"), minihost::ErrNoSuchKey);
  EXPECT_EQ(d->Remove(nullptr), ErrBadParameter);
}

TEST_F(ObjectServicesTest, DictionaryStringIsCutToTheBufferAndTerminated) {
  HostRef<IQelValueDict> d = Dict();
  ASSERT_EQ(d->Put(kDictString, "kQelCfFormat_AU", 0, "Format"), kOk);
  // Six bytes hold five characters and the terminator, so "kQelCfFormat_AU" comes back as "kQelC"
  // and the call still succeeds. Bytes that do not fit are refused instead, since a cut there
  // could not be noticed.
  char s[6];
  std::memset(s, 'x', sizeof s);
  ASSERT_EQ(d->Get(kDictString, s, sizeof s, "Format"), kOk);
  EXPECT_STREQ(s, "kQelC");
  // With no room at all not even the terminator fits, so this is an error rather than a cut
  // string.
  EXPECT_EQ(d->Get(kDictString, s, 0, "Format"), ErrBadParameter);
  // A value put again replaces the old one, type and all.
  const int32_t one = 1;
  ASSERT_EQ(d->Put(kDictInteger, &one, 4, "Format"), kOk);
  EXPECT_EQ(d->Get(kDictString, s, sizeof s, "Format"), minihost::ErrNoSuchKey);
  // Listing the contents shows that the integer took the string's place: one entry remains, not
  // two entries sharing a key with different types.
  const std::vector<minihost::DictValue> values = minihost::ListDictValues(d.get());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].type, kDictInteger);
}

TEST_F(ObjectServicesTest, RegistrarAcceptsOnlyTheHostsRegistry) {
  HostRef<IQelRegistrar> registrar;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelRegistrar, registrar.OutVoid()), kOk);
  int32_t count = 0;
  // The address of an unrelated variable plays the part of a registry the host did not give out.
  // Both registrar calls must reject it before doing any work on it.
  int other = 0;
  EXPECT_EQ(registrar->CountEntries(&other, &count), ErrBadParameter);
  IQelValueDict* entry = nullptr;
  EXPECT_EQ(registrar->AddRegistryEntry(&other, &AuClassId, &IID_IQelAgent, &entry), ErrBadParameter);
}

// A class registered again describes itself afresh: nothing of its old entry stays,
// and the dictionary handed out the first time is the one that now holds the new keys.
TEST_F(ObjectServicesTest, RegisteringAnEntryAgainStartsItEmpty) {
  HostRef<IQelRegistrar> registrar;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelRegistrar, registrar.OutVoid()), kOk);
  void* registry = &host.Context().registry();
  int32_t before = 0;
  ASSERT_EQ(registrar->CountEntries(registry, &before), kOk);  // the host's own classes
  IQelValueDict* first = nullptr;
  ASSERT_EQ(registrar->AddRegistryEntry(registry, &AuClassId, &IID_IQelAgent, &first), kOk);
  const int32_t code = 1;
  ASSERT_EQ(first->Put(kDictInteger, &code, 4, "CompressorID"), kOk);
  ASSERT_EQ(first->Put(kDictString, "old", 4, "CompressorName"), kOk);

  IQelValueDict* again = nullptr;
  ASSERT_EQ(registrar->AddRegistryEntry(registry, &AuClassId, &IID_IQelAgent, &again), kOk);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(minihost::ListDictValues(again).empty());
  int32_t count = 0;
  ASSERT_EQ(registrar->CountEntries(registry, &count), kOk);
  EXPECT_EQ(count, before + 1);
  HostRef<IQelValueDict> found;
  ASSERT_EQ(registrar->FindEntry(registry, &AuClassId, &IID_IQelAgent, found.Out()), kOk);
  int32_t got = 0;
  EXPECT_EQ(found->Get(kDictInteger, &got, 4, "CompressorID"), minihost::ErrNoSuchKey);
}

TEST_F(ObjectServicesTest, FileLookupNamesTheHostProgramForItsOwnClasses) {
  HostRef<IQelFileLookup> lookup;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelFileLookup, lookup.OutVoid()), kOk);
  char path[260] = {};
  ASSERT_EQ(lookup->GetFileForClass(&SoundServicesClassId, path), kOk);
  // The expected text is part of this test program's own file name, so renaming the test
  // executable means changing this string too.
  EXPECT_NE(std::strstr(path, "minihost_object_services_test"), nullptr) << path;
  // The module's classes are unknown while no module is loaded.
  EXPECT_EQ(lookup->GetFileForClass(&AuClassId, path), ErrClassUnavailable);
}

TEST_F(ObjectServicesTest, HostServicesMakeTheHostsClassesOnly) {
  HostRef<IQelSoundServices> sound;
  EXPECT_EQ(host.Services()->CreateInstance(&SoundServicesClassId, &IID_IQelSoundServices, sound.OutVoid()), kOk);
  EXPECT_TRUE(sound);
  HostRef<IQelMediaFormats> formats;
  EXPECT_EQ(host.Services()->CreateInstance(&MediaServicesClassId, &IID_IQelMediaFormats, formats.OutVoid()), kOk);
  // Shared by the two failing calls below and checked once at the end, so neither may leave an
  // object in it.
  HostRef<IQelUnknown> none;
  EXPECT_EQ(host.Services()->CreateInstance(&AuClassId, &IID_IQelReader, none.OutVoid()), ErrClassUnavailable);
  // The class exists but lacks the interface, which must be told apart from the unknown class on
  // the line before.
  EXPECT_EQ(host.Services()->CreateInstance(&SoundServicesClassId, &IID_IQelWriter, none.OutVoid()), ErrNoInterface);
  EXPECT_FALSE(none);
}

TEST_F(ObjectServicesTest, MediaServicesOpenFileItemsInTheAuFormat) {
  TempFile file("media.au");
  file.Write(Pattern(100));
  HostRef<IQelMediaServices> media;
  ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
  HostRef<IQelMediaFormats> formats;
  ASSERT_EQ(media->QueryInterface(&IID_IQelMediaFormats, formats.OutVoid()), kOk);
  MediaRequest request{};
  // The lookup turns the format's name into the numeric code that OpenItemForReading later
  // compares with the format it can deliver.
  ASSERT_EQ(formats->LookupFormatCode("kQelCfFormat_AU", &request), kOk);
  EXPECT_EQ(request.cfFormat, minihost::kAuFormatCode);
  EXPECT_EQ(formats->LookupFormatCode("kQelCfFormat_WAVE", &request), ErrFormatNotSupported);

  HostRef<IQelMediaItem> item;
  ASSERT_EQ(media->NewItemForPath(file.path().c_str(), item.Out()), kOk);
  HostRef<IQelByteStream> in;
  ASSERT_EQ(media->OpenItemForReading(item.get(), &request, in.Out()), kOk);
  EXPECT_EQ(in->Open(kOpenModeRead, kOpenFlagMediaData), ErrAlreadyOpen);  // handed out open
  EXPECT_EQ(ReadAll(in.get()), Pattern(100));
  // The reading stream is let go before the file is written, and the emptied reference is reused
  // for the refused opens below.
  in.Reset();

  MediaRequest other = request;
  other.cfFormat = 1;
  // The item is the same and only the format code differs, so the refusal must come from the code.
  EXPECT_EQ(media->OpenItemForReading(item.get(), &other, in.Out()), ErrFormatNotSupported);
  EXPECT_EQ(media->OpenItemForReading(nullptr, &request, in.Out()), ErrBadParameter);

  HostRef<IQelByteStream> out;
  ASSERT_EQ(media->OpenItemForWriting(item.get(), out.Out()), kOk);
  // A stream for writing is handed out unopened, unlike one for reading. The refused attempt to
  // open it for reading must not spoil the proper Open that follows.
  EXPECT_EQ(out->Open(kOpenModeRead, kOpenFlagMediaData), ErrBadParameter);  // made for writing
  ASSERT_EQ(out->Open(kOpenModeWrite, kOpenFlagNone), kOk);
  uint32_t done = 0;
  ASSERT_EQ(out->Write("abc", 3, &done), kOk);
  ASSERT_EQ(out->Close(), kOk);
  // The file held 100 bytes before; reading back exactly three shows that writing replaced the
  // contents instead of overwriting the beginning.
  EXPECT_EQ(file.Read(), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(ObjectServicesTest, MediaServicesOpenMemoryItemsAsFilesAreOpened) {
  {
    // The references live in an inner block so that they are all released before the leak check
    // after it.
    HostRef<IQelMediaServices> media;
    ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
    const std::vector<uint8_t> held = Pattern(100);
    HostRef<IQelMediaItem> item;
    ASSERT_EQ(host.NewMemoryItem(held.data(), held.size(), item.Out()), kOk);
    MediaRequest request{};
    request.cfFormat = minihost::kAuFormatCode;
    HostRef<IQelByteStream> in;
    ASSERT_EQ(media->OpenItemForReading(item.get(), &request, in.Out()), kOk);
    EXPECT_EQ(in->Open(kOpenModeRead, kOpenFlagMediaData), ErrAlreadyOpen);  // handed out open
    EXPECT_EQ(ReadAll(in.get()), held);
    MediaRequest other = request;
    other.cfFormat = 1;
    // Kept apart from the reading stream, which is still held here, and used only for opens that
    // must fail.
    HostRef<IQelByteStream> none;
    EXPECT_EQ(media->OpenItemForReading(item.get(), &other, none.Out()), ErrFormatNotSupported);

    // Writing starts the item afresh; the bytes written become its bytes, and what was
    // read before stays with the reading stream.
    HostRef<IQelByteStream> out;
    // The reading stream is still alive at this point, so the item is rewritten while a reader of
    // its earlier bytes exists.
    ASSERT_EQ(media->OpenItemForWriting(item.get(), out.Out()), kOk);
    ASSERT_EQ(out->Open(kOpenModeWrite, kOpenFlagNone), kOk);
    uint32_t done = 0;
    ASSERT_EQ(out->Write("abc", 3, &done), kOk);
    ASSERT_EQ(out->Close(), kOk);
    // Checked for null first because the next line dereferences the pointer.
    ASSERT_NE(minihost::Host::MemoryItemBytes(item.get()), nullptr);
    EXPECT_EQ(*minihost::Host::MemoryItemBytes(item.get()), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(minihost::Host::MemoryItemBytes(nullptr), nullptr);

    // A failure of the question whether an item is one is the open's failure.
    host.Faults().failCall = host.Stats().calls + 2;  // OpenItemForReading, then its QueryInterface
    // The fault is set by a running total of calls: if 40 were made before, call 42 fails. An
    // extra host call inside the open would shift the fault to another operation, which the check
    // of the recorded one would reveal.
    EXPECT_EQ(media->OpenItemForReading(item.get(), &request, none.Out()),
              minihost::HostOpFailure(minihost::HostOp::kQueryInterface));
    EXPECT_TRUE(host.Faults().injected.happened);
    EXPECT_EQ(host.Faults().injected.op, minihost::HostOp::kQueryInterface);
    EXPECT_FALSE(none);
  }
  // The leak check also covers the open that failed halfway, which must have given back whatever
  // it had taken.
  ExpectNoLeaks();
}

// Headerless sound read behind a header the host made: the item's stream gives the
// header and then the file's bytes, and it holds the file's own stream, which goes when
// it goes. Each object made on the way is given back and the file let go of, once the
// stream is read and released, and when any host call of the open fails.
TEST_F(ObjectServicesTest, HeadedItemReadsItsHeaderThenItsFileAndGivesBackEveryObject) {
  TempFile body("headerless.ul");
  const std::vector<uint8_t> bytes = Pattern(5000);
  body.Write(bytes);
  int error = 0;
  std::shared_ptr<minihost::ReadableFile> file = minihost::ReadableFile::Open(body.path(), &error);
  ASSERT_NE(file, nullptr) << std::strerror(error);
  const std::vector<uint8_t> header(24, 0xA5);  // the stream gives the header as it is
  MediaRequest request{};
  request.cfFormat = minihost::kAuFormatCode;

  const minihost::HostStats before = host.Stats();
  {
    HostRef<IQelMediaServices> media;
    ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
    HostRef<IQelMediaItem> item;
    ASSERT_EQ(host.NewItemForFile(file, header, item.Out()), kOk);
    HostRef<IQelByteStream> in;
    ASSERT_EQ(media->OpenItemForReading(item.get(), &request, in.Out()), kOk);
    EXPECT_EQ(in->Open(kOpenModeRead, kOpenFlagMediaData), ErrAlreadyOpen);  // handed out open
    int32_t end = 0;
    ASSERT_EQ(in->GetEnd(&end), kOk);
    EXPECT_EQ(end, 5024);
    std::vector<uint8_t> whole = header;
    whole.insert(whole.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(ReadAll(in.get(), 1000), whole);  // the first read spans the header and the file
    ASSERT_EQ(in->SetPosition(30), kOk);
    uint8_t b[10];
    uint32_t done = 0;
    ASSERT_EQ(in->Read(b, sizeof b, &done), kOk);
    EXPECT_EQ(std::vector<uint8_t>(b, b + done), std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 16));
    // An input is only read.
    HostRef<IQelByteStream> out;
    EXPECT_EQ(media->OpenItemForWriting(item.get(), out.Out()), ErrBadParameter);
    EXPECT_FALSE(out);
  }
  EXPECT_EQ(books::Unbalanced(host, before), "");
  EXPECT_EQ(file.use_count(), 1) << "a stream of the item still holds the file";

  bool opened = false;
  uint64_t failed = 0;
  for (uint64_t n = 1; !opened; ++n) {
    SCOPED_TRACE("host call " + std::to_string(n) + " of the open failed");
    const minihost::HostStats start = host.Stats();
    {
      HostRef<IQelMediaServices> media;
      ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
      HostRef<IQelMediaItem> item;
      ASSERT_EQ(host.NewItemForFile(file, header, item.Out()), kOk);
      host.Faults().injected = {};
      host.Faults().failCall = host.Stats().calls + n;
      HostRef<IQelByteStream> in;
      const QelResult r = media->OpenItemForReading(item.get(), &request, in.Out());
      host.Faults().failCall = 0;
      opened = !host.Faults().injected.happened;
      if (opened) {
        EXPECT_EQ(r, kOk);
      } else {
        ++failed;
        EXPECT_NE(r, kOk);
        EXPECT_FALSE(in);
      }
    }
    EXPECT_EQ(books::Unbalanced(host, start), "");
    EXPECT_EQ(file.use_count(), 1);
    ASSERT_LT(n, 50u) << "the open never got through";
  }
  EXPECT_GE(failed, 4u);  // the question, both streams' opens and a check between
}

// An item of another's, named by a path.
class NamedItem final : public Counted<IQelMediaItem> {
 public:
  explicit NamedItem(std::string name) : name_(std::move(name)) {}
  QelResult QEL_CALL GetName(char* buffer, int32_t size) override {
    return minihost::CopyItemName(name_, buffer, size);
  }

 private:
  std::string name_;
};

// Each kind of item says for itself which way it is opened: an input the program holds
// open (plain or behind a header) is only read, an output it holds open only written,
// a path item and a memory item both ways, and an item of another's as the file its
// name names. What is refused hands out nothing.
TEST_F(ObjectServicesTest, EachKindOfItemIsOpenedTheWaysItHolds) {
  TempFile input("input.bin");
  input.Write(Pattern(10));
  TempFile output("output.bin");
  int error = 0;
  std::shared_ptr<minihost::ReadableFile> file = minihost::ReadableFile::Open(input.path(), &error);
  ASSERT_NE(file, nullptr) << std::strerror(error);
  std::FILE* out = std::fopen(output.path().c_str(), "wb");
  ASSERT_NE(out, nullptr);
  NamedItem foreign(input.path());
  MediaRequest request{};
  request.cfFormat = minihost::kAuFormatCode;
  {
    HostRef<IQelMediaServices> media;
    ASSERT_EQ(host.NewMediaServices(media.Out()), kOk);
    struct Kind {
      const char* name;
      HostRef<IQelMediaItem> item;
      bool read;
      bool written;
    };
    std::vector<Kind> kinds;
    auto add = [&kinds](const char* name, bool read, bool written) -> IQelMediaItem** {
      kinds.push_back({name, HostRef<IQelMediaItem>(), read, written});
      return kinds.back().item.Out();
    };
    ASSERT_EQ(host.NewItemForFile(file, {}, add("input", true, false)), kOk);
    ASSERT_EQ(host.NewItemForFile(file, std::vector<uint8_t>(24, 0), add("headed input", true, false)), kOk);
    ASSERT_EQ(host.NewItemForOpenFile(output.path(), out, add("output", false, true)), kOk);
    ASSERT_EQ(host.NewItemForOpenFile(output.path(), out, add("headerless output", false, true),
                                      minihost::OutputContainer::kHeaderless),
              kOk);
    ASSERT_EQ(host.NewMemoryItem("abc", 3, add("memory", true, true)), kOk);
    ASSERT_EQ(host.NewItemForPath(input.path(), add("path", true, true)), kOk);
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name);
      HostRef<IQelByteStream> stream;
      EXPECT_EQ(media->OpenItemForReading(kind.item.get(), &request, stream.Out()), kind.read ? kOk : ErrBadParameter);
      EXPECT_EQ(static_cast<bool>(stream), kind.read);
      EXPECT_EQ(media->OpenItemForWriting(kind.item.get(), stream.Out()), kind.written ? kOk : ErrBadParameter);
      EXPECT_EQ(static_cast<bool>(stream), kind.written);
    }
    HostRef<IQelByteStream> stream;
    ASSERT_EQ(media->OpenItemForReading(&foreign, &request, stream.Out()), kOk);
    EXPECT_EQ(ReadAll(stream.get()), Pattern(10));
  }
  std::fclose(out);
  EXPECT_TRUE(foreign.Balanced());
  ExpectNoLeaks();
}

}  // namespace
