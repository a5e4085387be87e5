/* The cheapest program that makes each conversion bench/compare times: read(2) in
 * 64 KiB blocks, one table or vector loop, write(2) in 64 KiB blocks. Input and
 * output blocks lie in step with their file positions (every block starts at a
 * multiple of 64 KiB in the file and at a page boundary in memory; the header
 * shares the first block), which is the fastest way for the system to copy them.
 * No checks beyond what finding the data needs, no progress, nothing kept: the
 * machine's limit for the conversion, which minihost is measured against.
 *
 *   limit IN OUT ulaw-raw|ulaw-wav|au16-raw|wav-ulaw|wav-au16|resample-ulaw
 *
 * ulaw-raw, ulaw-wav: a mu-law AU to 16-bit little-endian raw or WAV (256-entry table);
 * au16-raw: a 16-bit AU to 16-bit little-endian raw (byte swap);
 * wav-ulaw: a 16-bit WAV to a mu-law AU (64 KiB table, the coding minihost uses);
 * wav-au16: a 16-bit WAV to a 16-bit AU (byte swap);
 * resample-ulaw: a 16-bit stereo WAV to 8000 Hz mono mu-law AU: channels averaged,
 *   libsoxr at the quality minihost asks for (loaded only in this mode), encoded.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <soxr.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 64 * 1024, kPage = 4096 };

static _Alignas(kPage) uint8_t g_in[kBlock];
static _Alignas(kPage) uint8_t g_out[kBlock];
static int16_t g_decode[256];
static uint8_t g_encode[65536];

static void Die(const char* what, const char* path) {
  fprintf(stderr, "limit: %s: %s\n", path, what);
  exit(1);
}

/* ------------------------------------------------------------------ coding tables */

/* The coding minihost's codec uses: biased magnitude, its top bit gives the segment. */
static int32_t EncodeRule(int32_t sample) {
  const int32_t sign = sample < 0 ? 0x80 : 0;
  int32_t magnitude = sample < 0 ? -sample : sample;
  if (magnitude > 32635) magnitude = 32635;
  const int32_t biased = magnitude + 132;
  int32_t exponent = 7;
  while (exponent > 0 && !(biased & (0x80 << exponent))) --exponent;
  const int32_t mantissa = (biased >> (exponent + 3)) & 0x0F;
  const int32_t code = ~(sign | exponent << 4 | mantissa) & 0xFF;
  return code == 0 ? 0x02 : code; /* the all-zero byte is never produced */
}

static void MakeTables(void) {
  for (int c = 0; c < 256; ++c) {
    const int u = ~c & 0xFF;
    const int exponent = (u >> 4) & 7;
    const int magnitude = ((((u & 0x0F) << 3) + 132) << exponent) - 132;
    g_decode[c] = (int16_t)((u & 0x80) ? -magnitude : magnitude);
  }
  for (int s = -32768; s < 32768; ++s) g_encode[(uint16_t)s] = (uint8_t)EncodeRule(s);
}

/* ------------------------------------------------------------------ input */

typedef struct {
  int fd;
  const char* path;
  int64_t position;  /* file position of g_in[0] */
  int64_t dataStart; /* first and end byte of the sound data in the file */
  int64_t dataEnd;
  int channels;
  int rate;
} Input;

static uint32_t Big32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
static uint32_t Little32(const uint8_t* p) { return (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0]; }

/* Reads the block at in->position into g_in; returns the bytes of data in it and
 * where they start. */
static size_t ReadBlock(Input* in, size_t* start) {
  ssize_t got = 0;
  while (got < kBlock) {
    const ssize_t n = read(in->fd, g_in + got, kBlock - got);
    if (n < 0) Die("read failed", in->path);
    if (n == 0) break;
    got += n;
  }
  const int64_t begin = in->position < in->dataStart ? in->dataStart : in->position;
  int64_t end = in->position + got;
  if (end > in->dataEnd) end = in->dataEnd;
  in->position += got;
  *start = (size_t)(begin - (in->position - got));
  return end > begin ? (size_t)(end - begin) : 0;
}

