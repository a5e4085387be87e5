// The host with the real module, loaded by its five exports: its classes, what they
// register, and the module's codec driven by the host's sound services.
#include <cstring>

#include "host/module.h"
#include "tests/minihost/host_fixture.h"
#include "tests/support/process_new_handler.h"

namespace {

using minihost::DictValue;

// Gives each test a fresh host with the module loaded into it, so counts, registry entries and
// injected faults do not carry over between tests.
class ModuleHostTest : public HostTest {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can take a loaded module
  // for granted.
  void SetUp() override { ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << host.LoadError(); }

  // Returns a pointer into the caller's vector, or null when the key is absent. Keep the vector in
  // a variable for as long as the result is used; passing the result of Entry directly would leave
  // the pointer dangling.
  const DictValue* Value(const std::vector<DictValue>& values, const std::string& key) {
    for (const DictValue& v : values)
      if (v.key == key) return &v;
    return nullptr;
  }
  // An entry without values and a missing entry both give an empty vector; found is what tells
  // them apart.
  std::vector<DictValue> Entry(const ClassId& cls, const InterfaceId& iid, bool* found) {
    *found = false;
    for (const minihost::RegistryEntryView& e : host.RegistryEntries()) {
      if (e.classId == cls && e.interfaceId == iid) {
        *found = true;
        return minihost::ListDictValues(e.entry);
      }
    }
    return {};
  }
};

TEST_F(ModuleHostTest, ListsTheModulesClassesWithTheirInterfaces) {
  const std::vector<minihost::ClassDescription>& classes = host.Classes();
  // Must be an ASSERT: the lines below index the list, and going on with fewer classes would read
  // past its end. The indexes also fix the order in which the module lists its classes.
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[0].classId, AuClassId);
  EXPECT_EQ(classes[1].classId, UlawClassId);
  EXPECT_EQ(classes[2].classId, AuFileEnumClassId);
  ASSERT_EQ(classes[0].interfaces.size(), 6u);
  EXPECT_EQ(classes[0].interfaces[5].interfaceId, IID_IQelReceptorSoundStream);
  EXPECT_EQ(classes[1].interfaces.size(), 4u);
  // An AU instance carries a SoundFormat after its header, while the next class keeps nothing
  // beyond the header. New instance fields change these sizes.
  EXPECT_EQ(classes[0].instanceSize, static_cast<int32_t>(sizeof(InstanceHeader) + sizeof(SoundFormat)));
  EXPECT_EQ(classes[1].instanceSize, static_cast<int32_t>(sizeof(InstanceHeader)));
}

TEST_F(ModuleHostTest, RegistryHoldsWhatTheClassesRegistered) {
  bool found = false;
  std::vector<DictValue> agent = Entry(AuClassId, IID_IQelAgent, &found);
  ASSERT_TRUE(found);
  const DictValue* name = Value(agent, "Name");
  ASSERT_NE(name, nullptr);
  // The string is built from every stored byte, so a terminating zero kept in the value would make
  // the comparison fail.
  EXPECT_EQ(std::string(name->bytes.begin(), name->bytes.end()), "Sun AU Sound");
  const DictValue* format = Value(agent, "Format");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(std::string(format->bytes.begin(), format->bytes.end()), "kQelCfFormat_AU");

  std::vector<DictValue> ulaw = Entry(UlawClassId, IID_IQelSoundDecompress, &found);
  ASSERT_TRUE(found);
  const DictValue* id = Value(ulaw, "CompressorID");
  ASSERT_NE(id, nullptr);
  int32_t code = 0;
  std::memcpy(&code, id->bytes.data(), 4);
  EXPECT_EQ(code, 1);

  // The entry exists but holds no values, so both the empty list and found are checked.
  EXPECT_TRUE(Entry(AuFileEnumClassId, IID_IQelHxSupportFileEnumerator, &found).empty());
  EXPECT_TRUE(found);
  Entry(minihost::AlawClassId, IID_IQelSoundDecompress, &found);
  EXPECT_TRUE(found);  // the host's own compressor beside the module's
}

