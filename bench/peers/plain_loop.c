/* The plain libsndfile loop the whole-run benchmark measures against: open the input,
 * open the output in the named form, copy 16-bit samples in 64 KiB blocks. Nothing
 * else: no checks beyond libsndfile's own, no progress, no conversion of rate or
 * channels. It is the practical limit for a tool built on libsndfile.
 *
 *   plain_loop IN OUT raw16|wav16|au16|au-ulaw
 */
#include <sndfile.h>
#include <stdio.h>
#include <string.h>

enum { kBlockBytes = 64 * 1024, kBlockSamples = kBlockBytes / 2 };

static int OutputFormat(const char* name) {
  if (strcmp(name, "raw16") == 0) return SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  if (strcmp(name, "wav16") == 0) return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (strcmp(name, "au16") == 0) return SF_FORMAT_AU | SF_FORMAT_PCM_16;
  if (strcmp(name, "au-ulaw") == 0) return SF_FORMAT_AU | SF_FORMAT_ULAW;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4 || OutputFormat(argv[3]) == 0) {
    fprintf(stderr, "usage: plain_loop IN OUT raw16|wav16|au16|au-ulaw\n");
    return 2;
  }
  SF_INFO inInfo;
  memset(&inInfo, 0, sizeof inInfo);
  SNDFILE* in = sf_open(argv[1], SFM_READ, &inInfo);
  if (in == NULL) {
    fprintf(stderr, "plain_loop: %s: %s\n", argv[1], sf_strerror(NULL));
    return 1;
  }
  SF_INFO outInfo;
  memset(&outInfo, 0, sizeof outInfo);
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = inInfo.channels;
  outInfo.format = OutputFormat(argv[3]);
  SNDFILE* out = sf_open(argv[2], SFM_WRITE, &outInfo);
  if (out == NULL) {
    fprintf(stderr, "plain_loop: %s: %s\n", argv[2], sf_strerror(NULL));
    sf_close(in);
    return 1;
  }
  static short block[kBlockSamples];
  /* Whole frames only, so that every block ends on a frame. */
  const sf_count_t blockFrames = kBlockSamples / inInfo.channels;
  sf_count_t frames;
  while ((frames = sf_readf_short(in, block, blockFrames)) > 0) {
    if (sf_writef_short(out, block, frames) != frames) {
      fprintf(stderr, "plain_loop: %s: %s\n", argv[2], sf_strerror(out));
      sf_close(out);
      sf_close(in);
      return 1;
    }
  }
  sf_close(in);
  return sf_close(out) == 0 ? 0 : 1;
}
