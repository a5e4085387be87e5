#!/usr/bin/env python3
"""export's --gain and --norm run as a process against sox's gain and norm on the same
inputs, made here by sox: the peak and the RMS level of each channel agree within
0.01 dB, and what a gain clips is counted as sox counts it. One case per run:

    level_cases.py --program PATH [--emulator CMD] --scratch DIR --samples DIR CASE
    level_cases.py --list

Each case works in its own folder under the scratch folder and writes nowhere else.
Exit status 0: the case held; 1: it did not, with why on stderr; 77: the case cannot
run here (a build without libsndfile or libsoxr, no sox), which CTest counts as
skipped.
"""

import array
import math
import os
import re
import shutil
import subprocess
import sys

import file_cases
from file_cases import Skipped, check

file_cases.CASES.clear()
case = file_cases.case

TOLERANCE_DB = 0.01

# Exported so that the level is not hidden by quantisation: the input's rate and
# channels, 32-bit floats.
FLOAT_OUT = ["--rate", "keep", "--channels", "keep", "--bits", "32", "-e", "floating-point"]
SOX_FLOAT_OUT = ["-b", "32", "-e", "floating-point"]


class Run(file_cases.Run):
    def command(self, words):
        """The program without --quiet, so that its warnings are seen."""
        return self.args.emulator + [self.args.program] + words

    def run(self, words, stdin=None):
        result = super().run(words, stdin=stdin)
        err = result.stderr.decode(errors="replace")
        if "built without libsndfile" in err or "needs libsoxr" in err:
            raise Skipped()
        return result

    def export(self, words, stdin=None):
        result = self.run(["export"] + words, stdin)
        check(result.returncode == 0, f"export {' '.join(words)}: {result.returncode} {result.stderr!r}")
        return result

    def sox(self, words):
        """sox's run; its stderr, where it warns of clipping."""
        if shutil.which("sox") is None:
            raise Skipped()
        return subprocess.run(["sox"] + words, cwd=self.folder, check=True, capture_output=True).stderr.decode()

    def channels(self, name):
        """The file's samples as floats at full scale, one list per channel, as sox decodes
        them."""
        count = int(subprocess.run(["soxi", "-c", name], cwd=self.folder, check=True,
                                   capture_output=True).stdout)
        raw = subprocess.run(["sox", name, "-t", "f32", "-"], cwd=self.folder, check=True,
                             capture_output=True).stdout
        samples = array.array("f", raw)
        if sys.byteorder != "little":
            samples.byteswap()
        return [samples[c::count] for c in range(count)]


def db(value):
    return 20 * math.log10(value) if value > 0 else -math.inf


def levels(channel):
    """The peak and the RMS level of one channel, in dBFS."""
    peak = max(abs(x) for x in channel)
    rms = math.sqrt(sum(x * x for x in channel) / len(channel))
    return db(peak), db(rms)


def expect_levels_agree(r, ours, theirs):
    a = r.channels(ours)
    b = r.channels(theirs)
    check(len(a) == len(b), f"{ours}: {len(a)} channels, sox's {len(b)}")
    for c, (x, y) in enumerate(zip(a, b)):
        check(len(x) == len(y), f"{ours}: {len(x)} frames, sox's {len(y)}")
        for what, mine, sox in zip(("peak", "RMS"), levels(x), levels(y)):
            check(abs(mine - sox) <= TOLERANCE_DB,
                  f"{ours}: channel {c}'s {what} is {mine:.4f} dBFS, sox's {sox:.4f}")


def quiet_mono(r):
    """Half a second of two tones, 16-bit mono, in an AU file (which every build reads)."""
    r.sox(["-n", "-r", "8000", "-b", "16", "quiet16.au", "synth", "0.5", "sine", "440", "sine", "1250", "remix",
           "1-2", "vol", "0.16"])
    return "quiet16.au"


def stereo(r):
    """Stereo whose channels peak apart (-9 and -14 dBFS) and at other times, so that
    the mono mix's peak is neither's."""
    r.sox(["-n", "-r", "16000", "-b", "16", "stereo.au", "synth", "0.5", "sine", "300", "sine", "710", "vol",
           "0.35"])
    r.sox(["stereo.au", "stereo_apart.au", "remix", "1v1", "2v0.56"])
    return "stereo_apart.au"


@case()
def gain_6_raises_a_quiet_file_as_sox_gain_6(r):
    src = quiet_mono(r)
    r.export([src, "ours.wav", "--gain", "6"] + FLOAT_OUT)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "gain", "6"])
    expect_levels_agree(r, "ours.wav", "sox.wav")
    # The level moved: a gain that did nothing would agree with the input too.
    check(levels(r.channels("ours.wav")[0])[0] - levels(r.channels(src)[0])[0] > 5.99, "the peak rose < 6 dB")


@case()
def negative_gain_lowers_24_bit_output_as_sox_gain(r):
    src = quiet_mono(r)
    r.export([src, "ours.wav", "--rate", "keep", "--channels", "keep", "--bits", "24", "--gain", "-7.5"])
    r.sox([src, "-b", "24", "sox.wav", "gain", "-7.5"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_makes_the_peak_full_scale_as_sox_norm(r):
    src = quiet_mono(r)
    r.export([src, "ours.wav", "--norm"] + FLOAT_OUT)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "norm"])
    expect_levels_agree(r, "ours.wav", "sox.wav")
    check(abs(levels(r.channels("ours.wav")[0])[0]) <= 0.001, "the peak is not 0 dBFS")


