#!/usr/bin/env python3
"""The minihost program run as a process on damaged inputs of the formats libsndfile
reads (files cut short, made at run time by sox and ffmpeg and then cut) and on empty
inputs. One case per run:

    damaged_cases.py --program PATH [--emulator CMD] --scratch DIR --samples DIR CASE
    damaged_cases.py --list

Each case works in its own folder under the scratch folder and writes nowhere else.
Exit status 0: the case held; 1: it did not, with why on stderr; 77: the case cannot
run here (a build without libsndfile, no sox or ffmpeg), which CTest counts as skipped.
"""

import os
import re
import shutil
import struct
import subprocess
import sys

import file_cases
from file_cases import Skipped, check, read, write

file_cases.CASES.clear()
case = file_cases.case


class Run(file_cases.Run):
    def command(self, words):
        """The program without --quiet, so that its warnings are seen."""
        return self.args.emulator + [self.args.program] + words

    def run(self, words, **kw):
        result = super().run(words, **kw)
        if b"built without libsndfile" in result.stderr:
            raise Skipped()
        return result

    def peer(self, words):
        if shutil.which(words[0]) is None:
            raise Skipped()
        subprocess.run(words, cwd=self.folder, check=True, capture_output=True)


def lines_of(result):
    return result.stderr.decode(errors="replace").replace("\r\n", "\n").splitlines()


def expect_one_warning(result, name, pattern):
    """Exit 0 and one line on stderr, the program's warning about name, matching pattern."""
    lines = lines_of(result)
    check(result.returncode == 0, f"{name}: exit {result.returncode}: {lines}")
    check(len(lines) == 1, f"{name}: not one line on stderr: {lines}")
    prefix = f"minihost: {name}: warning: "
    check(lines[0].startswith(prefix), f"{name}: not the program's warning naming the input: {lines[0]!r}")
    found = re.search(pattern, lines[0][len(prefix):])
    check(found is not None, f"{name}: {pattern!r} not in {lines[0]!r}")
    return found


def expect_strict_refusal(r, name, out):
    result = r.run(["--strict", "export", name, out])
    lines = lines_of(result)
    check(result.returncode == 1, f"--strict {name}: exit {result.returncode}: {lines}")
    check(len(lines) == 1 and lines[0].startswith(f"minihost: {name}: ") and "--strict" in lines[0],
          f"--strict {name}: not one line refusing the input: {lines}")
    check(not os.path.exists(r.path(out)), f"--strict {name}: {out} was left behind")
    check(sorted(os.listdir(r.folder)) == sorted(set(os.listdir(r.folder)) - {out}), "left behind")


