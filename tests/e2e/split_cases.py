#!/usr/bin/env python3
"""The minihost program run as a process on a conversion split into tasks: lists of
files (-T, -0, standard input), shares of a list (--shard K/N), outputs that keep the
input's tree (--parents), the per-file report (--report) and the exit status that tells
a job runner what a retry may mend (75). Run as file_cases.py is (the same arguments,
the same exit statuses), whose helpers it shares.
"""

import json
import os
import resource
import stat
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_cases  # noqa: E402
from file_cases import au_file, check, expect_success, need_root, read, write  # noqa: E402

file_cases.CASES.clear()
case = file_cases.case


def fnv1a64(data):
    """The hash a share is chosen by, written out here as its definition gives it."""
    h = 0xCBF29CE484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def short_au(seed):
    """A short 16-bit AU file whose samples differ with seed."""
    samples = [((seed * 7919 + n * 131) % 20000) - 10000 for n in range(40)]
    return au_file(3, 8000, 1, b"".join(struct.pack(">h", s) for s in samples))


def make_inputs(r, names):
    for i, name in enumerate(names):
        path = r.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, short_au(i))


def outputs(folder):
    """Every file under folder, by its path relative to it, with its bytes."""
    found = {}
    for top, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(top, f)
            found[os.path.relpath(path, folder)] = read(path)
    return found


def report_lines(path):
    with open(path, "rb") as f:
        text = f.read()
    check(text.endswith(b"\n") or not text, f"{path} does not end in a new line")
    return [json.loads(line) for line in text.split(b"\n") if line]


def write_list(r, name, names, separator="\n"):
    write(r.path(name), "".join(n + separator for n in names).encode())


NAMES = [f"calls/{d}/call{n}.au" for d in ("2024-01", "2024-02") for n in range(9)] + ["prompt.au", "-menu.au"]


def expect_status(result, status, words=()):
    err = result.stderr.decode(errors="replace")
    check(result.returncode == status, f"exit status {result.returncode}, expected {status}; stderr: {err}")
    for w in words:
        check(w in err, f"{w!r} not in {err!r}")


@case()
def shards_together_write_what_one_batch_writes(r):
    make_inputs(r, NAMES)
    write_list(r, "list", NAMES)
    expect_success(r.run(["export", "-T", "list", "--out-dir", "whole", "--parents"]))
    whole = outputs(r.path("whole"))
    check(len(whole) == len(NAMES), f"one batch wrote {len(whole)} files of {len(NAMES)}")
    for n in (1, 3, 7):
        union = {}
        reported = {}
        for k in range(1, n + 1):
            out = f"shards{n}"
            report = f"report{n}_{k}.jsonl"
            expect_success(r.run(["export", "-T", "list", "--out-dir", out, "--parents", "--shard", f"{k}/{n}",
                                  "--report", report]))
            for line in report_lines(r.path(report)):
                check(line["status"] == "converted", f"--shard {k}/{n}: {line}")
                reported.setdefault(line["output"], []).append(k)
                # The share is the documented hash of the output's name relative to DIR.
                relative = os.path.relpath(line["output"], out).replace(os.sep, "/")
                check(fnv1a64(relative.encode()) % n + 1 == k, f"{relative} is in share {k} of {n}")
        union = outputs(r.path(f"shards{n}"))
        check(union == whole, f"{n} shards wrote other files than one batch: {sorted(set(union) ^ set(whole))}")
        twice = {o: ks for o, ks in reported.items() if len(ks) != 1}
        check(not twice and len(reported) == len(NAMES), f"{n} shards: reported {len(reported)}, more than once {twice}")


@case()
def names_added_to_a_list_move_no_other_file(r):
    first = [f"a/f{n}.au" for n in range(20)]
    added = [f"b/g{n}.au" for n in range(15)]
    make_inputs(r, first + added)
    write_list(r, "first", first)
    # The longer list holds the new names among the old ones, in another order.
    write_list(r, "longer", sorted(first + added, reverse=True))

    def shares(listed, tag):
        where = {}
        for k in range(1, 6):
            report = f"{tag}{k}.jsonl"
            expect_success(r.run(["export", "-T", listed, "--out-dir", tag, "--shard", f"{k}/5", "--report", report]))
            for line in report_lines(r.path(report)):
                where[line["file"]] = k
        return where

    before = shares("first", "before")
    after = shares("longer", "after")
    check(len(before) == len(first) and len(after) == len(first) + len(added), "a file is missing from the shares")
    moved = [f for f in first if before[f] != after[f]]
    check(not moved, f"adding names moved {moved}")
    # A share of a one-file list that holds none of it converts nothing, and says so by 0.
    write_list(r, "one", ["a/f0.au"])
    for k in range(1, 4):
        result = r.run(["export", "-T", "one", "--out-dir", "single", "--shard", f"{k}/3"])
        expect_success(result)
    check(list(outputs(r.path("single"))) == ["f0.au"], "the one file was not converted exactly once")


