#!/usr/bin/env bash
# The main job: builds the model libraries and the host, then runs the
# Halvern transmitter on a PRBS7 NRZ waveform (2000 bits at 10 Gb/s, 100
# samples per bit) and writes the waveform before and after the model to
# out/halvern_prbs7.csv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" --target ami_host Halvern_x64

mkdir -p "$root/out"
"$root/build/release/host/ami_host" \
    --lib "$root/build/release/models/halvern/Halvern_x64.so" \
    --params '(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 1) (EN_DE 1) (DE 1) (Corner "Typ") (BitRate 1e10) (SamplesPerBit 100))' \
    --sample-interval 1e-12 --bit-time 1e-10 \
    --prbs 7 --bits 2000 --block 4096 \
    --out "$root/out/halvern_prbs7.csv"
echo "main job: waveform written to $root/out/halvern_prbs7.csv"
