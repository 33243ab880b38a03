/*
 * Runs command-line tools and reads their printed text to find a window by title, measure it,
 * click in it and take its picture. The id from idOf() is what the other window calls take. The
 * window belongs to another process that reacts in its own time, so waitFor() polls for the effect
 * of a click.
 */
#pragma once

#include "support/DesktopSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Looks at and clicks into the real program's window on the test display
// (xdotool, xprop and ImageMagick's import).
namespace WindowProbe
{
inline juce::String idOf (const juce::String& title)
{
    // The title is part of a regular expression, anchored so that it must match as a whole. The
    // first match is taken.
    return DesktopSession::windowNumbers (DesktopSession::runAndRead ({ "xdotool", "search", "--name", "^" + title + "$" }))[0];
}

// The window's own size, without the window manager's frame.
inline juce::Rectangle<int> sizeOf (const juce::String& id)
{
    juce::StringPairArray values;
    for (const auto& line :
         juce::StringArray::fromLines (DesktopSession::runAndRead ({ "xdotool", "getwindowgeometry", "--shell", id })))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    // A value that was not printed reads as 0, so a window that is not found gives an empty
    // rectangle.
    return { values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

// The window manager's frame: "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom".
inline juce::BorderSize<int> frameOf (const juce::String& id)
{
    const auto line = DesktopSession::runAndRead ({ "xprop", "-id", id, "_NET_FRAME_EXTENTS" });
    auto values = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("=", false, false), ",", {});
    values.trim();
    // A window without this property gets a frame of zero width.
    if (values.size() != 4)
        return {};
    // BorderSize wants top, left, bottom, right, so 1, 2, 30, 4 becomes top 30, left 1, bottom 4,
    // right 2.
    return { values[2].getIntValue(), values[0].getIntValue(), values[3].getIntValue(), values[1].getIntValue() };
}

inline void clickAt (const juce::String& id, juce::Point<int> where)
{
    DesktopSession::runAndRead (
        { "xdotool", "mousemove", "--window", id, juce::String (where.x), juce::String (where.y), "click", "1" });
}

inline juce::Image capture (const juce::String& id, const juce::File& file)
{
    // The prefix fixes the format, whatever the file's extension.
    DesktopSession::runAndRead ({ "import", "-window", id, "png:" + file.getFullPathName() }, 20000);
    return juce::ImageFileFormat::loadFrom (file);
}

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The condition is tried before the clock, so it is asked at least once even with a timeout of
    // 0.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (100);
    }
    return true;
}
} // namespace WindowProbe
