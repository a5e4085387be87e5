#!/usr/bin/env python3
"""The minihost program run as a process where its temporary files could be left
behind or its outputs refused: the rarer ending signals, the output's folder moved
while a run writes into it, a size limit met while standard input is copied, pipes
named /dev/stdout or /dev/fd/N, a file in a sticky folder. Run as file_cases.py is
(the same arguments, the same exit statuses), whose helpers it shares.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_cases  # noqa: E402
from file_cases import (SKIP, SLOW_EXPORT, check, decoded_tone, expect_failure,  # noqa: E402
                        expect_signal_leaves_output_as_it_was, expect_success, need_root, read, sparse_au, stop,
                        temporaries, tone, wait_for_temporary_in, write)

file_cases.CASES.clear()
case = file_cases.case


@case(posix_only=True)
def rarer_ending_signals_remove_the_temporary_file(r):
    import resource
    sparse_au(r.path("big.au"), 200_000_000)
    write(r.path("out.au"), b"before")
    rarer = [signal.SIGIO, signal.SIGPWR, signal.SIGSYS, signal.SIGTRAP, signal.SIGUSR2, signal.SIGVTALRM,
             signal.SIGPROF, signal.SIGABRT, signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]
    if hasattr(signal, "SIGSTKFLT"):
        rarer.append(signal.SIGSTKFLT)
    for sig in rarer:
        # No core file from the signals whose default action makes one.
        expect_signal_leaves_output_as_it_was(r, sig, lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))


@case(posix_only=True)
def output_folder_moved_mid_run_leaves_nothing_behind(r):
    # The folder is renamed while the export writes into it, and a folder (or a link
    # to one) takes its name. The run finishes its output in the folder it was made in,
    # or, ended by a signal, removes its temporary file from there; whatever took the
    # folder's name is left alone.
    sparse_au(r.path("big.au"), 20_000_000)
    reference = r.path("reference.au")
    expect_success(r.run(["export", "big.au", reference] + SLOW_EXPORT))
    os.mkdir(r.path("elsewhere"))
    for replacement in ("folder", "link"):
        for ending in ("finished", "signal"):
            what = f"{replacement}, {ending}"
            os.mkdir(r.path("out"))
            process = r.start(["export", "big.au", os.path.join("out", "x.au")] + SLOW_EXPORT)
            try:
                wait_for_temporary_in(r.path("out"), process)
                process.send_signal(signal.SIGSTOP)
                os.rename(r.path("out"), r.path("moved"))
                if replacement == "folder":
                    os.mkdir(r.path("out"))
                else:
                    os.symlink("elsewhere", r.path("out"))
                if ending == "signal":
                    process.send_signal(signal.SIGTERM)
                process.send_signal(signal.SIGCONT)
                _, err = process.communicate(timeout=120)
            finally:
                stop(process)
            moved = sorted(os.listdir(r.path("moved")))
            if ending == "finished":
                check(process.returncode == 0, f"{what}: exit {process.returncode}: {err!r}")
                check(moved == ["x.au"], f"{what}: the moved folder holds {moved}")
                check(read(r.path("moved/x.au")) == read(reference), f"{what}: the output is not the export")
            else:
                check(process.returncode == -signal.SIGTERM, f"{what}: exit {process.returncode}")
                check(moved == [], f"{what}: the moved folder holds {moved}")
            check(os.listdir(r.path("out")) == [], f"{what}: {os.listdir(r.path('out'))} in what took the name")
            check(os.listdir(r.path("elsewhere")) == [], f"{what}: the link's folder was written")
            for name in moved:
                os.remove(os.path.join(r.path("moved"), name))
            os.rmdir(r.path("moved"))
            if replacement == "folder":
                os.rmdir(r.path("out"))
            else:
                os.remove(r.path("out"))


@case(posix_only=True)
def size_limit_while_copying_standard_input_or_a_fifo(r):
    # The copy of an input read once meets the limit before any output is opened: a
    # failure with its message, not a death by SIGXFSZ, and no copy left behind.
    import resource
    os.mkdir(r.path("tmp"))
    sparse_au(r.path("big.au"), 4_000_000)
    env = dict(os.environ, TMPDIR=r.path("tmp"))

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))

    with open(r.path("big.au"), "rb") as source:
        result = r.run(["import", "-", "out.raw"], stdin=source.read(), preexec_fn=limit, env=env)
    expect_failure(result, "-", ["size limit", "File too large"])
    os.mkfifo(r.path("fifo"))

    def feed():
        try:
            with open(r.path("fifo"), "wb") as f:
                f.write(read(r.path("big.au")))
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    result = r.run(["export", "fifo", "out.au"], preexec_fn=limit, env=env)
    writer.join(30)
    expect_failure(result, "fifo", ["size limit", "File too large"])
    check(os.listdir(r.path("tmp")) == [], f"copies left behind: {os.listdir(r.path('tmp'))}")
    kept = ["big.au", "tmp", "fifo"]
    check(r.leftovers(kept) == [], f"left behind: {r.leftovers(kept)}")


@case(posix_only=True)
def pipes_named_by_dev_stdout_and_dev_fd_are_written_in_place(r):
    sound = decoded_tone(r)
    expect_success(r.run(["export", tone(r), "exported.au"]))
    exported = read(r.path("exported.au"))
    for command, want in (("import", sound), ("export", exported)):
        piped = r.run([command, tone(r), "/dev/stdout"])
        expect_success(piped)
        check(piped.stdout == want, f"{command} to /dev/stdout on a pipe: {len(piped.stdout)} bytes")
        reading, writing = os.pipe()
        got = {}

        def drain():
            with os.fdopen(reading, "rb") as f:
                got["data"] = f.read()

        reader = threading.Thread(target=drain)
        reader.start()
        result = r.run([command, tone(r), f"/dev/fd/{writing}"], pass_fds=(writing,))
        os.close(writing)
        reader.join(30)
        expect_success(result)
        check(got.get("data") == want, f"{command} to /dev/fd/N on a pipe")
    # The shell's >(...): a pipe to a process, named /dev/fd/N.
    words = " ".join(f"'{w}'" for w in r.command(["import", tone(r)]))
    shell = subprocess.run(["bash", "-c", f"{words} >(cat > substituted.raw); status=$?; wait $!; exit $status"],
                           cwd=r.folder, capture_output=True, timeout=60)
    check(shell.returncode == 0, f"import to >(...): exit {shell.returncode}: {shell.stderr!r}")
    check(read(r.path("substituted.raw")) == sound, "import to >(...) is not the decoded sound")
    kept = ["exported.au", "substituted.raw"]
    check(r.leftovers(kept) == [], f"left behind: {r.leftovers(kept)}")


@case(posix_only=True)
def file_in_a_sticky_folder_that_the_rename_cannot_replace_is_refused_up_front(r):
    need_root()
    import shutil
    if shutil.which("runuser") is None:
        raise SystemExit(SKIP)
    os.chmod(r.folder, 0o777)
    shutil.copy(tone(r), r.path("tone.au"))
    os.chmod(r.path("tone.au"), 0o644)
    os.mkdir(r.path("sticky"))
    os.chmod(r.path("sticky"), 0o1777)
    for command, name in (("import", "sticky/root.raw"), ("export", "sticky/root.au")):
        write(r.path(name), b"root's")
        os.chmod(r.path(name), 0o666)  # anyone may write it, but only root may replace it here
        expect_failure(r.run([command, "tone.au", name], user="nobody"), name,
                       ["another user's in the sticky folder", "Operation not permitted"])
        check(read(r.path(name)) == b"root's", f"{name}: the file was changed")
    # Its owner may replace it.
    os.chown(r.path("sticky/root.raw"), 65534, 65534)
    expect_success(r.run(["import", "tone.au", "sticky/root.raw"], user="nobody"))
    check(read(r.path("sticky/root.raw")) == decoded_tone(r), "the owner's file was not replaced")
    check(sorted(os.listdir(r.path("sticky"))) == ["root.au", "root.raw"], f"left: {os.listdir(r.path('sticky'))}")


@case(posix_only=True)
def signal_in_a_batch_stops_every_worker_and_leaves_whole_outputs(r):
    import struct
    names = [f"in{i}.au" for i in range(12)]
    for name in names:
        sparse_au(r.path(name), 30_000_000)
    for sig, group in ((signal.SIGTERM, False), (signal.SIGINT, True)):
        out = r.path(f"out_{sig.name}")
        # SIGINT as Ctrl-C sends it: to the whole process group, workers included.
        process = r.start(["export"] + names + ["--out-dir", out, "--jobs", "4"] + SLOW_EXPORT,
                          start_new_session=True,
                          preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGQUIT)])
        try:
            wait_for_temporary_in(out, process)
            if group:
                os.killpg(process.pid, sig)
            else:
                process.send_signal(sig)
            # wait, not communicate: a worker left running would hold the pipes open.
            process.wait(timeout=60)
        finally:
            stop(process)
        check(process.returncode == -sig, f"{sig.name}: exit {process.returncode}, expected death by the signal")
        check(temporaries(out) == [], f"{sig.name}: left behind {temporaries(out)}")
        # The parent ends only once its workers have: none is left running.
        still = subprocess.run(["pgrep", "-f", out], stdout=subprocess.PIPE).stdout.split()
        check(still == [], f"{sig.name}: workers still running: {still}")
        for name in os.listdir(out):
            data = read(os.path.join(out, name))
            size = struct.unpack(">I", data[8:12])[0]
            check(len(data) == 24 + size, f"{sig.name}: {name} is not whole ({len(data)} bytes, header says {size})")


@case(posix_only=True)
def batch_under_nohup_goes_on_through_a_hangup(r):
    import struct
    names = [f"in{i}.au" for i in range(6)]
    for name in names:
        sparse_au(r.path(name), 20_000_000)
    out = r.path("out")
    # As nohup starts it: SIGHUP ignored, which a hangup of its terminal, sent to the
    # whole process group, must find still ignored in the parent and every worker.
    process = r.start(["export"] + names + ["--out-dir", out, "--jobs", "2"] + SLOW_EXPORT, start_new_session=True,
                      preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    try:
        wait_for_temporary_in(out, process)
        os.killpg(process.pid, signal.SIGHUP)
        _, err = process.communicate(timeout=120)
    finally:
        stop(process)
    check(process.returncode == 0, f"exit {process.returncode}, expected 0: {err!r}")
    check(temporaries(out) == [], f"left behind: {temporaries(out)}")
    made = sorted(os.listdir(out))
    check(made == sorted(names), f"outputs: {made}")
    for name in made:
        data = read(os.path.join(out, name))
        size = struct.unpack(">I", data[8:12])[0]
        check(size > 0 and len(data) == 24 + size, f"{name} is not whole ({len(data)} bytes, header says {size})")


@case(posix_only=True)
def output_reached_through_a_bind_mount_is_known_as_the_input(r):
    # The output folder is the inputs' folder mounted again elsewhere: no name of the
    # output resolves to the input's, but it is the same file.
    need_root()
    os.mkdir(r.path("in"))
    os.mkdir(r.path("view"))
    write(r.path("in/song.au"), read(tone(r)))
    if subprocess.run(["mount", "--bind", r.path("in"), r.path("view")], capture_output=True).returncode != 0:
        raise SystemExit(SKIP)  # no mounting here
    try:
        result = r.run(["export", "in/song.au", "--out-dir", "view"])
    finally:
        subprocess.run(["umount", r.path("view")], check=True)
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 2, f"exit {result.returncode}, expected 2: {err!r}")
    check("view/song.au would be written over the input in/song.au" in err, f"not said: {err!r}")
    check(read(r.path("in/song.au")) == read(tone(r)), "the input was written over")


@case(posix_only=True)
def backslash_is_part_of_a_name(r):
    # On POSIX systems a\b.au is one file's name, in this folder: its output keeps it.
    write(r.path("a\\b.au"), read(tone(r)))
    expect_success(r.run(["export", "a\\b.au", "--out-dir", "o"]))
    check(os.listdir(r.path("o")) == ["a\\b.au"], f"the output folder holds {os.listdir(r.path('o'))}")


def start_telling(r, words, **kw):
    """A run started as r.start does, but without --quiet: it says what it left as it is."""
    return subprocess.Popen(r.args.emulator + [r.args.program] + words, cwd=r.folder, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, **kw)


@case(posix_only=True)
def sigkill_mid_file_leaves_nothing_in_the_output_folder(r):
    # What no handler sees: SIGKILL, as a scheduler's time limit or the kernel's
    # out-of-memory killer sends it, to a run and to a batch with its workers (the whole
    # process group, as a scheduler ends a job). The outputs are unnamed files until
    # they are whole, and nothing of them is left; a file already there is as it was.
    sparse_au(r.path("big.au"), 200_000_000)
    names = [f"in{i}.au" for i in range(4)]
    for name in names:
        sparse_au(r.path(name), 100_000_000)
    out = r.path("out")
    os.mkdir(out)
    write(os.path.join(out, "in0.au"), b"before")
    runs = {
        "a run over a file there": ["export", "big.au", os.path.join("out", "in0.au")],
        "a run to a new name": ["export", "big.au", os.path.join("out", "new.au")],
        "a batch of two workers": ["export"] + names + ["--out-dir", "out", "--jobs", "2"],
    }
    for what, words in runs.items():
        process = r.start(words + SLOW_EXPORT, start_new_session=True)
        try:
            wait_for_temporary_in(out, process)
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=60)
        finally:
            stop(process)
        check(process.returncode == -signal.SIGKILL, f"{what}: exit {process.returncode}")
        check(os.listdir(out) == ["in0.au"], f"{what}: the output folder holds {sorted(os.listdir(out))}")
        check(read(os.path.join(out, "in0.au")) == b"before", f"{what}: the file there was changed")


@case(posix_only=True)
def no_clobber_holds_against_a_name_taken_during_the_run(r):
    # -n looks for the output before converting, and the output takes its name only by
    # a call that fails if the name exists: a file made meanwhile is left as it is.
    sparse_au(r.path("big.au"), 30_000_000)
    out = r.path("out")
    os.mkdir(out)
    process = start_telling(r, ["export", "big.au", os.path.join("out", "x.au"), "-n"] + SLOW_EXPORT)
    try:
        wait_for_temporary_in(out, process)
        write(os.path.join(out, "x.au"), b"theirs")
        _, err = process.communicate(timeout=120)
    finally:
        stop(process)
    check(process.returncode == 0, f"exit {process.returncode}: {err!r}")
    check(err == b"minihost: out/x.au: exists; left as it is\n", f"stderr: {err!r}")
    check(read(os.path.join(out, "x.au")) == b"theirs", "the file made during the run was replaced")
    check(os.listdir(out) == ["x.au"], f"the folder holds {sorted(os.listdir(out))}")

    # Two -n batches race for one name from two sources: each is let go on only once
    # both are converting, past the look before. Exactly one writes the output, whole;
    # the other says the name exists, and both succeed.
    for side, rate in (("a", 8000), ("b", 11025)):
        os.mkdir(r.path(side))
        sparse_au(r.path(f"{side}/s.au"), 20_000_000, rate=rate)
        expect_success(r.run(["export", f"{side}/s.au", f"{side}.au"] + SLOW_EXPORT))
    check(read(r.path("a.au")) != read(r.path("b.au")), "the two sources export alike")
    race = r.path("race")
    os.mkdir(race)
    racers = {}
    try:
        for side in ("a", "b"):
            line = ["export", f"{side}/s.au", "--out-dir", "race", "-n", "-v"] + SLOW_EXPORT
            racers[side] = start_telling(r, line)
            wait_for_temporary_in(race, racers[side])
            racers[side].send_signal(signal.SIGSTOP)
        for process in racers.values():
            process.send_signal(signal.SIGCONT)
        errs = {side: process.communicate(timeout=120)[1] for side, process in racers.items()}
    finally:
        for process in racers.values():
            stop(process)
    for side, process in racers.items():
        check(process.returncode == 0, f"racer {side}: exit {process.returncode}: {errs[side]!r}")
    told = [side for side in racers
            if errs[side] == b"minihost: race/s.au: exists; left as it is\nminihost: 1 output exists; left as it was\n"]
    check(len(told) == 1, f"not exactly one racer told the name exists: {errs!r}")
    writer = "b" if told == ["a"] else "a"
    check(errs[writer] == b"", f"the writer, {writer}, said {errs[writer]!r}")
    check(read(os.path.join(race, "s.au")) == read(r.path(f"{writer}.au")), f"race/s.au is not {writer}'s export")
    check(os.listdir(race) == ["s.au"], f"the folder holds {sorted(os.listdir(race))}")


@case(posix_only=True)
def a_replaced_output_reaches_the_disk_before_the_rename(r):
    # The new file's data are synced before it is renamed over the old one, and the
    # folder after; a new name waits for no sync. By strace's account of the calls;
    # skipped where there is none, or where no process may trace another.
    if shutil.which("strace") is None:
        raise SystemExit(SKIP)
    if subprocess.run(["strace", "-qq", "-o", r.path("probe.txt"), "true"], capture_output=True).returncode != 0:
        raise SystemExit(SKIP)
    os.remove(r.path("probe.txt"))
    write(r.path("old.au"), b"before")
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")

    def calls(words):
        log = r.path("calls.txt")
        traced = ["strace", "-f", "-qq", "-e", "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2",
                  "-o", log] + r.command(words)
        expect_success(subprocess.run(traced, cwd=r.folder, capture_output=True, timeout=120, env=env))
        with open(log, errors="replace") as f:
            lines = [line.split(None, 1)[1].rstrip() for line in f if "resumed" not in line and " = " in line]
        os.remove(log)
        return lines

    for command, new, old in (("export", "new.au", "old.au"), ("import", "new.raw", "old.raw")):
        if old == "old.raw":
            write(r.path("old.raw"), b"before")
        made = calls([command, tone(r), new])
        check(not any(c.startswith(("fsync", "fdatasync")) for c in made), f"{command} to a new name synced: {made}")
        check(any(c.startswith("linkat") and f'"{new}"' in c and c.endswith("= 0") for c in made),
              f"{command}: the new output was not linked in: {made}")
        replaced = calls([command, tone(r), old])
        renames = [i for i, c in enumerate(replaced) if c.startswith("rename") and f'"{old}"' in c]
        check(len(renames) == 1, f"{command} over a file: not one rename to it: {replaced}")
        synced = [i for i, c in enumerate(replaced) if c.startswith("fsync") and c.endswith("= 0")]
        check(any(i < renames[0] for i in synced), f"{command}: no sync before the rename: {replaced}")
        check(any(i > renames[0] for i in synced), f"{command}: the folder was not synced after it: {replaced}")
        check(read(r.path(old)) != b"before", f"{command}: {old} was not replaced")


if __name__ == "__main__":
    sys.exit(file_cases.main())
