#!/usr/bin/env bash
# Remakes docs/screenshot.png: the first journey test composes a small session in
# the real program (on a virtual display, with a JACK dummy server as its sound
# card) and, because OSKRA_SCREENSHOT names a file, saves a capture of the whole
# window there once the session is saved. Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"

mkdir -p "$root/docs"
OSKRA_SCREENSHOT="$root/docs/screenshot.png" "$root/scripts/with-display.sh" \
    "$build_dir/tests/oskra_tests" --gtest_filter='JourneysDesktop.ComposeRecordAndSaveThenComeBackToIt'
echo "Wrote $root/docs/screenshot.png"
