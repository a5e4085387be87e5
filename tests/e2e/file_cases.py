#!/usr/bin/env python3
"""The minihost program run as a process on files that are not plain: devices, FIFOs,
links, read-only and unwritable files, standard input and output, damaged and huge
inputs, signals and size limits. One case per run:

    file_cases.py --program PATH [--emulator CMD] --scratch DIR --samples DIR CASE
    file_cases.py --list

Every file, link, FIFO and device node a case makes is made in its own folder under
the scratch folder; nothing outside it is written. Cases for an unprivileged user run
the program through runuser. Exit status 0: the case held; 1: it did not, with why on
stderr; 77: the case cannot run here (not root, no runuser), which CTest counts as
skipped.
"""

import argparse
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import threading
import time

SKIP = 77
CASES = {}


def case(posix_only=False):
    def register(fn):
        CASES[fn.__name__] = (fn, posix_only)
        return fn
    return register


class Failed(Exception):
    pass


class Skipped(Exception):
    """The case cannot run here (exit SKIP): a build or a machine without what it needs."""


def check(condition, what):
    if not condition:
        raise Failed(what)


class Run:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder

    def command(self, words):
        return self.args.emulator + [self.args.program, "--quiet"] + words

    def run(self, words, stdin=None, user=None, timeout=120, **kw):
        cmd = self.command(words)
        if user:
            cmd = ["runuser", "-u", user, "--"] + cmd
        return subprocess.run(cmd, cwd=self.folder, input=stdin, capture_output=True, timeout=timeout, **kw)

    def start(self, words, **kw):
        return subprocess.Popen(self.command(words), cwd=self.folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **kw)

    def path(self, name):
        return os.path.join(self.folder, name)

    def sample(self, name):
        return os.path.join(self.args.samples, name)

    def leftovers(self, keep):
        return sorted(set(os.listdir(self.folder)) - set(keep))


def au_file(encoding, rate, channels, data, size_word=None):
    size = len(data) if size_word is None else size_word
    return struct.pack(">6I", 0x2E736E64, 24, size, encoding, rate, channels) + data


def linear16(samples):
    return b"".join(struct.pack(">h", s) for s in samples)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sparse_au(path, data_bytes, rate=8000):
    """A 16-bit AU file of data_bytes bytes of silence that takes no room on disk."""
    with open(path, "wb") as f:
        f.write(struct.pack(">6I", 0x2E736E64, 24, min(data_bytes, 0xFFFFFFFE), 3, rate, 1))
        f.truncate(24 + data_bytes)


def expect_failure(result, file, words, status=1):
    """One line about file, holding words; status 75 for a failure that was the
    machine's (no room, memory run short), 1 for one of the file's."""
    err = result.stderr.decode(errors="replace")
    check(result.returncode == status, f"exit status {result.returncode}, expected {status}; stderr: {err}")
    check(err.count("\n") == 1 and err.startswith(f"minihost: {file}: "), f"not one line about {file}: {err!r}")
    for w in words:
        check(w in err, f"{w!r} not in {err!r}")


def expect_success(result):
    err = result.stderr.decode(errors="replace")
    check(result.returncode == 0, f"exit status {result.returncode}; stderr: {err}")


def tone(r):
    return r.sample("tone_ulaw_8k.au")


def decoded_tone(r):
    """The tone's decoded samples, as an import to a plain new file gives them."""
    out = r.path("reference.raw")
    expect_success(r.run(["import", tone(r), out]))
    data = read(out)
    os.remove(out)
    return data


def need_root():
    if os.name != "posix" or os.geteuid() != 0:
        raise SystemExit(SKIP)


# ---- Output files -------------------------------------------------------------------


