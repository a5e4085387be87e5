/* Compares the samples of two sound files, so that the whole-run benchmark can check
 * that two tools did the same conversion before it times them. Each file is read as
 * 16-bit samples through libsndfile; a headerless file is named as
 * raw:CHANNELS:RATE:PATH (16-bit little-endian). Prints one line:
 *
 *   frames=A/B channels=A/B differing=N max_abs=M max_ulaw_steps=S snr_db=X
 *
 * max_ulaw_steps is the largest distance between the two samples counted in mu-law
 * reconstruction levels (0 when equal, 1 for neighbouring codes): encoders that round
 * differently at a decision threshold differ by one level. snr_db compares the
 * second file with the first; it is "inf" when they agree.
 *
 *   sample_diff A B
 * Exit status 0 when every sample agrees and the lengths match, 1 when not, 2 on error.
 */
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kBlockFrames = 16384, kMaxChannels = 8 };

static SNDFILE* OpenSound(const char* name, SF_INFO* info) {
  memset(info, 0, sizeof *info);
  if (strncmp(name, "raw:", 4) == 0) {
    int channels = 0, rate = 0, used = 0;
    if (sscanf(name + 4, "%d:%d:%n", &channels, &rate, &used) != 2 || used == 0) return NULL;
    info->channels = channels;
    info->samplerate = rate;
    info->format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    return sf_open(name + 4 + used, SFM_READ, info);
  }
  return sf_open(name, SFM_READ, info);
}

/* The 256 mu-law reconstruction values, ordered: level 0 is -32124, level 255 +32124
 * (zero appears twice, as the codes 0x7F and 0xFF do). */
static int g_levels[256];

static void BuildLevels(void) {
  int n = 0;
  for (int exponent = 7; exponent >= 0; --exponent)
    for (int mantissa = 15; mantissa >= 0; --mantissa) g_levels[n++] = -(((2 * mantissa + 33) << exponent) - 33) * 4;
  for (int exponent = 0; exponent <= 7; ++exponent)
    for (int mantissa = 0; mantissa <= 15; ++mantissa) g_levels[n++] = (((2 * mantissa + 33) << exponent) - 33) * 4;
}

/* The level nearest to v (the lowest of equal ones). */
static int LevelOf(int v) {
  int lo = 0, hi = 255;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (g_levels[mid] < v)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0 && abs(g_levels[lo - 1] - v) <= abs(g_levels[lo] - v)) --lo;
  return lo;
}

static int LevelDistance(int a, int b) {
  int la = LevelOf(a), lb = LevelOf(b);
  /* The two zero levels count as one. */
  if (g_levels[la] == 0 && g_levels[lb] == 0) return 0;
  int d = la > lb ? la - lb : lb - la;
  if ((la < 128) != (lb < 128)) --d; /* the step across zero passes both zero levels */
  return d;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sample_diff A B   (raw:CHANNELS:RATE:PATH for 16-bit little-endian raw)\n");
    return 2;
  }
  SF_INFO ia, ib;
  SNDFILE* a = OpenSound(argv[1], &ia);
  if (a == NULL) {
    fprintf(stderr, "sample_diff: %s: %s\n", argv[1], sf_strerror(NULL));
    return 2;
  }
  SNDFILE* b = OpenSound(argv[2], &ib);
  if (b == NULL) {
    fprintf(stderr, "sample_diff: %s: %s\n", argv[2], sf_strerror(NULL));
    return 2;
  }
  if (ia.channels > kMaxChannels || ib.channels > kMaxChannels) {
    fprintf(stderr, "sample_diff: more than %d channels\n", kMaxChannels);
    return 2;
  }
  BuildLevels();
  /* Samples are compared in order, whatever the channel counts. */
  static short ba[kBlockFrames * kMaxChannels], bb[kBlockFrames * kMaxChannels];
  long long differing = 0;
  int maxAbs = 0, maxSteps = 0;
  double signal = 0, noise = 0;
  sf_count_t na, nb;
  for (;;) {
    na = sf_read_short(a, ba, kBlockFrames);
    nb = sf_read_short(b, bb, kBlockFrames);
    const sf_count_t n = na < nb ? na : nb;
    for (sf_count_t i = 0; i < n; ++i) {
      const int d = ba[i] - bb[i];
      signal += (double)ba[i] * ba[i];
      noise += (double)d * d;
      if (d != 0) {
        ++differing;
        if (abs(d) > maxAbs) maxAbs = abs(d);
        const int steps = LevelDistance(ba[i], bb[i]);
        if (steps > maxSteps) maxSteps = steps;
      }
    }
    if (na < kBlockFrames || nb < kBlockFrames) break;
  }
  const int sameLength = (ia.frames == ib.frames) && (ia.channels == ib.channels) && na == nb;
  printf("frames=%lld/%lld channels=%d/%d differing=%lld max_abs=%d max_ulaw_steps=%d snr_db=", (long long)ia.frames,
         (long long)ib.frames, ia.channels, ib.channels, differing, maxAbs, maxSteps);
  if (noise == 0)
    printf("inf\n");
  else
    printf("%.1f\n", 10 * log10(signal / noise));
  sf_close(a);
  sf_close(b);
  return sameLength && differing == 0 ? 0 : 1;
}
