#!/usr/bin/env bash
# The main job, as a user runs these libraries: a PRBS7 NRZ waveform (2000
# bits at 10 Gb/s, 100 samples per bit) through the Halvern transmitter,
# chained into the Calvane receiver.  Writes the waveform before, between and
# after the two models to out/halvern_calvane_prbs7.csv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/build.sh" ami_host Halvern_x64 Calvane_x64

mkdir -p "$root/out"
# 1 ps samples, 100 a bit: Halvern's BitRate and SamplesPerBit and Calvane's
# SampleRate and SamplesPerBit say the same.
"$root/build/release/host/ami_host" \
    --lib "$root/build/release/models/halvern/Halvern_x64.so" \
    --params '(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 1) (EN_DE 1) (DE 1) (Corner "Typ") (BitRate 1e10) (SamplesPerBit 100))' \
    --lib "$root/build/release/models/calvane/Calvane_x64.so" \
    --params '(Calvane (SampleRate 1e12) (EQ 6) (SamplesPerBit 100) (Corner "Typ"))' \
    --sample-interval 1e-12 --bit-time 1e-10 \
    --prbs 7 --bits 2000 --block 4096 \
    --out "$root/out/halvern_calvane_prbs7.csv"
echo "main job: waveforms written to $root/out/halvern_calvane_prbs7.csv (columns index,time_s,input,output after Halvern,output_2 after Calvane)"