@case(posix_only=True)
def device_written_in_place(r):
    need_root()
    os.mknod(r.path("null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    expect_success(r.run(["import", tone(r), "null"]))
    check(stat.S_ISCHR(os.lstat(r.path("null")).st_mode), "the device node was replaced")
    check(r.leftovers(["null"]) == [], f"left behind: {r.leftovers(['null'])}")


@case(posix_only=True)
def full_device_is_a_clear_failure(r):
    need_root()
    os.mknod(r.path("full"), 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    for words in (["import", tone(r), "full"], ["export", tone(r), "full"]):
        expect_failure(r.run(words), "full", ["No space left on device"], status=75)
        check(stat.S_ISCHR(os.lstat(r.path("full")).st_mode), "the device node was replaced")
    check(r.leftovers(["full"]) == [], f"left behind: {r.leftovers(['full'])}")


@case(posix_only=True)
def fifo_written_in_place(r):
    os.mkfifo(r.path("fifo"))
    got = {}

    def drain():
        with open(r.path("fifo"), "rb") as f:
            got["data"] = f.read()

    reader = threading.Thread(target=drain)
    reader.start()
    expect_success(r.run(["import", tone(r), "fifo"]))
    reader.join(30)
    check(stat.S_ISFIFO(os.lstat(r.path("fifo")).st_mode), "the FIFO was replaced")
    check(got.get("data") == decoded_tone(r), "the FIFO's reader did not get the sound")


@case(posix_only=True)
def link_followed_and_its_target_replaced(r):
    write(r.path("real"), b"old")
    os.symlink("real", r.path("link"))
    os.symlink("missing", r.path("dangling"))
    expect_success(r.run(["import", tone(r), "link"]))
    expect_success(r.run(["import", tone(r), "dangling"]))
    check(os.path.islink(r.path("link")) and os.path.islink(r.path("dangling")), "a link was replaced")
    check(read(r.path("real")) == decoded_tone(r), "the link's target was not written")
    check(read(r.path("missing")) == decoded_tone(r), "the dangling link's target was not made")


@case(posix_only=True)
def replaced_file_keeps_mode_and_owner(r):
    need_root()
    write(r.path("private.raw"), b"old")
    os.chmod(r.path("private.raw"), 0o600)
    os.chown(r.path("private.raw"), 65534, 65534)
    expect_success(r.run(["import", tone(r), "private.raw"]))
    st = os.stat(r.path("private.raw"))
    check(stat.S_IMODE(st.st_mode) == 0o600, f"mode {oct(stat.S_IMODE(st.st_mode))}, expected 0o600")
    check((st.st_uid, st.st_gid) == (65534, 65534), f"owner {st.st_uid}:{st.st_gid}, expected 65534:65534")
    check(read(r.path("private.raw")) == decoded_tone(r), "not replaced")


@case(posix_only=True)
def replaced_file_keeps_its_mode_and_a_new_one_gets_the_umask(r):
    # Neither mode is the temporary file's own 0600, so that a copy skipped or forced
    # to it shows.
    for command, name in (("import", "kept.raw"), ("export", "kept.au")):
        for mode in (0o640, 0o664, 0o750):
            write(r.path(name), b"old")
            os.chmod(r.path(name), mode)
            expect_success(r.run([command, tone(r), name]))
            got = stat.S_IMODE(os.stat(r.path(name)).st_mode)
            check(got == mode, f"{command} over a file of mode {oct(mode)}: mode {oct(got)}")
            check(read(r.path(name)) != b"old", f"{command}: {name} not replaced")
    for command, name in (("import", "new.raw"), ("export", "new.au")):
        for mask in (0o022, 0o027, 0o002):
            if os.path.exists(r.path(name)):
                os.remove(r.path(name))
            result = r.run([command, tone(r), name], preexec_fn=lambda: os.umask(mask))
            expect_success(result)
            got = stat.S_IMODE(os.stat(r.path(name)).st_mode)
            check(got == 0o666 & ~mask, f"{command} to a new file under umask {oct(mask)}: mode {oct(got)}")
    check(r.leftovers(["kept.raw", "kept.au", "new.raw", "new.au"]) == [], "a temporary file was left behind")


@case(posix_only=True)
def unwritable_files_and_folders_refused_for_an_unprivileged_user(r):
    need_root()
    if shutil.which("runuser") is None:
        raise SystemExit(SKIP)
    os.chmod(r.folder, 0o777)
    shutil.copy(tone(r), r.path("tone.au"))
    os.chmod(r.path("tone.au"), 0o644)
    for command, name in (("import", "locked.raw"), ("export", "locked.au")):
        write(r.path(name), b"keep")
        os.chown(r.path(name), 65534, 65534)
        os.chmod(r.path(name), 0o444)
        expect_failure(r.run([command, "tone.au", name], user="nobody"), name, ["Permission denied"])
        check(read(r.path(name)) == b"keep", f"{name}: the read-only file was changed")
        check(stat.S_IMODE(os.stat(r.path(name)).st_mode) == 0o444, f"{name}: its mode was changed")
    # A folder the user may not write: the output is named, with the system's reason.
    os.mkdir(r.path("closed"), 0o755)
    for command, name in (("import", "closed/x.raw"), ("export", "closed/x.au")):
        expect_failure(r.run([command, "tone.au", name], user="nobody"), name,
                       ["no file can be made in its folder closed", "Permission denied"])
    check(os.listdir(r.path("closed")) == [], "something was made in the closed folder")
    kept = ["locked.raw", "locked.au", "tone.au", "closed"]
    check(r.leftovers(kept) == [], f"left behind: {r.leftovers(kept)}")


@case()
def long_output_name_is_not_failed_by_the_temporary_name(r):
    name = "n" * 240 + ".raw"
    expect_success(r.run(["import", tone(r), name]))
    check(read(r.path(name)) == decoded_tone(r), "not written")
    check(r.leftovers([name]) == [], f"left behind: {r.leftovers([name])}")


@case()
def output_folder_messages_name_the_output(r):
    os.mkdir(r.path("out"))
    expect_failure(r.run(["import", tone(r), "out" + os.sep]), "out" + os.sep, ["is a directory"])
    expect_failure(r.run(["import", tone(r), "out"]), "out", ["is a directory"])
    missing = os.path.join("no", "such", "x.au")
    expect_failure(r.run(["export", tone(r), missing]), missing, ["does not exist"])
    # A name ending in a separator names a folder, whether nothing or a file has its name.
    write(r.path("afile"), b"mine")
    for name in ("nosuch" + os.sep, "afile" + os.sep):
        for command in ("import", "export"):
            expect_failure(r.run([command, tone(r), name]), name,
                           ["names a folder, which does not exist; give the name of a file to write"])
    check(read(r.path("afile")) == b"mine", "afile was changed")
    check(r.leftovers(["out", "afile"]) == [] and os.listdir(r.path("out")) == [], "something was made")


@case()
def standard_output_for_every_command(r):
    raw = r.run(["import", tone(r), "-"])
    expect_success(raw)
    check(raw.stdout == decoded_tone(r), "import to - is not the decoded sound")
    expect_success(r.run(["export", tone(r), "exported.au"]))
    exported = r.run(["export", tone(r), "-"])
    expect_success(exported)
    check(exported.stdout == read(r.path("exported.au")), "export to - is not the exported file")
    check(r.leftovers(["exported.au"]) == [], f"left behind: {r.leftovers(['exported.au'])}")


def wav_parts(data):
    """(format tag, channels, rate, bits, sound bytes) of a WAV file, the tag of the
    extensible format being its sub-format's, checking that its RIFF and data sizes are
    those of the bytes that came: a pipe cannot be patched."""
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"not a WAV file: {data[:12]!r}")
    check(struct.unpack("<I", data[4:8])[0] == len(data) - 8, "the RIFF size is not the file's")
    at, fmt = 12, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # extensible: the samples' format is the sub-format's code
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            check(fmt is not None, "the data chunk comes before the fmt chunk")
            check(len(body) == size, f"the data chunk announces {size} bytes, {len(body)} came")
            return fmt[0], fmt[1], fmt[2], fmt[5], body
        at += 8 + size + size % 2
    raise Failed("no data chunk")


def sox_samples(source, stdin=None):
    """The samples sox reads from source ("-": the pipe given as stdin), as 64-bit floats."""
    wav = ["-t", "wav"] if source == "-" else []
    result = subprocess.run(["sox"] + wav + [source, "-t", "f64", "-"], stdin=stdin, capture_output=True)
    check(result.returncode == 0, f"sox could not read {source}: {result.stderr!r}")
    return result.stdout


@case()
def wav_to_standard_output_read_back_sample_for_sample(r):
    # --type wav is the one way to a WAV file on standard output. Sources: mu-law
    # (decoded to 16 bits) and the wide encodings the host's codecs decode, 24-bit and
    # 32-bit linear, float and double, each read back from the pipe sample for sample.
    ramp = range(-600, 600, 7)
    sources = {
        "ulaw.au": (read(tone(r)), 1, 16, None),
        "s24.au": (au_file(4, 8000, 2, b"".join(struct.pack(">i", v * 13_001)[1:] for v in ramp)), 1, 24,
                   [v * 13_001 for v in ramp]),
        "s32.au": (au_file(5, 11025, 1, b"".join(struct.pack(">i", v * 3_000_017) for v in ramp)), 1, 32,
                   [v * 3_000_017 for v in ramp]),
        "float.au": (au_file(6, 48000, 1, b"".join(struct.pack(">f", v / 601) for v in ramp)), 3, 32,
                     [struct.unpack(">f", struct.pack(">f", v / 601))[0] for v in ramp]),
        "double.au": (au_file(7, 8000, 1, b"".join(struct.pack(">d", v / 601) for v in ramp)), 3, 64,
                      [v / 601 for v in ramp]),
    }
    codes = {(1, 16): "<h", (1, 24): None, (1, 32): "<i", (3, 32): "<f", (3, 64): "<d"}
    have_sox = shutil.which("sox") is not None
    for name, (contents, tag, bits, samples) in sources.items():
        write(r.path(name), contents)
        piped = r.run(["import", name, "-", "--type", "wav"])
        expect_success(piped)
        to_file = name[:-3] + ".wav"
        expect_success(r.run(["import", name, to_file]))
        check(piped.stdout == read(r.path(to_file)), f"{name}: the WAV file on standard output is not the file's")
        got_tag, _, _, got_bits, sound = wav_parts(piped.stdout)
        check((got_tag, got_bits) == (tag, bits), f"{name}: format {got_tag}, {got_bits} bits")
        if samples is None:
            check(sound == decoded_tone(r), f"{name}: the WAV samples are not the decoded sound")
        elif bits == 24:
            got = [int.from_bytes(sound[i:i + 3], "little", signed=True) for i in range(0, len(sound), 3)]
            check(got == samples, f"{name}: the 24-bit samples differ")
        else:
            got = [v for (v,) in struct.iter_unpack(codes[(tag, bits)], sound)]
            check(got == samples, f"{name}: the samples differ")
        # sox reads the WAV file from a pipe as it reads the AU source.
        if have_sox:
            producer = subprocess.Popen(r.command(["import", name, "-", "-t", "wav"]), cwd=r.folder,
                                        stdout=subprocess.PIPE)
            from_pipe = sox_samples("-", stdin=producer.stdout)
            producer.stdout.close()
            check(producer.wait(timeout=60) == 0, f"{name}: the piped import failed")
            check(from_pipe == sox_samples(r.path(name)), f"{name}: sox reads other samples from the pipe")
    # Standard input to standard output.
    both = r.run(["import", "-", "-", "--type", "wav"], stdin=read(r.path("s24.au")))
    expect_success(both)
    check(both.stdout == read(r.path("s24.wav")), "import - - --type wav is not the file's WAV")
    # A name without an extension is a WAV file too when --type says so, and .wave is
    # as much a WAV name as .wav.
    expect_success(r.run(["import", "float.au", "typed", "--type", "wav"]))
    check(read(r.path("typed")) == read(r.path("float.wav")), "--type wav to a name without an extension")
    expect_success(r.run(["import", "float.au", "float.WAVE"]))
    check(read(r.path("float.WAVE")) == read(r.path("float.wav")), ".WAVE is not a WAV file")
    kept = list(sources) + [n[:-3] + ".wav" for n in sources] + ["typed", "float.WAVE"]
    check(r.leftovers(kept) == [], f"left behind: {r.leftovers(kept)}")


# An export of a long sparse file through the resampler: seconds of work, time enough
# to stop it while it runs, even on a loaded machine.
SLOW_EXPORT = ["--rate", "44100", "--bits", "16", "--compressor", "none"]


def temporaries(folder):
    return [n for n in os.listdir(folder) if n.startswith(".minihost-")]


def family(pid):
    """pid and every process descended from it, by the parents /proc gives."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    found, grew = {pid}, True
    while grew:
        more = {child for child, parent in parents.items() if parent in found} - found
        found |= more
        grew = bool(more)
    return found


def unnamed_temporaries(folder, pid):
    """The unnamed files (O_TMPFILE) in folder that process pid or its workers hold open,
    which /proc names FOLDER/#INODE (deleted)."""
    prefix = os.path.realpath(folder) + "/#"
    held = []
    for p in family(pid):
        try:
            for fd in os.listdir(f"/proc/{p}/fd"):
                target = os.readlink(f"/proc/{p}/fd/{fd}")
                if target.startswith(prefix) and target.endswith(" (deleted)"):
                    held.append(target)
        except OSError:
            pass
    return held


def wait_for_temporary_in(folder, process):
    """Until a temporary file of the run is in folder (which the run may yet make):
    named, or unnamed and open in the run."""
    for _ in range(400):
        if os.path.isdir(folder) and (temporaries(folder) or unnamed_temporaries(folder, process.pid)):
            return
        if process.poll() is not None:
            raise Failed("the run ended before its temporary file appeared")
        time.sleep(0.025)
    raise Failed("no temporary file appeared")


def wait_for_temporary(r, process):
    wait_for_temporary_in(r.folder, process)


def stop(process):
    """Ends a run a case started, if it is still going."""
    if process.poll() is None:
        process.kill()
        process.wait()


def expect_signal_leaves_output_as_it_was(r, sig, preexec_fn):
    """A slow export of big.au over out.au, which holds b"before", ended by sig once its
    temporary file is there: the run dies by the signal, leaves nothing behind, and
    out.au is as it was. preexec_fn sets up the run's process."""
    process = r.start(["export", "big.au", "out.au"] + SLOW_EXPORT, preexec_fn=preexec_fn)
    try:
        wait_for_temporary(r, process)
        process.send_signal(sig)
        process.communicate(timeout=60)
    finally:
        stop(process)
    name = signal.strsignal(sig) or str(sig)
    check(process.returncode == -sig, f"{name}: exit {process.returncode}, expected death by the signal")
    check(r.leftovers(["big.au", "out.au"]) == [], f"{name}: left behind {r.leftovers(['big.au', 'out.au'])}")
    check(read(r.path("out.au")) == b"before", f"{name}: the existing output was changed")


@case(posix_only=True)
def every_ending_signal_removes_the_temporary_file(r):
    sparse_au(r.path("big.au"), 200_000_000)
    write(r.path("out.au"), b"before")
    for sig in (signal.SIGHUP, signal.SIGPIPE, signal.SIGTERM, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                signal.SIGALRM, signal.SIGXCPU):
        # The signals of a run started in the background are not left ignored.
        expect_signal_leaves_output_as_it_was(
            r, sig, lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGQUIT)])


