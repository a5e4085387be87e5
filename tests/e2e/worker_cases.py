#!/usr/bin/env python3
"""The minihost program's worker processes (--jobs) run as processes: they end with a
parent that was killed, a fork that fails leaves the batch to fewer processes, a lost
worker's file is named, a stopped worker does not hold up an ending signal, long lines
of many workers stay whole, and a progress line never runs into another. Run as
file_cases.py is (the same arguments, the same exit statuses), whose helpers it shares.
"""

import json
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_cases  # noqa: E402
from file_cases import (SKIP, check, expect_success, need_root, on_terminal, sparse_au, temporaries,  # noqa: E402
                        tone)

file_cases.CASES.clear()
case = file_cases.case


# The export of slow_inputs: seconds of resampling each, down to 8000 Hz, so that the
# outputs are small (a few MB) and the inputs take no room on disk.
SLOW_EXPORT = ["--quality", "v"]


def slow_inputs(r, count, data_bytes=600_000_000):
    """count sparse AU files of 16-bit silence at 384 kHz, w0.au..., each seconds of
    work with SLOW_EXPORT."""
    names = [f"w{i}.au" for i in range(count)]
    for name in names:
        sparse_au(r.path(name), data_bytes, rate=384000)
    return names


def children(pid):
    """The ids of the processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def wait_for_workers(process, count):
    """The ids of process's count workers, once all are running."""
    for _ in range(400):
        found = children(process.pid)
        if len(found) >= count:
            time.sleep(0.3)  # each well into its first file
            return found
        if process.poll() is not None:
            raise file_cases.Failed("the run ended before its workers started")
        time.sleep(0.025)
    raise file_cases.Failed(f"{count} workers did not start")


def group_gone(pgid, seconds):
    """Whether every process of the group has ended within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            os.killpg(pgid, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.05)
    return False


def end_group(process):
    """Ends whatever is left of a run started in a group of its own."""
    for sig in (signal.SIGKILL, signal.SIGCONT):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
    if process.poll() is None:
        process.wait()


def outputs(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".au"))


@case(posix_only=True)
def workers_end_with_a_killed_parent(r):
    names = slow_inputs(r, 8)
    process = r.start(["export"] + names + ["--out-dir", "out", "-j", "2"] + SLOW_EXPORT, start_new_session=True)
    try:
        wait_for_workers(process, 2)
        process.kill()
        process.wait()
        at_kill = outputs(r.path("out"))
        check(group_gone(process.pid, 20), "the workers went on after their parent was killed")
    finally:
        end_group(process)
    after = outputs(r.path("out"))
    # Each worker was well inside a file of seconds when its parent died: it ends
    # there, neither finishing that file nor taking another.
    check(after == at_kill, f"{len(at_kill)} outputs when the parent died, {len(after)} after")
    check(temporaries(r.path("out")) == [], f"left behind: {temporaries(r.path('out'))}")


def unused_uid():
    """A user id no account and no process has, whose processes are only the case's."""
    used = set()
    with open("/etc/passwd") as f:
        used.update(int(line.split(":")[2]) for line in f if line.count(":") >= 6)
    for entry in os.listdir("/proc"):
        try:
            used.add(os.stat(f"/proc/{entry}").st_uid)
        except OSError:
            pass
    uid = 47000 + os.getpid() % 1000
    while uid in used:
        uid += 1
    return uid


@case(posix_only=True)
def failed_fork_goes_on_in_fewer_processes(r):
    need_root()  # root ignores the process limit: the run is another user's
    uid = unused_uid()
    os.chmod(r.folder, 0o777)
    names = [f"t{i}.au" for i in range(6)]
    for name in names:
        with open(tone(r), "rb") as src, open(r.path(name), "wb") as dst:
            dst.write(src.read())
    # The process limit counts the user's processes: the run itself is one of them.
    # A sanitizer build's leak check starts a task of its own at exit, which the limit
    # refuses: it is left out here, as it says nothing of the workers.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = dict(os.environ, ASAN_OPTIONS=(asan + ":" if asan else "") + "detect_leaks=0")
    for limit, converting_in in ((1, 1), (3, 2)):
        for quiet in (False, True):
            out = f"out{limit}{'q' if quiet else ''}"
            words = ["export"] + names + ["--out-dir", out, "-j", "4"] + (["--quiet"] if quiet else [])
            result = subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "prlimit",
                                     f"--nproc={limit}", "--"] + r.args.emulator + [r.args.program] + words,
                                    cwd=r.folder, capture_output=True, timeout=120, env=env)
            err = result.stderr.decode(errors="replace")
            what = f"--nproc={limit}{' --quiet' if quiet else ''}"
            check(result.returncode == 0, f"{what}: exit {result.returncode}: {err!r}")
            said = "" if quiet else (f"minihost: cannot start worker processes (Resource temporarily unavailable); "
                                     f"converting in {converting_in}\n")
            check(err == said, f"{what}: stderr {err!r}, expected {said!r}")
            check(outputs(r.path(out)) == names, f"{what}: {outputs(r.path(out))} converted")


def failure_lines(err):
    return [line for line in err.splitlines() if not re.match(r"minihost: \d+ of \d+ files failed$", line)]


