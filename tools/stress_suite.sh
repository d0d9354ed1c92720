#!/usr/bin/env bash
# Runs the whole test suite RUNS times at full parallelism beside a CPU load of the same size and
# beside headless games of the project starting and quitting, so that a verdict which depends on
# how busy the machine is shows up as a failure. Prints each run's result and time, then the peak
# memory of the game runs (headless and drawn) and the least memory the machine had left, which
# tests/scenarios/CMakeLists.txt's memory slots come from. The game runs' wall-clock limits are
# stretched SCALE times meanwhile (the verdicts count game time; beside the load a game has half
# the processors, a drawn one less) and put back after.
#   tools/stress_suite.sh [--fresh] [--games=N] [--dry] [-R REGEX] [RUNS] [JOBS] [SCALE]
#     (3 runs, as many jobs as processors, 3, by default)
#   --fresh      on a fresh clone of HEAD in build/stress/clone, set up and built there: no tile
#                cache, no Mesa shader cache, no user folder left from an earlier run
#   --games=N    N headless games starting and quitting in a loop beside the suite (1; 0: none)
#   --dry        says what it would run, and runs the games and the load for a few seconds only
#   -R REGEX     only the tests CTest's -R picks (to try the script on a few of them)
# Run ./setup.sh first (except with --fresh).
set -euo pipefail
cd "$(dirname "$0")/.."

FRESH=0
GAMES=1
DRY=0
FILTER=()
while (($#)); do
  case "$1" in
    --fresh) FRESH=1 ;;
    --games=*) GAMES=${1#--games=} ;;
    --dry) DRY=1 ;;
    -R) FILTER=(-R "$2"); shift ;;
    *) break ;;
  esac
  shift
done
if [[ ! "$GAMES" =~ ^[0-9]+$ ]]; then
  echo "stress_suite : --games= attend un nombre" >&2
  exit 2
fi
if ((FRESH)); then
  # A clone of what is committed, set up as a new user would: every cache starts empty.
  clone="${BUILD_DIR:-build}/stress/clone"
  rm -rf "$clone"
  git clone --quiet --no-hardlinks . "$clone"
  if ((DRY)); then
    echo "stress_suite : clone neuf dans $clone (./setup.sh non lancé : --dry)"
    rm -rf "$clone"
    exit 0
  fi
  (cd "$clone" && ./setup.sh)
  cd "$clone"
fi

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
  rm -rf "$OUT/games"
  cmake -S . -B "$BUILD_DIR" -DBRUMALINE_TIMEOUT_SCALE=1 > /dev/null
}
trap stop_all EXIT

# A headless game of the project that starts, loads the whole map and quits, again and again, each
# time on an empty user folder and empty caches of its own, as a developer's own runs would beside
# the suite. Each start's exit code goes to its log.
game_churn() {
  local dir="$OUT/games/$1" game_pid="" code
  trap 'if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null; wait "$game_pid" 2>/dev/null; fi; exit 0' TERM
  while :; do
    rm -rf "$dir"
    mkdir -p "$dir/caches"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER MESA_SHADER_CACHE_DIR="$dir/caches/mesa" XDG_CACHE_HOME="$dir/caches" \
      "$GAME" "--user-dir=$dir/user" --quit-after-startup > /dev/null 2>&1 &
    game_pid=$!
    code=0
    wait "$game_pid" || code=$?
    game_pid=""
    echo "$code" >> "$OUT/games_$1.log"
  done
}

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
echo "stress_suite : $RUNS passes de la suite à -j$JOBS${FILTER[1]:+ (tests ${FILTER[1]})}, à côté de $JOBS processus de calcul et de $GAMES parties sans affichage lancées puis quittées en boucle (délais des parties × $SCALE)"
rm -f "$OUT"/games_*.log
for ((i = 0; i < JOBS; ++i)); do
  (while :; do :; done) &
  load_pids+=($!)
done
for ((i = 0; i < GAMES; ++i)); do
  game_churn "$i" &
  load_pids+=($!)
done
sample_memory &
sampler_pid=$!
if ((DRY)); then
  echo "stress_suite : ctest --test-dir $BUILD_DIR --output-on-failure -j $JOBS ${FILTER[*]} (non lancé : --dry)"
  sleep 20
  RUNS=0
fi

failed_runs=0
for ((run = 1; run <= RUNS; ++run)); do
  log="$OUT/run_$run.log"
  start=$(date +%s)
  if ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "${FILTER[@]}" > "$log" 2>&1; then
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

games=0
games_failed=0
for log in "$OUT"/games_*.log; do
  [ -f "$log" ] || continue
  games=$((games + $(wc -l < "$log")))
  games_failed=$((games_failed + $(grep -cv '^0$' "$log" || true)))
done
echo "stress_suite : parties à côté : $games lancées jusqu'au bout, $games_failed sorties en erreur"
read -r headless drawn least < "$OUT/memory.txt"
echo "stress_suite : mémoire de pointe d'une partie : $((headless / 1024)) Mo sans affichage, $((drawn / 1024)) Mo dessinée ; mémoire disponible au plus bas : $((least / 1024)) Mo"
echo "$((RUNS - failed_runs)) passed, $failed_runs failed"
((failed_runs == 0))
