#!/usr/bin/env bash
# Sets up, builds and starts Oskra. Without a display it runs on a virtual one.
# Only the program itself is built: the tests, benchmarks and tools are built
# by scripts/test.sh or scripts/build.sh when they are wanted.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$root/build"
"$root/scripts/setup.sh"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build_dir" -G Ninja
cmake --build "$build_dir" --parallel "$(nproc)" --target Oskra

if [ -n "${DISPLAY:-}" ]; then
    exec "$build_dir/Oskra" "$@"
fi

echo "No display found: starting Oskra on a virtual display."
exec "$root/scripts/with-display.sh" "$build_dir/Oskra" "$@"
