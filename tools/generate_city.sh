#!/usr/bin/env bash
# Generates the demo city's large data files into data/ with the already built generator,
# only when one of them is missing or older than the generator, the play zone file, the
# road network or the old town's survey. The generator's stamp lists every file it wrote.
#   tools/generate_city.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:-build}
GENERATOR="$BUILD_DIR/tools/brumaline-citygen"
STAMP=data/.generated
INPUTS=("$GENERATOR" data/zone.json tools/citygen/data/nantes_roads.tsv.zst tools/citygen/data/bouffay_ways.tsv.zst
        tools/citygen/data/bouffay_areas.tsv.zst tools/citygen/data/tram_lines.tsv.zst
        tools/citygen/data/transit_lines.tsv.zst tools/citygen/data/bike_stations.tsv.zst data/skateparks.json)

if [ ! -x "$GENERATOR" ]; then
  echo "generate_city.sh : générateur introuvable ($GENERATOR) ; lancez d'abord la construction" >&2
  exit 1
fi

up_to_date=0
if [ -e "$STAMP" ]; then
  up_to_date=1
  listed=0
  while IFS= read -r line; do
    case "$line" in
      file=*)
        listed=1
        [ -e "data/${line#file=}" ] || { up_to_date=0; break; }
        ;;
    esac
  done < "$STAMP"
  ((listed)) || up_to_date=0
fi
if ((up_to_date)); then
  for in in "${INPUTS[@]}"; do
    [ "$STAMP" -nt "$in" ] || { up_to_date=0; break; }
  done
fi
if ((up_to_date)); then
  exit 0
fi

echo "generate_city.sh : génération de la ville de démonstration" >&2
# The stamp goes first so that an interrupted run is redone next time.
rm -f "$STAMP"
"$GENERATOR" --out=data --zone=data/zone.json --threads="$(nproc)"
