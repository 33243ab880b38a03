#include "journeys/JourneyDesktop.h"

#include "support/DesktopSession.h"

#include <iostream>

namespace
{
constexpr int commandTimeoutMs = 20000;

// xdotool's search takes a regular expression: the title is matched as written.
juce::String exactTitlePattern (const juce::String& title)
{
    juce::String pattern = "^";
    for (auto c : title)
    {
        if (juce::String ("\\^$.|?*+()[]{}").containsChar (c))
            pattern << "\\";
        pattern << juce::String::charToString (c);
    }
    return pattern + "$";
}

// Input made again is told in the test's output: it shows how often the
// display lost input on a loaded machine.
void noteRetry (int attempt, const juce::String& input)
{
    if (attempt > 0)
        std::cout << "Nothing came of the " << input << " after " << JourneyDesktop::inputTakesMs << " ms: made again"
                  << std::endl;
}

bool isWindowNumber (const juce::String& text) { return text.isNotEmpty() && text.containsOnly ("0123456789"); }

juce::Rectangle<int> geometryOf (const juce::String& id)
{
    juce::StringPairArray values;
    for (const auto& line : juce::StringArray::fromLines (
             DesktopSession::runAndRead ({ "xdotool", "getwindowgeometry", "--shell", id }, commandTimeoutMs)))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
             values["HEIGHT"].getIntValue() };
}
} // namespace

bool looksLikeABody (juce::Colour c)
{
    const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return high - low > 60;
}

int bodyPixelsIn (const juce::Image& image, juce::Rectangle<int> region)
{
    int count = 0;
    region = region.getIntersection (image.getBounds());
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (looksLikeABody (image.getPixelAt (x, y)))
                ++count;
    return count;
}

JourneyDesktop::JourneyDesktop()
{
    home.createDirectory();
    captures.createDirectory();

    // Revealing a take folder opens the desktop's file browser: a stand-in
    // notes the folder instead.
    bin.createDirectory();
    bin.getChildFile ("xdg-open")
        .replaceWithText ("#!/bin/sh\necho \"$@\" >> '" + revealed.getFullPathName() + "'\n", false, false, "\n");
    bin.getChildFile ("xdg-open").setExecutePermission (true);
}

JourneyDesktop::~JourneyDesktop()
{
    if (program != nullptr && program->isRunning())
        program->kill();
    program.reset();
    server.reset();
}

juce::StringPairArray JourneyDesktop::environment() const
{
    juce::StringPairArray variables;
    variables.set ("HOME", home.getFullPathName());
    variables.set ("JACK_DEFAULT_SERVER",
                   server != nullptr ? server->getName() : "no-server-" + juce::String::toHexString (juce::Random().nextInt64()));
    variables.set ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
    return variables;
}

