#pragma once

#include "support/ApplicationProcess.h"
#include "support/JackServer.h"
#include "support/TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Drives the real program the way a musician does: it starts the program with a
// HOME of its own and a private JACK server (dummy driver, 48 kHz / 512) as its
// sound card, and then only moves the X pointer, clicks, drags and types. What
// the program shows is read from window captures and titles; what it writes,
// from the files it leaves.
//
// Captures are kept in the temporary folder; when OSKRA_JOURNEY_CAPTURES names a
// folder, each one is also copied there so that a developer can look at them.
class JourneyDesktop
{
public:
    JourneyDesktop();
    ~JourneyDesktop();

    // Starts the JACK server (when asked) and then the program; true once its
    // window with this title is drawn. The time from start to a drawn window
    // is kept in `startUpMs`.
    bool launch (const juce::String& expectedTitle, const juce::StringArray& parameters = {}, bool withSound = true);
    // Closes the window as its close button does (once) and waits for the exit code, or -1.
    int closeAndWait (int timeoutMs = 30000);
    ApplicationProcess& getProgram() noexcept { return *program; }
    JackServer* getServer() noexcept { return server.get(); }
    void stopServer() { server.reset(); }

    // The program's window: found by its exact title (a "*" is matched as it is).
    bool waitForTitle (const juce::String& title, int timeoutMs = stateTimeoutMs);
    juce::String currentTitle();
    const juce::String& windowId() const noexcept { return window; }
    juce::Rectangle<int> windowSize();
    // The size of another top-level window (a dialog), at the origin.
    static juce::Rectangle<int> sizeOf (const juce::String& otherWindow);
    // A top-level window of this title (dialogs, choosers), or an empty id.
    static juce::String findWindow (const juce::String& title);
    static bool windowExists (const juce::String& title) { return findWindow (title).isNotEmpty(); }
    // How many top-level windows of this title show.
    static int countWindows (const juce::String& title);
    // The toolkit's popup menus are windows titled "menu": how many are open
    // (a sub-menu is a second one).
    static int openMenus() { return countWindows ("menu"); }
    // Waits until a top-level window of this title shows, or with `shown` false, until none does.
    static bool waitForWindow (const juce::String& title, bool shown = true, int timeoutMs = stateTimeoutMs)
    {
        return waitFor ([&] { return windowExists (title) == shown; }, timeoutMs);
    }

    // Real input, in the main window's coordinates.
    void moveTo (juce::Point<int> p);
    void click (juce::Point<int> p, int button = 1);
    void doubleClick (juce::Point<int> p);
    void drag (juce::Point<int> from, juce::Point<int> to);
    void key (const juce::String& keys);
    void type (const juce::String& text);
    // Chooses a row of a combo box (0 = the first) whose current row is the
    // first, from the keyboard once a click has given the box the focus.
    // True once the box shows another choice than before.
    bool chooseInList (juce::Point<int> box, int row);
    // Real input into another window (a dialog), in its coordinates; 2 clicks make a double click.
    void clickIn (const juce::String& otherWindow, juce::Point<int> p, int clicks = 1);
    // Clicks a button of the window of this title, measured from its bottom-right
    // corner, that closes it; clicks again while the window stays open, as a
    // hand would when a click is lost. True once the window is gone.
    bool clickToClose (const juce::String& title, juce::Point<int> fromBottomRight);
    // Clicks (in the main window, or in another one) until the state the click
    // brings holds. A click that takes shows within moments on a loaded
    // machine too, so the next one is made only when the state has not come
    // after a wait far longer than that: the click was lost (as one on a
    // window just shown can be). True once the state holds.
    bool clickUntil (juce::Point<int> p, const std::function<bool()>& done, int attempts = 3, int button = 1);
    bool clickInUntil (const juce::String& otherWindow, juce::Point<int> p, const std::function<bool()>& done, int attempts = 3);
    // Presses the keys until the state they bring holds, as clickUntil does.
    bool keyUntil (const juce::String& keys, const std::function<bool()>& done, int attempts = 3);

    // Rests the pointer on the row of an open popup menu at `row` (main window
    // coordinates) until the menu highlights it. The menu follows the pointer
    // on a timer and takes a click only on the row it has highlighted, so a
    // click made sooner is lost. True once the row shows highlighted.
    bool highlightMenuRow (juce::Point<int> row);
    // Chooses that row: highlights it, then clicks it, and waits until
    // `menusLeft` popup menus remain open (0: the choice closed them all).
    // The click is made again only while the menu still shows after a wait
    // far longer than a click takes: made sooner, a click that was only slow
    // would land on what lies under the closed menu.
    bool chooseMenuRow (juce::Point<int> row, int menusLeft = 0, int attempts = 3);

    // Types a full path into the file chooser of this title and confirms it:
    // the chooser's file name box sits above its buttons.
    bool chooseInFileChooser (const juce::String& title, const juce::File& file, int confirmations = 1);
    // Types a folder's path into a folder chooser (which then shows the folder) and presses its Open button.
    bool chooseFolderInFileChooser (const juce::String& title, const juce::File& folder);
    // Clicks a button of the question box of this title, counted from the left (0 = first).
    bool answerQuestion (const juce::String& title, int buttonFromLeft, int numButtons);

    // Captures the main window (or the whole screen) into <name>.png.
    juce::Image capture (const juce::String& name);
    juce::Image captureScreen (const juce::String& name);
    // Captures another top-level window (a dialog) into <name>.png.
    juce::Image captureWindow (const juce::String& otherWindow, const juce::String& name);

    // The program's resident memory in kilobytes, from /proc; 0 when unknown.
    juce::int64 residentKilobytes();

    // Folders the program writes to under its HOME.
    juce::File recordingsFolder() const;
    // Folders that the program asked the desktop to show (its take folders).
    juce::StringArray revealedFolders() const;

    // How long a state the program is driven to may take to show: far longer
    // than it does on a loaded machine, as only a fault waits it out.
    static constexpr int stateTimeoutMs = 30000;
    // How long a click or key that took may need to show its effect (a busy
    // machine can take many seconds), after which it is taken as lost: made
    // again sooner, a click that was only slow would act twice.
    static constexpr int inputTakesMs = 30000;

    TempFolder temp;
    const juce::File home = temp / "home";
    double startUpMs = 0.0;

    template <typename Condition>
    static bool waitFor (Condition condition, int timeoutMs = stateTimeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (100);
        }
        return true;
    }

    static void pause (int ms) { juce::Thread::sleep (ms); }

private:
    juce::StringPairArray environment() const;
    static juce::String xdotool (const juce::StringArray& arguments);

    std::unique_ptr<JackServer> server;
    std::unique_ptr<ApplicationProcess> program;
    juce::String window;
    const juce::File bin = temp / "bin";
    const juce::File revealed = temp / "revealed.txt";
    const juce::File captures = temp / "captures";
};

// A sound object's body is drawn in a saturated colour; the canvas, its grid
// and its background are grey.
bool looksLikeABody (juce::Colour c);
// How many pixels of the region look like an object's body.
int bodyPixelsIn (const juce::Image& image, juce::Rectangle<int> region);