@case(posix_only=True)
def size_limit_is_a_clear_failure(r):
    import resource
    sparse_au(r.path("big.au"), 4_000_000)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))

    for command, name, options in (("import", "out.raw", []), ("export", "out.au", ["--bits", "16"])):
        write(r.path(name), b"before")
        result = r.run([command, "big.au", name] + options, preexec_fn=limit)
        expect_failure(result, name, ["size limit", "File too large"])
        check(read(r.path(name)) == b"before", f"{name}: the existing output was changed")
    kept = ["big.au", "out.raw", "out.au"]
    check(r.leftovers(kept) == [], f"left behind: {r.leftovers(kept)}")


def slow_import(r, words, stderr):
    """Runs words (an import into the FIFO "slow"), reading the FIFO slowly, so that the
    run lasts over a second; its exit status."""
    if not os.path.exists(r.path("slow")):
        os.mkfifo(r.path("slow"))
    process = subprocess.Popen(r.args.emulator + [r.args.program] + words, cwd=r.folder, stderr=stderr)
    with open(r.path("slow"), "rb") as fifo:
        while fifo.read(64 * 1024):
            time.sleep(0.05)
    return process.wait(timeout=120)


def on_terminal(r, run):
    """What run(stderr) writes to stderr when stderr is a terminal."""
    master, slave = os.openpty()
    got = []

    def drain():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            got.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        status = run(slave)
    finally:
        os.close(slave)
        reader.join(timeout=10)
        os.close(master)
    return status, b"".join(got).decode(errors="replace")


