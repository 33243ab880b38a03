#include "app/KivrenApplication.h"
#include "audio/recording/AudioRecorder.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/SettingsFileCheck.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include "journeys/JourneyDesktop.h"
#include "journeys/JourneyLayout.h"
#include "support/DesktopSession.h"
#include "support/RecordedFile.h"
#include "support/SignalMeasure.h"
#include "support/TestPlugins.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

// Whole journeys through the real program, as a musician who has never seen it
// makes them: only the pointer and the keyboard, only what the window shows and
// what the program writes. Each journey also reports the figures it measured
// (start-up to a drawn window, resident size, audio blocks missed).
namespace
{
namespace L = JourneyLayout;

constexpr double toneFrequency = 441.0;

// The centre of the object bodies drawn inside the region of the canvas, or
// nothing when no body is drawn there.
std::optional<juce::Point<int>> bodyCentreIn (const juce::Image& image, juce::Rectangle<int> region)
{
    juce::int64 sumX = 0, sumY = 0, count = 0;
    region = region.getIntersection (image.getBounds());
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (looksLikeABody (image.getPixelAt (x, y)))
            {
                sumX += x;
                sumY += y;
                ++count;
            }
    if (count < 50)
        return std::nullopt;
    return juce::Point<int> ((int) (sumX / count), (int) (sumY / count));
}

bool isBinauralOrange (juce::Colour c)
{
    return c.getRed() > 180 && c.getGreen() > 100 && c.getGreen() < 170 && c.getBlue() < 60;
}

juce::ValueTree readSession (const juce::File& folder)
{
    return ValueTreeJson::fromJsonString (folder.getChildFile (SessionManager::sessionFileName).loadFileAsString());
}

// Every sound object and path of every Space, by name.
std::map<juce::String, juce::ValueTree> objectsByName (const juce::ValueTree& session)
{
    std::map<juce::String, juce::ValueTree> objects;
    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
    {
        if (node.hasProperty (TreeKeys::uuid) && node.hasProperty (TreeKeys::posX) && node.hasProperty (TreeKeys::type))
            objects[node[TreeKeys::name].toString()] = node;
        for (const auto& child : node)
            visit (child);
    };
    visit (session);
    return objects;
}

juce::Array<juce::File> takeFolders (const juce::File& recordings)
{
    auto folders = recordings.findChildFiles (juce::File::findDirectories, false, "Session_*");
    folders.sort();
    return folders;
}

juce::String figure (const char* what, double value, const char* unit)
{
    return juce::String (what) + ": " + juce::String (value, 1) + " " + unit;
}
} // namespace

struct JourneysDesktop : ::testing::Test
{
    void SetUp() override
    {
        if (!JackServer::isInstalled())
            GTEST_SKIP() << "jackd is not installed";
    }

    // A steady tone, so that what a take holds can be measured.
    juce::File writeTone (const juce::String& name, int seconds = 2)
    {
        const auto file = desk.temp / name;
        EXPECT_TRUE (
            TestSignals::writeWav (file, TestSignals::sine (1, 48000 * seconds, toneFrequency, 48000.0, 0.5f), 48000.0, 24));
        return file;
    }

    // Right click on the canvas, then the pointer takes "Add" and the n-th kind
    // of its sub-menu (1 = Wave Looper). In the upper left of the screen the
    // menu opens right of and below the pointer, its sub-menu right of "Add",
    // with the entries 22 px apart (the separator before "Path" is not counted).
    void addFromCanvasMenu (juce::Point<int> where, int kind)
    {
        ASSERT_TRUE (desk.clickUntil (
            where, [] { return JourneyDesktop::openMenus() > 0; }, 3, 3))
            << "no canvas menu";
        ASSERT_TRUE (desk.highlightMenuRow (where + juce::Point<int> (38, 11))) << "\"Add\" never highlighted";
        ASSERT_TRUE (JourneyDesktop::waitFor ([] { return JourneyDesktop::openMenus() == 2; })) << "no Add sub-menu";
        desk.moveTo (where + juce::Point<int> (150, 11));
        ASSERT_TRUE (desk.chooseMenuRow (where + juce::Point<int> (150, 11 + 22 * (kind - 1)))) << "the menu stayed open";
    }

