#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Usage:
#   scripts/test.sh                 normal build in build/
#   scripts/test.sh address         AddressSanitizer + UndefinedBehaviorSanitizer build in build-address/
#   scripts/test.sh thread          ThreadSanitizer build in build-thread/, threaded tests only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitizer="${1:-}"

"$root/scripts/setup.sh"

# The plug-ins the tests host are built once, without sanitizers, for every
# configuration that hosts them. The ThreadSanitizer build hosts Debian's
# plug-ins only: under it, these plug-ins' own copy of JUCE reports races in
# its message loop, code that is not the program's.
plugin_args=()
if [ "$sanitizer" != thread ]; then
    plugins_dir="$root/build-test-plugins"
    CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake -S "$root/tests/plugins" -B "$plugins_dir" -G Ninja
    CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake --build "$plugins_dir" --parallel "$(nproc)"
    plugin_args=("-DOSKRA_TEST_PLUGIN_BUNDLES=$plugins_dir/bundles")
fi

build_dir="$root/build${sanitizer:+-$sanitizer}"
"$root/scripts/build.sh" "$build_dir" "-DOSKRA_SANITIZE=${sanitizer}" "${plugin_args[@]}"

# Tests that start the real program or a JACK server take machine-wide turns;
# they run after the rest, one at a time, and get a second try: a loaded
# machine can starve a real-time server or a window manager for a moment.
end_to_end='(OnJack|Desktop|ApplicationLaunch)[A-Za-z]*[.]'

ctest_args=(--test-dir "$build_dir" --output-on-failure --timeout 900)
case "$sanitizer" in
    thread)
        # Only the tests that run threads (labelled in tests/CMakeLists.txt);
        # windows and the real program are far too slow under this sanitizer.
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"
        "$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel "$(nproc)" -L threads
        exit 0
        ;;
    address)
        export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1"
        export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
        ;;
esac

"$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel "$(nproc)" -E "$end_to_end"
"$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel 1 --repeat until-pass:2 \
    -R "$end_to_end"