@case(posix_only=True)
def progress_is_shown_on_a_terminal_for_a_long_run_only(r):
    sparse_au(r.path("big.au"), 2_000_000)
    words = ["import", "big.au", "slow"]
    status, shown = on_terminal(r, lambda err: slow_import(r, words, err))
    check(status == 0, f"exit {status}: {shown!r}")
    percents = [int(p) for p in re.findall(r"\rminihost: importing big\.au +(\d+)%", shown)]
    check(percents, f"no progress shown on a terminal: {shown!r}")
    check(percents == sorted(percents) and percents[-1] <= 100, f"progress not rising to at most 100%: {percents}")
    # The line is cleared at the end, leaving the terminal as it was.
    check(re.search(r"\r +\r$", shown), f"the progress line was not cleared: {shown[-60:]!r}")
    status, shown = on_terminal(r, lambda err: slow_import(r, ["--quiet"] + words, err))
    check(status == 0 and shown == "", f"--quiet: exit {status}, shown {shown!r}")
    status, shown = on_terminal(
        r, lambda err: subprocess.run(r.args.emulator + [r.args.program, "import", tone(r), "quick.raw"], cwd=r.folder,
                                      stderr=err).returncode)
    check(status == 0 and shown == "", f"a short run: exit {status}, shown {shown!r}")
    with open(r.path("stderr.txt"), "wb") as err:
        status = slow_import(r, words, err)
    check(status == 0 and read(r.path("stderr.txt")) == b"", f"stderr not a terminal: {read(r.path('stderr.txt'))!r}")