    // Opens a menu with a click (button 3 for a right click) and chooses the
    // item at `item` in it; each click is made again only while nothing came of it.
    void chooseFromMenu (juce::Point<int> opener, int button, juce::Point<int> item)
    {
        ASSERT_TRUE (desk.clickUntil (
            opener, [] { return JourneyDesktop::openMenus() > 0; }, 3, button))
            << "no menu opened";
        ASSERT_TRUE (desk.chooseMenuRow (item)) << "the menu stayed open";
    }

    // On the selected object's Effects page: "Add Effect" (where it lies), "VST/AU Plugin...",
    // then in the plug-in browser the filter typed and "Scan for Plugins". Once
    // the scan has ended and lists a plug-in, a double click on the first row
    // chooses it. False when the browser, or a listed plug-in, never shows.
    bool choosePluginAfterScan (juce::Point<int> addEffectButton, const juce::String& filter, const juce::String& captureName)
    {
        desk.click (L::effectsTab);
        chooseFromMenu (addEffectButton, 1, addEffectButton + L::pluginMenuItemFromButton);
        if (!JourneyDesktop::waitForWindow ("Select Plugin"))
            return false;
        JourneyDesktop::pause (300);
        const auto browser = JourneyDesktop::findWindow ("Select Plugin");
        desk.clickIn (browser, L::pluginSearchBox);
        desk.type (filter);
        desk.clickIn (browser, L::scanButton);
        // While the scan runs, its progress bar lies where the first row is drawn after it.
        const bool listed = JourneyDesktop::waitFor (
            [&]
            {
                const auto shot = desk.captureWindow (browser, captureName);
                return shot.isValid()
                       && shot.getPixelAt (L::firstPluginRowEdge.x, L::firstPluginRowEdge.y) == juce::Colour (0xff333333);
            },
            120000);
        if (!listed)
            return false;
        // A double click on the row chooses it. Synthetic input can lose the
        // first click of a pair in the sanitized build, as a hand sometimes
        // does: while the browser stays open and nothing was chosen, the row
        // is double-clicked again.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            desk.clickIn (browser, L::firstPluginRow, 2);
            if (JourneyDesktop::waitForWindow ("Select Plugin", false))
                return true;
            if (JourneyDesktop::windowExists ("Select Parameters"))
                return true; // chosen; the browser is slow to go
        }
        return false;
    }

    // A message box of this title shows; it is captured and dismissed with Return.
    void expectMessage (const juce::String& title, const juce::String& captureName)
    {
        EXPECT_TRUE (JourneyDesktop::waitForWindow (title)) << "no \"" << title << "\" message";
        desk.captureScreen (captureName);
        desk.key ("Return");
        EXPECT_TRUE (JourneyDesktop::waitForWindow (title, false)) << "\"" << title << "\" stays open";
    }

    // Quits with Ctrl+Q and expects the program to end well, having missed no
    // audio block, and to tell how often the device overran (on a shared
    // machine that count is not up to the program).
    void quitAndCheck()
    {
        quit();
        EXPECT_EQ (desk.getProgram().waitForExit (30000), 0) << desk.getProgram().getOutput();
        const auto output = desk.getProgram().getOutput();
        EXPECT_TRUE (output.contains (juce::String (KivrenApplication::missedBlocksPrefix) + "0")) << output;
        EXPECT_TRUE (output.contains (KivrenApplication::deviceOverrunsPrefix)) << output;
    }

    // Ctrl+Q, pressed again only while the window still shows and the program runs.
    void quit()
    {
        const auto title = desk.currentTitle();
        desk.keyUntil ("ctrl+q", [&] { return !desk.getProgram().isRunning() || !JourneyDesktop::windowExists (title); });
    }

    JourneyDesktop desk;
};

