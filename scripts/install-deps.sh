#!/usr/bin/env bash
# Installs every Debian package Quillbrook needs to build, test and run.
# Idempotent: packages already present are skipped by apt-get.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase
  postgresql firebird3.0-server-core firebird3.0-utils
  libsqlite3-dev libgl-dev
  fonts-dejavu-core fonts-liberation2 xvfb xauth poppler-utils
  libmuparser-dev libzint-dev zbar-tools
  qt6-svg-dev libzip-dev unrtf cups-client libreoffice-writer-nogui
  sqlite3 gdal-bin
  libpq-dev firebird-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