static void OpenInput(Input* in, const char* path, int wav) {
  in->path = path;
  in->fd = open(path, O_RDONLY);
  if (in->fd < 0) Die("cannot open", path);
  in->position = 0;
  const int64_t size = lseek(in->fd, 0, SEEK_END);
  lseek(in->fd, 0, SEEK_SET);
  uint8_t h[4096];
  const ssize_t n = pread(in->fd, h, sizeof h, 0);
  if (n < 12) Die("too short", path);
  if (!wav) {
    if (memcmp(h, ".snd", 4) != 0) Die("not an AU file", path);
    in->dataStart = Big32(h + 4);
    const uint32_t bytes = Big32(h + 8);
    in->dataEnd = bytes == 0xFFFFFFFFu || in->dataStart + bytes > size ? size : in->dataStart + bytes;
    in->rate = (int)Big32(h + 16);
    in->channels = (int)Big32(h + 20);
    return;
  }
  if (memcmp(h, "RIFF", 4) != 0 || memcmp(h + 8, "WAVE", 4) != 0) Die("not a WAV file", path);
  for (ssize_t at = 12; at + 8 <= n;) {
    const uint32_t len = Little32(h + at + 4);
    if (memcmp(h + at, "fmt ", 4) == 0 && at + 16 <= n) {
      in->channels = h[at + 10] | h[at + 11] << 8;
      in->rate = (int)Little32(h + at + 12);
    } else if (memcmp(h + at, "data", 4) == 0) {
      in->dataStart = at + 8;
      in->dataEnd = in->dataStart + len > size ? size : in->dataStart + len;
      return;
    }
    at += 8 + len + (len & 1);
  }
  Die("no data chunk in the first 4 KiB", path);
}

/* ------------------------------------------------------------------ output */

typedef struct {
  int fd;
  const char* path;
  size_t fill; /* bytes in g_out; g_out[0] is at a multiple of kBlock in the file */
} Output;

static void WriteAll(Output* out, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(out->fd, p, n);
    if (w <= 0) Die("write failed", out->path);
    p += w;
    n -= (size_t)w;
  }
}

static void OpenOutput(Output* out, const char* path, const uint8_t* header, size_t headerBytes) {
  out->path = path;
  out->fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out->fd < 0) Die("cannot create", path);
  memcpy(g_out, header, headerBytes);
  out->fill = headerBytes;
}

/* Room for this many output bytes at g_out + fill; writes the full block first. */
static uint8_t* Room(Output* out, size_t* room) {
  if (out->fill == kBlock) {
    WriteAll(out, g_out, kBlock);
    out->fill = 0;
  }
  *room = kBlock - out->fill;
  return g_out + out->fill;
}

static void CloseOutput(Output* out) {
  WriteAll(out, g_out, out->fill);
  if (close(out->fd) != 0) Die("close failed", out->path);
}

static void Put32(uint8_t* p, uint32_t v, int big) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(big ? v >> (24 - 8 * i) : v >> (8 * i));
}

static size_t AuHeader(uint8_t* h, uint32_t encoding, int rate, int channels, uint64_t bytes) {
  memcpy(h, ".snd", 4);
  Put32(h + 4, 24, 1);
  Put32(h + 8, bytes > 0xFFFFFFFEu ? 0xFFFFFFFFu : (uint32_t)bytes, 1);
  Put32(h + 12, encoding, 1);
  Put32(h + 16, (uint32_t)rate, 1);
  Put32(h + 20, (uint32_t)channels, 1);
  return 24;
}

static size_t WavHeader(uint8_t* h, int rate, int channels, uint64_t bytes) {
  memcpy(h, "RIFF", 4);
  Put32(h + 4, (uint32_t)(36 + bytes), 0);
  memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16, 0);
  h[20] = 1, h[21] = 0, h[22] = (uint8_t)channels, h[23] = 0;
  Put32(h + 24, (uint32_t)rate, 0);
  Put32(h + 28, (uint32_t)(rate * channels * 2), 0);
  h[32] = (uint8_t)(channels * 2), h[33] = 0, h[34] = 16, h[35] = 0;
  memcpy(h + 36, "data", 4);
  Put32(h + 40, (uint32_t)bytes, 0);
  return 44;
}

/* ------------------------------------------------------------------ loops */

static void Decode(const uint8_t* src, int16_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = g_decode[src[i]];
}

static void Encode(const int16_t* src, uint8_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = g_encode[(uint16_t)src[i]];
}

static void Swap16(const uint16_t* src, uint16_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = (uint16_t)(src[i] << 8 | src[i] >> 8);
}

enum Loop { kDecode, kEncode, kSwap };

/* Every mode but resampling: input units of inBytes become output units of outBytes. */
static void Convert(Input* in, Output* out, enum Loop loop) {
  const size_t inBytes = loop == kDecode ? 1 : 2;
  const size_t outBytes = loop == kEncode ? 1 : 2;
  for (;;) {
    size_t start = 0;
    size_t n = ReadBlock(in, &start) / inBytes;
    if (n == 0 && in->position >= in->dataEnd) break;
    const uint8_t* src = g_in + start;
    while (n > 0) {
      size_t room = 0;
      uint8_t* dst = Room(out, &room);
      size_t take = room / outBytes;
      if (take > n) take = n;
      if (loop == kDecode)
        Decode(src, (int16_t*)(void*)dst, take);
      else if (loop == kEncode)
        Encode((const int16_t*)(const void*)src, dst, take);
      else
        Swap16((const uint16_t*)(const void*)src, (uint16_t*)(void*)dst, take);
      out->fill += take * outBytes;
      src += take * inBytes;
      n -= take;
    }
  }
}