// Journey: compose a small piece from nothing, hear it in a take, keep it in a
// session folder, then come back to it in a new run of the program.
TEST_F (JourneysDesktop, ComposeRecordAndSaveThenComeBackToIt)
{
    const auto tone = writeTone ("Tone.wav");
    const auto sessionFolder = desk.temp / "Song.kivren";

    ASSERT_TRUE (desk.launch (DesktopSession::untitledTitle)) << desk.getProgram().getOutput();
    std::cout << figure ("start-up to a drawn window", desk.startUpMs, "ms") << std::endl;

    // A wave looper from the toolbar, given the tone through the real chooser.
    desk.click (L::waveLooperButton);
    ASSERT_TRUE (desk.waitForTitle (DesktopSession::untitledEditedTitle))
        << "adding an object does not mark the session as changed";
    desk.click (L::chooseFileButton);
    ASSERT_TRUE (desk.chooseInFileChooser ("Select an audio file...", tone, 2));
    const auto first = bodyCentreIn (desk.capture ("01-looper"), L::canvasArea);
    ASSERT_TRUE (first.has_value()) << "the new looper is not drawn on the canvas";

    // A step sequencer and a grain cloud from the canvas's menu, where it was opened.
    const juce::Point<int> sequencerAt (200, 170), grainAt (380, 120);
    addFromCanvasMenu (sequencerAt, 2);
    addFromCanvasMenu (grainAt, 3);
    juce::Image shot;
    const auto drawnAt = [&] (juce::Point<int> at)
    { return bodyPixelsIn (shot, juce::Rectangle<int> (40, 40).withCentre (at)) > 400; };
    JourneyDesktop::waitFor (
        [&]
        {
            shot = desk.capture ("02-three-objects");
            return drawnAt (sequencerAt) && drawnAt (grainAt);
        });
    EXPECT_TRUE (drawnAt (sequencerAt)) << "no step sequencer";
    EXPECT_TRUE (drawnAt (grainAt)) << "no grain cloud";

    // Drag the looper away from the middle; it follows the pointer.
    const juce::Point<int> looperAt (560, 240);
    desk.drag (*first, looperAt);
    shot = desk.capture ("03-dragged");
    EXPECT_GT (bodyPixelsIn (shot, juce::Rectangle<int> (30, 30).withCentre (looperAt)), 300)
        << "the looper did not follow the drag";
    EXPECT_LT (bodyPixelsIn (shot, juce::Rectangle<int> (20, 20).withCentre (*first)), 50);

    // Its gain, typed into the inspector's value box.
    desk.click (L::propertiesTab);
    desk.click (L::gainValueBox);
    desk.key ("ctrl+a");
    desk.type ("0.5");
    desk.key ("Return");

    // An LFO on the gain, from the gain slider's own menu; its editor opens at once.
    chooseFromMenu (L::gainSlider, 3, L::addLfoMenuItem);
    desk.captureScreen ("04-lfo-editor");
    desk.key ("Escape");

    // A Delay on the looper, from its Effects page.
    desk.click (L::effectsTab);
    chooseFromMenu (L::addEffectButton, 1, L::delayMenuItem);
    desk.capture ("05-delay");

    // One of Debian's plug-ins after it: the scan finds them, and one is chosen.
    ASSERT_TRUE (choosePluginAfterScan (L::addEffectButtonBelowDelay, "ZamAutoSat", "05-browser"))
        << desk.getProgram().getOutput();
    ASSERT_TRUE (JourneyDesktop::waitForWindow ("Select Parameters"));
    JourneyDesktop::pause (300);
    const auto selector = JourneyDesktop::findWindow ("Select Parameters");
    desk.captureWindow (selector, "05-parameters");
    ASSERT_TRUE (desk.clickToClose ("Select Parameters", L::confirmParametersFromCorner));
    desk.capture ("05-plugin");

    // A path across the canvas (its first point lies where the toolbar put it,
    // two more by double clicks), and the looper follows it.
    desk.click (L::pathButton);
    desk.doubleClick ({ 150, 480 });
    desk.doubleClick ({ 850, 150 });
    desk.click (looperAt);
    desk.click (L::propertiesTab);
    desk.click (L::pathHeader);
    desk.moveTo (L::inspectorMiddle);
    for (int i = 0; i < 15; ++i)
        desk.click (L::inspectorMiddle, 5);
    ASSERT_TRUE (desk.chooseInList (L::followBox, 1)) << "the Follow box does not show the chosen path";
    desk.click (L::startPathButton);
    desk.capture ("06-path");

    // Binaural output; the button turns orange.
    desk.click (L::binauralButton);
    shot = desk.capture ("06-binaural");
    EXPECT_TRUE (isBinauralOrange (shot.getPixelAt (L::binauralButton.x - 25, L::binauralButton.y)))
        << shot.getPixelAt (L::binauralButton.x - 25, L::binauralButton.y).toDisplayString (true);

    // REC starts the transport; while it runs the looper travels along the path.
    desk.click (L::recButton);
    JourneyDesktop::pause (1000);
    const auto during = bodyCentreIn (desk.capture ("07-recording-a"), juce::Rectangle<int> (60, 60).withCentre (looperAt));
    JourneyDesktop::pause (1500);
    const auto later = desk.capture ("07-recording-b");
    desk.click (L::stopButton);
    EXPECT_FALSE (during.has_value() && bodyPixelsIn (later, juce::Rectangle<int> (30, 30).withCentre (looperAt)) > 300)
        << "the looper stayed where it was instead of following the path";

    // The take: one folder with a Mix.wav that holds sound, shown to the user.
    ASSERT_TRUE (JourneyDesktop::waitFor ([&] { return desk.revealedFolders().size() == 1; })) << desk.getProgram().getOutput();
    const auto takes = takeFolders (desk.recordingsFolder());
    ASSERT_EQ (takes.size(), 1);
    EXPECT_EQ (desk.revealedFolders()[0], takes[0].getFullPathName());
    const auto mix = RecordedFile::read (takes[0].getChildFile (AudioRecorder::mixFileName));
    ASSERT_TRUE (mix.readable);
    EXPECT_EQ (mix.sampleRate, 48000.0);
    EXPECT_GT (mix.length(), 48000 * 2) << "about two and a half seconds were recorded";
    EXPECT_GT (SignalMeasure::rms (mix.samples, 0), 0.005);
    EXPECT_GT (SignalMeasure::rms (mix.samples, 1), 0.005);

    // The looper travels along the path while it is heard: in binaural the
    // balance between the ears moves with it (the gain's LFO moves both alike).
    // A looper standing still keeps it within a few hundredths of a decibel.
    double lowestBalance = 1.0e9, highestBalance = -1.0e9;
    for (int start = 12000; start + 24000 <= mix.length(); start += 12000)
    {
        const auto balance = juce::Decibels::gainToDecibels (SignalMeasure::rms (mix.samples, 0, start, 12000))
                             - juce::Decibels::gainToDecibels (SignalMeasure::rms (mix.samples, 1, start, 12000));
        lowestBalance = juce::jmin (lowestBalance, balance);
        highestBalance = juce::jmax (highestBalance, balance);
    }
    std::cout << figure ("balance between the ears moved by", highestBalance - lowestBalance, "dB") << std::endl;
    EXPECT_GT (highestBalance - lowestBalance, 0.5) << "the take does not follow the looper along its path";

    // Save As into a new folder through the real chooser.
    desk.key ("ctrl+shift+s");
    ASSERT_TRUE (desk.chooseInFileChooser ("Save Session As...", desk.temp / "Song", 2));
    ASSERT_TRUE (desk.waitForTitle ("Song - Oskra")) << desk.currentTitle();
    desk.capture ("08-saved");

    const auto session = readSession (sessionFolder);
    auto objects = objectsByName (session);
    ASSERT_EQ (objects.size(), 4u) << sessionFolder.getChildFile (SessionManager::sessionFileName).loadFileAsString();
    for (const auto* name : { "Wave Looper", "Step Seq", "Grain Cloud", "Path" })
        EXPECT_EQ (objects.count (name), 1u) << name;
    const auto looper = objects["Wave Looper"];
    EXPECT_TRUE (looper[TreeKeys::audioFile].toString().endsWith ("Tone.wav")) << looper[TreeKeys::audioFile].toString();
    EXPECT_DOUBLE_EQ ((double) looper[TreeKeys::gain], 0.5);
    EXPECT_EQ (looper[TreeKeys::linkedPathUUID].toString(), objects["Path"][TreeKeys::uuid].toString());
    const auto chain = looper.getChildWithName (TreeKeys::fxChain);
    ASSERT_EQ (chain.getNumChildren(), 2);
    EXPECT_EQ ((int) chain.getChild (0)[TreeKeys::effectType], (int) EffectType::Delay);
    EXPECT_EQ ((int) chain.getChild (1)[TreeKeys::effectType], (int) EffectType::Plugin);
    EXPECT_EQ (chain.getChild (1)[TreeKeys::pluginName].toString(), "ZamAutoSat");
    const auto lfo = looper.getChildWithName (TreeKeys::lfo);
    EXPECT_EQ (lfo[TreeKeys::lfoTarget].toString(), TreeKeys::gain.toString()) << "no LFO on the gain";
    EXPECT_GE (objects["Path"].getNumChildren(), 3) << "the path keeps its three points";

    std::cout << figure ("resident size after composing", (double) desk.residentKilobytes() / 1024.0, "MiB") << std::endl;
    quitAndCheck();

    // Coming back: a new run opens the session with Ctrl+O through the real chooser.
    const auto sessionFile = sessionFolder.getChildFile (SessionManager::sessionFileName);
    const auto savedText = sessionFile.loadFileAsString();
    ASSERT_TRUE (desk.launch (DesktopSession::untitledTitle)) << desk.getProgram().getOutput();
    desk.key ("ctrl+o");
    ASSERT_TRUE (desk.chooseFolderInFileChooser ("Open Session...", sessionFolder));
    ASSERT_TRUE (desk.waitForTitle ("Song - Oskra")) << desk.currentTitle();
    JourneyDesktop::pause (500);
    shot = desk.capture ("09-reopened");
    EXPECT_GT (bodyPixelsIn (shot, juce::Rectangle<int> (40, 40).withCentre (sequencerAt)), 400) << "the step sequencer moved";
    EXPECT_GT (bodyPixelsIn (shot, juce::Rectangle<int> (40, 40).withCentre (grainAt)), 400) << "the grain cloud moved";
    EXPECT_TRUE (isBinauralOrange (shot.getPixelAt (L::binauralButton.x - 25, L::binauralButton.y)))
        << "the session's binaural output is not shown";
    EXPECT_EQ (sessionFile.loadFileAsString(), savedText) << "opening a session rewrote it";

    // A multitrack take while playing: one file per object, all of one length.
    desk.click (L::recordModeBox);
    desk.key ("Down");
    desk.key ("Return");
    desk.click (L::playButton);
    JourneyDesktop::pause (500);
    desk.click (L::recButton);
    JourneyDesktop::pause (2000);
    desk.click (L::stopButton);
    ASSERT_TRUE (JourneyDesktop::waitFor ([&] { return desk.revealedFolders().size() == 2; })) << desk.getProgram().getOutput();
    const auto multitrack = takeFolders (desk.recordingsFolder()).getLast();
    EXPECT_EQ (desk.revealedFolders()[1], multitrack.getFullPathName());
    auto stems = multitrack.findChildFiles (juce::File::findFiles, false, "*.wav");
    stems.sort();
    juce::StringArray stemNames;
    for (const auto& stem : stems)
        stemNames.add (stem.getFileName());
    EXPECT_EQ (stemNames, juce::StringArray ({ "Grain Cloud.wav", "Path.wav", "Step Seq.wav", "Wave Looper.wav" }));
    int stemLength = -1;
    for (const auto& stem : stems)
    {
        const auto take = RecordedFile::read (stem);
        ASSERT_TRUE (take.readable) << stem.getFileName();
        EXPECT_GT (take.length(), 48000) << stem.getFileName();
        if (stemLength < 0)
            stemLength = take.length();
        EXPECT_EQ (take.length(), stemLength) << stem.getFileName() << " is not as long as the others";
        if (stem.getFileName() == "Wave Looper.wav")
        {
            EXPECT_GT (SignalMeasure::rms (take.samples, 0) + SignalMeasure::rms (take.samples, 1), 0.005)
                << "the looper's own file is silent";
        }
    }

    // Undo and redo an object added from the toolbar, the last edit made.
    const auto base = bodyPixelsIn (desk.capture ("10-before-add"), L::canvasArea);
    desk.click (L::stepSequencerButton);
    ASSERT_TRUE (desk.waitForTitle ("Song * - Oskra")) << desk.currentTitle();
    EXPECT_TRUE (JourneyDesktop::waitFor ([&] { return bodyPixelsIn (desk.capture ("11-added"), L::canvasArea) > base + 1000; }))
        << "no new object is drawn";
    EXPECT_TRUE (desk.keyUntil ("ctrl+z",
                                [&] { return std::abs (bodyPixelsIn (desk.capture ("12-undone"), L::canvasArea) - base) < 300; }))
        << "undo kept the object";
    EXPECT_TRUE (
        desk.keyUntil ("ctrl+shift+z", [&] { return bodyPixelsIn (desk.capture ("13-redone"), L::canvasArea) > base + 1000; }))
        << "redo did not bring it back";

    // Quitting with unsaved changes asks first: Cancel keeps the program, Don't Save quits.
    ASSERT_TRUE (desk.keyUntil ("ctrl+q", [] { return JourneyDesktop::windowExists ("Save Session?"); }));
    ASSERT_TRUE (desk.answerQuestion ("Save Session?", 2, 3));
    JourneyDesktop::pause (1000);
    EXPECT_TRUE (desk.getProgram().isRunning());
    EXPECT_TRUE (desk.waitForTitle ("Song * - Oskra")) << "the window went away after Cancel";
    ASSERT_TRUE (desk.keyUntil ("ctrl+q", [] { return JourneyDesktop::windowExists ("Save Session?"); }));
    ASSERT_TRUE (desk.answerQuestion ("Save Session?", 1, 3));
    EXPECT_EQ (desk.getProgram().waitForExit (30000), 0) << desk.getProgram().getOutput();
    EXPECT_TRUE (desk.getProgram().getOutput().contains (juce::String (KivrenApplication::missedBlocksPrefix) + "0"))
        << desk.getProgram().getOutput();
    EXPECT_EQ (sessionFile.loadFileAsString(), savedText) << "Don't Save changed the session";
}

