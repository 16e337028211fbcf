#!/usr/bin/env bash
# Installs the dependencies, builds Quillbrook if needed and opens the sample dBASE table.
# Until the main window is built, the sample table is shown through quillbrook-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target quillbrook-cli
SAMPLE=samples/CLIENTES.DBF
if [ ! -f "$SAMPLE" ]; then
  echo "run.sh: sample table $SAMPLE missing" >&2
  exit 1
fi
build/src/cli/quillbrook-cli info "$SAMPLE"
build/src/cli/quillbrook-cli cat "$SAMPLE" --limit 20