# ---- Inputs ---------------------------------------------------------------------------


@case(posix_only=True)
def fifo_input_is_read_once(r):
    # A FIFO opened a second time after its writer has gone waits for ever; each run
    # must read it once, whatever the command.
    for words in (["import", "fifo", "out.raw"], ["export", "fifo", "out.au"], ["info", "fifo"]):
        for _ in range(5):
            os.mkfifo(r.path("fifo"))

            def feed():
                with open(r.path("fifo"), "wb") as f:
                    f.write(read(tone(r)))

            writer = threading.Thread(target=feed)
            writer.start()
            result = r.run(words, timeout=30)
            writer.join(30)
            expect_success(result)
            os.remove(r.path("fifo"))
    check(read(r.path("out.raw")) == decoded_tone(r), "the FIFO's sound was not imported whole")


@case()
def standard_input_for_every_command(r):
    sound = read(tone(r))
    imported = r.run(["import", "-", "-"], stdin=sound)
    expect_success(imported)
    check(imported.stdout == decoded_tone(r), "import - - is not the decoded sound")
    expect_success(r.run(["export", tone(r), "exported.au"]))
    exported = r.run(["export", "-", "-"], stdin=sound)
    expect_success(exported)
    check(exported.stdout == read(r.path("exported.au")), "export - - is not the exported file")
    info = r.run(["info", "-"], stdin=sound)
    expect_success(info)
    check(b"encoding: 1 " in info.stdout, f"info - does not show the header: {info.stdout!r}")
    # A file libsndfile reads, in a build that has it, comes through standard input too.
    wav = r.run(["export", "-", "from_wav.au", "--bits", "16"], stdin=read(r.sample("sweep_stereo_44k.wav")))
    if b"built without libsndfile" not in wav.stderr:
        expect_success(wav)
    check(r.leftovers(["exported.au", "from_wav.au"]) == [], f"left behind: {r.leftovers(['exported.au'])}")