namespace
{
// The number of pixels in the region that are not the switcher's background:
// a tab's name drawn there shows as lighter pixels.
int switcherInkIn (const juce::Image& image, juce::Rectangle<int> region)
{
    int count = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                ++count;
    return count;
}

// The longest run of samples, after `from` and before `to`, in which both channels stay nearly silent.
int longestSilence (const juce::AudioBuffer<float>& samples, int from, int to)
{
    int longest = 0, run = 0;
    for (int i = from; i < juce::jmin (to, samples.getNumSamples()); ++i)
    {
        const bool quiet = std::abs (samples.getSample (0, i)) < 0.001f && std::abs (samples.getSample (1, i)) < 0.001f;
        run = quiet ? run + 1 : 0;
        longest = juce::jmax (longest, run);
    }
    return longest;
}
} // namespace

// Journey: two Space scenes that hold the same looper, a crossfade time, and
// switching between them while recording: the take runs on without a gap.
TEST_F (JourneysDesktop, SwitchSpacesWhileRecordingWithoutAGap)
{
    const auto tone = writeTone ("Tone.wav");
    ASSERT_TRUE (desk.launch (DesktopSession::untitledTitle)) << desk.getProgram().getOutput();

    desk.click (L::waveLooperButton);
    desk.click (L::chooseFileButton);
    ASSERT_TRUE (desk.chooseInFileChooser ("Select an audio file...", tone, 2));
    desk.key ("ctrl+s");
    ASSERT_TRUE (desk.chooseInFileChooser ("Save Session As...", desk.temp / "Scenes", 2));
    ASSERT_TRUE (desk.waitForTitle ("Scenes - Oskra")) << desk.currentTitle();
    desk.key ("ctrl+a");
    desk.key ("ctrl+c");

    // "+" adds a second tab and marks the session as changed.
    const juce::Rectangle<int> secondTab (100, 690, 60, 20);
    const auto before = switcherInkIn (desk.capture ("20-one-space"), secondTab);
    desk.click (L::addSpaceButton);
    EXPECT_TRUE (desk.waitForTitle ("Scenes * - Oskra")) << desk.currentTitle();
    const auto after = switcherInkIn (desk.capture ("21-two-spaces"), secondTab);
    EXPECT_GT (after, before + 20) << "no second tab is drawn";

    // The second Space gets a copy of the looper.
    desk.click (secondTab.getCentre());
    desk.key ("ctrl+v");
    EXPECT_GT (bodyPixelsIn (desk.capture ("22-second-space"), L::canvasArea), 1000) << "the pasted looper is not drawn";
    desk.click (L::firstTab);

    // A longer crossfade: a click on the slider's bar moves its value, shown beside it.
    const juce::Rectangle<int> xfadeValue (1238, 692, 38, 18);
    const auto shownBefore = desk.capture ("23-xfade-before").getClippedImage (xfadeValue);
    const auto shownChanged = [&]
    {
        const auto shownAfter = desk.capture ("24-xfade-after").getClippedImage (xfadeValue);
        int changed = 0;
        for (int y = 0; y < xfadeValue.getHeight(); ++y)
            for (int x = 0; x < xfadeValue.getWidth(); ++x)
                if (shownBefore.getPixelAt (x, y) != shownAfter.getPixelAt (x, y))
                    ++changed;
        return changed > 10;
    };
    // A click on the bar sets the value under it: clicking again while nothing changed moves it no further.
    EXPECT_TRUE (desk.clickUntil ({ L::xfadeSlider.getX() + 14, L::xfadeSlider.getCentreY() }, shownChanged))
        << "the crossfade time shown did not change";

    // Record while switching Spaces back and forth. The clicks reach the
    // program in order, so the take holds at least the pauses between the
    // record and stop clicks; how long the clicks themselves take depends on
    // how busy the machine is.
    desk.click (L::recButton);
    JourneyDesktop::pause (1200);
    desk.click (secondTab.getCentre());
    JourneyDesktop::pause (1500);
    desk.click (L::firstTab);
    JourneyDesktop::pause (1500);
    desk.click (L::stopButton);
    const auto pausedSeconds = (1200 + 1500 + 1500) / 1000.0;

    ASSERT_TRUE (JourneyDesktop::waitFor ([&] { return desk.revealedFolders().size() == 1; })) << desk.getProgram().getOutput();
    const auto mix =
        RecordedFile::read (takeFolders (desk.recordingsFolder()).getLast().getChildFile (AudioRecorder::mixFileName));
    ASSERT_TRUE (mix.readable);
    EXPECT_GT (mix.length(), (int) (48000.0 * (pausedSeconds - 1.0))) << "the take is shorter than the time it ran";
    const int gap = longestSilence (mix.samples, 24000, mix.length() - 24000);
    EXPECT_LT (gap, 480) << "the take falls silent for " << gap << " samples";

    ASSERT_TRUE (desk.keyUntil ("ctrl+q", [] { return JourneyDesktop::windowExists ("Save Session?"); }));
    ASSERT_TRUE (desk.answerQuestion ("Save Session?", 1, 3));
    EXPECT_EQ (desk.getProgram().waitForExit (30000), 0) << desk.getProgram().getOutput();
    EXPECT_TRUE (desk.getProgram().getOutput().contains (juce::String (KivrenApplication::missedBlocksPrefix) + "0"))
        << desk.getProgram().getOutput();
}

