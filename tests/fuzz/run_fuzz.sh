#!/usr/bin/env bash
# Builds the fuzz targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# writes their seed corpora, and runs every target (or the ones named) for the same time,
# several at once. Stops at the first fault of a target (halt_on_error); a crashing input is
# kept in <build>/fuzz/crashes/<target>/ and the summary gives each target's executions.
#
#     tests/fuzz/run_fuzz.sh [SECONDS per target, 600] [JOBS at once, 4] [TARGET ...]
#
# FUZZ_BUILD_DIR (build-fuzz), CLANG_DIR (/usr/lib/llvm-14/bin), DATA_DIR (data, the
# generated demo city: ./setup.sh first) and TMPDIR (/dev/shm when there) can be overridden.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
jobs=${2:-4}
shift $(( $# < 2 ? $# : 2 ))
build=${FUZZ_BUILD_DIR:-build-fuzz}
clang_dir=${CLANG_DIR:-/usr/lib/llvm-14/bin}
data=${DATA_DIR:-data}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$clang_dir/clang" -DCMAKE_CXX_COMPILER="$clang_dir/clang++" \
  -DBRUMALINE_FUZZ=ON -DBRUMALINE_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_all -j "$jobs"

out="$build/fuzz"
rm -rf "$out/seeds"
"$out/fuzz_seeds" "$out/seeds" "$data"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in "$out"/fuzz_*; do
    name=$(basename "$bin")
    [ "$name" = fuzz_seeds ] || targets+=("${name#fuzz_}")
  done
fi

# The targets write their inputs to files: in memory when the machine offers it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

run_one() {
  local t=$1
  mkdir -p "$out/corpus/$t" "$out/crashes/$t" "$out/logs"
  # -timeout: one input taking longer is a fault too; -rss_limit_mb also caps single allocations.
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$t/" "$out/corpus/$t" "$out/seeds/$t" >"$out/logs/$t.log" 2>&1
}
export -f run_one
export out seconds

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1

printf '%-14s %14s  %s\n' cible exécutions résultat
for t in "${targets[@]}"; do
  log="$out/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  if grep -q '^Done [0-9]* runs\|stat::number_of_executed_units' "$log" &&
     ! grep -q 'ERROR: \|runtime error:\|==ERROR\|deadly signal\|Timeout\|out-of-memory' "$log"; then
    result="rien trouvé"
  else
    result="FAUTE (voir $log)"
    status=1
  fi
  printf '%-14s %14s  %s\n' "$t" "${execs:-?}" "$result"
done
exit $status
