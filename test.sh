#!/usr/bin/env bash
# Runs the whole test suite: unit tests and headless scenarios, through CTest.
set -euo pipefail
cd "$(dirname "$0")"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
