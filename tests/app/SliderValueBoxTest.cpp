/*
 * Builds an inspector, an LFO editor and a Space switcher on one document, types text into their
 * slider value boxes and checks what reached the slider, the document, the engine and the undo
 * history. typeInto drives a box's own text editor and then delivers pending messages, so its
 * callers can read the results straight away. The tests cover text to be refused, numbers to be
 * taken or clamped, and the line between the two; refusals are checked against a snapshot taken
 * before typing.
 */
#include "app/KivrenLookAndFeel.h"
#include "app/SpaceSwitcher.h"
#include "inspector/LFOEditorCallout.h"
#include "inspector/ObjectInspector.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/EngineHarness.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The value boxes of the program's sliders, typed into as the user does, with
// the program's look-and-feel: text that holds no number changes nothing.
namespace
{
void letValueBoxMessagesArrive() { ASSERT_TRUE (deliverPendingMessages()); }

juce::Label* valueBoxOf (juce::Slider& slider)
{
    // The slider adds its value box as a child Label, so the first Label among its children is the
    // box. A slider without one gives null, which typeInto reports as a failed assertion.
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

// Opens the slider's value box, replaces its text and presses Return, or
// leaves the box closed from outside (as a wheel turn over the slider does).
void typeInto (juce::Slider& slider, const juce::String& text, bool pressReturn = true)
{
    auto* box = valueBoxOf (slider);
    ASSERT_NE (box, nullptr);
    box->showEditor();
    auto* editor = box->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    // Setting the text commits nothing by itself. Return takes the editor's own key path;
    // hideEditor with false closes the box and keeps what was typed instead of discarding it, so
    // both routes offer the text to the slider.
    if (pressReturn)
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    else
        box->hideEditor (false);
    letValueBoxMessagesArrive();
}

class SliderValueBoxes : public ::testing::Test
{
protected:
    SliderValueBoxes()
    {
        // Set before the components are built, so that their sliders create their value boxes
        // through this look-and-feel.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        sequencer = createDefaultSpaceObject ("Steps", (int) ObjectType::StepSequencer);
        sequencer.setProperty (TreeKeys::numSteps, 8, nullptr);
        sequencer.setProperty (TreeKeys::stepPattern, "10101010", nullptr);
        sequencer.setProperty (TreeKeys::stepPitches, "0,2,4,5,7,9,11,0", nullptr);
        sequencer.setProperty (TreeKeys::gain, 0.8, nullptr);
        EngineHarness::addEffect (sequencer, 0);
        lfo = EngineHarness::addLfo (sequencer, "gain", 2.0f, 0.5f);
        harness.add (sequencer);
        harness.space().setProperty (TreeKeys::backgroundOpacity, 0.4, nullptr);

        inspector = std::make_unique<ObjectInspector> (harness.composition, selection);
        inspector->setSize (280, 1600);
        lfoEditor = std::make_unique<LFOEditorCallout> (lfo, &harness.undo);
        switcher = std::make_unique<SpaceSwitcher> (harness.composition, *harness.engine);
        switcher->setSize (1280, 36);
        // The engine and the slider are set separately because dontSendNotification keeps the
        // slider from telling the engine; both then start from 2.5.
        harness.engine->setCrossfadeTime (2.5f);
        switcher->getCrossfadeSlider().setValue (2.5, juce::dontSendNotification);
    }

    juce::ValueTree delay() const { return sequencer.getChildWithName (TreeKeys::fxChain).getChild (0); }

    ~SliderValueBoxes() override
    {
        // The components go first, while the look-and-feel, the document and the engine they refer
        // to still exist; the default is withdrawn before lookAndFeel itself is destroyed.
        switcher.reset();
        lfoEditor.reset();
        inspector.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    KivrenLookAndFeel lookAndFeel;
    EngineHarness harness;
    SelectionManager selection;
    juce::ValueTree sequencer, lfo;
    std::unique_ptr<ObjectInspector> inspector;
    std::unique_ptr<LFOEditorCallout> lfoEditor;
    std::unique_ptr<SpaceSwitcher> switcher;
};

TEST_F (SliderValueBoxes, TextThatIsNotANumberKeepsTheValueInEveryBox)
{
    selection.selectOnly (sequencer[TreeKeys::uuid].toString());
    auto& c = inspector->getContent();
    c.position().zSlider.setValue (0.25, juce::dontSendNotification); // so that 0 would show
    sequencer.setProperty (TreeKeys::posZ, 0.25, nullptr);
    inspector->buttonClicked (&inspector->getEffectsTab());
    letValueBoxMessagesArrive();
    auto& page = inspector->getEffectsPage();
    ASSERT_EQ (page.getNumSlots(), 1);

    struct Case
    {
        const char* box;
        juce::Slider& slider;
        const char* text;
        bool pressReturn = true;
    };
    // Besides plain words the rows try an empty text, blanks, a suffix or a sign with no digits,
    // and "nan" and "inf", which common number parsers accept as values. Gain appears twice to
    // cover both ways of closing the box.
    const Case cases[] = {
        { "Gain", c.level().gainSlider, "abc" },
        { "Gain closed from outside", c.level().gainSlider, "abc", false },
        { "X", c.position().xSlider, "" },
        { "Z", c.position().zSlider, "nan" },
        { "Steps", c.sequencer().stepsSlider, "abc" },
        { "Tempo", c.sequencer().tempoSlider, " BPM" },
        { "Attack", c.sequencer().attackSlider, "-" },
        { "LFO rate", lfoEditor->getRateSlider(), "fast" },
        { "LFO depth", lfoEditor->getDepthSlider(), "   " },
        { "effect slot", *page.getSlot (0)->sliders[0], "inf" },
        { "crossfade", switcher->getCrossfadeSlider(), "abc" },
    };

    for (auto& k : cases)
    {
        SCOPED_TRACE (k.box);
        harness.undo.clearUndoHistory();
        // A deep copy is needed: a second ValueTree handle would share the same node and compare
        // equal whatever happened.
        const auto document = harness.composition.getTree().createCopy();
        const auto value = k.slider.getValue();

        typeInto (k.slider, k.text, k.pressReturn);

        EXPECT_EQ (k.slider.getValue(), value);
        EXPECT_EQ (valueBoxOf (k.slider)->getText(), k.slider.getTextFromValue (value));
        EXPECT_TRUE (harness.composition.getTree().isEquivalentTo (document));
        EXPECT_FALSE (harness.undo.canUndo());
    }
    EXPECT_FLOAT_EQ (harness.engine->getCrossfadeTime(), 2.5f);
    EXPECT_EQ (sequencer[TreeKeys::stepPattern].toString(), "10101010");

    // The Space form's background opacity.
    selection.clear();
    ASSERT_TRUE (inspector->isShowingSpaceForm());
    // The form shows the opacity as a percentage: the stored 0.4 reads 40.0 on the slider.
    const auto opacity = harness.space()[TreeKeys::backgroundOpacity];
    typeInto (c.spaceBackground().opacitySlider, "half");
    EXPECT_EQ (c.spaceBackground().opacitySlider.getValue(), 40.0);
    EXPECT_EQ (harness.space()[TreeKeys::backgroundOpacity], opacity);
}

TEST_F (SliderValueBoxes, NumbersStillGoInWithTheirSuffixAndAreClampedToTheRange)
{
    selection.selectOnly (sequencer[TreeKeys::uuid].toString());
    auto& c = inspector->getContent();

    struct Case
    {
        juce::Slider& slider;
        const char* text;
        juce::Identifier key;
        double stored;
    };
    // Rows on the same slider build on each other: "5" is cut to gain's upper limit 2.0, then
    // "+0.5" brings it down to 0.5. "-3" stops at the lower limit 0.0 of X, and the tempo is taken
    // with or without its suffix.
    const Case cases[] = {
        { c.level().gainSlider, "5", TreeKeys::gain, 2.0 },
        { c.level().gainSlider, "+0.5", TreeKeys::gain, 0.5 },
        { c.sequencer().tempoSlider, "150 BPM", TreeKeys::seqTempo, 150.0 },
        { c.sequencer().tempoSlider, "90", TreeKeys::seqTempo, 90.0 },
        { c.position().xSlider, "-3", TreeKeys::posX, 0.0 },
        { c.sequencer().stepsSlider, "4", TreeKeys::numSteps, 4.0 },
    };
    for (auto& k : cases)
    {
        SCOPED_TRACE (k.text);
        harness.undo.clearUndoHistory();
        typeInto (k.slider, k.text);
        EXPECT_NEAR ((double) sequencer[k.key], k.stored, 1.0e-6);
        EXPECT_EQ (harness.undo.getUndoDescription(), "Adjust Parameter");
    }
    // Typing 4 into the steps box also shortened the pattern, from "10101010" to its first four
    // steps.
    EXPECT_EQ (sequencer[TreeKeys::stepPattern].toString(), "1010");

    typeInto (lfoEditor->getRateSlider(), "4 Hz");
    EXPECT_NEAR ((double) lfo[TreeKeys::lfoRate], 4.0, 0.01);
    typeInto (switcher->getCrossfadeSlider(), "20s");
    EXPECT_FLOAT_EQ (harness.engine->getCrossfadeTime(), AudioEngine::maximumCrossfadeSeconds);
}

// What is typed is read whole, as one number in the box's own unit: a number
// out of range is clamped, and text holding anything more (or a number too
// large to be finite) keeps the value without an undo step. Each case starts
// from what the one before left.
TEST_F (SliderValueBoxes, TheWholeTextIsReadAsOneNumberInTheBoxsUnit)
{
    selection.selectOnly (sequencer[TreeKeys::uuid].toString());
    inspector->buttonClicked (&inspector->getEffectsTab());
    letValueBoxMessagesArrive();
    auto& page = inspector->getEffectsPage();
    ASSERT_EQ (page.getNumSlots(), 1);

    // Pairs a slider with a way to read the value behind it, which lies in the document for gain
    // and delay time but in the engine for the crossfade.
    struct Box
    {
        const char* name;
        juce::Slider& slider;
        std::function<double()> stored;
    };
    const Box gain{ "Gain", inspector->getContent().level().gainSlider, [&] { return (double) sequencer[TreeKeys::gain]; } };
    const Box delayTime{ "Delay Time", *page.getSlot (0)->sliders[0], [&] { return (double) delay()[TreeKeys::delayTime]; } };
    const Box crossfade{ "XFade", switcher->getCrossfadeSlider(), [&] { return (double) harness.engine->getCrossfadeTime(); } };
    const double longestCrossfade = AudioEngine::maximumCrossfadeSeconds;

    struct Case
    {
        const Box& box;
        const char* text;
        std::optional<double> expected; // nothing: the value is kept
    };
    // "1e3" is 1000 and is clamped to 2.0; "5e-1" then gives 0.5, which the refused rows after it
    // must leave alone. Overflow and underflow differ: "1e999" is not finite and is refused, while
    // "1e-999" counts as 0.0. The unit has to be the box's own, so "1.0 s" is refused as a delay
    // time in ms and taken as a crossfade in seconds.
    const Case cases[] = {
        { gain, "1e3", 2.0 },
        { gain, "5e-1", 0.5 },
        { gain, "5e-1x", {} },
        { gain, "1e999", {} },
        { gain, "-1e999", {} },
        { gain, "0x10", {} },
        { gain, "1,5", {} },
        { gain, "1.5.2", {} },
        { gain, "+-1", {} },
        { gain, "+1.25", 1.25 },
        { gain, "1e-999", 0.0 },
        { delayTime, "500 ms", 500.0 },
        { delayTime, "1e999", {} },
        { delayTime, "1.0 s", {} },
        { delayTime, "2e3ms", 2000.0 },
        { delayTime, "-5", 1.0 },
        { delayTime, " 750 ", 750.0 },
        { delayTime, "750 ms ms", {} },
        { crossfade, "4s", 4.0 },
        { crossfade, "1e999", {} },
        { crossfade, "500 ms", {} },
        { crossfade, "1e3", longestCrossfade },
        { crossfade, "1.0 s", 1.0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.box.name) + " <- \"" + k.text + "\"");
        harness.undo.clearUndoHistory();
        const auto document = harness.composition.getTree().createCopy();
        const auto before = k.box.stored();

        typeInto (k.box.slider, k.text);

        if (k.expected)
        {
            EXPECT_NEAR (k.box.stored(), *k.expected, 1.0e-6);
            EXPECT_NEAR (k.box.slider.getValue(), *k.expected, 1.0e-6);
        }
        else
        {
            // Compared exactly, since a refused text must not rewrite the value at all. The
            // document comparison cannot show a crossfade change, which is why stored() is checked
            // as well.
            EXPECT_EQ (k.box.stored(), before);
            EXPECT_TRUE (harness.composition.getTree().isEquivalentTo (document));
            EXPECT_FALSE (harness.undo.canUndo());
        }
        EXPECT_EQ (valueBoxOf (k.box.slider)->getText(), k.box.slider.getTextFromValue (k.box.slider.getValue()));
    }
}
} // namespace