TEST_F(ModuleHostTest, CompressorLookupsFindTheModulesCodec) {
  HostRef<IQelSoundServices> sound = Sound();
  SoundFormat f{};
  f.SampleType = AuClassId;
  ClassId id = NullId;
  // Finds the codec from encoding number 1 and the family in f.SampleType; the second lookup goes
  // the other way, from class to number.
  ASSERT_EQ(sound->LookupCompressorId(0, 1, &f, &id), kOk);
  EXPECT_EQ(id, UlawClassId);
  int32_t code = 0;
  ASSERT_EQ(sound->LookupCompressorCode(&UlawClassId, &AuClassId, 0, 0, &code), kOk);
  EXPECT_EQ(code, 1);
}

TEST_F(ModuleHostTest, FileLookupNamesTheModuleForItsClasses) {
  HostRef<IQelFileLookup> lookup;
  ASSERT_EQ(host.Services()->QueryInterface(&IID_IQelFileLookup, lookup.OutVoid()), kOk);
  // No length is passed with the buffer, so it has to be large enough for the module's path.
  char path[260] = {};
  ASSERT_EQ(lookup->GetFileForClass(&UlawClassId, path), kOk);
  EXPECT_EQ(std::string(path), host.ModulePath());
}

TEST_F(ModuleHostTest, SupportFileEnumeratorFindsTheSoundServicesFile) {
  HostRef<IQelHxSupportFileEnumerator> files;
  ASSERT_EQ(host.Create(AuFileEnumClassId, files.Out()), kOk);
  int32_t count = 0;
  ASSERT_EQ(files->GetFileCount(&count), kOk);
  EXPECT_EQ(count, 1);
}

TEST_F(ModuleHostTest, ModulesDecompressorDecodesThroughTheSoundServices) {
  HostRef<IQelSoundServices> sound = Sound();
  HostRef<IQelByteStream> data = MemoryStream({0xFF, 0x00, 0x80, 0x7E});
  SoundFormat f{};
  f.iDataSize = 4;
  f.iBitsPerSample = 8;
  f.iNumChannels = 1;
  f.iFrameRate = 8000;
  f.SampleType = AuClassId;
  f.Compressor = UlawClassId;
  minihost::FillDerivedFields(&f);
  HostRef<IQelByteStream> decoded;
  // The same record goes in as the source's description and comes back as the decoded one, which
  // is why the fields checked below differ from those set above: 4 coded bytes become 8 bytes of
  // 16-bit samples.
  ASSERT_EQ(sound->NewDecodingStream(&UlawClassId, &f, data.get(), 0, &f, decoded.Out()), kOk);
  EXPECT_EQ(f.iBitsPerSample, 16);
  EXPECT_EQ(f.iDataSize, 8);
  EXPECT_EQ(f.Compressor, NullId);
  const std::vector<uint8_t> got = ReadAll(decoded.get());
  ASSERT_EQ(got.size(), 8u);
  // Joins two bytes, low one first, and lets the cast restore the sign: 84 82 is 0x8284, or 33412,
  // which as 16 bits is -32124.
  auto sample = [&](size_t i) { return static_cast<int16_t>(got[2 * i] | (got[2 * i + 1] << 8)); };
  EXPECT_EQ(sample(0), 0);
  EXPECT_EQ(sample(1), -32124);
  EXPECT_EQ(sample(2), 32124);
  EXPECT_EQ(sample(3), -8);
}

TEST_F(ModuleHostTest, ModulesCompressorCodesAnExport) {
  HostRef<IQelSoundServices> sound = Sound();
  const std::vector<uint8_t> samples = {0, 0, 100, 0, 0x9C, 0xFF};  // 0, 100, -100
  HostRef<IQelByteStream> data = MemoryStream(samples);
  SoundFormat f = minihost::MakeHostPcmFormat(8000, 1, 16, 6);
  HostRef<IQelValueDict> options = Dict();
  ASSERT_EQ(options->Put(kDictId, &UlawClassId, 16, "PrefCompressor"), kOk);
  HostRef<IQelByteStream> converter;
  ASSERT_EQ(sound->NewExportConverter(&f, data.get(), &AuClassId, options.get(), &f, converter.Out()), kOk);
  EXPECT_EQ(f.Compressor, UlawClassId);
  EXPECT_EQ(f.iDataSize, 3);
  // Mu-law by hand for 100: adding the bias of 132 gives 232, which lies in the lowest segment
  // with step 13, so the code is 0x0D, inverted to 0xF2. For -100 the sign bit differs, giving
  // 0x72, and 0 gives 0xFF.
  EXPECT_EQ(ReadAll(converter.get()), (std::vector<uint8_t>{0xFF, 0xF2, 0x72}));
}

