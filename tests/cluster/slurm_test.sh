#!/bin/bash
# minihost run by real engines, as a cluster's users run it: a single-node Slurm cluster
# brought up under this test's own temporary folder (slurm_cluster.sh), and GNU
# parallel on local slots.
#
#   slurm_test.sh MINIHOST
#
# The cases, each against one batch of the same files on this machine:
# - a 4-task job array over 49 files writes byte for byte what the one batch writes;
# - one task's minihost killed by SIGKILL mid-file leaves nothing in the output folder,
#   and the array run again with -n completes it, byte for byte;
# - a task that exits 75 (the machine's failure, which a retry can mend: its output is
#   a full device) is requeued by RequeueExit=75 and completes;
# - GNU parallel, four slots each converting a shard, writes what the batch writes.
# Exit 0: every case held; 1: one did not, with why on stderr; 77: Slurm is not
# installed, or its node is not idle in 20 s (CTest counts the test as skipped).
set -u

MINIHOST=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/slurm_cluster.sh"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/minihost-cluster.XXXXXX") || exit 1
cleanup() {
  cluster_down
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  for log in "$WORK"/logs/* "$WORK"/cluster/slurmctld.log "$WORK"/cluster/slurmd.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -40 "$log" >&2; }
  done
  exit 1
}

cluster_up "$WORK/cluster"
status=$?
[ $status -eq 0 ] || exit $status
cd "$WORK" || exit 1
mkdir logs

# 48 short calls of different tones, and one long one, at 8000 Hz; the conversions
# resample them to 16 kHz, so that the long one takes a moment.
python3 - <<'PY' || fail "the inputs could not be made"
import math, os, struct
os.mkdir("in")
def au(path, samples):
    with open(path, "wb") as f:
        f.write(struct.pack(">6I", 0x2E736E64, 24, 2 * len(samples), 3, 8000, 1))
        f.write(b"".join(struct.pack(">h", s) for s in samples))
for i in range(48):
    au(f"in/call-{i:02d}.au", [int(8000 * math.sin(2 * math.pi * (200 + 37 * i) * t / 8000)) for t in range(800 + 40 * i)])
# The long one is silence that takes no room on disk.
with open("in/long.au", "wb") as f:
    f.write(struct.pack(">6I", 0x2E736E64, 24, 24_000_000, 3, 8000, 1))
    f.truncate(24 + 24_000_000)
PY
# The list the tasks share, the long call first, so that its task begins with it.
{
  echo in/long.au
  ls in/call-*.au
} >list.txt
CONVERT=(--rate 16000)

"$MINIHOST" --quiet export in/*.au --out-dir ref "${CONVERT[@]}" -j 4 || fail "the reference batch failed"
[ "$(ls ref | wc -l)" -eq 49 ] || fail "the reference batch wrote $(ls ref | wc -l) files"

# The job script, as docs/cluster.md gives it: every task reads the whole list and
# converts its share, by --shard, with -n, so that a task run again converts only what
# is new, and a report of its own.
cat >array.sh <<'JOB'
#!/bin/bash
#SBATCH --job-name=minihost
#SBATCH --array=1-4
#SBATCH --cpus-per-task=1
#SBATCH --output=logs/task-%a.out
#SBATCH --open-mode=append
# The test's task FAIL_ONCE meets the machine's failure on its first attempt: its
# output is a full device, which minihost tells by exit status 75.
if [ "${FAIL_ONCE:-0}" = "$SLURM_ARRAY_TASK_ID" ] && [ "${SLURM_RESTART_COUNT:-0}" = 0 ]; then
  exec "$MINIHOST" export in/call-00.au full
fi
exec "$MINIHOST" export -T list.txt --out-dir "$OUT" --rate 16000 \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" -j "$SLURM_CPUS_PER_TASK" -n \
  --report "reports/$OUT-$SLURM_ARRAY_TASK_ID.jsonl"
JOB
mkdir reports
mknod full c 1 7 || fail "no full device could be made"

# Submits array.sh with the variables given (NAME=VALUE...); prints the job's id.
submit() {
  local vars=ALL,MINIHOST=$MINIHOST
  local v
  for v in "$@"; do vars+=",$v"; done
  sbatch --parsable --chdir="$WORK" --export="$vars" array.sh 2>&1 || fail "sbatch refused the array"
}

# Waits (at most $2 seconds) for job $1 to leave the queue, starting soon any task a
# requeue holds back (about two minutes, by its begin time); then prints each task's
# "ID STATE EXIT" from scontrol, which keeps ended jobs for MinJobAge. Not at once: the
# node refuses to launch a job again within the second its credential was revoked
# ("Job credential revoked"), and would fail the task.
finish() {
  local job=$1 limit=$2 i id reason
  local -A released=()
  for ((i = 0; i < limit * 10; ++i)); do
    [ -z "$(squeue -h -j "$job" -o %i 2>/dev/null)" ] && break
    while read -r id reason; do
      [ "$reason" = BeginTime ] && [ -z "${released[$id]:-}" ] || continue
      scontrol update JobId="$id" StartTime=now+2 >/dev/null 2>&1 && released[$id]=1
    done < <(squeue -h -j "$job" -t PD -o "%i %r" 2>/dev/null)
    sleep 0.1
  done
  [ $i -lt $((limit * 10)) ] || fail "job $job still queued after $limit s: $(squeue -j "$job")"
  scontrol -o show job "$job" | sed -n 's/.*ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z_]*\) .*ExitCode=\([0-9:]*\) .*/\1 \2 \3/p' |
    sort -n
}