def whole_files(r):
    """Four seconds of stereo noise in each format, made by the peers."""
    r.peer(["sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "noise.wav", "synth", "4", "pinknoise", "vol", "0.5"])
    made = {"wav": "noise.wav"}
    for ext in ("flac", "aiff", "ogg"):
        r.peer(["sox", "noise.wav", f"noise.{ext}"])
        made[ext] = f"noise.{ext}"
    r.peer(["ffmpeg", "-v", "error", "-y", "-i", "noise.wav", "noise.mp3"])
    made["mp3"] = "noise.mp3"
    return made


# What each format's warning says of a file cut short: the frames it converts are the
# pattern's first group.
CUT_WARNINGS = {
    "wav": r"^the header gives 352800 data bytes, the file holds \d+; converting the (\d+) frames they hold$",
    "aiff": r"^the header gives 352800 data bytes, the file holds \d+; converting the (\d+) frames they hold$",
    "flac": r"^decoded (\d+) of the 88200 frames its header promises",
    "mp3": r"^decoded (\d+) of the \d+ frames its header promises; the decoder said: Xing stream size off",
    "ogg": r"^the Ogg stream ends without the page that closes it, so the file was cut short; "
           r"converting the (\d+) frames that decode$",
}


@case()
def files_cut_short_convert_what_decodes_with_one_warning(r):
    # Each format cut a tenth (or a third), half and nearly all the way through: exit 0, one
    # warning naming the input and what was missing, and the output the first frames
    # of the whole file's export (mono mu-law: a byte a frame); --strict refuses it and
    # leaves nothing.
    for ext, name in whole_files(r).items():
        whole = r.run(["export", name, "whole.ul", "--channels", "1", "--rate", "keep"])
        check(whole.returncode == 0 and whole.stderr == b"", f"{name}: the whole file: {lines_of(whole)}")
        expected = read(r.path("whole.ul"))
        size = os.path.getsize(r.path(name))
        # A tenth of the Ogg file is inside its headers, which libsndfile then refuses.
        for share in (0.3 if ext == "ogg" else 0.1, 0.5, 0.99):
            cut = f"cut.{ext}"
            write(r.path(cut), read(r.path(name))[:int(size * share)])
            result = r.run(["export", cut, "cut.ul", "--channels", "1", "--rate", "keep"])
            frames = int(expect_one_warning(result, cut, CUT_WARNINGS[ext]).group(1))
            out = read(r.path("cut.ul"))
            check(len(out) == frames, f"{cut} at {share}: {len(out)} frames written, the warning says {frames}")
            check(0 < frames < len(expected), f"{cut} at {share}: {frames} frames of {len(expected)}")
            check(out == expected[:frames], f"{cut} at {share}: the output is not what the whole file begins with")
            os.remove(r.path("cut.ul"))
            expect_strict_refusal(r, cut, "cut.ul")


@case()
def damage_inside_a_file_names_the_input(r):
    # A FLAC file whose middle is zeroed holds its last frame, so its length stands;
    # decoding stops at the damage, and the run fails naming the input, not the output.
    whole_files(r)
    data = bytearray(read(r.path("noise.flac")))
    middle = len(data) // 2
    data[middle:middle + 2000] = bytes(2000)
    write(r.path("hole.flac"), bytes(data))
    result = r.run(["export", "hole.flac", "hole.ul"])
    lines = lines_of(result)
    check(result.returncode == 1, f"exit {result.returncode}: {lines}")
    check(len(lines) == 1 and lines[0].startswith("minihost: hole.flac: decoding stopped after "),
          f"not one line naming the input: {lines}")
    check(not os.path.exists(r.path("hole.ul")), "a failed export left its output")


@case()
def streams_written_to_a_pipe_convert_without_a_warning(r):
    # A writer that sends a WAV or AIFF file down a pipe without knowing its length
    # leaves the data size open: sox with its own marks, ffmpeg with all bits set. Such
    # a file is not cut short: it exports whole, and --strict takes it.
    if shutil.which("sox") is None or shutil.which("ffmpeg") is None:
        raise Skipped()
    samples = bytes(range(256)) * 125  # 32000 bytes: 16000 frames of 16-bit mono
    raw = ["-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-c", "1", "-"]
    makers = {
        "sox.wav": ["sox"] + raw + ["-t", "wav", "-"],
        "sox.aiff": ["sox"] + raw + ["-t", "aiff", "-"],
        "ffmpeg.wav": ["ffmpeg", "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", "-", "-f", "wav", "-"],
    }
    for name, command in makers.items():
        made = subprocess.run(command, input=samples, capture_output=True, check=True)
        write(r.path(name), made.stdout)
        for words in (["export", name, "out.ul"], ["--strict", "export", name, "out.ul"]):
            result = r.run(words)
            check(result.returncode == 0 and result.stderr == b"", f"{words}: {result.returncode} {lines_of(result)}")
            check(os.path.getsize(r.path("out.ul")) == 16000, f"{words}: not 16000 frames")
            os.remove(r.path("out.ul"))


@case()
def mp3_without_a_frame_count_exports_what_decodes_without_a_warning(r):
    # Without a Xing or Info header an MP3 file's length is libsndfile's guess from its
    # size, a little off either way: no promise, so no warning; the frames that decode
    # are exported, as many as ffmpeg decodes.
    r.peer(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "noise.wav", "synth", "8", "pinknoise", "vol", "0.5"])
    r.peer(["ffmpeg", "-v", "error", "-y", "-i", "noise.wav", "-b:a", "32k", "-write_xing", "0", "plain.mp3"])
    decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", "plain.mp3", "-f", "s16le", "-"], cwd=r.folder,
                             capture_output=True, check=True).stdout
    result = r.run(["--strict", "export", "plain.mp3", "plain.ul"])
    check(result.returncode == 0 and result.stderr == b"", f"{result.returncode} {lines_of(result)}")
    check(os.path.getsize(r.path("plain.ul")) == len(decoded) // 2,
          f"{os.path.getsize(r.path('plain.ul'))} frames exported, ffmpeg decodes {len(decoded) // 2}")


def header_only_wav():
    fmt = struct.pack("<4sI2H2I2H", b"fmt ", 16, 1, 1, 8000, 16000, 2, 16)
    return b"RIFF" + struct.pack("<I", 4 + len(fmt) + 8) + b"WAVE" + fmt + b"data" + struct.pack("<I", 0)


def expect_empty_export(r, name, said):
    """An empty output and one warning; --strict refuses the input and leaves nothing."""
    expect_one_warning(r.run(["export", name, "out.ul"]), name, "^" + re.escape(said) + "$")
    check(read(r.path("out.ul")) == b"", f"{name}: the output is not empty")
    os.remove(r.path("out.ul"))
    expect_strict_refusal(r, name, "out.ul")


@case()
def empty_au_and_headerless_inputs_warn_and_strict_refuses_them(r):
    # Headerless mu-law of no bytes, and an AU header of open size with nothing after it.
    write(r.path("empty.ul"), b"")
    write(r.path("header.au"), struct.pack(">6I", 0x2E736E64, 24, 0xFFFFFFFF, 1, 8000, 1))
    for name in ("empty.ul", "header.au"):
        expect_empty_export(r, name, "holds no sound: 0 bytes of data")


@case()
def empty_wav_inputs_warn_or_are_refused(r):
    # A WAV header with no data exports as an empty AU input does; a .wav of no bytes
    # has no header to say what sound it is, and is refused, as the peers refuse it.
    write(r.path("header.wav"), header_only_wav())
    expect_empty_export(r, "header.wav", "holds no sound: 0 frames")
    write(r.path("empty.wav"), b"")
    result = r.run(["export", "empty.wav", "out.ul"])
    lines = lines_of(result)
    check(result.returncode == 1 and len(lines) == 1 and lines[0].startswith("minihost: empty.wav: the file is empty"),
          f"empty.wav: {result.returncode} {lines}")
    check(not os.path.exists(r.path("out.ul")), "empty.wav: an output was left")


if __name__ == "__main__":
    sys.exit(file_cases.main(Run))
