#!/usr/bin/env bash
# Sets up, builds and starts the program in demo/, with simulated devices on 127.0.0.11-16.
#   bash scripts/run.sh           demo/: demo database (created when missing) and the device simulator
#   bash scripts/run.sh --fresh   demo-fresh/: first start in an empty directory, no devices, no simulator
# The simulator reads demo/demo_devices.json (copied from tools/ on the first run) and picks up
# edits to it while it runs. SUPERVISOR_MODBUS_PORT (default 1502) is the port of the simulated
# devices and of every worker.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
FRESH=0
ARGS=()
for a in "$@"; do
  if [ "$a" = "--fresh" ]; then FRESH=1; else ARGS+=("$a"); fi
done

bash scripts/install-deps.sh
bash scripts/build.sh

if [ "$FRESH" = 1 ]; then
  mkdir -p demo-fresh
  cd demo-fresh
  exec "$ROOT/build/Monitoring_Kq7" "${ARGS[@]}"
fi

export SUPERVISOR_MODBUS_PORT="${SUPERVISOR_MODBUS_PORT:-1502}"
mkdir -p demo
[ -f demo/demo_devices.json ] || cp tools/demo_devices.json demo/demo_devices.json
if [ ! -f demo/Database_Corvalenti_v3.sqlite ]; then
  /usr/bin/python3 tools/make_demo_db.py --devices demo/demo_devices.json \
    --output demo/Database_Corvalenti_v3.sqlite
fi

SIM_OUT=$(mktemp)
/usr/bin/python3 tools/device_simulator.py --config demo/demo_devices.json \
  --port "$SUPERVISOR_MODBUS_PORT" >"$SIM_OUT" 2>&1 &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null; rm -f "$SIM_OUT"' EXIT
for _ in $(seq 50); do
  grep -q '^PORT ' "$SIM_OUT" && break
  kill -0 "$SIM_PID" 2>/dev/null || break
  sleep 0.1
done
cat "$SIM_OUT"

cd demo
"$ROOT/build/Monitoring_Kq7" "${ARGS[@]}"