# What a folder holds besides the outputs: temporary files, or names no input gives.
extras() {
  comm -23 <(ls -A "$1" | sort) <(ls ref | sort)
}

same_as_batch() {
  local folder=$1 what=$2
  diff -r ref "$folder" >/dev/null || fail "$what: $folder differs from one batch: $(diff -rq ref "$folder" | head -3)"
  [ -z "$(extras "$folder")" ] || fail "$what: $folder also holds $(extras "$folder")"
}

# The outputs the reports of a run into folder $1 give with status $2, one a line, in order.
reported() {
  cat reports/"$1"-*.jsonl | jq -r --arg s "$2" 'select(.status == $s) | .output' | sort
}

echo "== a 4-task array over 49 files"
job=$(submit OUT=out1)
states=$(finish "$job" 60)
[ "$states" = "$(printf '%s COMPLETED 0:0\n' 1 2 3 4)" ] || fail "array $job: $states"
same_as_batch out1 "the array"
# Every output is in exactly one task's report, as converted.
[ "$(reported out1 converted)" = "$(ls ref | sed 's|^|out1/|')" ] ||
  fail "the reports do not name each output once: $(reported out1 converted | uniq -d | head -3)"
[ "$(cat reports/out1-*.jsonl | wc -l)" = 49 ] || fail "the reports hold $(cat reports/out1-*.jsonl | wc -l) lines"

echo "== one task's minihost killed by SIGKILL mid-file, the array run again with -n"
mkdir out2
job=$(submit OUT=out2)
# The process of the job that writes the long call's output, killed once its output
# (unnamed, FOLDER/#INODE to /proc, or a named temporary file) holds more than a
# megabyte.
killed=$(python3 - "$WORK/out2" "$job" <<'PY'
import os, signal, sys, time
folder, job = os.path.realpath(sys.argv[1]), sys.argv[2]
temporaries = (folder + "/#", folder + "/.minihost-")
for _ in range(3000):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if f"SLURM_ARRAY_JOB_ID={job}\0".encode() not in open(f"/proc/{pid}/environ", "rb").read():
                continue
            for fd in os.listdir(f"/proc/{pid}/fd"):
                path = f"/proc/{pid}/fd/{fd}"
                if os.readlink(path).startswith(temporaries) and os.stat(path).st_size > 1_000_000:
                    os.kill(int(pid), signal.SIGKILL)
                    print(pid)
                    sys.exit(0)
        except OSError:
            pass
    time.sleep(0.01)
sys.exit("no process of the job wrote the long output")
PY
) || fail "no task was killed"
states=$(finish "$job" 60)
[ "$(grep -vc ' COMPLETED 0:0$' <<<"$states")" = 1 ] || fail "array $job after the kill of $killed: $states"
[ -z "$(extras out2)" ] || fail "the killed task left $(extras out2)"
[ ! -e out2/long.au ] || fail "the killed task's output is there"
rm reports/out2-*
job=$(submit OUT=out2)
states=$(finish "$job" 60)
[ "$states" = "$(printf '%s COMPLETED 0:0\n' 1 2 3 4)" ] || fail "array $job run again: $states"
same_as_batch out2 "the array run again with -n"
# Run again, the tasks converted the killed task's share and left the rest.
reported out2 converted | grep -qx out2/long.au || fail "the run again converted: $(reported out2 converted)"
[ "$(sort <(reported out2 converted) <(reported out2 exists))" = "$(ls ref | sed 's|^|out2/|')" ] ||
  fail "the run again's reports do not name each output once"

echo "== a task exiting 75 is requeued and completes"
job=$(submit OUT=out3 FAIL_ONCE=3)
states=$(finish "$job" 60)
[ "$states" = "$(printf '%s COMPLETED 0:0\n' 1 2 3 4)" ] || fail "array $job with a task exiting 75: $states"
restarts=$(scontrol -o show job "${job}_3" | sed -n 's/.* Restarts=\([0-9]*\) .*/\1/p')
[ "$restarts" = 1 ] || fail "task 3 of $job restarted ${restarts:-?} times, expected once"
grep -q "^minihost: full: cannot be written (No space left on device)$" logs/task-3.out ||
  fail "task 3's first attempt did not fail for want of space"
same_as_batch out3 "the array with a requeued task"

echo "== GNU parallel, four slots"
if command -v parallel >/dev/null; then
  # parallel keeps its own files in HOME: this test's folder.
  HOME=$WORK parallel --will-cite -j 4 "$MINIHOST" --quiet export -T list.txt --out-dir out4 "${CONVERT[@]}" \
    --shard {}/4 ::: 1 2 3 4 || fail "parallel failed"
  same_as_batch out4 "GNU parallel"
else
  fail "GNU parallel is not installed"
fi
echo "every case held"
