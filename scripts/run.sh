#!/usr/bin/env bash
# Sets up, builds and starts Oskra. Without a display it runs on a virtual one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"

if [ -n "${DISPLAY:-}" ]; then
    exec "$root/build/Oskra" "$@"
fi

echo "No display found: starting Oskra on a virtual display."
exec "$root/scripts/with-display.sh" "$root/build/Oskra" "$@"