@case()
def collision_refused_by_every_shard(r):
    names = ["a/x.au", "b/x.au", "c/y.au", "c/z.au"]
    make_inputs(r, names)
    write_list(r, "list", names)
    for k in range(1, 5):
        result = r.run(["export", "-T", "list", "--out-dir", "out", "--shard", f"{k}/4"])
        expect_status(result, 2, ["a/x.au and b/x.au would both be written to out/x.au"])
    # An output that is an input, named through the list.
    result = r.run(["export", "c/y.au", "-T", "list", "--out-dir", "c", "--shard", "1/2"])
    expect_status(result, 2, ["would be written over the input"])
    check(not os.path.exists(r.path("out")), "a refused run made its output folder")
    # With --parents the two take two names, and every shard goes on.
    for k in range(1, 5):
        expect_success(r.run(["export", "-T", "list", "--out-dir", "tree", "--parents", "--shard", f"{k}/4"]))
    check(sorted(outputs(r.path("tree"))) == sorted(names), f"{sorted(outputs(r.path('tree')))}")


@case()
def lists_by_line_by_nul_and_on_standard_input(r):
    # Names with spaces, a leading "-" and, in a NUL list, a new line: taken as written.
    names = ["with space.au", "-leading.au", "--looks-like-an-option.au", "sub dir/x y.au"]
    # A new line in a name is POSIX's alone: Windows has no such file.
    newline = [] if r.args.emulator else ["new\nline.au"]
    make_inputs(r, names + newline + ["operand.au"])
    # Empty lines are skipped, and the last name needs no new line after it.
    write(r.path("lines"), ("\n".join(names[:2]) + "\n\n" + "\n".join(names[2:])).encode())
    write_list(r, "names0", names + newline, "\0")
    want = {"with space.au", "-leading.au", "--looks-like-an-option.au", "x y.au"}
    runs = [
        ("bylines", ["-T", "lines"], None, want),
        ("bynul", ["--files-from", "names0", "--null"], None, want | set(newline)),
        ("stdin", ["-T", "-", "-0"], read(r.path("names0")), want | set(newline)),
        ("mixed", ["operand.au", "-T", "lines"], None, want | {"operand.au"}),
    ]
    for tag, words, stdin, expected in runs:
        result = r.run(["export"] + words + ["--out-dir", tag, "--report", tag + ".jsonl"], stdin=stdin)
        expect_success(result)
        got = set(outputs(r.path(tag)))
        check(got == expected, f"{tag}: wrote {sorted(got)}, expected {sorted(expected)}")
        listed = {line["file"] for line in report_lines(r.path(tag + ".jsonl"))}
        check(len(listed) == len(expected), f"{tag}: reported {sorted(listed)}")
    # Each output holds its own input's sound, as a run of its own writes it.
    odd = (newline + ["-leading.au"])[0]
    expect_success(r.run(["export", "--", odd, "alone.au"]))
    check(read(r.path("bynul/" + odd)) == read(r.path("alone.au")), f"{odd!r} is not its input's export")
    for words, message in [
        (["export", "-T", "lines", "out.au"], "-T needs --out-dir DIR"),
        (["export", "with space.au", "out.au", "--shard", "1/2"], "--shard needs --out-dir DIR"),
        (["export", "-T", "lines", "--out-dir", "o", "--shard", "3/2"], "3/2 is not a share"),
        (["export", "-T", "lines", "--out-dir", "o", "--shard", "1"], "1 is not a share"),
        (["export", "--out-dir", "o"], "IN is required"),
    ]:
        expect_status(r.run(words), 2, [message])
    result = r.run(["export", "-T", "missing", "--out-dir", "o"])
    expect_status(result, 1, ["missing: cannot open the list of files (No such file or directory)"])


@case()
def parents_keep_the_tree_and_refuse_names_outside_it(r):
    names = ["2024/01/call.au", "2024/02/call.au", "./top.au", "2024//03/./deep.au"]
    make_inputs(r, names)
    expect_success(r.run(["export"] + names + ["--out-dir", "out", "--parents"]))
    got = outputs(r.path("out"))
    check(sorted(got) == ["2024/01/call.au", "2024/02/call.au", "2024/03/deep.au", "top.au"], f"{sorted(got)}")
    expect_success(r.run(["export", "2024/02/call.au", "alone.au"]))
    check(got["2024/02/call.au"] == read(r.path("alone.au")), "2024/02/call.au is not its input's export")
    for name, words in [(os.path.abspath(r.path("2024/01/call.au")), "is absolute"),
                        ("2024/../2024/01/call.au", "has a .. part"), ("../x.au", "has a .. part")]:
        result = r.run(["export", "2024/01/call.au", name, "--out-dir", "refused", "--parents"])
        expect_status(result, 2, [words, "run from the top of the tree, with names relative to it"])
    check(not os.path.exists(r.path("refused")), "a refused run made its output folder")


