#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Usage:
#   scripts/test.sh                 normal build in build/
#   scripts/test.sh address         AddressSanitizer + UndefinedBehaviorSanitizer build in build-address/
#   scripts/test.sh thread          ThreadSanitizer build in build-thread/, threaded tests only
# With OSKRA_TEST_BUILD_ONLY=1 it sets up and builds, and runs nothing.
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
    # Configurations built side by side take turns at the one plug-in build.
    mkdir -p "$plugins_dir"
    (
        flock 9
        CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake -S "$root/tests/plugins" -B "$plugins_dir" -G Ninja
        CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 cmake --build "$plugins_dir" --parallel "$(nproc)"
    ) 9>"$plugins_dir.lock"
    plugin_args=("-DOSKRA_TEST_PLUGIN_BUNDLES=$plugins_dir/bundles")
fi

build_dir="$root/build${sanitizer:+-$sanitizer}"
"$root/scripts/build.sh" "$build_dir" "-DOSKRA_SANITIZE=${sanitizer}" "${plugin_args[@]}"

if [ "${OSKRA_TEST_BUILD_ONLY:-0}" = 1 ]; then
    exit 0
fi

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

status=0
"$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel "$(nproc)" -LE end-to-end || status=1

# The end-to-end tests (labelled in tests/CMakeLists.txt) run after the rest,
# one at a time. A loaded machine can starve a real-time server or a window
# manager for a moment, so one that fails gets a second try; one that passes
# only then is named flaky, and one that fails twice fails the run.
failed_log="$build_dir/Testing/Temporary/LastTestsFailed.log"
rm -f "$failed_log"
if ! "$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel "$(nproc)" -L end-to-end; then
    if [ ! -s "$failed_log" ]; then
        echo "The end-to-end tests did not run" >&2
        exit 1
    fi
    first_failures="$(sed 's/^[0-9]*://' "$failed_log")"
    # By name: a test's number can differ from one ctest run to the next.
    second_try="^($(sed 's/^[0-9]*://; s/[.]/[.]/g' "$failed_log" | paste -sd '|'))\$"
    still_failing=""
    if ! "$root/scripts/with-display.sh" ctest "${ctest_args[@]}" --parallel "$(nproc)" -R "$second_try"; then
        still_failing="$(sed 's/^[0-9]*://' "$failed_log")"
        status=1
    fi
    echo
    while IFS= read -r name; do
        if ! grep -qxF -- "$name" <<<"$still_failing"; then
            echo "Flaky (passed on a second try): $name"
        fi
    done <<<"$first_failures"
    while IFS= read -r name; do
        [ -n "$name" ] && echo "Failed twice: $name"
    done <<<"$still_failing"
fi
exit "$status"