@case(posix_only=True)
def lost_workers_files_each_get_a_failure_line(r):
    names = slow_inputs(r, 4)
    # One worker of two killed: the other converts the rest. Both killed: this process
    # converts what neither took.
    for killed in (1, 2):
        out = f"out{killed}"
        report = r.path(f"report{killed}.jsonl")
        process = r.start(["export"] + names + ["--out-dir", out, "-j", "2", "--report", report] + SLOW_EXPORT,
                          start_new_session=True)
        try:
            for worker in wait_for_workers(process, 2)[:killed]:
                os.kill(worker, signal.SIGKILL)
            _, err = process.communicate(timeout=240)
        finally:
            end_group(process)
        err = err.decode(errors="replace")
        what = f"{killed} of 2 workers killed"
        # A lost worker is the machine's failure, which a retry may mend: exit 75.
        check(process.returncode == 75, f"{what}: exit {process.returncode}: {err!r}")
        lost = failure_lines(err)
        check(len(lost) == killed, f"{what}: not one failure line per lost file: {err!r}")
        lost_names = set()
        for line in lost:
            found = re.match(r"minihost: (w\d\.au): its worker process ended by signal 9 \(Killed\)$", line)
            check(found, f"{what}: not a lost file's line: {line!r}")
            lost_names.add(found.group(1))
        check(f"minihost: {killed} of 4 files failed" in err, f"{what}: no summary of {killed} failed: {err!r}")
        with open(report) as f:
            lines = [json.loads(line) for line in f]
        failed = {line["file"]: line for line in lines if line["status"] == "failed"}
        check(set(failed) == lost_names and all(line["retry"] for line in failed.values()),
              f"{what}: the report's failed lines {failed}, expected {lost_names} to be retried")
        check(len(lines) == 4, f"{what}: {len(lines)} report lines for 4 files")
        converted = sorted(n for n in names if n not in lost_names)
        check(outputs(r.path(out)) == converted, f"{what}: {outputs(r.path(out))} converted, expected {converted}")


@case(posix_only=True)
def stopped_worker_does_not_hold_an_ending_signal(r):
    names = slow_inputs(r, 4)
    process = r.start(["export"] + names + ["--out-dir", "out", "-j", "2"] + SLOW_EXPORT, start_new_session=True)
    try:
        os.kill(wait_for_workers(process, 2)[0], signal.SIGSTOP)
        time.sleep(0.1)
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise file_cases.Failed("the run did not end while one of its workers was stopped")
        check(process.returncode == -signal.SIGTERM, f"exit {process.returncode}, expected death by SIGTERM")
        check(group_gone(process.pid, 20), "a worker outlived the run")
    finally:
        end_group(process)
    check(temporaries(r.path("out")) == [], f"left behind: {temporaries(r.path('out'))}")


@case(posix_only=True)
def long_lines_of_many_workers_never_mix(r):
    # 64 missing files whose names are longer than a pipe takes in one write: each
    # failure line must reach stderr whole, one line a file.
    folder = "/".join(["x" * 250] * 24)
    names = [f"{folder}/f{i:02}.au" for i in range(64)]
    result = r.run(["export"] + names + ["--out-dir", "out", "-j", "16"])
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 1, f"exit {result.returncode}")
    lines = failure_lines(err)
    named = []
    for line in lines:
        found = re.match(r"minihost: (x{250}(?:/x{250}){23}/f\d\d\.au): cannot open \([^()]+\)$", line)
        check(found, f"a garbled line: {line[:80]!r}...{line[-80:]!r}")
        named.append(found.group(1))
    check(sorted(named) == names, f"{len(named)} lines for 64 files, {len(set(named))} of them different")
    check(err.endswith("minihost: 64 of 64 files failed\n"), f"no summary at the end: {err[-200:]!r}")


def terminal_lines(shown):
    """What a terminal shows after shown: its finished lines and the line it is on."""
    lines, line, column = [], [], 0
    for c in shown:
        if c == "\n":
            lines.append("".join(line))
            line, column = [], 0
        elif c == "\r":
            column = 0
        else:
            if column < len(line):
                line[column] = c
            else:
                line.append(c)
            column += 1
    return lines, "".join(line)


@case(posix_only=True)
def progress_line_is_cleared_before_each_line_and_not_after_the_summary(r):
    slow = slow_inputs(r, 4, 300_000_000)
    names = [n for pair in zip(slow, [f"missing{i}.au" for i in range(4)]) for n in pair]
    for jobs in ("1", "2"):
        words = ["export"] + names + ["--out-dir", "out" + jobs, "-j", jobs] + SLOW_EXPORT
        status, shown = on_terminal(
            r, lambda err: subprocess.run(r.args.emulator + [r.args.program] + words, cwd=r.folder,
                                          stderr=err, timeout=240).returncode)
        check(status == 1, f"-j {jobs}: exit {status}: {shown!r}")
        check("converting" in shown, f"-j {jobs}: no progress shown: {shown!r}")
        lines, last = terminal_lines(shown)
        expected = sorted(f"minihost: missing{i}.au: cannot open (No such file or directory)" for i in range(4))
        check(sorted(line.rstrip() for line in lines[:-1]) == expected, f"-j {jobs}: the lines shown: {lines!r}")
        summary = lines[-1].rstrip()
        check(summary == "minihost: 4 of 8 files failed", f"-j {jobs}: the last line shown: {lines[-1]!r}")
        check(last == "", f"-j {jobs}: {last!r} after the summary")


if __name__ == "__main__":
    sys.exit(file_cases.main())