@case()
def report_lines_tell_each_file(r):
    make_inputs(r, ["a.au", "b.au", "c.au"])
    write(r.path("bad.au"), b".snd\0\0")
    name = b"caf\xe9.au"  # not UTF-8
    write(os.path.join(r.folder.encode(), name), short_au(9))
    expect_success(r.run(["export", "b.au", "--out-dir", "out"]))
    names = ["a.au", "b.au", "c.au", "bad.au"]
    words = ["export", *names, "--out-dir", "out", "-n", "--report", "report.jsonl", "-j", "3"]
    result = r.run(words)
    expect_status(result, 1, ["bad.au: "])
    lines = report_lines(r.path("report.jsonl"))
    by_file = {line["file"]: line for line in lines}
    check(len(lines) == 4 and set(by_file) == set(names), f"{lines}")
    for line in lines:
        check(list(line)[:6] == ["file", "output", "status", "error", "result", "retry"], f"keys of {line}")
    check(by_file["b.au"]["status"] == "exists" and by_file["b.au"]["error"] is None, f"{by_file['b.au']}")
    check(by_file["a.au"]["status"] == "converted" and by_file["a.au"]["output"] == "out/a.au", f"{by_file['a.au']}")
    check(by_file["a.au"]["result"] == "Ok" and by_file["a.au"]["retry"] is False, f"{by_file['a.au']}")
    # 40 frames at 8000 Hz, exported at the writer's 8000 Hz.
    a = by_file["a.au"]
    check((a["frames"], a["seconds"], a["clipped"]) == (40, 0.005, 0), f"figures of {a}")
    check("frames" not in by_file["b.au"] and "frames" not in by_file["bad.au"], "figures of a file not converted")
    bad = by_file["bad.au"]
    check(bad["status"] == "failed" and bad["retry"] is False and bad["result"].startswith("Err"), f"{bad}")
    check(bad["error"].startswith("bad.au: "), f"{bad}")
    # A single run IN OUT reports too.
    expect_success(r.run(["export", "a.au", "single.au", "--report", "single.jsonl"]))
    single = report_lines(r.path("single.jsonl"))
    check([(s["file"], s["output"], s["status"]) for s in single] == [("a.au", "single.au", "converted")], f"{single}")
    if r.args.emulator:
        return  # the rest names a file by bytes that are not UTF-8, which Windows has no name for
    # A second run appends to the same report; a name that is not UTF-8 has file_hex.
    expect_success(r.run(["export", name.decode(errors="surrogateescape"), "--out-dir", "out", "--report",
                          "report.jsonl"]))
    last = report_lines(r.path("report.jsonl"))[-1]
    check(len(report_lines(r.path("report.jsonl"))) == 5, "the second run did not append its line")
    check(last["file_hex"] == "63 61 66 E9 2E 61 75" and last["file"] == "caf\ufffd.au", f"{last}")


@case(posix_only=True)
def full_output_exits_75_and_a_bad_input_1(r):
    need_root()
    make_inputs(r, ["a.au", "b.au"])
    write(r.path("bad.au"), b"not sound at all")
    os.mkdir(r.path("out"))
    # An output that is a device is written in place: this one is always full.
    os.mknod(r.path("out/b.au"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    for jobs in ("1", "2"):
        report = f"full{jobs}.jsonl"
        result = r.run(["export", "a.au", "b.au", "bad.au", "--out-dir", "out", "-j", jobs, "--report", report])
        expect_status(result, 75, ["out/b.au: cannot be written (No space left on device)", "2 of 3 files failed"])
        by_file = {line["file"]: line for line in report_lines(r.path(report))}
        check(by_file["b.au"]["retry"] is True and by_file["bad.au"]["retry"] is False, f"{by_file}")
    # A bad input alone: no retry will mend it.
    expect_status(r.run(["export", "a.au", "bad.au", "--out-dir", "out"]), 1, ["1 of 2 files failed"])
    # A run of one file exits 75 on a full output too.
    expect_status(r.run(["export", "a.au", "out/b.au"]), 75, ["No space left on device"])
    check(stat.S_ISCHR(os.lstat(r.path("out/b.au")).st_mode), "the device node was replaced")


@case(posix_only=True)
def shortages_of_the_machine_exit_75_and_say_so(r):
    # Too few open files to load libsndfile or libsoxr, or to make the output: each run
    # either converts or names the shortage and exits 75, never blames the file (1).
    version = r.run(["--version"]).stdout.decode()
    if "libsndfile" not in version or "libsoxr" not in version:
        raise SystemExit(file_cases.SKIP)  # the run would not load the libraries at all
    sweep = r.sample("sweep_stereo_44k.wav")
    said = set()
    for files in range(4, 12):
        def limit(files=files):
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
        result = r.run(["export", sweep, "out.au"], preexec_fn=limit)
        err = result.stderr.decode(errors="replace")
        if "runtime error:" in err or "Sanitizer" in err:
            # A sanitized build's own checks need files (the process's maps) the limit refuses.
            raise SystemExit(file_cases.SKIP)
        check(result.returncode in (0, 75), f"{files} open files: exit {result.returncode}: {err}")
        if result.returncode == 75:
            check("Too many open files" in err and err.count("\n") == 1, f"{files} open files: {err!r}")
            said.update(name for name in ("libsndfile", "libsoxr") if f"{name} cannot be loaded: the machine ran short" in err)
    check(said == {"libsndfile", "libsoxr"}, f"the shortage named for {sorted(said)} alone")


if __name__ == "__main__":
    sys.exit(file_cases.main())
