#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// The real program on the test display, driven with real key presses: an
// object made with the toolbar is selected, copied, pasted, undone and redone
// from the keyboard, then the session is saved through the real Save As
// chooser and the program quits from the keyboard. The saved session.json
// must hold the object and its copy.
namespace
{
// The window's menu bar above the toolbar, and the toolbar's "Grain Cloud" button in it.
constexpr int menuBarHeight = 24;
constexpr int grainCloudX = 116;
constexpr int grainCloudY = menuBarHeight + 20;

juce::String windowId (const juce::String& title)
{
    const auto ids = DesktopSession::windowNumbers (
        DesktopSession::runAndRead ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" }));
    return ids.isEmpty() ? juce::String() : ids[ids.size() - 1];
}

void xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command{ "xdotool" };
    command.addArray (arguments);
    DesktopSession::runAndRead (command);
    juce::Thread::sleep (250);
}

void typeKeys (const juce::String& keys) { xdotool ({ "key", "--clearmodifiers", keys }); }

juce::var readSession (const juce::File& folder)
{
    return juce::JSON::parse (folder.getChildFile ("session.json").loadFileAsString());
}

// Every object name in the first Space of a session.json.
juce::StringArray objectNames (const juce::var& session)
{
    juce::StringArray names;
    std::function<void (const juce::var&)> visit = [&] (const juce::var& node)
    {
        if (auto* object = node.getDynamicObject())
        {
            if (object->getProperty ("type").toString() == "spaceObject"
                || (object->hasProperty ("uuid") && object->hasProperty ("posX")))
                names.add (object->getProperty ("name").toString());
            for (const auto& property : object->getProperties())
                visit (property.value);
        }
        else if (auto* array = node.getArray())
        {
            for (const auto& child : *array)
                visit (child);
        }
    };
    visit (session);
    return names;
}

TEST (KeysAndMenusDesktop, RealKeysCopyPasteUndoRedoSaveAsAndQuit)
{
    TempFolder temp;
    const auto home = temp / "home";
    home.createDirectory();
    juce::StringPairArray environment;
    environment.set ("HOME", home.getFullPathName());
    environment.set ("JACK_DEFAULT_SERVER", "oskra-keys-none");

    ApplicationProcess program;
    ASSERT_TRUE (program.start ({}, environment));
    ASSERT_TRUE (DesktopSession::waitForWindow ("Untitled - Oskra", DesktopSession::startTimeoutMs)) << program.getOutput();
    juce::Thread::sleep (1000);

    auto window = windowId ("Untitled - Oskra");
    ASSERT_TRUE (window.isNotEmpty());
    xdotool ({ "windowactivate", "--sync", window });
    xdotool ({ "mousemove", "--window", window, juce::String (grainCloudX), juce::String (grainCloudY) });
    xdotool ({ "click", "1" });
    ASSERT_TRUE (DesktopSession::waitForWindow ("Untitled * - Oskra", DesktopSession::stepTimeoutMs)) << program.getOutput();

    window = windowId ("Untitled * - Oskra");
    xdotool ({ "windowactivate", "--sync", window });
    typeKeys ("ctrl+a");
    typeKeys ("ctrl+c");
    typeKeys ("ctrl+v");
    typeKeys ("ctrl+v");
    // Two pastes, one undone and redone, then one more undone: the object and one copy.
    typeKeys ("ctrl+z");
    typeKeys ("ctrl+shift+z");
    typeKeys ("ctrl+z");

    typeKeys ("ctrl+shift+s");
    ASSERT_TRUE (DesktopSession::waitForWindow ("Save Session As...", DesktopSession::stepTimeoutMs)) << program.getOutput();
    juce::Thread::sleep (500);
    // Click into the chooser's file name box (just above its buttons) and replace the name.
    const auto chooser = windowId ("Save Session As...");
    ASSERT_TRUE (chooser.isNotEmpty());
    const auto geometry =
        juce::StringArray::fromLines (DesktopSession::runAndRead ({ "xdotool", "getwindowgeometry", "--shell", chooser }));
    int width = 0, height = 0;
    for (const auto& line : geometry)
    {
        if (line.startsWith ("WIDTH="))
            width = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        if (line.startsWith ("HEIGHT="))
            height = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    }
    ASSERT_GT (height, 100);
    xdotool ({ "mousemove", "--window", chooser, juce::String (width / 2), juce::String (height - 63) });
    xdotool ({ "click", "1" });
    const auto target = temp / "Keys";
    typeKeys ("ctrl+a");
    xdotool ({ "type", "--delay", "20", target.getFullPathName() });
    // The first Return takes the typed path, the second confirms it.
    typeKeys ("Return");
    typeKeys ("Return");
    ASSERT_TRUE (DesktopSession::waitForWindow ("Keys - Oskra", DesktopSession::stepTimeoutMs)) << program.getOutput();

    const auto saved = temp / "Keys.kivren";
    const auto names = objectNames (readSession (saved));
    EXPECT_EQ (names, juce::StringArray ({ "Grain Cloud", "Grain Cloud copy" })) << juce::JSON::toString (readSession (saved));

    // Nothing unsaved: Quit ends the program at once, also when the closed
    // chooser left no component of the window with keyboard focus.
    xdotool ({ "windowactivate", "--sync", windowId ("Keys - Oskra") });
    typeKeys ("ctrl+q");
    EXPECT_EQ (program.waitForExit (DesktopSession::startTimeoutMs), 0) << program.getOutput();
}
} // namespace