bool JourneyDesktop::launch (const juce::String& expectedTitle, const juce::StringArray& parameters, bool withSound)
{
    // Made first: a test that reports a failed launch reads the program's
    // output, also when the server did not start and the program never ran.
    program = std::make_unique<ApplicationProcess>();

    if (withSound && server == nullptr && JackServer::isInstalled())
    {
        server = std::make_unique<JackServer>();
        if (!server->isRunning())
            return false;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    if (!program->start (parameters, environment()))
        return false;

    // Drawn: the window exists and its toolbar grey shows in a capture.
    const bool drawn = waitFor (
        [&]
        {
            window = findWindow (expectedTitle);
            if (window.isEmpty())
                return false;
            const auto shot = capture ("start-up");
            return shot.isValid() && shot.getWidth() > 200 && shot.getPixelAt (200, 40) == juce::Colour (0xff333333);
        },
        30000);
    startUpMs = juce::Time::getMillisecondCounterHiRes() - started;
    if (!drawn)
        return false;

    // One size for every run: the test screen's width, as a maximised window.
    xdotool ({ "windowsize", window, "1280", "720" });
    xdotool ({ "windowmove", window, "0", "0" });
    waitFor ([&] { return windowSize().getWidth() >= 1270; });
    xdotool ({ "windowactivate", "--sync", window });
    pause (500);
    return true;
}

int JourneyDesktop::closeAndWait (int timeoutMs)
{
    if (program == nullptr)
        return -1;
    DesktopSession::runAndRead ({ "wmctrl", "-i", "-c", window }, commandTimeoutMs);
    return program->waitForExit (timeoutMs);
}

juce::String JourneyDesktop::findWindow (const juce::String& title)
{
    // What xdotool prints also holds X error reports when a window closes while
    // it searches; only the lines that are window numbers count.
    const auto ids = DesktopSession::windowNumbers (DesktopSession::runAndRead (
        { "xdotool", "search", "--onlyvisible", "--name", exactTitlePattern (title) }, commandTimeoutMs));
    return ids.isEmpty() ? juce::String() : ids[ids.size() - 1];
}

int JourneyDesktop::countWindows (const juce::String& title)
{
    return DesktopSession::windowNumbers (
               DesktopSession::runAndRead ({ "xdotool", "search", "--onlyvisible", "--name", exactTitlePattern (title) },
                                           commandTimeoutMs))
        .size();
}

bool JourneyDesktop::waitForTitle (const juce::String& title, int timeoutMs)
{
    return waitFor (
        [&]
        {
            const auto id = findWindow (title);
            if (id.isNotEmpty())
                window = id;
            return id.isNotEmpty();
        },
        timeoutMs);
}

juce::String JourneyDesktop::currentTitle()
{
    return DesktopSession::runAndRead ({ "xdotool", "getwindowname", window }, commandTimeoutMs).trim();
}

juce::Rectangle<int> JourneyDesktop::windowSize() { return sizeOf (window); }

juce::Rectangle<int> JourneyDesktop::sizeOf (const juce::String& otherWindow)
{
    return geometryOf (otherWindow).withZeroOrigin();
}

juce::String JourneyDesktop::xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command{ "xdotool" };
    command.addArray (arguments);
    return DesktopSession::runAndRead (command, commandTimeoutMs);
}

void JourneyDesktop::moveTo (juce::Point<int> p)
{
    xdotool ({ "mousemove", "--window", window, juce::String (p.x), juce::String (p.y) });
}

void JourneyDesktop::click (juce::Point<int> p, int button)
{
    moveTo (p);
    pause (60);
    xdotool ({ "click", juce::String (button) });
    pause (250);
}

void JourneyDesktop::doubleClick (juce::Point<int> p)
{
    moveTo (p);
    pause (60);
    xdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });
    pause (250);
}

// A drag in small steps, as a hand makes it.
void JourneyDesktop::drag (juce::Point<int> from, juce::Point<int> to)
{
    moveTo (from);
    pause (60);
    xdotool ({ "mousedown", "1" });
    for (int i = 1; i <= 12; ++i)
    {
        moveTo (from + (to - from) * i / 12);
        pause (16);
    }
    xdotool ({ "mouseup", "1" });
    pause (300);
}

void JourneyDesktop::key (const juce::String& keys)
{
    xdotool ({ "key", "--clearmodifiers", keys });
    pause (250);
}

void JourneyDesktop::type (const juce::String& text)
{
    xdotool ({ "type", "--delay", "15", text });
    pause (150);
}

bool JourneyDesktop::chooseInList (juce::Point<int> box, int row)
{
    // An open list highlights its current row in blue, right of the row's
    // text, just below the box; below a closed box nothing there is blue.
    const auto listShown = [&]
    {
        const auto origin = geometryOf (window).getPosition();
        const auto screen = captureScreen ("list");
        const auto highlighted = [&] (int index)
        {
            const auto c = screen.getPixelAt (origin.x + box.x + 42, origin.y + box.y + 30 + 26 * index);
            return (int) c.getBlue() - (int) c.getRed() > 80;
        };
        return screen.isValid() && (highlighted (0) || highlighted (1));
    };
    const auto boxArea = juce::Rectangle<int> (90, 20).withCentre (box);
    const auto before = capture ("list-before").getClippedImage (boxArea);
    const auto boxChanged = [&]
    {
        const auto after = capture ("list-after").getClippedImage (boxArea);
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                if (after.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return true;
        return false;
    };

    // Synthetic input closes the list this toolkit opens without a choice
    // (its own key or click reaches it as if the program had lost the
    // focus), so the row is chosen with the box's own keys: a click gives
    // the box the focus, a second click closes the list the first opened,
    // and Down steps to the next row.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        click (box);
        pause (400);
        if (listShown())
        {
            click (box);
            pause (400);
            if (listShown())
                continue;
        }
        for (int step = 0; step < row; ++step)
            key ("Down");
        pause (300);
        if (boxChanged())
            return true;
    }
    return false;
}

