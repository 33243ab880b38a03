#include "support/MainComponentFixture.h"

#include "app/MainWindow.h"
#include "audio/recording/AudioRecorder.h"
#include "canvas/CanvasRenderer.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/DesktopSession.h"
#include "support/InProcessWindows.h"
#include "support/JackServer.h"
#include "support/RecordedFile.h"
#include "support/ScopedJackServerName.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

// A wave looper given its sound the way a user gives it: the main window on
// a real-time device (a private JACK server with the dummy driver), the
// looper picked on the canvas, the inspector's file button pressed and the
// path typed into the real file chooser, all with real X input. Play and REC
// then record a take whose mix must hold the chosen file's tone.
namespace
{
constexpr double toneFrequency = 440.0;

using LooperFileChooserOnJackDesktop = MainComponentFixture;

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = DesktopSession::stepTimeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pump (20);
    }
    return true;
}

// The window lives in this process: it sees the X events only while the
// message loop runs, so every command is followed by a turn of the loop.
void xdotoolThenPump (const juce::StringArray& arguments)
{
    juce::StringArray command{ "xdotool" };
    command.addArray (arguments);
    DesktopSession::runAndRead (command);
    pump (200);
}

void clickOnScreen (juce::Point<int> where)
{
    xdotoolThenPump ({ "mousemove", "--sync", juce::String (where.x), juce::String (where.y) });
    xdotoolThenPump ({ "click", "1" });
}

void clickOn (juce::Component& component) { clickOnScreen (component.getScreenBounds().getCentre()); }

juce::FileChooserDialogBox* openChooser()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (manager->getModalComponent (i)))
            return box;
    return nullptr;
}

// The chooser's file name box: the one text editor of its file browser.
juce::TextEditor* fileNameBoxOf (juce::Component& chooser)
{
    std::function<juce::FileBrowserComponent*(juce::Component&)> findBrowser = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                return browser;
            if (auto* found = findBrowser (*child))
                return found;
        }
        return static_cast<juce::FileBrowserComponent*> (nullptr);
    };

    if (auto* browser = findBrowser (chooser))
        for (auto* child : browser->getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
    return nullptr;
}

