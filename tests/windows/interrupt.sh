#!/usr/bin/env bash
# The Windows host stopped by Ctrl-C, which Wine delivers to it as a console
# control event when it gets SIGINT: the partial file goes, the earlier
# result stays, and the exit status is 130 (128 + SIGINT).
#   interrupt.sh WINEPREFIX HOST_EXE DLL WORK_DIR
set -euo pipefail
prefix=$1 host=$2 dll=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
printf 'index,time_s,input,output\n0,0,7,7\n' > out.csv
cp out.csv earlier.csv
# A run of some minutes: one sample a call, twenty million calls.
WINEDEBUG=-all WINEPREFIX=$prefix wine "$host" --lib "$dll" --step 20000000 --block 1 \
    --out out.csv > stdout.txt 2> stderr.txt &
pid=$!
for _ in $(seq 600); do
    [ -e out.csv.partial ] && break
    sleep 0.1
done
[ -e out.csv.partial ] || { echo "the run never started its output"; cat stderr.txt; exit 1; }
sleep 1
kill -INT "$pid"
status=0
wait "$pid" || status=$?
fail() { echo "$1"; echo "stderr:"; cat stderr.txt; exit 1; }
[ "$status" -eq 130 ] || fail "exit status $status, expected 130"
[ ! -e out.csv.partial ] || fail "out.csv.partial is left"
cmp -s out.csv earlier.csv || fail "the earlier out.csv changed"
grep -q 'ami_host: interrupted by signal 2; removed .*out.csv.partial' stderr.txt ||
    fail "no line says the run was interrupted"
echo "interrupted: exit 130, partial file removed, earlier file kept"
