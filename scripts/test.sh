#!/usr/bin/env bash
# Installs the dependencies, builds Quillbrook and runs every test:
#   1. the whole test suite (CTest) on a normal build;
#   2. the engine and user-form tests again under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. each libFuzzer target for a short time on its seed corpus (fuzz/corpus/<name>: statements
#      for fuzz_sql) plus real table files for the table readers.
# Environment: QB_FUZZ_SECONDS (default 20), QB_SKIP_ASAN=1, QB_SKIP_FUZZ=1, QB_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${QB_JOBS:-$(nproc)}
START=$SECONDS
phase_start=$SECONDS
# Prints how long the phase that just ended took, and the total so far.
phase_done() {
  echo "-- $1: $((SECONDS - phase_start)) s (total $((SECONDS - START)) s)"
  phase_start=$SECONDS
}
TESTDATA=${QB_TESTDATA:-$ROOT/../shared/testdata}

bash scripts/install-deps.sh
phase_done "install"
# Every outside program the tests use was just installed: a test may not skip for want of one.
export QB_REQUIRE_TOOLS=1

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTDATA="$TESTDATA" > /dev/null
cmake --build build -j "$JOBS"
phase_done "build"
echo "== tests"
(cd build && ctest --output-on-failure -j "$JOBS")
phase_done "tests"

if [ "${QB_SKIP_ASAN:-0}" != 1 ]; then
  echo "== engine and user-form tests under ASan + UBSan"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON \
        -DQB_BUILD_BENCH=OFF -DQB_TESTDATA="$TESTDATA" > /dev/null
  # Only the engine and user-form suites run here: build those (and what they start).
  mapfile -t asan_targets < <(cd build-asan && ctest -N -L '^(db|userforms)$' | awk '/Test +#/ {print $3}')
  cmake --build build-asan -j "$JOBS" --target quillbrook-cli "${asan_targets[@]}"
  phase_done "sanitizer build"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$JOBS" -L '^(db|userforms)$')
  phase_done "sanitizer tests"
fi

if [ "${QB_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzers (${QB_FUZZ_SECONDS:-20} s each)"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
  mapfile -t fuzz_targets < <(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done)
  cmake --build build-fuzz -j "$JOBS" --target "${fuzz_targets[@]}"
  phase_done "fuzz build"
  for fuzzer in build-fuzz/fuzz/fuzz_*; do
    [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    seeds="$ROOT/fuzz/corpus/${name#fuzz_}"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    case "$name" in
      fuzz_dbf*) find "$TESTDATA/dbf" -type f \( -iname '*.dbf' -o -iname '*.bin' \) -size -200k -exec cp {} "$corpus"/ \; 2>/dev/null || true ;;
      fuzz_paradox*) find "$TESTDATA/paradox" -type f \( -iname '*.db' -o -iname '*.mb' \) -size -200k -exec cp {} "$corpus"/ \; 2>/dev/null || true ;;
    esac
    echo "-- $name"
    ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="${QB_FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
        -timeout=10 -seed=1 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
  phase_done "fuzzers"
fi
echo "== all tests passed in $((SECONDS - START)) s"
