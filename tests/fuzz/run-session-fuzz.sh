#!/usr/bin/env bash
# Builds the fuzz target for loading "session.json" with clang (libFuzzer and
# AddressSanitizer over the whole tree, JUCE included) in build-fuzz/, then runs
# it from the committed seed corpus. New inputs go to a scratch folder; a
# failing input is kept in build-fuzz/fuzz-artifacts/.
# Usage: tests/fuzz/run-session-fuzz.sh [seconds]   (default 120)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-120}"
build_dir="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSKRA_BUILD_FUZZERS=ON \
    -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address"
cmake --build "$build_dir" --target session_load_fuzz --parallel "$(nproc)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build_dir/fuzz-artifacts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
"$build_dir/tests/fuzz/session_load_fuzz" \
    -max_total_time="$seconds" \
    -max_len=16384 \
    -timeout=10 \
    -print_final_stats=1 \
    -dict="$root/tests/fuzz/session.dict" \
    -artifact_prefix="$build_dir/fuzz-artifacts/" \
    "$scratch" "$root/tests/fuzz/corpus"