@case()
def norm_minus_3_makes_the_peak_minus_3_dbfs_as_sox_norm_minus_3(r):
    src = quiet_mono(r)
    r.export([src, "ours.wav", "--norm=-3"] + FLOAT_OUT)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "norm", "-3"])
    expect_levels_agree(r, "ours.wav", "sox.wav")
    # 16-bit output: the same level, within the width's step.
    r.export([src, "ours16.wav", "--rate", "keep", "--channels", "keep", "--bits", "16", "-e",
              "signed-integer", "--norm=-3"])
    expect_levels_agree(r, "ours16.wav", "sox.wav")


@case()
def norm_of_stereo_scales_both_channels_by_the_louder_one(r):
    src = stereo(r)
    r.export([src, "ours.wav", "--norm=-1"] + FLOAT_OUT)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "norm", "-1"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_takes_the_peak_after_the_channels_are_mixed(r):
    src = stereo(r)
    r.export([src, "ours.wav", "--rate", "keep", "--channels", "1", "--bits", "32", "-e", "floating-point",
              "--norm=-3"])
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "channels", "1", "norm", "-3"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_takes_the_peak_after_the_rate_is_converted(r):
    # A tone above the new rate's band: the resampler takes it out, and the peak
    # with it.
    r.sox(["-n", "-r", "44100", "-b", "16", "wide.au", "synth", "0.5", "sine", "1000", "sine", "6000",
           "remix", "1-2", "vol", "0.3"])
    r.export(["wide.au", "ours.wav", "--rate", "8000", "--channels", "keep", "--bits", "32", "-e",
              "floating-point", "--norm=-3"])
    r.sox(["wide.au"] + SOX_FLOAT_OUT + ["sox.wav", "rate", "-v", "8000", "norm", "-3"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_of_mu_law_input_reads_the_coded_sound_twice(r):
    src = quiet_mono(r)
    r.sox([src, "-e", "mu-law", "quiet.au"])
    r.export(["quiet.au", "ours.wav", "--norm=-2"] + FLOAT_OUT)
    r.sox(["quiet.au"] + SOX_FLOAT_OUT + ["sox.wav", "norm", "-2"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_from_standard_input_reads_its_copy_twice(r):
    src = quiet_mono(r)
    with open(r.path(src), "rb") as f:
        data = f.read()
    r.export(["-", "ours.wav", "--norm=-3"] + FLOAT_OUT, stdin=data)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "norm", "-3"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def norm_of_headerless_standard_input_reads_it_twice(r):
    src = quiet_mono(r)
    r.sox([src, "-t", "s16", "quiet.raw"])
    with open(r.path("quiet.raw"), "rb") as f:
        data = f.read()
    r.export(["-", "ours.wav", "--input", "s16le,8000,1", "--norm=-3"] + FLOAT_OUT, stdin=data)
    r.sox([src] + SOX_FLOAT_OUT + ["sox.wav", "norm", "-3"])
    expect_levels_agree(r, "ours.wav", "sox.wav")


@case()
def clipping_gain_is_counted_as_sox_counts_it(r):
    src = quiet_mono(r)
    result = r.export([src, "ours.wav", "--rate", "keep", "--channels", "keep", "--bits", "16", "-e",
                       "signed-integer", "--gain", "20"])
    said = r.sox(["-V2", src, "-b", "16", "sox.wav", "gain", "20"])
    theirs = re.search(r"gain clipped (\d+) samples", said)
    check(theirs is not None, f"sox gave no clip count: {said!r}")
    err = result.stderr.decode(errors="replace").replace("\r\n", "\n")
    ours = re.search(r"^minihost: quiet16.au: warning: (\d+) samples clipped$", err, re.MULTILINE)
    check(ours is not None, f"no clip warning: {err!r}")
    check(ours.group(1) == theirs.group(1), f"{ours.group(1)} samples clipped, sox {theirs.group(1)}")
    expect_levels_agree(r, "ours.wav", "sox.wav")
    # A float output keeps what passes full scale, and clips nothing.
    result = r.export([src, "float.wav", "--gain", "20"] + FLOAT_OUT)
    check("clipped" not in result.stderr.decode(errors="replace"), "a float output was said to clip")


@case()
def norm_to_full_scale_clips_nothing_at_integer_widths(r):
    # At 24 and 32 bits a float's rounding is as large as a step: the peak made the
    # largest sample must not round past it.
    src = stereo(r)
    for bits in ("16", "24", "32"):
        for rate in ("keep", "44100"):
            try:
                result = r.export([src, "ours.wav", "--rate", rate, "--channels", "keep", "--bits", bits, "-e",
                                   "signed-integer", "--norm"])
            except Skipped:
                continue  # no rate conversion in this build
            said = result.stderr.decode(errors="replace")
            check("clipped" not in said, f"--norm at {bits} bits, rate {rate}: {said!r}")
            peak = max(max(abs(x) for x in c) for c in r.channels("ours.wav"))
            check(peak >= 32767 / 32768 - 1e-9, f"{bits} bits, rate {rate}: the peak is {peak}, short of full scale")


@case()
def gain_and_norm_together_are_refused(r):
    src = quiet_mono(r)
    result = r.run(["export", src, "out.wav", "--gain", "3", "--norm"])
    check(result.returncode == 2, f"exit {result.returncode}")
    check(b"--gain and --norm" in result.stderr, f"{result.stderr!r}")
    check(not os.path.exists(r.path("out.wav")), "an output was made")
    for bad in (["--gain", "loud"], ["--gain", "250"], ["--norm=-3dB"]):
        result = r.run(["export", src, "out.wav"] + bad)
        check(result.returncode == 2 and b"is not a level" in result.stderr, f"{bad}: {result.stderr!r}")
    # --norm takes no word after it: the next word is still the output.
    r.export([src, "--norm", "after.wav"])
    check(os.path.exists(r.path("after.wav")), "--norm took the output's name")


if __name__ == "__main__":
    sys.exit(file_cases.main(Run))
