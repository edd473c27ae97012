#!/usr/bin/env bash
# Runs the program against the device simulator for a while and samples its threads and memory.
#   bash bench/soak.sh MINUTES [PERIOD_SCALE] [PORT]
# Prints one line per 30 s: elapsed seconds, Threads, VmRSS (kB), and the simulator's request count.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
MINUTES=${1:-10}
SCALE=${2:-1}
PORT=${3:-1617}
WORK=$(mktemp -d)
cp tools/demo_devices.json "$WORK/demo_devices.json"
/usr/bin/python3 tools/make_demo_db.py --devices "$WORK/demo_devices.json" --output "$WORK/Database_Corvalenti_v3.sqlite"
/usr/bin/python3 tools/device_simulator.py --config "$WORK/demo_devices.json" --port "$PORT" \
  --log "$WORK/requests.log" >"$WORK/sim.out" 2>&1 &
SIM=$!
cleanup() {
  [ -n "${APP:-}" ] && kill "$APP" 2>/dev/null || true
  kill "$SIM" 2>/dev/null || true
  wait 2>/dev/null || true
}
# Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.
trap cleanup EXIT
for _ in $(seq 50); do grep -q '^PORT ' "$WORK/sim.out" && break; sleep 0.1; done
cd "$WORK"
# Own process list, so that other copies on the machine do not trip the single-instance check;
# the shell stays the namespace's first process so the program itself takes signals as usual.
SUPERVISOR_MODBUS_PORT=$PORT SUPERVISOR_PERIOD_SCALE=$SCALE QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
  unshare -fp --mount-proc sh -c '"$0" "$1"; true' "$ROOT/build/Monitoring_Kq7" "--soak=$PORT" \
  >"$WORK/app.log" 2>&1 &
APP=
for _ in $(seq 50); do
  APP=$(pgrep -n -f "^$ROOT/build/Monitoring_Kq7 --soak=$PORT" || true)
  [ -n "$APP" ] && break
  sleep 0.2
done
[ -n "$APP" ] || { echo "program did not start"; exit 1; }
echo "work dir $WORK, program pid $APP, scale $SCALE"
END=$((SECONDS + MINUTES * 60))
START=$SECONDS
while [ $SECONDS -lt $END ]; do
  T=$(awk '/^Threads/ {print $2}' /proc/"$APP"/status)
  R=$(awk '/^VmRSS/ {print $2}' /proc/"$APP"/status)
  N=$(grep -vc 'connect' requests.log || true)
  W=$(grep -c 'Update_Data_DB_SingoloElementoVettore   0' app.log || true)
  G=$(grep -c 'Nuovo Giro iniziato' app.log || true)
  echo "$((SECONDS - START)) s  threads $T  rss ${R} kB  requests $N  sweeps $G  writes $W"
  sleep 30
done
