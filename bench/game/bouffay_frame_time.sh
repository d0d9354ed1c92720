#!/usr/bin/env bash
# The frame time of the "bouffay" view at the "bas" preset, drawn off-screen: one capture run
# that holds the view for HOLD game seconds before its shot, in its own temporary user,
# captures and shader cache folders. The game's fluency journal prints a line every 30 s; the
# lines whose whole window lies in the hold are averaged, in milliseconds a frame. Run it with
# two binaries one after the other, never at once (a drawn run holds about 3 GB).
#   bench/game/bouffay_frame_time.sh BINARY [HOLD]      (default hold: 100 s)
set -euo pipefail

GAME=${1:?"usage: $0 BINARY [HOLD]"}
HOLD=${2:-100}
case "$HOLD" in
  ''|*[!0-9]*) echo "bouffay_frame_time.sh : durée invalide : $HOLD" >&2; exit 1 ;;
esac
[ -x "$GAME" ] || { echo "bouffay_frame_time.sh : jeu introuvable : $GAME" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/caches" "$WORK/captures"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen MESA_SHADER_CACHE_DIR="$WORK/caches/mesa" XDG_CACHE_HOME="$WORK/caches"
unset DISPLAY WAYLAND_DISPLAY

# Each line of standard output stamped with the wall clock (s) it came at.
"$GAME" --user-dir="$WORK/user" --captures-dir="$WORK/captures" --sans-prechauffage --quality=bas --capture=bouffay \
    --pnj-jeu="$HOLD" 2>/dev/null | while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done > "$WORK/out.txt"

awk -v hold="$HOLD" '
  / CaptureDirector: bouffay -> / { shot = $1 }
  / Fluidité \(/ { match($0, /: [0-9.]+ i\/s/); fps = substr($0, RSTART + 2, RLENGTH - 6); t[n] = $1; f[n++] = fps }
  END {
    if (!shot) { print "bouffay_frame_time.sh : pas de capture de bouffay" > "/dev/stderr"; exit 1 }
    for (i = 0; i < n; ++i) if (t[i] - 30 >= shot - hold && t[i] <= shot && f[i] > 0) { sum += 1000 / f[i]; ++k; list = list " " f[i] }
    if (!k) { print "bouffay_frame_time.sh : aucune fenêtre de 30 s dans la tenue ; allongez-la" > "/dev/stderr"; exit 1 }
    printf "bouffay, bas : %.1f ms par image (%d fenêtre(s) de 30 s :%s i/s)\n", sum / k, k, list
  }' "$WORK/out.txt"
