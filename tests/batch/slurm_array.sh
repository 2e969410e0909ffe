#!/bin/sh
# Runs kestrix-batch as a Slurm job array on this machine: starts munged, slurmctld and slurmd with a
# configuration of their own in WORK (free ports, one node), submits TASKS array tasks that share
# WORK/list.txt with --shard auto, waits for them, and stops the daemons again, also when anything
# fails or the script is stopped. Every wait is bounded.
#   slurm_array.sh PROGRAM WORK TASKS RECIPE
# Results: WORK/out/, one report WORK/report-K.jsonl per task, the daemons' logs in WORK/slurm/.
set -eu
program=$(realpath "$1") work=$(realpath "$2") tasks="$3" recipe="$4"
state="$work/slurm"
mkdir -p "$state/spool" "$state/save"
chmod 755 "$state"
pids=""

stop() {
    status=$?
    trap - EXIT INT TERM
    # Tasks still running (after a timeout) are cancelled while the controller can still end them.
    if [ -n "${SLURM_CONF:-}" ]; then
        timeout 10 scancel --quiet --user="$(id -un)" 2>/dev/null || true
        for _ in $(seq 50); do
            [ -z "$(timeout 5 squeue -h -o %i 2>/dev/null)" ] && break
            sleep 0.2
        done
    fi
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    # Bounded: a daemon that does not end on TERM within 10 s is killed.
    alive=""
    for _ in $(seq 100); do
        alive=""
        for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive="$alive $pid"; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    for pid in $alive; do kill -9 "$pid" 2>/dev/null || true; done
    # Job steps that outlived the daemons: those started under this configuration, which their
    # environment names.
    for proc in /proc/[0-9]*; do
        [ "$(cat "$proc/comm" 2>/dev/null)" = slurmstepd ] &&
            grep -qz "^SLURM_CONF=$state/slurm.conf\$" "$proc/environ" 2>/dev/null &&
            kill -9 "${proc#/proc/}" 2>/dev/null || true
    done
    exit "$status"
}
trap stop EXIT
trap 'exit 143' INT TERM

fail() {
    echo "slurm_array.sh: $*" >&2
    for log in "$state"/*.log; do [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }; done
    exit 1
}

# Ports nobody listens on now, chosen by the system.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
controller_port=$(free_port)
node_port=$(free_port)
while [ "$node_port" = "$controller_port" ]; do node_port=$(free_port); done
node=$(hostname -s)

dd if=/dev/urandom of="$state/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$state/munge.key"
munged --force --foreground --key-file="$state/munge.key" --socket="$state/munge.socket" \
    --pid-file="$state/munged.pid" --log-file="$state/munged.log" --seed-file="$state/munge.seed" \
    2>>"$state/munged.err" &
pids="$pids $!"

cat > "$state/slurm.conf" <<CONF
ClusterName=kestrixtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=$(id -un)
AuthType=auth/munge
AuthInfo=socket=$state/munge.socket
CredType=cred/munge
MpiDefault=none
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
StateSaveLocation=$state/save
SlurmdSpoolDir=$state/spool
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/slurmctld.log
SlurmdLogFile=$state/slurmd.log
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
# Every task starts at once, whatever the number of cores.
PartitionName=test Nodes=$node Default=YES MaxTime=10 State=UP OverSubscribe=FORCE:$tasks
CONF
export SLURM_CONF="$state/slurm.conf"

# munged makes its socket once it is ready.
for _ in $(seq 100); do [ -S "$state/munge.socket" ] && break; sleep 0.1; done
[ -S "$state/munge.socket" ] || fail "munged did not start within 10 s"

slurmctld -D -i -f "$SLURM_CONF" 2>>"$state/slurmctld.err" &
pids="$pids $!"
slurmd -D -f "$SLURM_CONF" -N "$node" 2>>"$state/slurmd.err" &
pids="$pids $!"

# The node is up when the controller has it idle.
ready=""
for _ in $(seq 300); do
    ready=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
    [ "$ready" = "idle" ] && break
    sleep 0.2
done
[ "$ready" = "idle" ] || fail "the node was not idle within 60 s (state: '${ready:-none}')"

# Every task is given the same list; --shard auto takes its share from the array's variables, and
# each task leaves its exit status in WORK/status-K. The user's recipes are left out, so that the
# built-in one runs.
mkdir -p "$work/empty-data"
job=$(timeout 30 sbatch --parsable --array=0-$((tasks - 1)) --chdir="$work" --output="$work/task-%a.out" \
    --export=ALL,XDG_DATA_HOME="$work/empty-data" \
    --wrap="'$program' --recipe '$recipe' --files-from list.txt -d out --shard auto -j 1 \
            --report report-\$SLURM_ARRAY_TASK_ID.jsonl; echo \$? > status-\$SLURM_ARRAY_TASK_ID") ||
    fail "sbatch did not take the job array"
# Polled here: sbatch --wait polls ever more slowly.
queued="$job"
for _ in $(seq 900); do
    queued=$(squeue -h -j "$job" -o %i 2>/dev/null || echo "$job")
    [ -z "$queued" ] && break
    sleep 0.2
done
[ -z "$queued" ] || fail "the job array did not end within 180 s (still queued: $queued)"
for task in $(seq 0 $((tasks - 1))); do
    [ "$(cat "$work/status-$task" 2>/dev/null)" = "0" ] ||
        fail "task $task did not succeed: $(cat "$work/task-$task.out" 2>/dev/null)"
done
