#!/usr/bin/env bash
# Runs the engine benchmark on a 1,000,000-record table, then compares
# `quillbrook-cli cat --csv` with GDAL's `ogr2ogr -f CSV` when gdal-bin is installed.
# Usage: bench/run.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
BUILD=${1:-build}
N=${2:-1000000}
DIR=$(mktemp -d /tmp/qb-bench.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
"$BUILD/bench/bench_engine" --records "$N" --dir "$DIR" --keep
"$BUILD/bench/bench_engine" --dir "$DIR" --only grid
t0=$(date +%s.%N)
"$BUILD/src/cli/quillbrook-cli" cat --csv "$DIR/BENCH.DBF" > "$DIR/qb.csv"
t1=$(date +%s.%N)
printf '%-44s %10.1f ms\n' "quillbrook-cli cat --csv" "$(echo "($t1-$t0)*1000" | bc -l)"
if command -v ogr2ogr > /dev/null; then
  t0=$(date +%s.%N)
  ogr2ogr -f CSV "$DIR/ogr.csv" "$DIR/BENCH.DBF"
  t1=$(date +%s.%N)
  printf '%-44s %10.1f ms\n' "ogr2ogr -f CSV (GDAL)" "$(echo "($t1-$t0)*1000" | bc -l)"
else
  echo "ogr2ogr not installed (apt-get install gdal-bin) - comparison skipped"
fi
