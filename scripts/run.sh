#!/usr/bin/env bash
# Sets up, builds and starts the program in demo/ (its database is created there on the first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
mkdir -p demo
cd demo
exec ../build/Monitoring_Kq7 "$@"
