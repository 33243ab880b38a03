/*
 * Defines the release notes as one raw string literal, so quotes, backslashes and line breaks
 * stand in the Markdown unescaped.
 */
#include "resources/Changelog.h"

// The title directly follows the parenthesis; a line break there would become the text's first
// character.
const char* const Changelog::text = R"changelog(# Oskra Changelog

## 1.0.0

### Spaces
- Place wave loopers, step sequencers and grain clouds in a **unit cube**; their position shapes how they sound
- Compose with several **Space** scenes and crossfade between them
- Draw paths for objects to follow

### Sound
- Stereo, binaural and ambisonic output
- Effect chains per object and per Space, with hosted VST3 plug-ins
- LFOs, axis bindings and gravity for modulation

### Sessions
- Sessions are saved as folders that keep their audio files beside them
- Record the mix or one file per object
)changelog";
