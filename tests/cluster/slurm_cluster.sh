# A single-node Slurm cluster under a folder of its own, for the tests of this folder:
# sourced, it gives cluster_up FOLDER, which starts munged, slurmctld and slurmd there
# and waits for the node to be idle, and cluster_down, which stops them by their pid
# files. Nothing is written outside FOLDER, no name is looked up, and the ports are
# loopback ports the kernel gives. Every client call finds the cluster by SLURM_CONF,
# which cluster_up exports.
#
# cluster_up returns 77 where Slurm or munge is missing or the node is not idle in
# 20 s (the test then counts as skipped), 1 on another failure.

# The node is this machine's own short name, which slurmctld must find as its
# SlurmctldHost; its address is given beside it, so that the name is never looked up.
CLUSTER_NODE=$(hostname -s)

# Two loopback ports the kernel gives: held open together, so they differ, then let go.
cluster_free_ports() {
  python3 - <<'PY'
import socket
held = [socket.socket() for _ in range(2)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))
PY
}

cluster_have_slurm() {
  local tool
  for tool in slurmctld slurmd sbatch squeue scontrol sinfo munged mungekey; do
    command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null 2>&1 || {
      echo "cluster: $tool is not installed" >&2
      return 1
    }
  done
}

cluster_up() {
  CLUSTER_DIR=$1
  export PATH=$PATH:/usr/sbin
  cluster_have_slurm || return 77
  mkdir -p "$CLUSTER_DIR/state" "$CLUSTER_DIR/spool" "$CLUSTER_DIR/munge" || return 1
  # munged wants its socket's folders searchable by all (the test's own, made 0700 by
  # mktemp, included), its key readable by root alone.
  chmod 0755 "$CLUSTER_DIR" "$CLUSTER_DIR/munge" "$(dirname "$CLUSTER_DIR")"
  mungekey --create --keyfile="$CLUSTER_DIR/munge/munge.key" >/dev/null 2>&1 || {
    echo "cluster: mungekey failed" >&2
    return 1
  }
  munged --socket="$CLUSTER_DIR/munge/munge.socket" --key-file="$CLUSTER_DIR/munge/munge.key" \
    --pid-file="$CLUSTER_DIR/munge/munged.pid" --log-file="$CLUSTER_DIR/munge/munged.log" \
    --seed-file="$CLUSTER_DIR/munge/munged.seed" </dev/null >>"$CLUSTER_DIR/daemons.out" 2>&1 || {
    echo "cluster: munged did not start:" >&2
    cat "$CLUSTER_DIR/munge/munged.log" >&2
    return 1
  }
  local ports
  ports=$(cluster_free_ports) || return 1
  set -- $ports
  : >"$CLUSTER_DIR/plugstack.conf"
  local cpus
  cpus=$(nproc)
  # The scheduler looks at the queue every second and starts batch jobs without delay,
  # so that a requeued task starts within a second of being let go, not three.
  cat >"$CLUSTER_DIR/slurm.conf" <<CONF
ClusterName=qeltest
SlurmctldHost=$CLUSTER_NODE(127.0.0.1)
SlurmctldPort=$1
SlurmdPort=$2
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$CLUSTER_DIR/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$CLUSTER_DIR/state
SlurmdSpoolDir=$CLUSTER_DIR/spool
SlurmctldPidFile=$CLUSTER_DIR/slurmctld.pid
SlurmdPidFile=$CLUSTER_DIR/slurmd.pid
SlurmctldLogFile=$CLUSTER_DIR/slurmctld.log
SlurmdLogFile=$CLUSTER_DIR/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
PlugStackConfig=$CLUSTER_DIR/plugstack.conf
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
RequeueExit=75
SchedulerParameters=batch_sched_delay=0,sched_interval=1
MinJobAge=300
SlurmdTimeout=30
InactiveLimit=0
KillWait=2
NodeName=$CLUSTER_NODE NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=$CLUSTER_NODE Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$CLUSTER_DIR/slurm.conf
  # The daemons' own output goes to a file of the folder, so that no test's pipe stays
  # open behind them.
  slurmctld -i </dev/null >>"$CLUSTER_DIR/daemons.out" 2>&1 || {
    echo "cluster: slurmctld did not start:" >&2
    cat "$CLUSTER_DIR/slurmctld.log" >&2
    return 1
  }
  slurmd -N "$CLUSTER_NODE" </dev/null >>"$CLUSTER_DIR/daemons.out" 2>&1 || {
    echo "cluster: slurmd did not start:" >&2
    cat "$CLUSTER_DIR/slurmd.log" >&2
    return 1
  }
  local i state
  for i in $(seq 200); do
    state=$(sinfo -h -n "$CLUSTER_NODE" -o %T 2>/dev/null)
    [ "$state" = idle ] && return 0
    sleep 0.1
  done
  echo "cluster: the node is not idle after 20 s (state: ${state:-none})" >&2
  tail -5 "$CLUSTER_DIR/slurmctld.log" "$CLUSTER_DIR/slurmd.log" >&2
  return 77
}

# Each daemon stopped by the pid its file gives, and waited for.
cluster_down() {
  [ -n "${CLUSTER_DIR:-}" ] || return 0
  local file pid i
  for file in "$CLUSTER_DIR/slurmd.pid" "$CLUSTER_DIR/slurmctld.pid" "$CLUSTER_DIR/munge/munged.pid"; do
    [ -s "$file" ] || continue
    pid=$(cat "$file")
    kill "$pid" 2>/dev/null || continue
    for i in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

# Until every job of the cluster has ended (none left in squeue), at most $1 seconds.
cluster_wait_idle() {
  local limit=${1:-60} i
  for i in $(seq $((limit * 10))); do
    [ -z "$(squeue -h -o %i 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  echo "cluster: jobs still queued after $limit s:" >&2
  squeue >&2
  return 1
}
