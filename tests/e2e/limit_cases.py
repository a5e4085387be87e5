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

import os
import resource
import sys

import file_cases
from file_cases import check, expect_failure, expect_success, read, write, au_file, linear16

CASES = {}


def case(posix_only=False):
    def register(fn):
        CASES[fn.__name__] = (fn, posix_only)
        return fn
    return register


def address_space_limit(kib):
    """A preexec_fn that caps the run's address space, as `ulimit -v kib` does."""
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    return apply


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


def main():
    file_cases.CASES.clear()
    file_cases.CASES.update(CASES)
    return file_cases.main()


if __name__ == "__main__":
    sys.exit(main())
