#!/bin/bash
# Builds and runs the benchmarks: bash bench/run.sh [devices months write-devices sweeps]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j4 --target bench_recording > /dev/null
./build/bench/bench_recording "$@"