void JourneyDesktop::clickIn (const juce::String& otherWindow, juce::Point<int> p, int clicks)
{
    xdotool ({ "mousemove", "--window", otherWindow, juce::String (p.x), juce::String (p.y) });
    pause (60);
    xdotool ({ "click", "--repeat", juce::String (clicks), "--delay", "80", "1" });
    pause (250);
}

bool JourneyDesktop::clickToClose (const juce::String& title, juce::Point<int> fromBottomRight)
{
    // A window just shown can miss the first synthetic click on a loaded
    // machine. A click that takes closes the window within moments, so the
    // next one is made only after a wait far longer than that.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto other = findWindow (title);
        if (other.isEmpty())
            return true;
        clickIn (other, sizeOf (other).getBottomRight() + fromBottomRight);
        if (waitForWindow (title, false, 6000))
            return true;
    }
    return false;
}

bool JourneyDesktop::clickUntil (juce::Point<int> p, const std::function<bool()>& done, int attempts, int button)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0 && done())
            return true;
        noteRetry (attempt, "click at " + p.toString());
        click (p, button);
        if (waitFor (done, inputTakesMs))
            return true;
    }
    return false;
}

bool JourneyDesktop::clickInUntil (const juce::String& otherWindow, juce::Point<int> p, const std::function<bool()>& done,
                                   int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0 && done())
            return true;
        noteRetry (attempt, "click at " + p.toString() + " in window " + otherWindow);
        clickIn (otherWindow, p);
        if (waitFor (done, inputTakesMs))
            return true;
    }
    return false;
}

bool JourneyDesktop::keyUntil (const juce::String& keys, const std::function<bool()>& done, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0 && done())
            return true;
        noteRetry (attempt, "keys " + keys);
        key (keys);
        if (waitFor (done, inputTakesMs))
            return true;
    }
    return false;
}

bool JourneyDesktop::highlightMenuRow (juce::Point<int> row)
{
    if (openMenus() == 0)
        return false;
    // A menu counts its clicks only from a quarter second after it opened;
    // it has opened by now, so a click made this long after is counted.
    const auto earliestClick = juce::Time::getMillisecondCounter() + 300;
    moveTo (row);
    // The highlighted row is filled with the accent blue, which nothing else
    // in a menu shows; around the pointer most of the row is that fill (the
    // rest is its text).
    // The pointer rests on the row: where it is on the screen is where to look.
    juce::StringPairArray pointer;
    for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getmouselocation", "--shell" })))
        pointer.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    const juce::Point<int> at (pointer["X"].getIntValue(), pointer["Y"].getIntValue());
    const auto highlighted = [&]
    {
        const auto screen = captureScreen ("menu-row");
        if (!screen.isValid())
            return false;
        int blue = 0, samples = 0;
        for (int dy = -4; dy <= 4; dy += 4)
            for (int dx = -12; dx <= 12; dx += 4, ++samples)
            {
                const auto c = screen.getPixelAt (at.x + dx, at.y + dy);
                if ((int) c.getBlue() - (int) c.getRed() > 80)
                    ++blue;
            }
        return blue * 3 >= samples;
    };
    if (!waitFor (highlighted))
        return false;
    while (juce::Time::getMillisecondCounter() < earliestClick)
        pause (20);
    return true;
}

