#!/usr/bin/env bash
# Runs the whole test suite RUNS times at full parallelism beside a CPU load of the same size, so
# that a verdict which depends on how busy the machine is shows up as a failure. Prints each
# run's result and time, then the peak memory of the game runs (headless and drawn) and the
# least memory the machine had left, which tests/scenarios/CMakeLists.txt's memory slots come
# from. The game runs' wall-clock limits are stretched SCALE times meanwhile (the verdicts count
# game time; beside the load a game has half the processors, a drawn one less) and put back after.
# Run ./setup.sh first.
#   tools/stress_suite.sh [RUNS] [JOBS] [SCALE]    (3 runs, as many jobs as processors, 3, by default)
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${1:-3}
JOBS=${2:-$(nproc)}
SCALE=${3:-3}
BUILD_DIR=${BUILD_DIR:-build}
GAME=$(realpath "$BUILD_DIR/brumaline")
OUT="$BUILD_DIR/stress"
mkdir -p "$OUT"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

load_pids=()
sampler_pid=""
stop_all() {
  for pid in "${load_pids[@]}" $sampler_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  cmake -S . -B "$BUILD_DIR" -DBRUMALINE_TIMEOUT_SCALE=1 > /dev/null
}
trap stop_all EXIT

# Every second: the peak resident memory (VmHWM) of each running game of this build, headless
# or drawn (SDL_VIDEODRIVER in its environment), and the machine's available memory.
sample_memory() {
  local headless=0 drawn=0 least=-1
  while true; do
    for status in /proc/[0-9]*/status; do
      local dir=${status%/status}
      [ "$(readlink "$dir/exe" 2>/dev/null)" = "$GAME" ] || continue
      local hwm
      hwm=$(awk '/^VmHWM:/ {print $2}' "$status" 2>/dev/null) || continue
      [ -n "$hwm" ] || continue
      if tr '\0' '\n' < "$dir/environ" 2>/dev/null | grep -q '^SDL_VIDEODRIVER='; then
        ((hwm > drawn)) && drawn=$hwm
      else
        ((hwm > headless)) && headless=$hwm
      fi
    done
    local avail
    avail=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
    if ((least < 0 || avail < least)); then least=$avail; fi
    echo "$headless $drawn $least" > "$OUT/memory.txt"
    sleep 1
  done
}

cmake -S . -B "$BUILD_DIR" -DBRUMALINE_TIMEOUT_SCALE="$SCALE" > /dev/null
echo "stress_suite : $RUNS passes de la suite à -j$JOBS, à côté de $JOBS processus de calcul (délais des parties × $SCALE)"
for ((i = 0; i < JOBS; ++i)); do
  (while :; do :; done) &
  load_pids+=($!)
done
sample_memory &
sampler_pid=$!

failed_runs=0
for ((run = 1; run <= RUNS; ++run)); do
  log="$OUT/run_$run.log"
  start=$(date +%s)
  if ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" > "$log" 2>&1; then
    status="réussie"
  else
    status="échouée"
    failed_runs=$((failed_runs + 1))
  fi
  seconds=$(($(date +%s) - start))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "pas de résumé")
  echo "stress_suite : passe $run/$RUNS $status en $seconds s : $summary"
  sed -n '/The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
done

read -r headless drawn least < "$OUT/memory.txt"
echo "stress_suite : mémoire de pointe d'une partie : $((headless / 1024)) Mo sans affichage, $((drawn / 1024)) Mo dessinée ; mémoire disponible au plus bas : $((least / 1024)) Mo"
echo "$((RUNS - failed_runs)) passed, $failed_runs failed"
((failed_runs == 0))
