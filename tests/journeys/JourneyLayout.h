#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the controls a musician reaches for lie in the main window at the
// journeys' size (1280 x 720): a 24 px menu bar, the 40 px toolbar, the canvas,
// the 280 px inspector column at the right, the 40 px transport bar and the
// 36 px Space switcher at the bottom.
namespace JourneyLayout
{
constexpr int width = 1280;
constexpr int height = 720;

// Toolbar buttons.
inline const juce::Point<int> waveLooperButton{ 24, 44 };
inline const juce::Point<int> stepSequencerButton{ 70, 44 };
inline const juce::Point<int> pathButton{ 162, 44 };
inline const juce::Point<int> settingsButton{ 1210, 44 };

// The canvas's plotted square runs from about (25, 87) to (975, 620).
inline const juce::Rectangle<int> canvasArea{ 25, 87, 950, 533 };

// The inspector, its page tabs and, on an unscrolled Properties page of a wave
// looper, the gain's value box, the PATH header and the file button.
inline const juce::Point<int> propertiesTab{ 1074, 120 };
inline const juce::Point<int> effectsTab{ 1205, 120 };
inline const juce::Point<int> gainValueBox{ 1238, 337 };
inline const juce::Point<int> gainSlider{ 1120, 337 };
// The gain slider's menu: "Add LFO..." below "Map to Axis X/Y/Z" and "MIDI Learn...".
inline const juce::Point<int> addLfoMenuItem{ 1133, 473 };
inline const juce::Point<int> chooseFileButton{ 1135, 425 };
inline const juce::Point<int> pathHeader{ 1030, 607 };
inline const juce::Point<int> inspectorMiddle{ 1130, 400 };
// With the PATH section open and the page scrolled to its end.
inline const juce::Point<int> followBox{ 1133, 407 };
inline const juce::Point<int> startPathButton{ 1232, 407 };
// The Effects page: its "Add Effect" button on an empty chain and below one
// Delay, and the menu's first entry, "Delay", and "VST/AU Plugin..." relative to the button.
inline const juce::Point<int> addEffectButton{ 1135, 155 };
inline const juce::Point<int> addEffectButtonBelowDelay{ 1135, 289 };
inline const juce::Point<int> delayMenuItem{ 1048, 183 };
inline const juce::Point<int> pluginMenuItemFromButton{ -75, 124 };

// The program's dialogs draw their own 26 px title bar inside a 1 px frame:
// their content starts here in their window.
inline const juce::Point<int> dialogContent{ 1, 27 };

// Inside the plug-in browser ("Select Plugin"): the search box, the scan
// button, the first row of the list when no scan runs, and a point at the left
// edge of that row; and the parameter selector's "Confirm", from its window's
// lower right corner.
inline const juce::Point<int> pluginSearchBox = dialogContent + juce::Point<int> (180, 24);
inline const juce::Point<int> scanButton = dialogContent + juce::Point<int> (423, 24);
inline const juce::Point<int> firstPluginRow = dialogContent + juce::Point<int> (120, 58);
inline const juce::Point<int> firstPluginRowEdge = dialogContent + juce::Point<int> (14, 58);
inline const juce::Point<int> confirmParametersFromCorner{ -137, -27 };

// Transport bar.
inline const juce::Point<int> playButton{ 20, 664 };
inline const juce::Point<int> stopButton{ 50, 664 };
inline const juce::Point<int> binauralButton{ 141, 664 };
inline const juce::Point<int> recButton{ 1136, 664 };
inline const juce::Point<int> recordModeBox{ 1220, 664 };

// Space switcher: the first tabs from the left, "+" and the XFade slider.
inline const juce::Point<int> firstTab{ 58, 701 };
inline const juce::Point<int> addSpaceButton{ width - 265, height - 19 };
inline const juce::Rectangle<int> xfadeSlider{ 1095, 695, 130, 12 };
inline const juce::Rectangle<int> tabStrip{ 20, 686, 950, 34 };
} // namespace JourneyLayout
