#!/usr/bin/env bash
# Remakes docs/screenshot.png: a small session at work in the real program. The
# script makes the sounds of a short piece with sox (a beat, a bass line, a
# pluck and a chord pad), writes a session that plays them (two loopers, a step
# sequencer, two grain clouds and a Path the pad travels along), opens it in the
# program on a virtual display with a private JACK dummy server as its sound
# card, plays the transport for a few seconds, so that waveforms, steps, grains
# and level rings move, and captures the window while it plays.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$(cd "${1:-$root/build}" && pwd)"
output="$root/docs/screenshot.png"

# Everything below needs a display: run again on one of our own when there is none.
if [ -z "${OSKRA_SCREENSHOT_ON_DISPLAY:-}" ]; then
    exec env OSKRA_SCREENSHOT_ON_DISPLAY=1 "$root/scripts/with-display.sh" "$0" "$build_dir"
fi

for tool in sox jackd xdotool import; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool" >&2; exit 1; }
done
[ -x "$build_dir/Oskra" ] || { echo "no program at $build_dir/Oskra: build the Oskra target first" >&2; exit 1; }

work="$(mktemp -d)"
server="oskra-screenshot-$$"
jack_pid=""
program_pid=""
# Ends a process this script started: politely, and for good after five seconds.
stop() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
cleanup() {
    stop "$program_pid"
    stop "$jack_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# The sounds: 120 beats a minute, a bar is two seconds.
session="$work/Night Drive"
audio="$session/audio"
mkdir -p "$audio" "$work/home" "$work/parts"
cd "$work/parts"
sox -n -r 48000 -c 1 kick.wav synth 0.25 sine 150:45 fade 0 0.25 0.22 vol 0.9
sox -n -r 48000 -c 1 hat.wav synth 0.25 whitenoise highpass 7000 fade 0 0.25 0.2 vol 0.25
sox -n -r 48000 -c 1 snare.wav synth 0.25 whitenoise lowpass 4000 fade 0 0.25 0.22 vol 0.5
sox kick.wav hat.wav snare.wav hat.wav kick.wav kick.wav snare.wav hat.wav \
    kick.wav hat.wav snare.wav hat.wav kick.wav hat.wav snare.wav snare.wav "$audio/Beat.wav"
bass=()
for note in A1 A1 C2 A1 E2 D2 C2 G1; do
    bass+=("bass-${#bass[@]}.wav")
    sox -n -r 48000 -c 1 "${bass[-1]}" synth 0.5 pluck "$note" fade 0 0.5 0.1 vol 0.8
done
sox "${bass[@]}" "$audio/Bass.wav"
sox -n -r 48000 -c 1 "$audio/Pluck.wav" synth 0.4 pluck C4 fade 0 0.4 0.3
sox -n -r 48000 -c 1 "$audio/Pad.wav" synth 8 sine 110 sine 164.8 sine 220 sine 261.6 sine 329.6 remix - \
    tremolo 0.25 30 fade 1 8 2 norm -6
sox -n -r 48000 -c 1 "$audio/Air.wav" synth 6 pinknoise bandpass 1200 400 tremolo 0.5 60 fade 1 6 1 norm -12

# The session: where each object stands (x across, y up, z away from the
# listener, which also draws it smaller), what it plays and how.
cat > "$session/session.json" <<'JSON'
{"_type": "composition", "name": "Night Drive", "tempo": 120.0, "sampleRate": 48000.0, "outputMode": 1, "resetOnPlay": true,
 "_children": [{"_type": "kivren", "_children": [{"_type": "space", "name": "Verse", "colour": "ff533483", "duration": 30.0,
  "_children": [{"_type": "objects", "_children": [
   {"_type": "spaceObject", "uuid": "5f0c3a1e9b2d4c8e8a7f6b5c4d3e2f10", "name": "Orbit", "type": 3, "colour": "ff00ced1",
    "posX": 0.62, "posY": 0.75, "posZ": 0.35, "gain": 0.0,
    "_children": [{"_type": "pathPoint", "pathPointIndex": 0, "posX": 0.62, "posY": 0.75, "posZ": 0.35},
                  {"_type": "pathPoint", "pathPointIndex": 1, "posX": 0.82, "posY": 0.84, "posZ": 0.35},
                  {"_type": "pathPoint", "pathPointIndex": 2, "posX": 0.92, "posY": 0.58, "posZ": 0.35},
                  {"_type": "pathPoint", "pathPointIndex": 3, "posX": 0.76, "posY": 0.3, "posZ": 0.35},
                  {"_type": "pathPoint", "pathPointIndex": 4, "posX": 0.58, "posY": 0.45, "posZ": 0.35}]},
   {"_type": "spaceObject", "uuid": "0a1b2c3d4e5f40718293a4b5c6d7e8f9", "name": "Beat", "type": 0, "colour": "ffe94560",
    "posX": 0.16, "posY": 0.3, "posZ": 0.05, "gain": 0.9, "audioFile": "audio/Beat.wav", "looping": true},
   {"_type": "spaceObject", "uuid": "1b2c3d4e5f6041728394a5b6c7d8e9fa", "name": "Bass", "type": 0, "colour": "ff4a90e2",
    "posX": 0.4, "posY": 0.17, "posZ": 0.22, "gain": 0.8, "audioFile": "audio/Bass.wav", "looping": true},
   {"_type": "spaceObject", "uuid": "2c3d4e5f607142839405b6c7d8e9fa0b", "name": "Plucks", "type": 1, "colour": "ff2ecc71",
    "posX": 0.35, "posY": 0.7, "posZ": 0.1, "gain": 0.7, "audioFile": "audio/Pluck.wav",
    "numSteps": 16, "stepPattern": "1011001010010110", "stepPitches": "0,0,3,0,7,0,0,10,12,0,7,0,3,5,0,7",
    "seqTempo": 120.0, "seqAttack": 0.005, "seqDecay": 0.25, "seqOctaveTranspose": 4,
    "_children": [{"_type": "fxChain", "_children": [
     {"_type": "effect", "fxSlotUuid": "6a7b8c9d0e1f42a3b4c5d6e7f8091a2b", "effectType": 0, "enabled": true,
      "delayTime": 375.0, "feedback": 0.45, "mix": 0.3}]}]},
   {"_type": "spaceObject", "uuid": "3d4e5f60718243949516c7d8e9fa0b1c", "name": "Pad", "type": 2, "colour": "ffc0561b",
    "posX": 0.62, "posY": 0.75, "posZ": 0.35, "gain": 0.8, "audioFile": "audio/Pad.wav",
    "grainSize": 250.0, "grainDensity": 32, "grainPosition": 0.4, "grainSpread": 0.6, "grainSpeed": 80.0, "grainPitch": 1.0,
    "linkedPathUUID": "5f0c3a1e9b2d4c8e8a7f6b5c4d3e2f10", "pathSpeed": 0.5, "pathLooping": true, "pathFollowing": true,
    "_children": [{"_type": "fxChain", "_children": [
     {"_type": "effect", "fxSlotUuid": "7b8c9d0e1f2a43b4c5d6e7f8091a2b3c", "effectType": 1, "enabled": true,
      "roomSize": 0.8, "mix": 0.4}]}]},
   {"_type": "spaceObject", "uuid": "4e5f60718293a4b5c6d7e8f90a1b2c3d", "name": "Air", "type": 2, "colour": "ff7d4fb8",
    "posX": 0.88, "posY": 0.2, "posZ": 0.45, "gain": 0.6, "audioFile": "audio/Air.wav",
    "grainSize": 200.0, "grainDensity": 24, "grainPosition": 0.6, "grainSpread": 0.8, "grainSpeed": 60.0, "grainPitch": 1.5,
    "gravity": 0.4}
  ]}]},
  {"_type": "space", "name": "Chorus", "colour": "ff0f3460", "duration": 30.0, "_children": [{"_type": "objects"}]}]}]}
JSON

jackd -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 || { echo "the JACK dummy server did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

HOME="$work/home" JACK_DEFAULT_SERVER="$server" "$build_dir/Oskra" "$session" >"$work/program.log" 2>&1 &
program_pid=$!

title="Night Drive - Oskra"
window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the program did not show \"$title\"" >&2; cat "$work/program.log" >&2; exit 1; }

# The size of the read-me's picture, the step sequencer selected so the inspector shows its steps.
xdotool windowsize "$window" 1280 720 windowmove "$window" 0 0 windowactivate --sync "$window"
sleep 1
xdotool mousemove --window "$window" 357 247 click 1
sleep 0.5
# Its Position and Level sections folded away, the step grid shows in full.
xdotool mousemove --window "$window" 1040 193 click 1
sleep 0.3
xdotool mousemove --window "$window" 1040 223 click 1
sleep 0.3
# Play (the transport's first button), and let every object be heard a while.
xdotool mousemove --window "$window" 20 664 click 1 mousemove --window "$window" 1000 710
sleep 5

import -window "$window" "$output"
echo "Wrote $output"
