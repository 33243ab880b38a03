#!/usr/bin/env bash
# Regenerates resources/HeadRelatedImpulseResponses.cpp, the binaural decoder's
# impulse responses, from the MIT KEMAR measurements shipped by Debian's
# libmysofa1 (needs libmysofa-dev). The generated file is committed; the build
# does not run this.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sofa="${1:-/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cc -std=c99 -O2 -Wall -Wextra -o "$work/HrirTableGenerator" "$here/HrirTableGenerator.c" -lmysofa -lm
"$work/HrirTableGenerator" "$sofa" > "$work/HeadRelatedImpulseResponses.cpp"
if command -v clang-format > /dev/null; then
    clang-format --style=file:"$here/../.clang-format" -i "$work/HeadRelatedImpulseResponses.cpp"
fi
mv "$work/HeadRelatedImpulseResponses.cpp" "$here/HeadRelatedImpulseResponses.cpp"
echo "wrote $here/HeadRelatedImpulseResponses.cpp"
