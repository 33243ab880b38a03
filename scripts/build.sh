#!/usr/bin/env bash
# Configures and builds Oskra. Usage: scripts/build.sh [BUILD_DIR] [extra CMake arguments...]
# OSKRA_SANITIZE=address|thread in the arguments (-DOSKRA_SANITIZE=...) gives a sanitizer build.
# OSKRA_BUILD_JOBS=N limits the parallel compile jobs (default: every core).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
shift || true

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" --parallel "${OSKRA_BUILD_JOBS:-$(nproc)}"
