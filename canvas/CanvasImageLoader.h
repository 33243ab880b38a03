#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>

// Loads a Space's background picture away from the message thread. The file
// is outside input: only an ordinary file of bounded size whose header
// announces a PNG, JPEG or GIF picture of bounded dimensions is decoded;
// anything else gives a null image, so the background stays plain.
class CanvasImageLoader
{
public:
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
    static constexpr int maxSide = 8192;
    static constexpr juce::int64 maxPixels = 40'000'000;

    CanvasImageLoader();
    ~CanvasImageLoader();

    // Starts loading; the callback runs on the message thread with the image
    // (null when it could not be read) unless a newer request or the loader's
    // destruction came first.
    void request (const juce::String& path, std::function<void (const juce::String& path, juce::Image)> onLoaded);

    // Reads and decodes within the limits, on the calling thread.
    static juce::Image loadLimited (const juce::File& file);

    // The width and height a picture's header announces; false for a format
    // that is not recognised or a header that is cut short.
    static bool readDimensions (const juce::MemoryBlock& data, int& width, int& height);

private:
    juce::ThreadPool pool{ 1 };
    std::shared_ptr<std::atomic<int>> latestRequest = std::make_shared<std::atomic<int>> (0);

    JUCE_DECLARE_NON_COPYABLE (CanvasImageLoader)
};
