#!/usr/bin/env python3
"""The minihost program run as a process on batches: what a batch writes for a file, in
one process or shared by workers, is byte for byte what a run of its own, a process of
its own, writes for it, so that nothing a conversion leaves in its process (however the
process keeps it) reaches a later file. Run as file_cases.py is (the same arguments,
the same exit statuses), whose helpers it shares.
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_cases  # noqa: E402
from file_cases import SKIP, au_file, check, expect_success, read, write  # noqa: E402

file_cases.CASES.clear()
case = file_cases.case


def libraries(r):
    """The optional libraries the program was built with, as --version names them."""
    result = r.run(["--version"])
    expect_success(result)
    return {line.split()[0] for line in result.stdout.decode().splitlines()[1:] if line.strip()}


def tone(rate, seconds, frequency):
    count = int(rate * seconds)
    return [int(12000 * math.sin(2 * math.pi * frequency * n / rate)) for n in range(count)]


def wav_file(rate, samples, width):
    """Mono PCM of width bytes a sample; samples at 16-bit scale."""
    shift = 8 * (width - 2)
    data = b"".join((s << shift).to_bytes(width, "little", signed=True) for s in samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * width, width, 8 * width) + b"data" +
            struct.pack("<I", len(data)) + data)


def au_linear_file(rate, samples, width):
    shift = 8 * (width - 2)
    data = b"".join((s << shift).to_bytes(width, "big", signed=True) for s in samples)
    return au_file(width + 1, rate, 1, data)  # encodings 3 and 4: 16- and 24-bit linear


def expect_batches_as_single_runs(r, stems, extension, options):
    """Every file's output from a batch, in one process and in workers, against its
    single run's."""
    tag = "_".join(["default"] + options).replace("-", "")
    os.mkdir(r.path(tag))
    single = {}
    for stem in stems:
        out = os.path.join(tag, stem + ".au")
        expect_success(r.run(["export", stem + extension, out] + options))
        single[stem] = read(r.path(out))
    check(single["a"] == single["a_again"] == single["a_once_more"], f"{tag}: single runs of one prompt differ")
    for jobs in ("1", "3"):
        out = os.path.join(tag, "batch" + jobs)
        expect_success(r.run(["export"] + [s + extension for s in stems] + ["--out-dir", out, "--jobs", jobs] + options))
        for stem in stems:
            got = read(r.path(os.path.join(out, stem + ".au")))
            check(got == single[stem], f"{tag}, --jobs {jobs}: {stem}{extension} is not what its single run wrote")


@case()
def batch_of_several_rates_writes_what_single_runs_write(r):
    have = libraries(r)
    if "libsoxr" not in have:
        raise SystemExit(SKIP)  # nothing is resampled: the default export of these files fails
    make, extension = (wav_file, ".wav") if "libsndfile" in have else (au_linear_file, ".au")
    # Each goes to 8000 Hz. The same prompt at 16 kHz comes three times: after a file of
    # another pair of rates, and right after itself; 8000 Hz is not resampled at all;
    # 24-bit sound of the same rate is resampled at a higher quality. Every tone sounds
    # to its last sample, so that whatever of a file's end a conversion kept would show
    # in the next file's first samples.
    prompt = tone(16000, 0.25, 440)
    files = [("a", 16000, prompt, 2), ("b", 44100, tone(44100, 0.3, 523), 2), ("a_again", 16000, prompt, 2),
             ("a_once_more", 16000, prompt, 2), ("c", 8000, tone(8000, 0.2, 660), 2),
             ("a_wide", 16000, prompt, 3), ("d", 22050, tone(22050, 0.2, 700), 2), ("e", 16000, tone(16000, 0.3, 880), 2)]
    for stem, rate, samples, width in files:
        write(r.path(stem + extension), make(rate, samples, width))
    stems = [f[0] for f in files]
    # The default export, mu-law, and 16-bit samples, in which the two qualities differ.
    for options in ([], ["--bits", "16"]):
        expect_batches_as_single_runs(r, stems, extension, options)


@case(posix_only=True)
def batches_of_every_kind_convert_every_file_under_a_low_descriptor_limit(r):
    """Every kind of batch, headed and headerless inputs, import and export, in one
    process and in workers, under a limit of open files a little above what one file
    needs, with more files than the limit: whatever a conversion left open (a
    descriptor, a stream, a mapping) would use the limit up, and the later files fail."""
    import resource
    have = libraries(r)
    samples = tone(8000, 0.05, 440)
    mulaw = bytes(range(256)) * 2
    kinds = {"au": au_file(1, 8000, 1, mulaw), "ul": mulaw, "al": mulaw,
             "s16": b"".join(s.to_bytes(2, "big", signed=True) for s in samples)}
    if "libsndfile" in have:
        # Resampled where the build can, so that the resampler's library is loaded too.
        kinds["wav"] = wav_file(16000 if "libsoxr" in have else 8000, tone(16000, 0.05, 440), 2)
    # (command, the kinds of its inputs, options for every file)
    batches = [("import", ["au", "ul", "al"], []), ("import", ["s16"], ["--input", "s16be,8000,1"]),
               ("export", [k for k in kinds if k != "s16"], []), ("export", ["s16"], ["--input", "s16be,8000,1"])]
    extension = {"s16": "raw"}

    def limited(n):
        return lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (n, n))

    def name(kind, i):
        return f"{kind}{i}.{extension.get(kind, kind)}"

    # What one file needs: the least limit under which a run of one file of each batch converts.
    write(r.path(name("s16", 0)), kinds["s16"])
    for kind in kinds:
        write(r.path(name(kind, 0)), kinds[kind])
    need = 0
    for command, batch_kinds, options in batches:
        for kind in batch_kinds:
            single = os.path.join("single", f"{kind}.{'au' if command == 'export' else 'wav'}")
            os.makedirs(r.path("single"), exist_ok=True)
            for n in range(4, 64):
                if r.run([command, name(kind, 0), single] + options, preexec_fn=limited(n)).returncode == 0:
                    need = max(need, n)
                    break
            else:
                raise file_cases.Failed(f"{command} {name(kind, 0)} needs more than 63 open files")
    limit = need + 3
    count = limit + 2  # of each kind
    for kind, data in kinds.items():
        for i in range(count):
            write(r.path(name(kind, i)), data)
    for command, batch_kinds, options in batches:
        inputs = [name(kind, i) for kind in batch_kinds for i in range(count)]
        for jobs in ("1", "3"):
            out = f"{command}_{batch_kinds[0]}_j{jobs}"
            result = r.run([command] + inputs + ["--out-dir", out, "--jobs", jobs] + options,
                           preexec_fn=limited(limit))
            what = f"{command} of {len(inputs)} files, --jobs {jobs}, at most {limit} open files"
            check(result.returncode == 0, f"{what}: exit {result.returncode}: {result.stderr[-2000:]!r}")
            made = os.listdir(r.path(out))
            check(len(made) == len(inputs), f"{what}: {len(made)} outputs")
            check(all(os.path.getsize(r.path(os.path.join(out, m))) > 44 for m in made), f"{what}: an empty output")


if __name__ == "__main__":
    sys.exit(file_cases.main())