/* libsoxr, opened here so that the other modes do not load it. */
#define SOXR_FUNCTION(name) __typeof__(&name) name##_ = (__typeof__(&name))dlsym(lib, #name)

static void Resample(Input* in, Output* out) {
  void* lib = dlopen("libsoxr.so.0", RTLD_NOW);
  if (lib == NULL) Die("libsoxr not found", "libsoxr.so.0");
  SOXR_FUNCTION(soxr_create);
  SOXR_FUNCTION(soxr_process);
  SOXR_FUNCTION(soxr_io_spec);
  SOXR_FUNCTION(soxr_quality_spec);
  if (!soxr_create_ || !soxr_process_ || !soxr_io_spec_ || !soxr_quality_spec_) Die("missing functions", "libsoxr");
  /* As minihost asks: 16-bit in and out, no dither, high quality. */
  soxr_io_spec_t io = soxr_io_spec_(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  soxr_quality_spec_t quality = soxr_quality_spec_(SOXR_HQ, 0);
  soxr_error_t error = NULL;
  soxr_t soxr = soxr_create_(in->rate, 8000, 1, &error, &io, &quality, NULL);
  if (soxr == NULL || error != NULL) Die(error ? error : "soxr_create failed", "libsoxr");
  static int16_t mono[kBlock / 4];
  static int16_t resampled[kBlock / 4 + 64];
  for (int last = 0; !last;) {
    size_t start = 0;
    size_t frames = ReadBlock(in, &start) / 4;
    last = frames == 0 && in->position >= in->dataEnd;
    const int16_t* s = (const int16_t*)(const void*)(g_in + start);
    for (size_t i = 0; i < frames; ++i) mono[i] = (int16_t)((s[2 * i] + s[2 * i + 1]) / 2);
    size_t used = 0;
    do {
      size_t done = 0, made = 0;
      error = soxr_process_(soxr, last ? NULL : mono + used, frames - used, &done, resampled,
                            sizeof resampled / sizeof resampled[0], &made);
      if (error != NULL) Die(error, "soxr_process");
      used += done;
      for (size_t k = 0; k < made;) {
        size_t room = 0;
        uint8_t* dst = Room(out, &room);
        size_t take = made - k < room ? made - k : room;
        Encode(resampled + k, dst, take);
        out->fill += take;
        k += take;
      }
      if (last && made == 0) break;
    } while (used < frames || last);
  }
}

int main(int argc, char** argv) {
  static const char* const kModes[] = {"ulaw-raw", "ulaw-wav", "au16-raw", "wav-ulaw", "wav-au16", "resample-ulaw"};
  int mode = -1;
  for (int i = 0; argc == 4 && i < 6; ++i)
    if (strcmp(argv[3], kModes[i]) == 0) mode = i;
  if (mode < 0) {
    fprintf(stderr, "usage: limit IN OUT ulaw-raw|ulaw-wav|au16-raw|wav-ulaw|wav-au16|resample-ulaw\n");
    return 2;
  }
  MakeTables();
  Input in;
  OpenInput(&in, argv[1], mode >= 3);
  if (in.dataStart % (mode >= 2 ? 2 * in.channels : in.channels) != 0) Die("data not on a frame boundary", argv[1]);
  const uint64_t dataBytes = (uint64_t)(in.dataEnd - in.dataStart);
  uint8_t header[64];
  size_t headerBytes = 0;
  enum Loop loop = kDecode;
  switch (mode) {
    case 0: break;
    case 1: headerBytes = WavHeader(header, in.rate, in.channels, dataBytes * 2); break;
    case 2: loop = kSwap; break;
    case 3: headerBytes = AuHeader(header, 1, in.rate, in.channels, dataBytes / 2), loop = kEncode; break;
    case 4: headerBytes = AuHeader(header, 3, in.rate, in.channels, dataBytes), loop = kSwap; break;
    case 5: headerBytes = AuHeader(header, 1, 8000, 1, 0xFFFFFFFFu); break;
  }
  Output out;
  OpenOutput(&out, argv[2], header, headerBytes);
  if (mode == 5) {
    if (in.channels != 2) Die("resample-ulaw takes stereo input", argv[1]);
    Resample(&in, &out);
  } else {
    Convert(&in, &out, loop);
  }
  CloseOutput(&out);
  close(in.fd);
  return 0;
}
