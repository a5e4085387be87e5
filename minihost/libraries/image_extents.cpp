/*
 * Compares the extents that a library file's headers claim with the file's real size, without
 * loading it. CheckImageExtents reads the first 64 bytes and picks the ELF or PE check by their
 * magic. Each check reads its header, makes sure the table it points to lies inside the file, and
 * then tests every row of that table. Fields are decoded byte by byte, so the host's own byte
 * order plays no part. What cannot be opened or recognised passes, which leaves the verdict to the
 * loader.
 */
#include "minihost/libraries/image_extents.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace minihost {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }  // NOLINT(cert-err33-c): a file only read
};

// The file's bytes at [offset, offset + count), as far as the file has them.
class ImageFile {
 public:
  // The size stays 0 if the file cannot be opened or measured, and Read then returns nothing.
  explicit ImageFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (file_ && std::fseek(file_.get(), 0, SEEK_END) == 0) {
      const long end = std::ftell(file_.get());
      size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
  }
  bool open() const { return file_ != nullptr; }
  uint64_t size() const { return size_; }

  // Returns fewer bytes than asked for near the end of the file, and none from the end on or when
  // reading fails. Callers compare the length with what they need before they decode a header.
  std::vector<uint8_t> Read(uint64_t offset, size_t count) const {
    std::vector<uint8_t> bytes;
    if (offset >= size_) return bytes;
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
      bytes.clear();
    return bytes;
  }

 private:
  std::unique_ptr<std::FILE, FileCloser> file_;
  uint64_t size_ = 0;
};

// Builds the number from its most significant byte down. The bytes 34 12 read as little-endian
// give 0x12, then 0x1234; as big-endian they give 0x3412. There is no bounds check here: at +
// width must lie within bytes.
uint64_t Field(const std::vector<uint8_t>& bytes, size_t at, size_t width, bool bigEndian) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    const uint64_t byte = bytes[at + (bigEndian ? i : width - 1 - i)];
    v = v << 8 | byte;
  }
  return v;
}

std::string Extent(uint64_t offset, uint64_t size) {
  return "bytes " + std::to_string(offset) + " to " + std::to_string(offset + size);
}

bool Refuse(const ImageFile& file, const std::string& what, std::string* error) {
  *error = "the file is cut short or damaged: " + what + ", but it has " + std::to_string(file.size()) + " bytes";
  return false;
}

// Subtracts instead of adding, because offset + size from a damaged header could wrap around and
// look small. The first test keeps the subtraction from going below zero. In a file of 100 bytes,
// offset 90 passes with size 10 and fails with 11.
bool Within(const ImageFile& file, uint64_t offset, uint64_t size) {
  return offset <= file.size() && size <= file.size() - offset;
}

// The class and byte order in ident decide where each field lies and how it is read: offsets and
// sizes take 8 bytes in a 64-bit file and 4 in a 32-bit one. ident needs at least six bytes, which
// the caller has tested.
bool CheckElf(const ImageFile& file, const std::vector<uint8_t>& ident, std::string* error) {
  const bool wide = ident[4] == 2;  // ELFCLASS64
  const bool big = ident[5] == 2;   // ELFDATA2MSB
  const size_t headerSize = wide ? 64 : 52;
  const std::vector<uint8_t> h = file.Read(0, headerSize);
  if (h.size() < headerSize) return Refuse(file, "its ELF header takes " + Extent(0, headerSize), error);
  const size_t word = wide ? 8 : 4;
  const uint64_t phoff = Field(h, wide ? 32 : 28, word, big);
  const uint64_t phentsize = Field(h, wide ? 54 : 42, 2, big);
  const uint64_t phnum = Field(h, wide ? 56 : 44, 2, big);
  const size_t entry = wide ? 56 : 32;
  if (phnum == 0) return true;
  // Rows are stepped by the size the file states, which may exceed the known layout. A smaller one
  // would let the field reads below run into the next row or past the table.
  if (phentsize < entry) return Refuse(file, "its program headers are " + std::to_string(phentsize) + " bytes", error);
  if (!Within(file, phoff, phentsize * phnum))
    return Refuse(file, "its program headers take " + Extent(phoff, phentsize * phnum), error);
  const std::vector<uint8_t> table = file.Read(phoff, static_cast<size_t>(phentsize * phnum));
  for (uint64_t i = 0; i < phnum; ++i) {
    const size_t at = static_cast<size_t>(i * phentsize);
    const uint64_t offset = Field(table, at + (wide ? 8 : 4), word, big);
    const uint64_t fileSize = Field(table, at + (wide ? 32 : 16), word, big);
    if (!Within(file, offset, fileSize))
      return Refuse(file, "its program header " + std::to_string(i) + " takes " + Extent(offset, fileSize), error);
  }
  return true;
}

// The four bytes at 0x3C give the offset of the PE header. The section table follows its 24 bytes
// and the optional header: with the PE header at 128 and an optional header of 240 bytes it starts
// at 392, and five sections of 40 bytes end it at 592.
bool CheckPe(const ImageFile& file, const std::vector<uint8_t>& dos, std::string* error) {
  if (dos.size() < 0x40) return Refuse(file, "its DOS header takes " + Extent(0, 0x40), error);
  const uint64_t pe = Field(dos, 0x3C, 4, false);
  const std::vector<uint8_t> coff = file.Read(pe, 24);
  if (coff.size() < 24) return Refuse(file, "its PE header takes " + Extent(pe, 24), error);
  if (coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) return true;  // the loader's to refuse
  const uint64_t sections = Field(coff, 6, 2, false);
  const uint64_t optionalSize = Field(coff, 20, 2, false);
  const uint64_t table = pe + 24 + optionalSize;
  if (!Within(file, table, sections * 40))
    return Refuse(file, "its section table takes " + Extent(table, sections * 40), error);
  const std::vector<uint8_t> rows = file.Read(table, static_cast<size_t>(sections * 40));
  for (uint64_t i = 0; i < sections; ++i) {
    const size_t at = static_cast<size_t>(i * 40);
    const uint64_t rawSize = Field(rows, at + 16, 4, false);
    const uint64_t rawOffset = Field(rows, at + 20, 4, false);
    // A section without raw data, such as one for zeroed memory, takes no room in the file, so its
    // offset is not tested.
    if (rawSize != 0 && !Within(file, rawOffset, rawSize))
      return Refuse(file, "its section " + std::to_string(i) + " takes " + Extent(rawOffset, rawSize), error);
  }
  return true;
}

}  // namespace

bool CheckImageExtents(const std::string& path, std::string* error) {
  const ImageFile file(path);
  if (!file.open()) return true;  // the loader says why it cannot be opened
  const std::vector<uint8_t> start = file.Read(0, 0x40);
  // Six bytes are asked for, not just the four of the magic, because CheckElf reads ident[4] and
  // ident[5] at once.
  if (start.size() >= 6 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F')
    return CheckElf(file, start, error);
  if (start.size() >= 2 && start[0] == 'M' && start[1] == 'Z') return CheckPe(file, start, error);
  return true;
}

}  // namespace minihost
