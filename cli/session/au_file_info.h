// What `info` tells of an AU file: the header's words as the file holds them, its
// annotation, how much of the data the file really has, what the module's parser made
// of the header and whether this host decodes the encoding. Gathered for any file
// with an AU header, whatever its encoding and however short its data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "host/sound_format.h"
#include "minihost/format/au_file_format.h"

class Session;

// A field where the module's parse and the file's word disagree.
struct ParsedDifference {
  const char* field;  // "data_size", as the JSON keys name it
  int64_t file;       // the word, unsigned
  int64_t parsed;     // the module's record field
};

struct AuFileInfo {
  std::string path;
  int64_t fileSize = 0;  // bytes the file holds
  minihost::AuHeaderWords header;
  bool unknownSize = false;         // the size word has all bits set: the data runs to the end
  std::vector<uint8_t> annotation;  // the bytes from the header's end to the data (as many as the file has)
  int64_t annotationSize = 0;       // the bytes the header sets aside for them
  int64_t dataBytes = 0;            // data bytes the header describes (to the end, for an unknown size)
  int64_t missingBytes = 0;         // of those, the bytes past the file's end
  double bitsPerSample = 0;         // from the encoding; 0 where unknown
  int64_t frames = -1;              // -1 where the encoding's width or the channels leave it open
  double duration = -1;             // seconds; -1 where unknown
  QelResult parseResult = kOk;      // the module's ParseHeader
  SoundFormat parsed{};             // its record, when it parsed
  std::vector<ParsedDifference> differences;
  bool decoded = false;        // this host decodes the encoding
  std::string compressor;      // the compressor the module named, if any
  int64_t uncountedBytes = 0;  // bytes after the header that a data size of 0 leaves out
  std::string importProblem;   // why import refuses the file (import's own checks); empty: it imports
};

// Throws CommandError for a file that cannot be read, is shorter than a header or
// does not begin with the AU magic.
AuFileInfo ReadAuFileInfo(Session& session, const std::string& path);

// The annotation as text when it is printable (the zero bytes that pad it left
// out); false when it holds other bytes.
bool AnnotationText(const std::vector<uint8_t>& annotation, std::string* text);