// Journey: things go wrong. A settings file the program cannot read, a broken
// session folder, a file that is not audio, and the sound card going away
// while playing and recording: each is told or survived, and the work is kept.
TEST_F (JourneysDesktop, BadInputAndALostSoundCardLoseNothing)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    const auto crashing = TestPlugins::linkInto (desk.home.getChildFile (".vst3"), "Crash");
    // Beside it, a bundle whose library is a text.
    const juce::MemoryBlock text ("not a library\n", 14);
    const auto scribbles = TestPlugins::makeBundleHolding (desk.home.getChildFile (".vst3"), "Scribbles", &text);
    const auto tone = writeTone ("Tone.wav");
    const auto lyrics = desk.temp / "Lyrics.wav";
    ASSERT_TRUE (lyrics.replaceWithText ("these are my lyrics, not a sound"));
    const auto broken = desk.temp / "Broken.kivren";
    ASSERT_TRUE (broken.createDirectory());
    ASSERT_TRUE (broken.getChildFile (SessionManager::sessionFileName).replaceWithText ("{ \"kivren\": [ 1, 2"));
    // A settings file nested 50,000 deep, which JUCE's reader cannot take.
    const auto settingsFile = desk.home.getChildFile (".Oskra").getChildFile ("Oskra.settings");
    const auto deepSettings = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 50000) + "</PROPERTIES>";
    ASSERT_TRUE (settingsFile.create().wasOk() && settingsFile.replaceWithText (deepSettings));

    // The program starts all the same, says so, and keeps the file aside.
    ASSERT_TRUE (desk.launch (DesktopSession::untitledTitle)) << desk.getProgram().getOutput();
    expectMessage (SettingsFileCheck::unreadableTitle, "29-settings-set-aside");
    EXPECT_EQ (settingsFile.getSiblingFile ("Oskra.settings.unreadable").loadFileAsString(), deepSettings);
    desk.click (L::waveLooperButton);
    desk.click (L::chooseFileButton);
    ASSERT_TRUE (desk.chooseInFileChooser ("Select an audio file...", tone, 2));
    const auto looperAt = bodyCentreIn (desk.capture ("30-looper"), L::canvasArea);
    ASSERT_TRUE (looperAt.has_value());

    // Text named like a sound: a clear message, and the looper keeps its tone.
    desk.click (L::chooseFileButton);
    ASSERT_TRUE (desk.chooseInFileChooser ("Select an audio file...", lyrics, 2));
    expectMessage ("Not an Audio File", "31-not-audio");

    // A plug-in that crashes when it is loaded lies among the user's plug-ins.
    // The scan survives it and lists it as blacklisted; choosing it is refused
    // with a message, and the looper's effects stay as they were.
    ASSERT_TRUE (choosePluginAfterScan (L::addEffectButton, "crash", "32-blacklisted")) << desk.getProgram().getOutput();
    expectMessage ("Plugin Load Error", "33-plugin-refused");
    ASSERT_TRUE (desk.getProgram().isRunning()) << desk.getProgram().getOutput();

    // A broken session folder: "Open Failed", and the open session stays as it was.
    ASSERT_TRUE (desk.waitForTitle (DesktopSession::untitledEditedTitle));
    desk.key ("ctrl+o");
    ASSERT_TRUE (desk.answerQuestion ("Save Session?", 1, 3));
    ASSERT_TRUE (desk.chooseFolderInFileChooser ("Open Session...", broken));
    expectMessage ("Open Failed", "34-open-failed");
    EXPECT_TRUE (desk.waitForTitle (DesktopSession::untitledEditedTitle)) << desk.currentTitle();
    EXPECT_GT (bodyPixelsIn (desk.capture ("35-after-failed-open"), juce::Rectangle<int> (30, 30).withCentre (*looperAt)), 300)
        << "the looper is gone after a failed open";

    // The sound card goes away while playing and recording.
    desk.click (L::playButton);
    desk.click (L::recButton);
    JourneyDesktop::pause (1500);
    desk.stopServer();
    JourneyDesktop::pause (1000);
    desk.click (L::stopButton);
    ASSERT_TRUE (JourneyDesktop::waitFor ([&] { return desk.revealedFolders().size() == 1; }))
        << "the take did not end: " << desk.getProgram().getOutput();
    const auto mix =
        RecordedFile::read (takeFolders (desk.recordingsFolder()).getLast().getChildFile (AudioRecorder::mixFileName));
    ASSERT_TRUE (mix.readable) << "the take's file was left unreadable";
    EXPECT_GT (mix.length(), 48000) << "what was recorded before the sound card went was lost";
    EXPECT_GT (SignalMeasure::rms (mix.samples, 0, 0, 48000), 0.005);

    // The user is told why the take ended.
    expectMessage ("Recording Error", "36-without-sound-card");

    // REC with no sound card: told why, and no empty take is made.
    const auto takesSoFar = takeFolders (desk.recordingsFolder()).size();
    desk.click (L::recButton);
    expectMessage ("Recording Error", "37-rec-without-sound-card");
    EXPECT_EQ (takeFolders (desk.recordingsFolder()).size(), takesSoFar) << "REC without a sound card made a take folder";

    // Still usable: another object, and Save As keeps both.
    ASSERT_TRUE (desk.getProgram().isRunning()) << desk.getProgram().getOutput();
    desk.click (L::stepSequencerButton);
    desk.key ("ctrl+shift+s");
    ASSERT_TRUE (desk.chooseInFileChooser ("Save Session As...", desk.temp / "Survived", 2)) << desk.getProgram().getOutput();
    ASSERT_TRUE (desk.waitForTitle ("Survived - Oskra")) << desk.currentTitle();
    const auto objects = objectsByName (readSession (desk.temp / "Survived.kivren"));
    EXPECT_EQ (objects.size(), 2u);
    ASSERT_EQ (objects.count ("Wave Looper"), 1u);
    EXPECT_TRUE (objects.at ("Wave Looper")[TreeKeys::audioFile].toString().endsWith ("Tone.wav"));
    EXPECT_EQ (objects.at ("Wave Looper").getChildWithName (TreeKeys::fxChain).getNumChildren(), 0)
        << "the refused plug-in was added all the same";

    // The quit goes ahead without the sound card: the window closes and the program ends.
    quit();
    EXPECT_EQ (desk.getProgram().waitForExit (30000), 0)
        << (JourneyDesktop::windowExists ("Survived - Oskra") ? "Ctrl+Q was not taken" : "the quit hangs after the window closed")
        << desk.getProgram().getOutput();

    // The next run knows not to load them: the settings keep them blacklisted, with the reasons.
    const auto settings = desk.home.getChildFile (".Oskra").getChildFile ("Oskra.settings").loadFileAsString();
    EXPECT_TRUE (settings.contains ("BLACKLISTED") && settings.contains (crashing.getFileName())) << settings;
    EXPECT_TRUE (settings.contains (scribbles.getFileName()) && settings.contains ("file too short")) << settings;
    EXPECT_TRUE (settings.contains ("it crashed while loading")) << settings;
}
