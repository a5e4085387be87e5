// An export into a target that takes less than it is given in each Write: the writer
// offers the rest again, so the file comes out whole; a target that takes nothing at
// all ends the export with a failure instead of a short file reported as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/host_ref.h"
#include "minihost/minihost.h"
#include "tests/support/byte_stream_double.h"
#include "tests/support/host_books.h"

namespace {

const std::string kUlawFile = std::string(QEL_SAMPLES_DIR) + "/tone_ulaw_8k.au";

class SlowTarget : public testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    ASSERT_EQ(host_.LoadModule(QEL_MODULE_PATH), kOk) << host_.LoadError();
    before_ = host_.Stats();
  }
  void TearDown() override { EXPECT_EQ(books::Unbalanced(host_, before_), ""); }

  // The mu-law file exported with options16 (linear 16-bit) or the defaults into target.
  QelResult Export(bool options16, IQelByteStream* target) {
    HostRef<IQelWriter> writer;
    if (QelResult r = host_.Create(AuClassId, writer.Out())) return r;
    if (options16) {
      HostRef<IQelValueDict> options;
      if (QelResult r = writer->GetExportOptions(options.Out())) return r;
      const int32_t bits = 16;
      if (QelResult r = options->Put(kDictInteger, &bits, 4, "PrefBitsSample")) return r;
      if (QelResult r = options->Put(kDictId, &NullId, 16, "PrefCompressor")) return r;
    }
    HostRef<IQelReader> source;
    if (QelResult r = host_.Create(AuClassId, source.Out())) return r;
    HostRef<IQelMediaItem> item;
    if (QelResult r = host_.NewItemForPath(kUlawFile, item.Out())) return r;
    if (QelResult r = source->SetMediaItem(item.get())) return r;
    if (QelResult r = writer->SetSource(source.get())) return r;
    return writer->WriteToStream(target);
  }

  std::vector<uint8_t> ExportToMemory(bool options16, uint32_t writeLimit) {
    host_.Faults().writeLimit = writeLimit;
    HostRef<IQelByteStream> target;
    EXPECT_EQ(host_.NewMemoryStream(target.Out()), kOk);
    EXPECT_EQ(Export(options16, target.get()), kOk) << "write limit " << writeLimit;
    host_.Faults().writeLimit = 0;
    return *minihost::Host::MemoryStreamBytes(target.get());
  }

  minihost::Host host_;
  minihost::HostStats before_;
};

TEST_P(SlowTarget, FileComesOutWhole) {
  for (bool options16 : {false, true}) {
    SCOPED_TRACE(options16 ? "16-bit" : "default options");
    const std::vector<uint8_t> whole = ExportToMemory(options16, 0);
    ASSERT_GT(whole.size(), 24u);
    EXPECT_EQ(ExportToMemory(options16, GetParam()), whole);
  }
}

INSTANTIATE_TEST_SUITE_P(WriteLimits, SlowTarget, testing::Values(1u, 3u, 7u, 1000u, 4095u));

TEST(SlowTargetEnd, TargetThatTakesNothingEndsTheExport) {
  minihost::Host host;
  ASSERT_EQ(host.LoadModule(QEL_MODULE_PATH), kOk) << host.LoadError();
  const minihost::HostStats before = host.Stats();
  ByteStreamDouble target;
  for (int i = 0; i < 100; ++i) target.writeScript.push_back(ByteStreamDouble::Accept(0));
  {
    HostRef<IQelWriter> writer;
    ASSERT_EQ(host.Create(AuClassId, writer.Out()), kOk);
    HostRef<IQelReader> source;
    ASSERT_EQ(host.Create(AuClassId, source.Out()), kOk);
    HostRef<IQelMediaItem> item;
    ASSERT_EQ(host.NewItemForPath(kUlawFile, item.Out()), kOk);
    ASSERT_EQ(source->SetMediaItem(item.get()), kOk);
    ASSERT_EQ(writer->SetSource(source.get()), kOk);
    EXPECT_EQ(writer->WriteToStream(&target), ErrEndOfData);
  }
  EXPECT_TRUE(target.written.empty());
  // A few offers of the first header word, not the hundred the target would refuse.
  EXPECT_LT(target.writeRequests.size(), 100u);
  EXPECT_TRUE(target.Balanced());
  EXPECT_EQ(books::Unbalanced(host, before), "");
}

}  // namespace
