#include "model/ModulationEdits.h"
#include "support/MainComponentFixture.h"

#include "app/KivrenLookAndFeel.h"
#include "app/MainWindow.h"
#include "inspector/LFOEditorCallout.h"
#include "inspector/MidiCCMappingPopover.h"
#include "inspector/ParameterMenu.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/InProcessWindows.h"
#include "support/JackServer.h"
#include "support/ScopedJackServerName.h"
#include "support/TestSignals.h"

#include <set>

// The inspector's live modulation display on a real-time device (a private
// JACK server with the dummy driver): an LFO added to Gain through the
// parameter menu swings the Gain slider's halo while the transport plays, and
// closing the window with the LFO editor and a learning MIDI popover still
// up leaves everything in order.
namespace
{
using InspectorModulationOnJack = MainComponentFixture;

// Pixels of the halo's blue around the slider's thumb.
int haloPixels (juce::Slider& slider)
{
    const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
    const auto thumb = slider.getPositionOfValue (slider.getValue());
    const int cy = slider.getHeight() / 2;
    int n = 0;
    for (int y = juce::jmax (0, cy - 16); y < juce::jmin (image.getHeight(), cy + 16); ++y)
        for (int x = juce::jmax (0, (int) thumb - 16); x < juce::jmin (image.getWidth(), (int) thumb + 16); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getBlue() > c.getRed() + 40 && c.getBlue() > c.getGreen() ? 1 : 0;
        }
    return n;
}

TEST_F (InspectorModulationOnJack, AnLfoOnGainSwingsTheSlidersHaloWhilePlaying)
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

    // The program's look draws the halo; it is the default only while the window lives.
    struct ScopedLook
    {
        ScopedLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        KivrenLookAndFeel look;
    } scopedLook;

    auto services = MainComponent::Services();
    services.userSettings = settings.get();
    services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
    services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
    auto window = std::make_unique<MainWindow> ("Oskra", &devices, std::move (services));
    window->setVisible (true);
    auto& main = window->getMainComponent();

    const auto tone = temp / "tone.wav";
    ASSERT_TRUE (TestSignals::writeWav (tone, TestSignals::sine (1, 48000, 441.0, 48000.0, 0.5f), 48000.0));
    auto looper = createDefaultSpaceObject ("Sound", (int) ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::audioFile, tone.getFullPathName(), nullptr);
    main.getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);
    main.getSelectionManager().selectOnly (looper[TreeKeys::uuid].toString());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    // "Add LFO..." from Gain's menu: the LFO goes into the document and its editor opens beside the slider.
    auto& inspector = main.getInspector();
    auto& gain = inspector.getContent().level().gainSlider;
    inspector.getModulation().handleParameterMenuResult (ParameterMenu::makeContext (looper, TreeKeys::gain), &gain,
                                                         ParameterMenuId::AddLfo);
    auto lfo = ModulationEdits::findLfo (looper, TreeKeys::gain);
    ASSERT_TRUE (lfo.isValid());
    EXPECT_EQ (inspector.getModulation().getNumOpenCallouts(), 1);
    lfo.setProperty (TreeKeys::lfoRate, 2.0, main.getComposition().getUndoManager());
    juce::Component::SafePointer<juce::Component> editor;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            editor = box->getChildComponent (0);
    ASSERT_NE (dynamic_cast<LFOEditorCallout*> (editor.getComponent()), nullptr);

    main.getAudioEngine().getTransport().play();

    // Two seconds of playing: a 2 Hz swing, seen by the 30 Hz display.
    std::set<double> amounts;
    double lowest = 0.0, highest = 0.0;
    int fewestHaloPixels = 1 << 30, mostHaloPixels = 0;
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto& properties = gain.getProperties();
        if (properties.contains (ModulationDisplay::lfoActiveProperty))
        {
            const auto amount = (double) properties[ModulationDisplay::lfoActiveProperty];
            amounts.insert (amount);
            lowest = juce::jmin (lowest, amount);
            highest = juce::jmax (highest, amount);
        }
        const auto pixels = haloPixels (gain);
        fewestHaloPixels = juce::jmin (fewestHaloPixels, pixels);
        mostHaloPixels = juce::jmax (mostHaloPixels, pixels);
    }
    EXPECT_GE (amounts.size(), 20u);
    EXPECT_LT (lowest, -0.2);
    EXPECT_GT (highest, 0.2);
    EXPECT_GT (mostHaloPixels, 100) << "the halo is drawn round the thumb";
    EXPECT_GT (mostHaloPixels - fewestHaloPixels, 50) << "and it grows and shrinks with the swing";
    EXPECT_EQ (main.getAudioEngine().getMissedBlockCount(), 0);

    // The Effects page polls the engine as well: a Delay added through it, its
    // Mix swung by an LFO, shows the swing on its slider while playing, and the
    // engine still misses no block.
    inspector.buttonClicked (&inspector.getEffectsTab());
    auto& effects = inspector.getEffectsPage();
    effects.handleAddEffectMenuResult (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (effects.getNumSlots(), 1);
    juce::ValueTree mixLfo (TreeKeys::lfo);
    mixLfo.setProperty (TreeKeys::lfoTarget, effects.getSlot (0)->getEffectUuid() + ":" + TreeKeys::mix.toString(), nullptr);
    mixLfo.setProperty (TreeKeys::lfoRate, 2.0, nullptr);
    mixLfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
    mixLfo.setProperty (TreeKeys::lfoShape, 0, nullptr);
    mixLfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
    looper.appendChild (mixLfo, main.getComposition().getUndoManager());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    ASSERT_EQ (effects.getNumSlots(), 1);

    std::set<double> mixAmounts;
    const auto effectsEnd = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < effectsEnd)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto& properties = effects.getSlot (0)->sliders[2]->getProperties();
        if (properties.contains (EffectSlotComponent::lfoActiveProperty))
            mixAmounts.insert ((double) properties[EffectSlotComponent::lfoActiveProperty]);
    }
    EXPECT_GE (mixAmounts.size(), 15u) << "the 30 Hz poll follows the swing";
    EXPECT_EQ (main.getAudioEngine().getMissedBlockCount(), 0);

    // A MIDI learn is pending too; then the window closes with both call-outs up.
    inspector.getModulation().openMidiLearnPopover (looper, TreeKeys::gain, gain.getScreenBounds());
    juce::Component::SafePointer<juce::Component> popover;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
            if (auto* p = dynamic_cast<MidiCCMappingPopover*> (box->getChildComponent (0)))
                popover = p;
    ASSERT_NE (popover.getComponent(), nullptr);
    dynamic_cast<MidiCCMappingPopover*> (popover.getComponent())->toggleLearn();
    EXPECT_TRUE (main.getMidiEngine().isLearning());

    window.reset();
    EXPECT_EQ (editor.getComponent(), nullptr);
    EXPECT_EQ (popover.getComponent(), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    devices.closeAudioDevice();
}
} // namespace
