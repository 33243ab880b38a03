/*
 * Hooks a callback to a document root's tree events for as long as the watcher lives.
 */
#include "inspector/DocumentRemovalWatcher.h"

DocumentRemovalWatcher::DocumentRemovalWatcher (juce::ValueTree& rootToWatch, std::function<void (bool)> callback)
    : root (rootToWatch)
    , onRemoval (std::move (callback))
{
    root.addListener (this);
}

DocumentRemovalWatcher::~DocumentRemovalWatcher() { root.removeListener (this); }
