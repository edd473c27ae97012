#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it holds and that lintian finds no
# error, then starts the packaged program through its start script in an empty home directory.
# The service's unit is checked with systemd-analyze and its user with systemd-sysusers where
# those are installed.
#   check_package.sh <build dir>
set -euo pipefail
BUILD=$(readlink -f "$1")
NAME=cold-storage-supervisor
DB=Database_Corvalenti_v3.sqlite
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/pkg/${NAME}_*.deb)
echo "package: $(basename "$DEB")"

dpkg-deb -c "$DEB" | awk '{print $NF}' | sed 's|^\./|/|' >"$WORK/contents"
expected=(
  /usr/bin/$NAME
  /usr/libexec/$NAME/Monitoring_Kq7
  /usr/share/applications/$NAME.desktop
  /usr/share/$NAME/$NAME-autostart.desktop
  /usr/share/icons/hicolor/scalable/apps/$NAME.svg
  /usr/share/man/man1/$NAME.1.gz
  /usr/sbin/cold-storage-supervisord
  /usr/lib/systemd/system/cold-storage-supervisord.service
  /usr/lib/sysusers.d/$NAME.conf
  /usr/share/man/man8/cold-storage-supervisord.8.gz
  /usr/share/doc/$NAME/copyright
  /usr/share/doc/$NAME/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=(/usr/share/icons/hicolor/${size}x${size}/apps/$NAME.png)
done
for f in "${expected[@]}"; do
  grep -qx "$f" "$WORK/contents" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libqt5widgets5 libqt5sql5-sqlite qttranslations5-l10n libqcustomplot libsqlite3; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
for entry in "$ROOT/usr/share/applications/$NAME.desktop" "$ROOT/usr/share/$NAME/$NAME-autostart.desktop"; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
done
[ -x "$ROOT/usr/bin/$NAME" ] || fail "the start script is not executable"

# The service: installed disabled (no link made by the package, no enable in its scripts), with
# its own user and the sandbox it is meant to run in.
UNIT="$ROOT/usr/lib/systemd/system/cold-storage-supervisord.service"
! grep -q '^/etc/systemd' "$WORK/contents" || fail "the package enables the service"
dpkg-deb -e "$DEB" "$WORK/control"
[ -x "$WORK/control/postinst" ] || fail "no postinst"
! grep -v '^ *#' "$WORK/control/postinst" | grep -Eq '(systemctl|deb-systemd-helper|deb-systemd-invoke).*(enable|start)' ||
  fail "postinst enables or starts the service"
for line in "User=$NAME" "StateDirectory=$NAME" \
            "ExecStart=/usr/sbin/cold-storage-supervisord --data-dir /var/lib/$NAME" \
            ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes PrivateTmp=yes Restart=on-failure \
            WantedBy=multi-user.target; do
  grep -qx "$line" "$UNIT" || fail "the unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  # Verified as packaged, with the program where the package put it; any complaint fails.
  mkdir -p "$WORK/unit"
  sed "s|^ExecStart=/usr/sbin/|ExecStart=$ROOT/usr/sbin/|" "$UNIT" >"$WORK/unit/cold-storage-supervisord.service"
  systemd-analyze verify --man=no "$WORK/unit/cold-storage-supervisord.service" >"$WORK/verify.log" 2>&1 ||
    { cat "$WORK/verify.log"; fail "systemd-analyze verify"; }
  [ ! -s "$WORK/verify.log" ] || { cat "$WORK/verify.log"; fail "systemd-analyze verify complains"; }
else
  echo "systemd-analyze not installed: unit not verified"
fi
if command -v systemd-sysusers >/dev/null; then
  mkdir -p "$WORK/sysroot/etc"
  systemd-sysusers --root="$WORK/sysroot" "$ROOT/usr/lib/sysusers.d/$NAME.conf" >/dev/null 2>&1 || fail "systemd-sysusers"
  grep -q "^$NAME:x:[0-9]*:[0-9]*:[^:]*:/var/lib/$NAME:/usr/sbin/nologin$" "$WORK/sysroot/etc/passwd" ||
    fail "no system user $NAME: $(cat "$WORK/sysroot/etc/passwd")"
else
  echo "systemd-sysusers not installed: the service user not checked"
fi
# The packaged service needs no display, and refuses a site it cannot run with one line.
(
  unset DISPLAY WAYLAND_DISPLAY
  "$ROOT/usr/sbin/cold-storage-supervisord" --version | grep -q "^cold-storage-supervisord " || fail "service --version"
  rc=0
  "$ROOT/usr/sbin/cold-storage-supervisord" --data-dir "$WORK/no-such-site" 2>"$WORK/service.log" || rc=$?
  [ "$rc" = 1 ] || fail "the service started on a missing directory (exit $rc)"
  grep -q "no-such-site does not exist" "$WORK/service.log" || fail "no clear line: $(cat "$WORK/service.log")"
)

lintian --fail-on error --no-tag-display-limit "$DEB" 2>&1 | grep -v 'running with root privileges' | tee "$WORK/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
! grep -q '^E:' "$WORK/lintian.log" || fail "lintian reports errors"

# Waits until the program has made its database in $1 and stands at the language question
# (tables made, no settings row yet), then ends it.
started_in() {
  local dir=$1 pid=$2 i
  for i in $(seq 150); do
    if [ -f "$dir/$DB" ] && [ "$(sqlite3 "$dir/$DB" "SELECT count(*) FROM sqlite_master WHERE name IN ('Rooms','Refrigerator','Settings')" 2>/dev/null)" = 3 ]; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before making $dir/$DB"
    sleep 0.2
  done
  [ -f "$dir/$DB" ] || fail "no database in $dir"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "the program did not wait at the language question"
  [ "$(sqlite3 "$dir/$DB" "SELECT count(*) FROM Settings")" = 0 ] || fail "settings written before the language was chosen"
  kill -TERM "$pid"
  for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.2; done
  kill -KILL "$pid"
}

export QT_QPA_PLATFORM=offscreen
export HOME="$WORK/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME
cd "$WORK"

"$ROOT/usr/bin/$NAME" >"$WORK/run1.log" 2>&1 &
PIDS+=($!)
started_in "$HOME/.local/share/$NAME" $!
[ "$(stat -c %a "$HOME/.local/share/$NAME")" = 700 ] || fail "the data directory is not the user's alone"
[ ! -e "$WORK/$DB" ] || fail "the database was made in the directory the script was started from"

"$ROOT/usr/bin/$NAME" --data-dir "$WORK/site" >"$WORK/run2.log" 2>&1 &
PIDS+=($!)
started_in "$WORK/site" $!

"$ROOT/usr/bin/$NAME" --enable-autostart >/dev/null
desktop-file-validate "$HOME/.config/autostart/$NAME.desktop" || fail "autostart entry"
"$ROOT/usr/bin/$NAME" --disable-autostart >/dev/null
[ ! -e "$HOME/.config/autostart/$NAME.desktop" ] || fail "autostart entry left after --disable-autostart"
echo "package checks passed"
