#!/usr/bin/env bash
# Runs the whole test suite: unit tests and headless scenarios, through CTest.
set -euo pipefail
cd "$(dirname "$0")"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
build_dir=${BUILD_DIR:-build}
# The memory the whole-game runs may hold at once (written by CMake from the machine's memory).
resources=()
[ -f "$build_dir/ctest.json" ] && resources=(--resource-spec-file "$(realpath "$build_dir/ctest.json")")
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "${resources[@]}" "$@"
