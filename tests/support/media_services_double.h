// MediaServicesDouble: media services whose items open as the byte stream the test
// sets, one for reading and one for writing, each with a reference of its own. An
// open of a kind the test has no stream for answers E_NOTIMPL, so that code opening
// the wrong way fails. Every open is recorded with what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class MediaServicesDouble final : public Counted<IQelMediaServices> {
 public:
  IQelByteStream* streamForReading = nullptr;  // handed out by OpenItemForReading
  IQelByteStream* streamForWriting = nullptr;  // handed out by OpenItemForWriting
  QelResult openResult = kOk;                  // answered by either open instead of its stream

  struct ReadingOpen {
    IQelMediaItem* item;
    MediaRequest request;  // as handed over
  };
  std::vector<ReadingOpen> readingOpens;
  std::vector<IQelMediaItem*> writingOpens;

  CallLog* log = nullptr;
  std::string name = "media";

  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelMediaServices>::Release();
  }
  QelResult QEL_CALL NewItemForPath(const char*, IQelMediaItem**) override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved4() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved5() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved6() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved7() override { return E_NOTIMPL; }
  QelResult QEL_CALL Reserved8() override { return E_NOTIMPL; }
  QelResult QEL_CALL OpenItemForReading(IQelMediaItem* item, const MediaRequest* request,
                                        IQelByteStream** streamOut) override {
    readingOpens.push_back({item, *request});
    return HandOut(streamForReading, streamOut);
  }
  QelResult QEL_CALL OpenItemForWriting(IQelMediaItem* item, IQelByteStream** streamOut) override {
    writingOpens.push_back(item);
    return HandOut(streamForWriting, streamOut);
  }

 private:
  QelResult HandOut(IQelByteStream* stream, IQelByteStream** streamOut) const {
    if (Failed(openResult)) return openResult;
    if (stream == nullptr) return E_NOTIMPL;
    stream->AddRef();
    *streamOut = stream;
    return kOk;
  }
};
