#include "app/KivrenApplication.h"

// JUCE's standard entry point: it makes one KivrenApplication and runs the
// application main loop.
START_JUCE_APPLICATION (KivrenApplication)
