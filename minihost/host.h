// Host: the stand-in host. It loads the module by its five exports, lists and
// registers its classes, owns the class instances, and provides every host service the
// module calls.
//
// Everything here is single-threaded, as the module requires.
//
// Ownership, everywhere: an object handed out through an out-parameter carries one
// reference for the caller; an object passed in is borrowed for the call.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "host/qel_types.h"
#include "minihost/class_description.h"
#include "minihost/fault_plan.h"
#include "minihost/host_stats.h"
#include "minihost/streams/output_container.h"

namespace minihost {

class HostContext;
class ReadableFile;

enum class FileAccess { kRead, kWrite };

class Host {
 public:
  Host();
  ~Host();  // releases what the host holds; unloads the module when DllCanUnloadNow allows
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loads the module at path, resolves its five exports, lists its classes with
  // DllGetClassInfo and has every class offering IQelRegister register with the
  // host's registrar. Once per host; a second call answers ErrAlreadyOpen. On failure
  // LoadError() says what went wrong.
  QelResult LoadModule(const std::string& path);
  const std::string& LoadError() const;
  const std::string& ModulePath() const;
  bool ModuleLoaded() const;

  const std::vector<ClassDescription>& Classes() const;
  std::vector<RegistryEntryView> RegistryEntries() const;
  // The module's DllCanUnloadNow: 0 when no interface object of it is alive.
  QelResult CanUnloadNow() const;
  // The module's DllGetClassObject, as a host that asks for class factories calls it;
  // ErrNotOpen without a module.
  QelResult GetClassObject(const ClassId* classId, const InterfaceId* iid, void** out) const;

  // A new instance of a class, of the module or of the host, and its interface iid.
  // For a module class the instance lives while interface objects built on it do.
  QelResult CreateInstance(const ClassId& classId, const InterfaceId& iid, void** out);
  template <class I>
  QelResult Create(const ClassId& classId, I** out) {
    return CreateInstance(classId, QelIid<I>::value, reinterpret_cast<void**>(out));
  }

  // The host's services (borrowed; they live as long as the host).
  IQelHostServices* Services();
  IQelAllocator* Allocator();

  // New host objects, as the services would make them.
  QelResult NewSoundServices(IQelSoundServices** out);
  QelResult NewMediaServices(IQelMediaServices** out);
  QelResult NewDict(IQelValueDict** out);
  QelResult NewItemForPath(const std::string& path, IQelMediaItem** out);
  // A media item holding size bytes at data instead of a file: opened for reading it
  // gives a stream over a copy of them; opened for writing, a new stream whose bytes
  // become the item's.
  QelResult NewMemoryItem(const void* data, size_t size, IQelMediaItem** out);
  // A media item named name whose writing stream writes into file, which the program
  // holds open (a temporary file, a device, a pipe, standard output): in sequence from
  // where it stands, never closing it. file must outlive the item's streams.
  // container: what goes into file of the AU file the module writes.
  QelResult NewItemForOpenFile(const std::string& name, std::FILE* file, IQelMediaItem** out,
                               OutputContainer container = OutputContainer::kAuFile);
  // A media item of file, which the program has open already: reading it reads that
  // file, whatever its name now names. With a header (an AU header the host made for
  // the headerless sound in file), reading it reads the header and then the file.
  // Such an item is only read.
  QelResult NewItemForFile(std::shared_ptr<ReadableFile> file, std::vector<uint8_t> header, IQelMediaItem** out);
  // errno's value for the last failed write through such an item; 0 for none or for
  // any other item.
  static int OpenFileItemError(IQelMediaItem* item);
  // The bytes of a memory item made by this host; null for any other item.
  static const std::vector<uint8_t>* MemoryItemBytes(IQelMediaItem* item);
  // A byte stream on a file, already open: kRead needs the file, kWrite creates or
  // truncates it. ErrFileNotFound or ErrFileIo when the file cannot be opened.
  QelResult OpenFileStream(const std::string& path, FileAccess access, IQelByteStream** out);
  // A byte stream for reading file, which the program has open already; opened.
  QelResult OpenFileStream(std::shared_ptr<ReadableFile> file, IQelByteStream** out);
  // A byte stream over memory, usable at once (Open and Close only mark it); empty, or
  // holding a copy of size bytes at data, positioned at 0.
  QelResult NewMemoryStream(IQelByteStream** out);
  QelResult NewMemoryStream(const void* data, size_t size, IQelByteStream** out);
  // The bytes of a memory stream made by this host; null for any other stream.
  static const std::vector<uint8_t>* MemoryStreamBytes(IQelByteStream* stream);

  FaultPlan& Faults();
  HostStats Stats() const;

  HostContext& Context();

 private:
  std::unique_ptr<HostContext> context_;
};

}  // namespace minihost