TEST_F(ModuleHostTest, InstancesGoAwayWithTheirLastObject) {
  {
    HostRef<IQelWriter> writer;
    ASSERT_EQ(host.Create(AuClassId, writer.Out()), kOk);
    EXPECT_EQ(host.Stats().liveInstances, 1);
    EXPECT_EQ(host.CanUnloadNow(), ErrStillInUse);
    // Both references share one instance, which must stay alive until the two are released at the
    // end of the scope.
    HostRef<IQelReader> reader;  // asked of the same instance, through the writer
    ASSERT_EQ(writer->QueryInterface(&IID_IQelReader, reader.OutVoid()), kOk);
    HostRef<IQelUnknown> none;
    EXPECT_EQ(writer->QueryInterface(&IID_IQelSoundCompress, none.OutVoid()), ErrNoInterface);
  }
  EXPECT_EQ(host.CanUnloadNow(), kOk);
  ExpectNoLeaks();
}

// The module carries its own C++ run-time; the new-handler it consults when the host
// refuses memory is still the process's, the one this test installs.
TEST_F(ModuleHostTest, RefusedAllocationsCallTheProcesssNewHandler) {
  HostRef<IQelWriter> writer;
  ASSERT_EQ(host.Create(AuClassId, writer.Out()), kOk);
  int refusals = 0;
  // Refuses the first two requests and grants the third. It is set after the writer exists, so
  // that creating the writer is not refused, and it captures the counter by reference so that
  // setting it back to 0 starts the refusals again.
  host.Faults().refuseAlloc = [&refusals](uint32_t) { return refusals++ < 2; };
  {
    ScopedProcessNewHandler handler;
    HostRef<IQelReader> reader;  // a new interface object on the writer's instance
    ASSERT_EQ(writer->QueryInterface(&IID_IQelReader, reader.OutVoid()), kOk);
    // One call for each refusal: the allocation is tried again after the handler returns, and the
    // third try succeeds.
    EXPECT_EQ(handler.calls(), 2);
  }
  // The handler went away with its scope, so now the first refusal is final and the query must
  // report it and leave the reference empty.
  refusals = 0;
  HostRef<IQelReader> refused;
  EXPECT_EQ(writer->QueryInterface(&IID_IQelReader, refused.OutVoid()), ErrOutOfMemory);  // no handler
  EXPECT_EQ(refused.get(), nullptr);
}

TEST_F(ModuleHostTest, ClassObjectsAreAskedOfTheModule) {
  // Its own address serves as a recognisable value that is not null, to show that a refused
  // request leaves the output untouched.
  void* out = &out;
  EXPECT_EQ(host.GetClassObject(&AuClassId, &IID_IClassFactory, &out), ErrClassUnavailable);
  EXPECT_EQ(out, &out);
  // With no module loaded there is nothing to ask, and the error differs from the module's own
  // refusal above.
  minihost::Host empty;
  EXPECT_EQ(empty.GetClassObject(&AuClassId, &IID_IClassFactory, &out), minihost::ErrNotOpen);
}

// SetUp has already loaded the module, so this is the second load, refused even for the same path.
TEST_F(ModuleHostTest, LoadsOncePerHost) { EXPECT_EQ(host.LoadModule(QEL_MODULE_PATH), ErrAlreadyOpen); }

// A plain TEST with its own host, because the fixture's SetUp would have loaded the module first.
TEST(ModuleLoadTest, MissingModuleIsReported) {
  minihost::Host host;
  EXPECT_EQ(host.LoadModule("minihost_test_no_such_module"), minihost::ErrModuleLoad);
  EXPECT_FALSE(host.LoadError().empty());
  EXPECT_FALSE(host.ModuleLoaded());
}

}  // namespace
