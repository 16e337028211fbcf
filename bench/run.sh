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
# Text export of BENCH.DBF to a "|" file (Spanish locale when installed) beside ogr2ogr -f CSV
# and sqlite3 -csv of the same rows in a native table (loaded untimed from GDAL's CSV).
ms() { echo "($2-$1)*1000" | bc -l; }
t0=$(date +%s.%N)
LC_ALL=${QB_BENCH_LOCALE:-es_ES.UTF-8} "$BUILD/src/cli/quillbrook-cli" export "$DIR/BENCH.DBF" "$DIR/export.txt" 2> /dev/null \
  || "$BUILD/src/cli/quillbrook-cli" export "$DIR/BENCH.DBF" "$DIR/export.txt"
t1=$(date +%s.%N)
qb_export=$(ms "$t0" "$t1")
printf '%-44s %10.1f ms\n' "quillbrook-cli export (| file)" "$qb_export"
if command -v ogr2ogr > /dev/null; then
  rm -f "$DIR/ogr-export.csv"
  t0=$(date +%s.%N)
  ogr2ogr -f CSV "$DIR/ogr-export.csv" "$DIR/BENCH.DBF"
  t1=$(date +%s.%N)
  ogr=$(ms "$t0" "$t1")
  printf '%-44s %10.1f ms   export / ogr2ogr = %.2f\n' "ogr2ogr -f CSV" "$ogr" "$(echo "$qb_export/$ogr" | bc -l)"
  if command -v sqlite3 > /dev/null; then
    rm -f "$DIR/native.sqlite"
    sqlite3 "$DIR/native.sqlite" ".mode csv" ".import '$DIR/ogr-export.csv' bench" > /dev/null
    t0=$(date +%s.%N)
    sqlite3 -csv "$DIR/native.sqlite" "SELECT * FROM bench" > "$DIR/sqlite-export.csv"
    t1=$(date +%s.%N)
    lite=$(ms "$t0" "$t1")
    printf '%-44s %10.1f ms   export / sqlite3 = %.2f\n' "sqlite3 -csv (native table)" "$lite" "$(echo "$qb_export/$lite" | bc -l)"
  fi
fi
# Text import of that export into an empty .DBF beside sqlite3's .import into a native table,
# an update of 100,000 lines by CODIGO and an AppendFromTable of the whole table.
LC_ALL=${QB_BENCH_LOCALE:-es_ES.UTF-8} "$BUILD/bench/bench_transfer" --records "$N" --dir "$DIR" --export "$DIR/export.txt"