@case()
def file_cut_short_imports_with_one_warning(r):
    data = bytes(range(256)) * 4
    # (encoding, channels, the data bytes the file holds, those whose sound is imported:
    # whole frames, the raw output's size). A file of its header alone is sound of no
    # frames, not a source that ends before its end.
    for encoding, channels, held, imported, raw_size in ((1, 1, 0, 0, 0), (3, 2, 0, 0, 0), (1, 1, 999, 999, 2 * 999),
                                                         (3, 2, 999, 996, 996)):
        write(r.path("cut.au"), au_file(encoding, 8000, channels, data[:held], size_word=2000))
        warning = (f"minihost: cut.au: warning: the header gives 2000 data bytes, the file holds {held}; "
                   f"importing {imported}\n")
        for words in (["import", "cut.au", "cut.raw"], ["import", "cut.au", "cut.wav"],
                      ["export", "cut.au", "cut2.au"]):
            result = subprocess.run(r.args.emulator + [r.args.program] + words, cwd=r.folder, capture_output=True)
            check(result.returncode == 0, f"{words}: exit {result.returncode}: {result.stderr!r}")
            check(result.stderr.decode().replace("\r\n", "\n") == warning, f"{words}: stderr {result.stderr!r}")
        check(len(read(r.path("cut.raw"))) == raw_size, f"encoding {encoding}: the import is not the whole frames")
        exported = read(r.path("cut2.au"))
        check(held > 0 or (len(exported) == 24 and exported[8:12] == bytes(4)),
              f"encoding {encoding}, no data: the export is not an empty AU file: {exported!r}")
    quiet = r.run(["import", "cut.au", "quiet.raw"])
    check(quiet.returncode == 0 and quiet.stderr == b"", f"--quiet still warns: {quiet.stderr!r}")
    strict = r.run(["--strict", "import", "cut.au", "strict.raw"])
    expect_failure(strict, "cut.au", ["holds only 999", "--strict"])
    check(not os.path.exists(r.path("strict.raw")), "--strict left an output")
    info = r.run(["info", "cut.au"])
    expect_success(info)
    check(b"data size: 2000" in info.stdout and b"missing: 1001 bytes" in info.stdout, f"info: {info.stdout!r}")


