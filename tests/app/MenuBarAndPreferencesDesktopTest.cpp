#include "audio/recording/AudioRecorder.h"
#include "model/ApplicationInfo.h"
#include "model/SettingsKeys.h"
#include "model/UserSettings.h"

#include "journeys/JourneyDesktop.h"
#include "journeys/JourneyLayout.h"
#include "support/DesktopSession.h"

#include <gtest/gtest.h>

// The real program on a JACK dummy card, its menu bar clicked and its
// Preferences dialog used as a musician does: the Edit menu opens under its
// title with its rows, key texts and greyed items, and choosing its rows acts on
// the document; Preferences shows the open JACK device and writes the folders
// chosen in its real choosers to the settings file, and the toolbar's Settings
// dialog does the same for the recording folder.
namespace
{
namespace L = JourneyLayout;

const juce::Point<int> editTitle{ 75, 12 };

// A popup menu is drawn with a one pixel frame of this grey.
const juce::Colour menuFrame (0xffa2a2a2);

// One item row of an open popup menu, in screen coordinates.
struct MenuRow
{
    int centreY = 0;
    bool enabled = false;
    // Where the right-aligned key text starts; the frame's right edge when there is none.
    int keyTextLeft = 0;
};

struct OpenMenu
{
    juce::Rectangle<int> frame;
    // Item rows and separators from the top: "on", "off" or "-".
    juce::StringArray states;
    std::vector<MenuRow> items;
};

bool isText (juce::Colour c) { return c.getBrightness() > 0.5f; }
bool isSeparator (juce::Colour c) { return c.getBrightness() > 0.3f && c.getBrightness() < 0.5f; }

// Reads the popup menu whose frame encloses `inside` (screen coordinates).
OpenMenu readMenu (const juce::Image& screen, juce::Point<int> inside)
{
    OpenMenu menu;
    // A frame edge is a straight run of frame grey; a letter's stem never is that long.
    auto isEdge = [&] (juce::Point<int> p, juce::Point<int> along)
    {
        for (int i = -10; i < 10; ++i)
            if (screen.getPixelAt (p.x + along.x * i, p.y + along.y * i) != menuFrame)
                return false;
        return true;
    };
    auto edge = [&] (juce::Point<int> from, juce::Point<int> step, juce::Point<int> along)
    {
        auto p = from;
        while (screen.getBounds().contains (p + step) && !isEdge (p, along))
            p += step;
        return p;
    };
    const int left = edge (inside, { -1, 0 }, { 0, 1 }).x, right = edge (inside, { 1, 0 }, { 0, 1 }).x;
    const juce::Point<int> middle ((left + right) / 2, inside.y);
    const int top = edge (middle, { 0, -1 }, { 1, 0 }).y, bottom = edge (middle, { 0, 1 }, { 1, 0 }).y;
    menu.frame = { left, top, right - left + 1, bottom - top + 1 };
    if (menu.frame.getWidth() < 60 || menu.frame.getHeight() < 40)
        return menu;

    // Rows of text are runs of lines holding text pixels; a separator is a
    // line that is mostly separator grey.
    int runStart = -1;
    float brightest = 0.0f;
    int keyLeft = right;
    for (int y = top + 1; y < bottom; ++y)
    {
        int textPixels = 0, separatorPixels = 0;
        for (int x = left + 4; x < right - 4; ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            if (isText (c))
            {
                ++textPixels;
                brightest = juce::jmax (brightest, c.getBrightness());
                if (x > left + (right - left) / 2)
                    keyLeft = juce::jmin (keyLeft, x);
            }
            else if (isSeparator (c))
            {
                ++separatorPixels;
            }
        }
        if (textPixels > 0 && runStart < 0)
            runStart = y;
        if (textPixels == 0 && runStart >= 0)
        {
            menu.items.push_back ({ (runStart + y) / 2, brightest > 0.8f, keyLeft });
            menu.states.add (brightest > 0.8f ? "on" : "off");
            runStart = -1;
            brightest = 0.0f;
            keyLeft = right;
        }
        if (separatorPixels > (right - left) / 2 && menu.states[menu.states.size() - 1] != "-")
            menu.states.add ("-");
    }
    return menu;
}

// The program window's top left corner on the screen.
juce::Point<int> screenOrigin (const juce::String& window)
{
    juce::Point<int> origin;
    for (const auto& line : juce::StringArray::fromLines (DesktopSession::runAndRead ({ "xwininfo", "-id", window })))
    {
        if (line.contains ("Absolute upper-left X:"))
            origin.x = line.fromLastOccurrenceOf (":", false, false).trim().getIntValue();
        if (line.contains ("Absolute upper-left Y:"))
            origin.y = line.fromLastOccurrenceOf (":", false, false).trim().getIntValue();
    }
    return origin;
}

juce::Rectangle<int> windowGeometry (const juce::String& window)
{
    juce::StringPairArray values;
    for (const auto& line :
         juce::StringArray::fromLines (DesktopSession::runAndRead ({ "xdotool", "getwindowgeometry", "--shell", window })))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

struct MenuBarAndPreferencesDesktop : ::testing::Test
{
    void SetUp() override
    {
        if (!JackServer::isInstalled())
            GTEST_SKIP() << "jackd is not installed";
    }

    // The Edit menu as it shows under its title now: no rows while it is closed.
    OpenMenu readEditMenu (const juce::String& captureName)
    {
        const auto origin = screenOrigin (desk.windowId());
        return readMenu (desk.captureScreen (captureName), origin + editTitle + juce::Point<int> (0, 30));
    }

    // Clicks "Edit" in the menu bar and reads the menu once it has opened under it.
    OpenMenu openEditMenu (const juce::String& captureName)
    {
        OpenMenu menu;
        if (desk.clickUntil (editTitle, [] { return JourneyDesktop::openMenus() > 0; }))
            JourneyDesktop::waitFor (
                [&]
                {
                    menu = readEditMenu (captureName);
                    return menu.items.size() == editMenuRows;
                });
        return menu;
    }

    // Chooses the menu's n-th item row (separators not counted); true once the menu has closed.
    bool choose (const OpenMenu& menu, size_t item)
    {
        if (item >= menu.items.size())
            return false;
        const auto origin = screenOrigin (desk.windowId());
        return desk.chooseMenuRow (juce::Point<int> (menu.frame.getX() + 40, menu.items[item].centreY) - origin);
    }

    static constexpr size_t editMenuRows = 6;

    int canvasBodies() { return bodyPixelsIn (desk.capture ("canvas"), L::canvasArea); }

    juce::File settingsFile() const { return desk.home.getChildFile (".Oskra").getChildFile ("Oskra.settings"); }

    // What a fresh read of the program's settings file finds.
    juce::String storedSetting (const char* key) const
    {
        juce::PropertiesFile settings (settingsFile(), UserSettings::makeOptions (ApplicationInfo::name));
        return settings.containsKey (key) ? settings.getValue (key) : juce::String ("(none)");
    }

    JourneyDesktop desk;
};

TEST_F (MenuBarAndPreferencesDesktop, TheEditMenuActsInOrderAndPreferencesWritesTheChosenFolders)
{
    ASSERT_TRUE (desk.launch ("Untitled - Oskra")) << desk.getProgram().getOutput();

    // Nothing to undo and nothing selected: only Select All can act. Every
    // item shows its key, Redo's "ctrl + shift + Z" the longest of its group.
    auto menu = openEditMenu ("01-edit-empty");
    EXPECT_EQ (menu.states.joinIntoString (" "), "off off - off off - off on") << menu.frame.toString();
    ASSERT_EQ (menu.items.size(), editMenuRows);
    for (const auto& row : menu.items)
        EXPECT_LT (row.keyTextLeft, menu.frame.getRight() - 20) << "a row without its key text at y " << row.centreY;
    EXPECT_LT (menu.items[1].keyTextLeft, menu.items[0].keyTextLeft - 10) << "Redo's key text is not longer than Undo's";
    ASSERT_TRUE (desk.keyUntil ("Escape", [] { return JourneyDesktop::openMenus() == 0; }));

    // A new looper is selected and can be undone, copied and deleted.
    const auto empty = canvasBodies();
    ASSERT_TRUE (
        desk.clickUntil (L::waveLooperButton, [&] { return desk.currentTitle() == DesktopSession::untitledEditedTitle; }))
        << desk.currentTitle();
    int oneObject = 0;
    ASSERT_TRUE (JourneyDesktop::waitFor (
        [&]
        {
            oneObject = canvasBodies();
            return oneObject > empty + 1000;
        }))
        << "the new looper is not drawn";
    menu = openEditMenu ("02-edit-selected");
    EXPECT_EQ (menu.states.joinIntoString (" "), "on off - on off - on on");

    // Copy, then Paste from the reopened menu: a second body beside the first.
    ASSERT_TRUE (choose (menu, 2)) << "the menu stayed open";
    menu = openEditMenu ("03-edit-copied");
    EXPECT_EQ (menu.states.joinIntoString (" "), "on off - on on - on on");
    ASSERT_TRUE (choose (menu, 3)) << "the menu stayed open";
    int twoObjects = 0;
    EXPECT_TRUE (JourneyDesktop::waitFor (
        [&]
        {
            twoObjects = canvasBodies();
            return twoObjects > oneObject + 1000;
        }))
        << "Paste drew no copy";

    // Undo takes the copy back, Redo brings it again.
    // (The looper left alone is no longer selected: it lacks its ring.)
    menu = openEditMenu ("04-edit-pasted");
    ASSERT_TRUE (choose (menu, 0)) << "the menu stayed open";
    int undone = 0;
    EXPECT_TRUE (JourneyDesktop::waitFor (
        [&]
        {
            undone = canvasBodies();
            return undone < twoObjects - 1000;
        }))
        << "Undo kept the pasted copy";
    menu = openEditMenu ("05-edit-undone");
    EXPECT_EQ (menu.states.joinIntoString (" "), "on on - off on - off on");
    ASSERT_TRUE (choose (menu, 1)) << "the menu stayed open";
    EXPECT_TRUE (JourneyDesktop::waitFor ([&] { return canvasBodies() > undone + 1000; })) << "Redo did not bring the copy back";

    // Preferences from its key: the device selector shows the open JACK
    // device with its rate and buffer rows, so the panel is that much taller
    // than the 232 px of the folder rows beneath it.
    ASSERT_TRUE (desk.keyUntil ("ctrl+comma", [] { return JourneyDesktop::windowExists ("Preferences"); }))
        << desk.getProgram().getOutput();
    const auto dialog = JourneyDesktop::findWindow ("Preferences");
    // Laid out: the device rows have arrived.
    JourneyDesktop::waitFor ([&] { return windowGeometry (dialog).getHeight() >= 232 + 150; });
    const auto size = windowGeometry (dialog);
    desk.captureScreen ("06-preferences");
    EXPECT_GE (size.getHeight(), 232 + 150) << size.toString();
    EXPECT_GE (size.getWidth(), 500) << size.toString();

    // The rows sit at fixed distances from the panel's right and bottom edges.
    const int w = size.getWidth(), h = size.getHeight();
    const juce::Point<int> browse{ w - 113, h - 182 }, reset{ w - 39, h - 182 };
    const juce::Point<int> add{ w - 133, h - 23 }, remove{ w - 49, h - 23 }, firstFolder{ w / 2, h - 112 };

    const auto takes = desk.temp / "My Takes";
    ASSERT_TRUE (takes.createDirectory());
    ASSERT_TRUE (desk.clickInUntil (dialog, browse, [] { return JourneyDesktop::windowExists ("Select Recording Folder"); }));
    ASSERT_TRUE (desk.chooseFolderInFileChooser ("Select Recording Folder", takes));
    EXPECT_TRUE (
        JourneyDesktop::waitFor ([&] { return storedSetting (AudioRecorder::recordingDirKey) == takes.getFullPathName(); }))
        << settingsFile().loadFileAsString();

    EXPECT_TRUE (desk.clickInUntil (dialog, reset, [&] { return storedSetting (AudioRecorder::recordingDirKey) == "(none)"; }))
        << settingsFile().loadFileAsString();

    const auto plugins = desk.temp / "My Plugins";
    ASSERT_TRUE (plugins.createDirectory());
    ASSERT_TRUE (desk.clickInUntil (dialog, add, [] { return JourneyDesktop::windowExists ("Select Plugin Search Directory"); }));
    ASSERT_TRUE (desk.chooseFolderInFileChooser ("Select Plugin Search Directory", plugins));
    EXPECT_TRUE (
        JourneyDesktop::waitFor ([&] { return storedSetting (SettingsKeys::pluginSearchPaths) == plugins.getFullPathName(); }))
        << settingsFile().loadFileAsString();
    // The row is chosen, then removed; both clicks are made again when the folder stays.
    bool removed = false;
    for (int attempt = 0; attempt < 3 && !removed; ++attempt)
    {
        desk.clickIn (dialog, firstFolder);
        removed = desk.clickInUntil (
            dialog, remove, [&] { return storedSetting (SettingsKeys::pluginSearchPaths).isEmpty(); }, 1);
    }
    EXPECT_TRUE (removed) << settingsFile().loadFileAsString();

    // Escape closes the dialog; the document is as the menu left it.
    EXPECT_TRUE (desk.keyUntil ("Escape", [] { return !JourneyDesktop::windowExists ("Preferences"); }));
    ASSERT_TRUE (desk.waitForTitle (DesktopSession::untitledEditedTitle));
    // The canvas the dialog covered is drawn again once the window system
    // tells the program it shows, which a loaded machine can delay.
    int afterDialog = 0;
    EXPECT_TRUE (JourneyDesktop::waitFor (
        [&]
        {
            afterDialog = canvasBodies();
            return afterDialog > undone + 1000;
        }))
        << afterDialog << " body pixels after the dialog closed, " << undone << " with nothing drawn";

    // The toolbar's gear opens the same panel without the search folders: as
    // wide, with the same device rows, and ending 76 px below them instead of 232.
    ASSERT_TRUE (desk.clickUntil (L::settingsButton, [] { return JourneyDesktop::windowExists ("Settings"); }))
        << desk.getProgram().getOutput();
    const auto settingsDialog = JourneyDesktop::findWindow ("Settings");
    // It grows as its device rows arrive: looked at once it has its full height.
    JourneyDesktop::waitFor ([&] { return windowGeometry (settingsDialog).getHeight() >= h - (232 - 76); });
    const auto settingsSize = windowGeometry (settingsDialog);
    desk.captureScreen ("07-settings");
    EXPECT_EQ (settingsSize.getWidth(), w) << settingsSize.toString();
    EXPECT_EQ (settingsSize.getHeight(), h - (232 - 76)) << settingsSize.toString();

    const int sw = settingsSize.getWidth(), sh = settingsSize.getHeight();
    ASSERT_TRUE (desk.clickInUntil (settingsDialog, { sw - 113, sh - 26 },
                                    [] { return JourneyDesktop::windowExists ("Select Recording Folder"); }));
    ASSERT_TRUE (desk.chooseFolderInFileChooser ("Select Recording Folder", takes));
    EXPECT_TRUE (
        JourneyDesktop::waitFor ([&] { return storedSetting (AudioRecorder::recordingDirKey) == takes.getFullPathName(); }))
        << settingsFile().loadFileAsString();
    EXPECT_TRUE (desk.clickInUntil (settingsDialog, { sw - 39, sh - 26 },
                                    [&] { return storedSetting (AudioRecorder::recordingDirKey) == "(none)"; }))
        << settingsFile().loadFileAsString();

    EXPECT_TRUE (desk.keyUntil ("Escape", [] { return !JourneyDesktop::windowExists ("Settings"); }));

    ASSERT_TRUE (desk.keyUntil ("ctrl+q", [] { return JourneyDesktop::windowExists ("Save Session?"); }));
    ASSERT_TRUE (desk.answerQuestion ("Save Session?", 1, 3));
    EXPECT_EQ (desk.getProgram().waitForExit (30000), 0) << desk.getProgram().getOutput();
}
} // namespace
