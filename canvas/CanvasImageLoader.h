#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

// Loads a Space's background picture away from the message thread, within
// the bounds PictureFile keeps for pictures from outside.
class CanvasImageLoader
{
public:
    // The image (null when it could not be read) and why it could not.
    using Callback = std::function<void (const juce::String& path, juce::Image, const juce::String& whyNot)>;

    CanvasImageLoader();
    ~CanvasImageLoader();

    // Starts loading; the callback runs on the message thread unless a newer
    // request or the loader's destruction came first.
    void request (const juce::String& path, Callback onLoaded);

private:
    juce::ThreadPool pool{ 1 };
    std::shared_ptr<std::atomic<int>> latestRequest = std::make_shared<std::atomic<int>> (0);

    JUCE_DECLARE_NON_COPYABLE (CanvasImageLoader)
};
