#include "ModulationFixture.h"
#include "model/ModulationEdits.h"

namespace
{
class ModulationShown : public ModulationFixture
{
protected:
    // Runs the message loop until the inspector's timer has looked at the
    // shown object's moving values once more, so that the look began after
    // every change made so far (the loop runs on this thread).
    void tick()
    {
        deliverMessages();
        const auto before = readouts.positionReads;
        ASSERT_TRUE (runUntil ([&] { return readouts.positionReads > before; }, 30000))
            << "the inspector stopped looking at the shown object";
    }

    // With no single object shown nothing is looked at: the posted refreshes
    // run, and the timer gets a few chances to (wrongly) poll.
    void idle()
    {
        deliverMessages();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    }
};

juce::var marker (juce::Slider& slider, const char* property) { return slider.getProperties()[property]; }

TEST_F (ModulationShown, MarkersFollowTheReadoutsStrictlyAboveTheThreshold)
{
    auto looper = addObject ("Looper", ObjectType::WaveLooper);
    select (looper);
    auto& gain = content().level().gainSlider;
    auto& x = content().position().xSlider;

    readouts.lfo["gain"] = 0.5f;
    readouts.gravity["posX"] = -0.1f;
    tick();
    EXPECT_EQ (marker (gain, ModulationDisplay::lfoActiveProperty), juce::var (0.5));
    EXPECT_DOUBLE_EQ ((double) marker (x, ModulationDisplay::gravityActiveProperty), (double) -0.1f);
    EXPECT_FALSE (gain.getProperties().contains (ModulationDisplay::gravityActiveProperty));

    // Exactly the threshold counts as still; a swing through zero drops and sets it again.
    const std::pair<float, bool> table[] = { { 0.001f, false },
                                             { -0.0011f, true },
                                             { 0.0f, false },
                                             { -0.001f, false },
                                             { 0.25f, true } };
    for (const auto& [value, shown] : table)
    {
        readouts.lfo["gain"] = value;
        tick();
        EXPECT_EQ (gain.getProperties().contains (ModulationDisplay::lfoActiveProperty), shown) << value;
        if (shown)
        {
            EXPECT_DOUBLE_EQ ((double) marker (gain, ModulationDisplay::lfoActiveProperty), (double) value);
        }
    }

    // The Space shown: nothing is polled and no marker changes.
    auto other = addObject ("Other", ObjectType::WaveLooper);
    undoManager.clearUndoHistory();
    selection.clear();
    readouts.lfo["gain"] = 0.0f;
    idle();
    EXPECT_DOUBLE_EQ ((double) marker (gain, ModulationDisplay::lfoActiveProperty), 0.25);
    select (looper);
    tick();
    EXPECT_FALSE (gain.getProperties().contains (ModulationDisplay::lfoActiveProperty));

    // Several objects: one object's swing is no halo on the group's slider.
    readouts.lfo["gain"] = 0.25f;
    readouts.gravity["gain"] = 0.3f;
    tick();
    ASSERT_TRUE (gain.getProperties().contains (ModulationDisplay::gravityActiveProperty));
    selection.setSelection ({ uuidOf (looper), uuidOf (other) });
    idle();
    EXPECT_FALSE (gain.getProperties().contains (ModulationDisplay::lfoActiveProperty));
    EXPECT_FALSE (gain.getProperties().contains (ModulationDisplay::gravityActiveProperty));
    readouts.lfo["gain"] = 0.0f;
    readouts.gravity.clear();

    // The Pan and Gravity sliders carry no markers.
    select (looper);
    readouts.lfo["spatialPan"] = 0.7f;
    readouts.gravity["gravity"] = 0.7f;
    tick();
    EXPECT_FALSE (content().spatial().panSlider.getProperties().contains (ModulationDisplay::lfoActiveProperty));
    EXPECT_FALSE (content().spatial().gravitySlider.getProperties().contains (ModulationDisplay::gravityActiveProperty));
    EXPECT_FALSE (undoManager.canUndo()) << "the display writes nothing";
}

TEST_F (ModulationShown, AxisBoundSlidersFollowTheObjectsPosition)
{
    auto cloud = addObject ("Cloud", ObjectType::Granular);
    cloud.setProperty (TreeKeys::posX, 0.5, nullptr);
    cloud.setProperty (TreeKeys::posY, 0.25, nullptr);
    SpaceObject (cloud).setAxisBinding (TreeKeys::grainDensity, 0, nullptr);
    SpaceObject (cloud).setAxisBinding (TreeKeys::gain, 1, nullptr);
    undoManager.clearUndoHistory();
    select (cloud);
    content().header (InspectorSection::spatial).collapsed = false;
    inspector->resized();
    tick();

    // Density follows 1..32 (not its slider's 64): 16.5 shown as 17.
    EXPECT_EQ (content().grainCloud().grainDensitySlider.getValue(), 17.0);
    EXPECT_DOUBLE_EQ (content().level().gainSlider.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (content().spatial().filterSlider.getValue(), 0.25) << "Filter is bound to Y from the start";
    EXPECT_EQ (content().labelFor (content().spatial().filterSlider)->getText(), "Filter [Y]:");

    // Where the audio thread has put the object wins over the stored position.
    readouts.hasPosition = true;
    readouts.position[0] = 1.0f;
    readouts.position[1] = 0.75f;
    tick();
    EXPECT_EQ (content().grainCloud().grainDensitySlider.getValue(), 32.0);
    EXPECT_DOUBLE_EQ (content().level().gainSlider.getValue(), 1.5);
    EXPECT_DOUBLE_EQ (content().spatial().filterSlider.getValue(), 0.75);

    // Only the first binding of a key counts; an axis outside 0..2 leaves the slider alone.
    juce::ValueTree second (TreeKeys::axisBinding);
    second.setProperty (TreeKeys::bindParam, "grainDensity", nullptr);
    second.setProperty (TreeKeys::bindAxis, 1, nullptr);
    cloud.appendChild (second, nullptr);
    tick();
    EXPECT_EQ (content().grainCloud().grainDensitySlider.getValue(), 32.0);
    ModulationEdits::findAxisBinding (cloud, TreeKeys::gain).setProperty (TreeKeys::bindAxis, 3, nullptr);
    content().level().gainSlider.setValue (0.3, juce::dontSendNotification);
    tick();
    EXPECT_DOUBLE_EQ (content().level().gainSlider.getValue(), 0.3);
    EXPECT_FALSE (undoManager.canUndo()) << "following writes nothing";
}
} // namespace