bool JourneyDesktop::chooseMenuRow (juce::Point<int> row, int menusLeft, int attempts)
{
    const auto done = [&] { return openMenus() == menusLeft; };
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0 && done())
            return true;
        noteRetry (attempt, "click on the menu row at " + row.toString());
        if (!highlightMenuRow (row))
        {
            std::cout << "The menu row at " << row.toString() << " never showed highlighted" << std::endl;
            return false;
        }
        xdotool ({ "click", "1" });
        if (waitFor (done, inputTakesMs))
            return true;
    }
    return false;
}

bool JourneyDesktop::chooseInFileChooser (const juce::String& title, const juce::File& file, int confirmations)
{
    if (!waitForWindow (title))
        return false;
    pause (500);
    const auto chooser = findWindow (title);
    const auto size = geometryOf (chooser);
    if (size.getHeight() < 100)
        return false;

    clickIn (chooser, { size.getWidth() / 2, size.getHeight() - 63 });
    key ("ctrl+a");
    type (file.getFullPathName());
    for (int i = 0; i < confirmations; ++i)
        key ("Return");
    return waitForWindow (title, false);
}

bool JourneyDesktop::chooseFolderInFileChooser (const juce::String& title, const juce::File& folder)
{
    if (!waitForWindow (title))
        return false;
    pause (500);
    const auto chooser = findWindow (title);
    const auto size = geometryOf (chooser);
    if (size.getHeight() < 100)
        return false;

    clickIn (chooser, { size.getWidth() / 2, size.getHeight() - 63 });
    key ("ctrl+a");
    type (folder.getFullPathName());
    key ("Return");
    pause (300);
    // "Open" at the bottom right, with nothing chosen inside the shown folder: the folder itself.
    clickIn (chooser, { size.getWidth() - 57, size.getHeight() - 25 });
    return waitForWindow (title, false);
}

bool JourneyDesktop::answerQuestion (const juce::String& title, int buttonFromLeft, int numButtons)
{
    if (!waitForWindow (title))
        return false;
    pause (300);
    const auto box = findWindow (title);
    const auto size = geometryOf (box);
    // The buttons sit in one row, centred, 29 px above the box's bottom edge;
    // each one's middle is a fraction of the row (measured on the three-button question).
    const int rowWidth = numButtons == 3 ? 214 : 0;
    const int x = size.getWidth() / 2 - rowWidth / 2 + (numButtons > 1 ? rowWidth * buttonFromLeft / (numButtons - 1) : 0);
    clickIn (box, { x, size.getHeight() - 29 });
    return waitForWindow (title, false);
}

juce::Image JourneyDesktop::capture (const juce::String& name) { return captureWindow (window, name); }

juce::Image JourneyDesktop::captureWindow (const juce::String& otherWindow, const juce::String& name)
{
    // Given a window it cannot find, import would wait for a click on one,
    // holding the pointer of the whole display.
    if (otherWindow != "root" && !isWindowNumber (otherWindow))
        return {};
    const auto file = captures.getChildFile (name + ".png");
    DesktopSession::runAndRead ({ "import", "-window", otherWindow, "png:" + file.getFullPathName() }, commandTimeoutMs);

    const auto keep = juce::SystemStats::getEnvironmentVariable ("OSKRA_JOURNEY_CAPTURES", {});
    if (keep.isNotEmpty() && juce::File::isAbsolutePath (keep))
    {
        juce::File (keep).createDirectory();
        file.copyFileTo (juce::File (keep).getChildFile (file.getFileName()));
    }
    return juce::ImageFileFormat::loadFrom (file);
}

juce::Image JourneyDesktop::captureScreen (const juce::String& name) { return captureWindow ("root", name); }

juce::int64 JourneyDesktop::residentKilobytes()
{
    const auto pid = xdotool ({ "getwindowpid", window }).trim();
    if (pid.isEmpty())
        return 0;
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + pid + "/status").loadFileAsString()))
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

juce::File JourneyDesktop::recordingsFolder() const { return home.getChildFile ("Documents").getChildFile ("Oskra Recordings"); }

juce::StringArray JourneyDesktop::revealedFolders() const
{
    auto lines = juce::StringArray::fromLines (revealed.loadFileAsString().trim());
    lines.removeEmptyStrings();
    return lines;
}
