#!/usr/bin/env python3
"""The minihost program run as a process on inputs read in ways of their own:
headerless sound too large to fit behind the header the host makes for it, files whose
size the system does not know (/proc, sysfs), and the temporary folder an input's copy
goes to. Run as file_cases.py is, with the same arguments and exit statuses:

    input_cases.py --program PATH [--emulator CMD] --scratch DIR --samples DIR CASE
    input_cases.py --list

Every file a case makes is made in its own folder under the scratch folder; nothing
outside it is written.
"""

import os
import sys

import file_cases
from file_cases import check, expect_failure, expect_success, read, tone

file_cases.CASES.clear()
case = file_cases.case


@case()
def headerless_input_too_large_for_the_header_is_refused_with_its_limit(r):
    # The header and the sound are one stream of at most 2^31 - 1 bytes: sound of up to
    # 2^31 - 1 - 24 bytes fits behind the 24-byte header. One byte more is refused,
    # naming the limit, not the stream's size that it could not find.
    with open(r.path("big.ul"), "wb") as f:
        f.truncate(2 ** 31 - 24)
    for words in (["import", "big.ul", "out.wav"], ["export", "big.ul", "out.au"],
                  ["import", "big.ul", "out.raw", "--input", "s16be,8000,1"]):
        expect_failure(r.run(words), "big.ul",
                       ["holds 2147483624 bytes of headerless sound", "24-byte AU header", "at most 2147483623 bytes",
                        "ErrFileTooLarge"])
    check(r.leftovers(["big.ul"]) == [], f"left behind: {r.leftovers(['big.ul'])}")


def sysfs_file():
    """A file of sysfs that every Linux system has and that stays as it is, or None."""
    for path in ("/sys/devices/system/cpu/possible", "/sys/devices/system/cpu/present", "/sys/kernel/uevent_helper"):
        if os.path.isfile(path) and os.access(path, os.R_OK):
            return path
    return None


@case(posix_only=True)
def inputs_whose_size_the_system_does_not_know_are_read_to_their_end(r):
    # A /proc file has size 0 and no end to seek to; a sysfs file says 4096 bytes and
    # holds fewer. Each is read once, to its end, as a FIFO is: its bytes are the data
    # of headerless input, and info reads it as any file that is no AU file.
    if not sys.platform.startswith("linux"):
        raise SystemExit(file_cases.SKIP)
    inputs = ["/proc/version"] + ([sysfs_file()] if sysfs_file() else [])
    for path in inputs:
        expect_success(r.run(["import", path, "out.raw", "--mode", "data", "--input", "ulaw,8000,1"]))
        check(read(r.path("out.raw")) == read(path), f"{path}: the data imported is not the file's bytes")
        exported = r.run(["export", path, "out.au", "--input", "u8,8000,1", "--bits", "8", "--compressor", "none"])
        expect_success(exported)
        check(len(read(r.path("out.au"))) == 24 + len(read(path)), f"{path}: the export is not of every byte")
        held = len(read(path))
        expect_failure(r.run(["info", path]), path,
                       ["not an AU file"] if held >= 24 else [f"too short for an AU header: {held} bytes"])


@case(posix_only=True)
def a_missing_temporary_folder_is_named(r):
    # Standard input is copied into the temporary folder before it is read; a TMPDIR
    # that names no folder is said to be the reason.
    missing = r.path("no_such_folder")
    env = dict(os.environ, TMPDIR=missing)
    for command in ("import", "export", "info"):
        words = [command, "-"] + (["out"] if command != "info" else [])
        result = r.run(words, stdin=read(tone(r)), env=env)
        expect_failure(result, "-", [f"no temporary copy of it can be made in {missing} (TMPDIR)",
                                     "No such file or directory"])
    check(r.leftovers([]) == [], f"left behind: {r.leftovers([])}")


if __name__ == "__main__":
    sys.exit(file_cases.main())