TEST_F (LooperFileChooserOnJackDesktop, AFileChosenInTheRealChooserIsWhatTheLooperPlaysIntoTheTake)
{
    if (!JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed";
    if (!InProcessWindows::prepare())
        GTEST_SKIP() << "no display";

    JackServer server;
    ASSERT_TRUE (server.isRunning());
    const ScopedJackServerName serverName (server.getName());

    juce::AudioDeviceManager devices;
    devices.setCurrentAudioDeviceType ("JACK", true);
    const auto error = devices.initialise (0, 2, nullptr, false);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << error;

    const auto recordings = temp / "takes";
    settings->setValue (AudioRecorder::recordingDirKey, recordings.getFullPathName());
    const auto tone = (temp / "sounds").getChildFile ("tone.wav");
    ASSERT_TRUE (tone.getParentDirectory().createDirectory());
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 48000, toneFrequency, 48000.0, 0.5f), 48000.0));

    auto services = MainComponent::Services();
    services.userSettings = settings.get();
    services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
    services.recordingPresenter = std::make_unique<NotingPresenter> (presented);
    services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
    auto window = std::make_unique<MainWindow> ("Oskra", &devices, std::move (services));
    auto& main = window->getMainComponent();
    auto& inspector = main.getInspector();
    auto& canvas = main.getCanvas();

    // A looper with no sound yet, in the middle of the canvas.
    auto looper = createDefaultSpaceObject ("Looper", (int) ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::audioFile, juce::String(), nullptr);
    const CanvasRenderer::Position place{ 0.5f, 0.5f, 0.5f };
    looper.setProperty (TreeKeys::posX, place.x, nullptr);
    looper.setProperty (TreeKeys::posY, place.y, nullptr);
    looper.setProperty (TreeKeys::posZ, place.z, nullptr);
    main.getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);

    const auto windowId = juce::String ((juce::pointer_sized_uint) window->getWindowHandle());
    ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && canvas.getWidth() > 0; }));
    xdotoolThenPump ({ "windowactivate", "--sync", windowId });
    pump (500);

    // Pick the looper on the canvas.
    const auto onCanvas = canvas.getCamera().planeToScreen (CanvasRenderer::project (place, canvas.getViewMode()));
    clickOnScreen (canvas.localPointToGlobal (onCanvas.roundToInt()));
    ASSERT_TRUE (pumpUntil ([&] { return inspector.getShownObject() == looper; })) << "the click did not select the looper";

    // The inspector's file button, scrolled into view.
    auto& content = inspector.getContent();
    auto& fileButton = content.sound().soundFileButton;
    ASSERT_TRUE (pumpUntil ([&] { return fileButton.isShowing(); }));
    auto& viewport = inspector.getViewport();
    if (!viewport.getScreenBounds().contains (fileButton.getScreenBounds()))
        viewport.setViewPosition (0, content.getLocalPoint (&fileButton, juce::Point<int>()).y - 10);
    pump (200);
    EXPECT_EQ (content.sound().soundFileLabel.getText(), "No file loaded");
    clickOn (fileButton);

    // The real chooser: the full path typed into its name box, then Return to
    // take the path and Return to confirm it.
    juce::FileChooserDialogBox* chooser = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (chooser = openChooser()) != nullptr && chooser->isShowing(); }))
        << "the file button opened no chooser";
    EXPECT_EQ (chooser->getName(), "Select an audio file...");
    pump (500);
    auto* nameBox = fileNameBoxOf (*chooser);
    ASSERT_NE (nameBox, nullptr);
    clickOn (*nameBox);
    xdotoolThenPump ({ "key", "--clearmodifiers", "ctrl+a" });
    xdotoolThenPump ({ juce::String ("type"), "--delay", "20", tone.getFullPathName() });
    xdotoolThenPump ({ "key", "--clearmodifiers", "Return" });
    xdotoolThenPump ({ "key", "--clearmodifiers", "Return" });

    ASSERT_TRUE (pumpUntil ([&] { return openChooser() == nullptr; })) << "the chooser stayed open";
    ASSERT_TRUE (pumpUntil ([&] { return looper[TreeKeys::audioFile].toString() == tone.getFullPathName(); }))
        << "the looper holds " << looper[TreeKeys::audioFile].toString();
    EXPECT_EQ (content.sound().soundFileLabel.getText(), "tone.wav");

    // Play, REC, and Stop after two and a half seconds, from the transport bar.
    auto& transport = main.getTransportBar();
    clickOn (transport.getPlayButton());
    ASSERT_TRUE (pumpUntil ([&] { return main.getAudioEngine().getTransport().isRunning(); }));
    clickOn (transport.getRecButton());
    ASSERT_TRUE (pumpUntil ([&] { return main.getRecorder().isRecording(); })) << presented->shown.joinIntoString ("\n");
    pump (2500);
    clickOn (transport.getStopButton());
    ASSERT_TRUE (pumpUntil ([&] { return !main.getRecorder().isRecording(); }));
    pump (500);

    const auto takes = recordings.findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (takes.size(), 1);
    const auto take = RecordedFile::read (takes[0].getChildFile (AudioRecorder::mixFileName));
    ASSERT_TRUE (take.readable);
    EXPECT_GT (take.length(), 48000) << "about two and a half seconds were recorded";
    // The looper's tone stands well above a neighbouring frequency.
    const auto level = SignalMeasure::toneLevel (take.samples, 0, toneFrequency, take.sampleRate);
    EXPECT_GT (level, 0.05) << "the take holds the chosen file's tone";
    EXPECT_GT (level, 10.0 * SignalMeasure::toneLevel (take.samples, 0, 2.0 * toneFrequency + 37.0, take.sampleRate));

    window.reset();
    devices.closeAudioDevice();
}
} // namespace
