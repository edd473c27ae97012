#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite qttranslations5-l10n
  qtmultimedia5-dev libqt5multimedia5-plugins
  libqcustomplot-dev libhidapi-dev
  libsqlite3-dev sqlite3
  python3 python3-pymodbus python3-serial python3-serial-asyncio python3-aiosmtpd
  libmodbus-dev umockdev openssl faketime libfaketime
  xvfb xauth x11-utils xdotool imagemagick poppler-utils fonts-dejavu-core
  lintian desktop-file-utils file clang-format
  python3-gi gir1.2-umockdev-1.0
  mosquitto mosquitto-clients libmosquitto-dev postgresql-15 libpq-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
