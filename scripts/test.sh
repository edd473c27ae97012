#!/usr/bin/env bash
# Sets up, builds and runs every test. Pass --sanitize for the address/undefined sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=build
ARGS=()
if [ "${1:-}" = "--sanitize" ]; then
  BUILD=build-sanitize
  ARGS=(-DSANITIZE=ON -DBUILD_BENCH=OFF)
fi
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${ARGS[@]}" >/dev/null
cmake --build "$BUILD" -j"$JOBS"
cd "$BUILD"
ctest --output-on-failure -j"$JOBS"
