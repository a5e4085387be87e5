#!/usr/bin/env python3
"""The minihost program run as a process on requests at and past its limits: memory
(under limits this script sets on the run itself), headers that cannot hold a sound,
inputs that are devices or not what their headers say, names that are not UTF-8.
Run as file_cases.py is, with the same arguments and exit statuses:

    limit_cases.py --program PATH [--emulator CMD] --scratch DIR --samples DIR CASE
    limit_cases.py --list

Every file, link and device node a case makes is made in its own folder under the
scratch folder; nothing outside it is written.
"""

import json
import math
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys

import file_cases
from file_cases import check, expect_failure, expect_success, read, write, au_file, linear16, tone

file_cases.CASES.clear()
case = file_cases.case


def address_space_limit(kib):
    """A preexec_fn that caps the run's address space, as `ulimit -v kib` does."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    return apply


def run_limited(r, words, kib):
    """The program run in an address space of kib KiB. A build that cannot start in it
    at all (a sanitizer's shadow memory) skips the case."""
    control = r.run(["--version"], preexec_fn=address_space_limit(kib))
    if control.returncode != 0:
        raise SystemExit(file_cases.SKIP)
    return r.run(words, preexec_fn=address_space_limit(kib))


@case(posix_only=True)
def failed_allocations_in_the_host_end_with_a_message(r):
    # Under 50 MB, a plain export runs; one of 1024 channels, whose buffers (the tone
    # dithered at 1024 channels) or resampler (a sound of 1024 channels resampled) do
    # not fit, fails with exit 75 (the machine's failure) and one line, and leaves nothing behind: the failed
    # allocation in a host service is answered to the module as ErrOutOfMemory, not
    # thrown through it (which ended the process by SIGABRT with nothing said).
    limit = 50000
    expect_success(run_limited(r, ["export", tone(r), "plain.au", "--compressor", "none", "--bits", "8"], limit))
    write(r.path("wide.au"), au_file(2, 8000, 1024, linear8(4, 1024)))
    for source, extra in ((tone(r), ["--dither"]), (r.path("wide.au"), ["--rate", "8001"])):
        words = ["export", source, "out.au", "--channels", "1024", "--compressor", "none", "--bits", "8"] + extra
        result = run_limited(r, words, limit)
        expect_failure(result, source, ["out of memory", "ErrOutOfMemory"], status=75)
        check(r.leftovers(["plain.au", "wide.au"]) == [], f"{extra} left {r.leftovers(['plain.au', 'wide.au'])}")


@case(posix_only=True)
def every_address_space_limit_ends_in_success_or_one_line(r):
    # A default export that resamples, run from 10 MB to 32 MB of address space, where
    # the libraries load or fail to, and libsoxr, which does not check its allocations,
    # crashed: each run converts or fails with one line and exit 75 (memory ran short,
    # which a retry elsewhere may mend), and leaves nothing behind.
    sweep = r.sample("sweep_stereo_44k.wav")
    run_limited(r, ["--version"], 64 << 10)  # skips a build that cannot run under a limit
    outcomes = set()
    for kib in list(range(10000, 12000, 64)) + list(range(12000, 32000, 1000)):
        result = r.run(["export", sweep, "out.au"], preexec_fn=address_space_limit(kib))
        if result.returncode == 75:
            check(result.stderr.count(b"\n") == 1, f"{kib} KiB: {result.stderr!r}")
        else:
            check(result.returncode == 0, f"{kib} KiB: exit status {result.returncode}, stderr {result.stderr!r}")
        outcomes.add(result.returncode)
        check(set(os.listdir(r.folder)) <= {"out.au"}, f"{kib} KiB left {os.listdir(r.folder)}")
        if os.path.exists(r.path("out.au")):
            os.remove(r.path("out.au"))
    check(outcomes == {0, 75}, f"the sweep did not span failure and success: {outcomes}")


@case(posix_only=True)
def info_json_is_valid_for_names_that_are_not_utf8(r):
    # An AU file and a missing file, each under a name that is not UTF-8, beside a plain
    # one: the JSON parses as strict UTF-8, each such name has its bytes in file_hex,
    # and the plain name has no file_hex.
    odd = b"tone\xff\xfe.au"
    missing = b"gone\xe9.au"
    write(os.path.join(os.fsencode(r.folder), odd), read(tone(r)))
    result = r.run(["info", "--json", tone(r), odd, missing])
    check(result.returncode == 1, f"exit status {result.returncode}, expected 1 (one file is missing)")
    entries = json.loads(result.stdout.decode("utf-8", errors="strict"))
    check([e.get("file_hex") for e in entries] == [None, "74 6F 6E 65 FF FE 2E 61 75", "67 6F 6E 65 E9 2E 61 75"],
          f"file_hex: {[e.get('file_hex') for e in entries]}")
    check(entries[1]["file"] == "tone\ufffd\ufffd.au" and entries[1]["frames"] == 8000, f"{entries[1]}")
    check(entries[2]["file"] == "gone\ufffd.au" and "error" in entries[2], f"{entries[2]}")


@case()
def a_module_cut_short_is_refused_with_a_message(r):
    # A module file cut inside its headers, inside its first segment and a quarter of
    # the way in: each refused with one line (a cut one was mapped past its end and the
    # loader's touch of it ended the run by SIGBUS); the whole copy loads.
    folder = os.path.dirname(r.args.program)
    names = [n for n in ("au_plugin.so", "au_plugin.dll") if os.path.exists(os.path.join(folder, n))]
    check(names != [], f"no module beside {r.args.program}")
    module = read(os.path.join(folder, names[0]))
    copy = r.path(names[0])
    write(copy, module)
    expect_success(r.run(["--module", copy, "classes"]))
    for size in (100, 3000, len(module) // 4):
        write(copy, module[:size])
        result = r.run(["--module", copy, "classes"])
        expect_failure(result, copy, ["cannot load the module: the file is cut short or damaged", f"{size} bytes",
                                      "ErrModuleLoad"])


def ignore_sigxfsz_and_limit_files(kib):
    """A preexec_fn: files of at most kib KiB, a write past it failing with EFBIG."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (kib * 1024, kib * 1024))
    return apply


@case(posix_only=True)
def a_device_as_headerless_input_is_read_to_its_end(r):
    # Device nodes made here, of the system's empty and endless devices. Headerless
    # sound is as long as its input: the empty one exports to a header alone, and the
    # endless one is read until the copy of it meets a file size limit (in a run, the
    # host's 2 GiB), which fails the run. Read where it is, a device has size 0, and the
    # endless one was exported as a header alone with exit 0.
    if os.geteuid() != 0:
        raise SystemExit(file_cases.SKIP)  # mknod needs root
    os.mknod(r.path("empty"), 0o600 | stat.S_IFCHR, os.makedev(1, 3))
    os.mknod(r.path("endless"), 0o600 | stat.S_IFCHR, os.makedev(1, 5))
    words = ["--input", "s16le,8000,1", "--bits", "16"]
    expect_success(r.run(["export", "empty", "empty.au"] + words))
    check(len(read(r.path("empty.au"))) == 24, "the empty device did not export to a header alone")
    result = r.run(["export", "endless", "endless.au"] + words, preexec_fn=ignore_sigxfsz_and_limit_files(1024))
    expect_failure(result, "endless", ["File too large"])
    check(r.leftovers(["empty", "endless", "empty.au"]) == [], f"left {r.leftovers(['empty', 'endless', 'empty.au'])}")


def opens_of(r, words, name):
    """How many times a run of words opens the file called name, by strace's account of
    every open the program makes."""
    log = r.path("opens.txt")
    cmd = ["strace", "-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o", log] + r.command(words)
    # The leak checker of a sanitized build does not run under a tracer.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    result = subprocess.run(cmd, cwd=r.folder, capture_output=True, timeout=120, env=env)
    expect_success(result)
    with open(log, errors="replace") as f:
        opens = sum(1 for line in f if f'"{name}"' in line)
    os.remove(log)
    return opens


@case(posix_only=True)
def every_input_is_opened_once(r):
    # The command line's look at a header, the module's reads and the host's readers all
    # read one open file: a file renamed over the input between two opens would have its
    # samples read under the other's header. Counted by strace; skipped where there is
    # none, or where this machine lets no process trace another.
    if shutil.which("strace") is None:
        raise SystemExit(file_cases.SKIP)
    if subprocess.run(["strace", "-qq", "-o", r.path("probe.txt"), "true"], capture_output=True).returncode != 0:
        raise SystemExit(file_cases.SKIP)
    os.remove(r.path("probe.txt"))
    write(r.path("in.au"), read(tone(r)))
    write(r.path("in.ul"), read(tone(r))[24:])
    write(r.path("in.raw"), linear16(range(-800, 800)))
    runs = [
        ["import", "in.au", "out.wav"],
        ["import", "in.au", "out.raw", "--mode", "data", "--receptor", "buffer"],
        ["export", "in.au", "out.au"],
        ["export", "in.au", "out.ul"],
        ["export", "in.ul", "out.au"],
        ["import", "in.ul", "out.wav"],
        ["export", "in.raw", "out.au", "--input", "s16be,8000,1"],
        ["info", "in.au"],
    ]
    if b"libsndfile" in r.run(["--version"]).stdout:
        expect_success(r.run(["import", "in.au", "in.wav"]))
        runs.append(["export", "in.wav", "out.au"])
    for words in runs:
        opens = opens_of(r, words, words[1])
        check(opens == 1, f"{' '.join(words)}: {words[1]} opened {opens} times")


@case()
def wav_header_fields_that_cannot_hold_the_sound_are_refused(r):
    # (channels, rate, samples' bytes, the field the message names)
    cases = [
        (40000, 8000, 80000 * 2, "block align (80000 bytes a frame)"),
        (2, 2147483647, 400, "byte rate (8589934588 bytes a second)"),
    ]
    for channels, rate, size, field in cases:
        write(r.path("in.au"), au_file(3, rate, channels, bytes(size)))
        result = r.run(["import", "in.au", "out.wav"])
        expect_failure(result, "out.wav", ["cannot write a WAV file", field, "does not fit"])
        check(r.leftovers(["in.au"]) == [], f"{channels} channels at {rate} Hz left {r.leftovers(['in.au'])}")
    # The largest block align the field holds is written.
    write(r.path("in.au"), au_file(2, 8000, 65535, bytes(65535 * 2)))
    expect_success(r.run(["import", "in.au", "out.wav"]))
    check(read(r.path("out.wav"))[32:34] == b"\xff\xff", "65535 channels of 8 bits: block align not 65535")


def linear8(frames, channels):
    return bytes((i * 37) % 256 for i in range(frames * channels))


def needs_resampler(r, result):
    if b"needs libsoxr" in result.stderr:
        raise SystemExit(file_cases.SKIP)  # a build without a resampler refuses every rate change


@case(posix_only=True)
def resampling_beyond_the_memory_budget_is_refused_with_need_and_budget(r):
    # (encoding, rate, channels, the rate asked for, options, the need the message
    # gives): files of a few bytes whose conversion took gigabytes, the need by the
    # recipe the export would use (8-bit sound at the high one, 64-bit floats at the very
    # high one). Each run is limited to 2 GiB of address space, so that a refusal that
    # does not come is stopped by the limit: the quick recipe's 3.2 GB for one frame of
    # 1 Hz made 100 kHz, and 1 Hz to 5300 Hz at 1024 channels, which took 1.4 GiB, ended
    # by SIGSEGV inside libsoxr.
    cases = [
        (2, 5, 1024, 1000000, [], "14677 MiB"),
        (2, 2, 1024, 1000000, [], "35676 MiB"),
        (2, 5, 265, 1000000, [], "3825 MiB"),
        (2, 1, 16, 500000, ["--quality", "v"], "1108 MiB"),
        (2, 1, 1, 100000, ["--quality", "q"], "3552 MiB"),
        (7, 1, 1024, 5300, [], "1852 MiB"),
        (3, 1, 1024, 5300, ["--quality", "h"], "1047 MiB"),
    ]
    for encoding, rate, channels, target, extra, need in cases:
        width = {2: 1, 3: 2, 7: 8}[encoding]
        write(r.path("in.au"), au_file(encoding, rate, channels, bytes(width * channels)))
        words = ["export", "in.au", "out.au", "--rate", str(target), "--channels", "keep"] + extra
        result = run_limited(r, words, 2 << 20)
        needs_resampler(r, result)
        plural = "channel" if channels == 1 else "channels"
        expect_failure(result, "in.au", [f"converting {rate} Hz to {target} Hz at {channels} {plural} needs {need}",
                                         "beyond its budget of 1024 MiB", "ErrResamplerMemory"])
        check(r.leftovers(["in.au"]) == [], f"{channels} channels at {rate} Hz left {r.leftovers(['in.au'])}")


@case(posix_only=True)
def resampling_within_the_budget_converts_within_it(r):
    # 2 Hz to 1 MHz at 15 channels, the most the budget takes at that ratio, converts in
    # an address space of the budget and a half.
    write(r.path("in.au"), au_file(3, 2, 15, linear16([1000, -1000, 3000, -3000] * 15)))
    result = run_limited(r, ["export", "in.au", "out.au", "--rate", "1000000", "--channels", "keep", "--bits", "16"],
                         3 << 19)
    needs_resampler(r, result)
    expect_success(result)
    check(len(read(r.path("out.au"))) == 24 + 4 * 500000 * 15 * 2, "2 Hz to 1 MHz is not 2000000 frames")


@case(posix_only=True)
def resampling_without_the_memory_it_needs_fails_cleanly(r):
    # Under an address-space limit below the resampler's need, the library is never
    # asked to allocate what it would not check: exit 75 (memory is the machine's), one line naming the need and the
    # limit, nothing left. 1 Hz to 2000 Hz at 512 channels of 64-bit floats, at the very
    # high recipe, needs 721 MiB: under 600 MB it is refused, under 1.2 and 1.5 GB (where a
    # need estimated short of its 1.4 GiB peak ended by SIGSEGV) it converts.
    write(r.path("in.au"), au_file(7, 1, 512, bytes(8 * 512 * 2)))
    words = ["export", "in.au", "out.au", "--rate", "2000", "--channels", "keep", "--compressor", "double"]
    result = run_limited(r, words, 600 << 10)
    needs_resampler(r, result)
    expect_failure(result, "in.au", ["out of memory: converting 1 Hz to 2000 Hz at 512 channels needs 721 MiB",
                                     "the address-space limit (ulimit -v) leaves the process", "ErrOutOfMemory"],
                   status=75)
    check(r.leftovers(["in.au"]) == [], f"left {r.leftovers(['in.au'])}")
    for kib in (1200 << 10, 1500 << 10):
        expect_success(run_limited(r, words, kib))
        check(len(read(r.path("out.au"))) == 24 + 8 * 512 * 4000, f"{kib} KiB: not 4000 frames")


@case(posix_only=True)
def a_batch_goes_on_past_a_file_refused_for_the_resampler_memory(r):
    # In a -j 1 batch under 2 GiB of address space, the one-frame 1 Hz file whose quick
    # conversion to 100 kHz would take 3.2 GB fails alone, with its line; the other
    # file converts (the refusal ended the whole batch by SIGSEGV).
    write(r.path("one.au"), au_file(3, 1, 1, linear16([1000])))
    os.mkdir(r.path("out"))
    words = ["export", "one.au", tone(r), "--out-dir", "out", "-j", "1", "-r", "100000", "--quality", "q"]
    result = run_limited(r, words, 2 << 20)
    needs_resampler(r, result)
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 1, f"exit status {result.returncode}; stderr: {err}")
    check("minihost: one.au: converting 1 Hz to 100000 Hz at 1 channel needs 3552 MiB" in err, err)
    check(os.listdir(r.path("out")) == ["tone_ulaw_8k.au"], f"out holds {os.listdir(r.path('out'))}")


@case(posix_only=True)
def channels_added_in_a_rate_change_are_copied_after_the_resampler(r):
    # A mono sound made 1024 channels at another rate is resampled once and copied up
    # after: it converts under 40 MB of address space (resampling each of 1024 copies
    # took some 640 MB), and every channel of every frame is the mono export's sample.
    samples = [int(12000 * math.sin(i / 3.0)) for i in range(800)]
    write(r.path("in.au"), au_file(3, 8000, 1, linear16(samples)))
    words = ["--rate", "44100", "--bits", "16", "--quality", "v"]
    result = run_limited(r, ["export", "in.au", "wide.au", "--channels", "1024"] + words, 40000)
    needs_resampler(r, result)
    expect_success(result)
    expect_success(r.run(["export", "in.au", "mono.au", "--channels", "1"] + words))
    mono = read(r.path("mono.au"))[24:]
    wide = read(r.path("wide.au"))[24:]
    check(len(mono) == 4410 * 2, f"{len(mono)} bytes of mono")
    expected = b"".join(mono[i:i + 2] * 1024 for i in range(0, len(mono), 2))
    check(wide == expected, "a channel of the 1024 differs from the mono export")


@case(posix_only=True)
def copied_program_names_both_places_it_looked_for_its_module(r):
    # A program copied away from its module looks beside itself, then where an
    # installation puts the module: the one line names both.
    os.mkdir(r.path("bin"))
    program = r.path("bin/minihost")
    shutil.copy(r.args.program, program)
    result = subprocess.run([program, "classes"], cwd=r.folder, capture_output=True, timeout=60)
    expect_failure(result, r.path("bin/au_plugin.so"), ["cannot load the module", f"; nor is it at {r.folder}/"])
    err = result.stderr.decode(errors="replace")
    check(re.search(r"; nor is it at [^ ]*/minihost/au_plugin\.so \(", err), f"the second place is not named: {err!r}")


if __name__ == "__main__":
    sys.exit(file_cases.main())
