/*
 * One static table of encodings answers three questions: which compressor names exist, which
 * widths exist, and which row a set of options means. A name given with -e is first turned into a
 * list of compressor names, and the row is then looked for in that same table, so both ways of
 * asking end at the same rows. Searches run from the top and stop at the first match, which makes
 * the order of the rows part of the behaviour. Chosen rows are handed out as pointers into the
 * table, which lives until the program ends, so callers have nothing to free.
 */
#include "cli/export/export_encoding.h"

#include <algorithm>

#include "cli/base/usage_error.h"
#include "host/qel_ids.h"
#include "minihost/minihost.h"

const std::vector<ExportEncoding>& ExportEncodings() {
  // A lone --bits 8 gives mu-law, the writer's own 8-bit default, as sox gives for an
  // AU file; a lone --bits 16 gives 16-bit linear; a lone --compressor none keeps the
  // writer's default width of 8 bits.
  static const std::vector<ExportEncoding> rows = {
      {"ulaw", UlawClassId, 8},
      {"alaw", minihost::AlawClassId, 8},
      {"none", NullId, 8},
      {"none", NullId, 16},
      // The host's own linear codecs: a lone --bits 24 gives 24-bit linear, 32 the
      // 32-bit integers, as sox gives for an AU file.
      {"pcm24", minihost::Pcm24ClassId, 24},
      {"pcm32", minihost::Pcm32ClassId, 32},
      {"float", minihost::Float32ClassId, 32},
      {"double", minihost::Float64ClassId, 64},
  };
  return rows;
}

// The search compares text, since names holds std::string, so the two "none" rows give one entry.
std::vector<std::string> ExportCompressorNames() {
  std::vector<std::string> names;
  for (const ExportEncoding& row : ExportEncodings())
    if (std::find(names.begin(), names.end(), row.compressor) == names.end()) names.push_back(row.compressor);
  return names;
}

// Width 8 stands in three rows and 32 in two, yet the result is 8, 16, 24, 32, 64.
std::vector<int32_t> ExportBitWidths() {
  std::vector<int32_t> widths;
  for (const ExportEncoding& row : ExportEncodings())
    if (std::find(widths.begin(), widths.end(), row.bits) == widths.end()) widths.push_back(row.bits);
  return widths;
}

namespace {

struct SoxEncoding {
  const char* name;
  std::vector<std::string> compressors;  // none: AU files have no such samples
};

// The strings in each list must match the compressor names of the encoding table exactly, because
// they are the only link between the two tables. An empty list marks a name that is known but
// refused.
const std::vector<SoxEncoding>& SoxEncodings() {
  static const std::vector<SoxEncoding> rows = {
      {"signed-integer", {"none", "pcm24", "pcm32"}},
      {"unsigned-integer", {}},  // AU's linear samples are signed, 8-bit ones too
      {"floating-point", {"float", "double"}},
      {"mu-law", {"ulaw"}},
      {"u-law", {"ulaw"}},
      {"a-law", {"alaw"}},
  };
  return rows;
}

// Walks the encoding table, not the list given, so widths come in table order: signed-integer
// gives "8 or 16 or 24 or 32".
std::string WidthsOf(const std::vector<std::string>& compressors) {
  std::string text;
  for (const ExportEncoding& row : ExportEncodings())
    if (std::find(compressors.begin(), compressors.end(), row.compressor) != compressors.end())
      text += (text.empty() ? "" : " or ") + std::to_string(row.bits);
  return text;
}

std::string WidthsOf(const std::string& compressor) { return WidthsOf(std::vector<std::string>{compressor}); }

const ExportEncoding* ChooseBySoxName(int32_t bits, const std::string& compressor, const std::string& soxEncoding) {
  if (!compressor.empty())
    throw UsageError("export: -e " + soxEncoding + " and --compressor " + compressor +
                     " both name the encoding; give one of them");
  const SoxEncoding* sox = nullptr;
  for (const SoxEncoding& row : SoxEncodings())
    if (soxEncoding == row.name) sox = &row;
  if (sox == nullptr || sox->compressors.empty())
    throw UsageError("export: -e " + soxEncoding + (bits != 0 ? " and --bits " + std::to_string(bits) : "") +
                     " name no AU encoding: AU files hold signed-integer, floating-point, mu-law and a-law samples");
  // With bits 0 the first row of the family wins, so signed-integer alone means 8-bit linear. With
  // 32 it means pcm32, and floating-point with 32 passes over pcm32 and takes float.
  for (const ExportEncoding& row : ExportEncodings())
    if ((bits == 0 || row.bits == bits) &&
        std::find(sox->compressors.begin(), sox->compressors.end(), row.compressor) != sox->compressors.end())
      return &row;
  // Reached when the name is good but the width is not, as for mu-law with --bits 16.
  throw UsageError("export: --bits " + std::to_string(bits) + " and -e " + soxEncoding +
                   " cannot go together: " + soxEncoding + " writes " + WidthsOf(sox->compressors) + "-bit samples");
}

}  // namespace

// A row is kept when "list is empty" differs from held, so true selects the filled lists and false
// the empty ones.
std::vector<std::string> SoxEncodingNames(bool held) {
  std::vector<std::string> names;
  for (const SoxEncoding& row : SoxEncodings())
    if (row.compressors.empty() != held) names.push_back(row.name);
  return names;
}

const ExportEncoding* ChooseExportEncoding(int32_t bits, const std::string& compressor,
                                           const std::string& soxEncoding) {
  // This must come before the test for nothing given, or -e alone would return null and be
  // ignored.
  if (!soxEncoding.empty()) return ChooseBySoxName(bits, compressor, soxEncoding);
  if (bits == 0 && compressor.empty()) return nullptr;
  // An option left out matches any row. For example 16 with "none" passes over the 8-bit "none"
  // row, while 16 with "ulaw" matches nothing and falls through to the error.
  for (const ExportEncoding& row : ExportEncodings())
    if ((bits == 0 || row.bits == bits) && (compressor.empty() || compressor == row.compressor)) return &row;
  throw UsageError("export: --bits " + std::to_string(bits) + " and --compressor " + compressor +
                   " cannot go together: " + compressor + " writes " + WidthsOf(compressor) + "-bit samples");
}