@case()
def input_over_2_gib_and_folders_are_refused_with_the_reason(r):
    sparse_au(r.path("huge.au"), 3 * 1024 ** 3)
    for words in (["import", "huge.au", "out.raw"], ["export", "huge.au", "out.au"]):
        expect_failure(r.run(words), "huge.au", ["2^31-1 bytes"])
    # info needs only the header, and says why import refuses the file.
    shown = r.run(["info", "huge.au"])
    expect_success(shown)
    check(b"imports: no (the file holds 3221225496 bytes" in shown.stdout, f"info of 3 GiB: {shown.stdout!r}")
    os.remove(r.path("huge.au"))
    # At the limit: a file of 2^31 bytes is one too many; one of 2^31 - 1 is read.
    sparse_au(r.path("limit.au"), 2 ** 31 - 24)
    expect_failure(r.run(["import", "limit.au", "out.raw"]), "limit.au",
                   ["is too large to read", "holds 2147483648 bytes"])
    over = r.run(["info", "limit.au"])
    expect_success(over)
    check(b"imports: no (the file holds 2147483648 bytes" in over.stdout, f"info of 2^31 bytes: {over.stdout!r}")
    sparse_au(r.path("limit.au"), 2 ** 31 - 1 - 24)
    at_limit = r.run(["info", "limit.au"])
    expect_success(at_limit)
    check(b"data size: 2147483623" in at_limit.stdout and b"imports: yes" in at_limit.stdout,
          f"info of 2^31 - 1 bytes: {at_limit.stdout!r}")
    os.remove(r.path("limit.au"))
    os.mkdir(r.path("folder"))
    for words in (["import", "folder", "out.raw"], ["export", "folder", "out.au"], ["info", "folder"]):
        expect_failure(r.run(words), "folder", ["is a directory"])
    check(r.leftovers(["folder"]) == [], f"left behind: {r.leftovers(['folder'])}")


