#!/usr/bin/env bash
# Installs the dependencies, builds Quillbrook if needed and opens the main window on the
# sample dBASE table (samples/CLIENTES.DBF). Without a display ($DISPLAY and
# $WAYLAND_DISPLAY empty, QT_QPA_PLATFORM not set) it says so, prints the sample table
# through quillbrook-cli instead, and exits with status 2.
# Environment: QB_BUILD_DIR (default build), QB_JOBS (default: number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${QB_BUILD_DIR:-build}
JOBS=${QB_JOBS:-$(nproc)}
bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$BUILD" -j "$JOBS" --target quillbrook quillbrook-cli
SAMPLE=samples/CLIENTES.DBF
if [ ! -f "$SAMPLE" ]; then
  echo "run.sh: falta la tabla de ejemplo $SAMPLE (regenerarla: $BUILD/make-samples samples)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no hay pantalla disponible (DISPLAY y WAYLAND_DISPLAY vacías, QT_QPA_PLATFORM sin definir);" >&2
  echo "run.sh: no se puede abrir la ventana principal. Se muestra la tabla de ejemplo con quillbrook-cli:" >&2
  "$BUILD/src/cli/quillbrook-cli" info "$SAMPLE"
  "$BUILD/src/cli/quillbrook-cli" cat "$SAMPLE" --limit 20
  exit 2
fi
exec "$BUILD/src/app/quillbrook" "$PWD/$SAMPLE"