@case(posix_only=True)
def source_cut_short_during_an_export_fails_it(r):
    # The output is a FIFO, so that the export stops, its pipe full, while most of its
    # source is unread; the source is then cut short and the export let go on.
    data_bytes = 8_000_000
    sparse_au(r.path("long.au"), data_bytes)
    os.mkfifo(r.path("fifo"))
    process = r.start(["export", "long.au", "fifo", "--bits", "16", "--compressor", "none"])
    with open(r.path("fifo"), "rb") as fifo:
        first = fifo.read(4096)
        os.truncate(r.path("long.au"), 24 + data_bytes // 2)
        rest = fifo.read()
    _, err = process.communicate(timeout=60)
    check(len(first) > 0, "nothing came before the cut")
    check(process.returncode == 1, f"exit {process.returncode}, expected 1: {err!r}")
    check(b"cut short" in err, f"the failure does not say the source was cut short: {err!r}")
    check(len(first) + len(rest) < 24 + data_bytes, "the export made up the missing half")

    # A regular output stays as it was: the run is stopped once its temporary file is
    # there, its source cut short, and let go on.
    sparse_au(r.path("long.au"), 200_000_000)
    write(r.path("out.au"), b"before")
    process = r.start(["export", "long.au", "out.au"] + SLOW_EXPORT)
    try:
        wait_for_temporary(r, process)
        process.send_signal(signal.SIGSTOP)
        os.truncate(r.path("long.au"), 1024)
        process.send_signal(signal.SIGCONT)
        _, err = process.communicate(timeout=120)
    finally:
        stop(process)
    check(process.returncode == 1, f"exit {process.returncode}, expected 1: {err!r}")
    check(read(r.path("out.au")) == b"before", "the existing output was changed")
    check(r.leftovers(["long.au", "out.au", "fifo"]) == [], f"left behind: {r.leftovers(['long.au', 'out.au'])}")


# ---- Samples kept ---------------------------------------------------------------------

@case(posix_only=True)
def source_cut_short_during_an_import_fails_it(r):
    # As for export: the output is a FIFO, so that the import stops, its pipe full, while
    # most of its source is unread; the source is then cut short and the import let go
    # on. Both receptors name the input as cut short while being read.
    data_bytes = 8_000_000
    for receptor in ("stream", "buffer"):
        sparse_au(r.path("long.au"), data_bytes)
        os.mkfifo(r.path("fifo"))
        process = r.start(["import", "long.au", "fifo", "--receptor", receptor])
        with open(r.path("fifo"), "rb") as fifo:
            first = fifo.read(4096)
            os.truncate(r.path("long.au"), 24 + data_bytes // 2)
            rest = fifo.read()
        _, err = process.communicate(timeout=60)
        os.remove(r.path("fifo"))
        check(len(first) > 0, f"{receptor}: nothing came before the cut")
        check(process.returncode == 1, f"{receptor}: exit {process.returncode}, expected 1: {err!r}")
        check(b"long.au: the file ended before the size it had when the run began: it was cut short while being read"
              in err, f"{receptor}: the failure does not name the input as cut short: {err!r}")
        check(len(first) + len(rest) < data_bytes, f"{receptor}: the import made up the missing half")


@case()
def narrowing_rounds_to_the_nearest_step(r):
    # 16-bit samples exported as 8-bit linear: to the nearest step, halves up, clipped.
    samples = [0, 127, 128, -128, -129, 255, 256, -256, 32767, -32768, 32639, 32640]
    write(r.path("in.au"), au_file(3, 8000, 1, linear16(samples)))
    expect_success(r.run(["export", "in.au", "out.au", "--bits", "8", "--compressor", "none"]))
    got = read(r.path("out.au"))[24:]
    want = bytes((min(127, (s + 128) >> 8)) & 0xFF for s in samples)
    check(got == want, f"{list(got)} != {list(want)}")
    # --dither: every sample within a step of the rounded one, and a sound half a step
    # above a value comes out half a step above it on average.
    write(r.path("half.au"), au_file(3, 8000, 1, linear16([128] * 4000)))
    expect_success(r.run(["export", "half.au", "dithered.au", "--bits", "8", "--compressor", "none", "--dither"]))
    dithered = [b - 256 if b > 127 else b for b in read(r.path("dithered.au"))[24:]]
    check(set(dithered) <= {0, 1, 2} and len(dithered) == 4000, f"dithered values {sorted(set(dithered))}")
    check(abs(sum(dithered) / 4000 - 0.5) < 0.05, f"dithered mean {sum(dithered) / 4000}")


@case()
def extreme_rate_ratios_convert_or_are_refused_clearly(r):
    write(r.path("one_hz.au"), au_file(3, 1, 1, linear16([1000, -1000, 2000, -2000])))
    write(r.path("two_hz.au"), au_file(3, 2, 1, linear16([1000, -1000])))
    converted = r.run(["export", "one_hz.au", "up.au", "--rate", "70000", "--bits", "16"])
    if b"needs libsoxr" in converted.stderr:
        raise SystemExit(SKIP)  # a build without a resampler refuses every rate change
    expect_success(converted)
    check(len(read(r.path("up.au"))) == 24 + 4 * 70000 * 2, "1 Hz to 70000 Hz is not 280000 frames")
    expect_success(r.run(["export", "two_hz.au", "mega.au", "--rate", "1000000", "--bits", "16"]))
    refused = r.run(["export", "one_hz.au", "refused.au", "--rate", "1000000", "--bits", "16"])
    expect_failure(refused, "one_hz.au", ["beyond the resampler", "500000"])
    check(r.leftovers(["one_hz.au", "two_hz.au", "up.au", "mega.au"]) == [], "a refused run left a file")


def main(run_class=Run):
    """Runs the case the line names; run_class: a script's own Run, which extends this one."""
    parser = argparse.ArgumentParser()
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(CASES)))
        return 0
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="", help="the command that runs the program, its words joined by |")
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    args.emulator = args.emulator.split("|") if args.emulator else []
    fn, posix_only = CASES[args.case]
    if posix_only and args.emulator:
        return SKIP  # a case of POSIX files and signals, not of the Windows program under Wine
    folder = os.path.join(args.scratch, args.case)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    try:
        fn(run_class(args, folder))
    except Skipped:
        return SKIP
    except Failed as e:
        print(f"{args.case}: {e}", file=sys.stderr)
        return 1
    # A case that held leaves nothing: some write gigabytes. A failed one's folder is
    # kept to be looked at.
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
