/*
 * The constructor builds three tables of sliders and keys, and the other methods walk them: one
 * table gets halo markers, one gets labels and looks, one is moved by the object's position.
 * refreshLabels decides from the object's bindings whether a slider is bound or free and sets its
 * enabled state and colours to match. poll is the repeated tick and touches only markers and
 * values. The object is passed in on each call and not kept, so the two can be called in any
 * order. Slider values and label texts are set without notification, so showing modulation does
 * not come back as an edit.
 */
#include "inspector/ModulationDisplay.h"

#include "app/KivrenLookAndFeel.h"
#include "inspector/ParameterMenu.h"
#include "model/ModulationEdits.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 boundThumb = KivrenLookAndFeel::boundSliderThumb;
constexpr juce::uint32 boundTrack = KivrenLookAndFeel::mutedGrey;
constexpr juce::uint32 boundBackground = KivrenLookAndFeel::recessedBackground;
} // namespace

ModulationDisplay::ModulationDisplay (InspectorContent& contentToShow, const EngineReadouts* readoutsToPoll)
    : content (contentToShow)
    , readouts (readoutsToPoll)
{
    auto& c = content;
    // The sliders of the sources' own sound, polled and labelled alike.
    const decltype (polled) sound = { { &c.sound().playbackRateSlider, &TreeKeys::playbackRate },
                                      { &c.sound().loopStartSlider, &TreeKeys::loopStart },
                                      { &c.sound().loopEndSlider, &TreeKeys::loopEnd },
                                      { &c.sequencer().tempoSlider, &TreeKeys::seqTempo },
                                      { &c.sequencer().sampleStartSlider, &TreeKeys::sampleStart },
                                      { &c.sequencer().sampleEndSlider, &TreeKeys::sampleEnd },
                                      { &c.sequencer().attackSlider, &TreeKeys::seqAttack },
                                      { &c.sequencer().decaySlider, &TreeKeys::seqDecay },
                                      { &c.grainCloud().grainPositionSlider, &TreeKeys::grainPosition },
                                      { &c.grainCloud().grainSpreadSlider, &TreeKeys::grainSpread },
                                      { &c.grainCloud().grainDensitySlider, &TreeKeys::grainDensity },
                                      { &c.grainCloud().grainSpeedSlider, &TreeKeys::grainSpeed },
                                      { &c.grainCloud().grainSizeSlider, &TreeKeys::grainSize },
                                      { &c.grainCloud().grainPitchSlider, &TreeKeys::grainPitch } };

    // The position sliders get halos but are in neither of the other two tables, so refreshLabels
    // leaves them alone and no binding moves them.
    polled = { { &c.position().xSlider, &TreeKeys::posX },
               { &c.position().ySlider, &TreeKeys::posY },
               { &c.position().zSlider, &TreeKeys::posZ },
               { &c.level().gainSlider, &TreeKeys::gain } };
    polled.insert (polled.end(), sound.begin(), sound.end());

    // The Pan, Filter and Volume sliders follow 0..1; the sound parameters
    // follow the range their axis sweeps in the engine (the grain density
    // 1..32, though its slider goes to 64).
    labelled = { { &c.level().gainSlider, &TreeKeys::gain },
                 { &c.spatial().panSlider, &TreeKeys::spatialPan },
                 { &c.spatial().filterSlider, &TreeKeys::spatialFilter },
                 { &c.spatial().volumeSlider, &TreeKeys::spatialVolume } };
    labelled.insert (labelled.end(), sound.begin(), sound.end());
    labelled.insert (labelled.end(), { { &c.audio3d().azimuthSlider, &TreeKeys::ambiAzimuth },
                                       { &c.audio3d().elevationSlider, &TreeKeys::ambiElevation },
                                       { &c.audio3d().distanceSlider, &TreeKeys::ambiDistance } });

    // Each labelled slider gets one follower, whether bound or not; poll finds out later which of
    // them have a binding. A key that is no sound parameter falls back to the range 0 to 1.
    for (const auto& entry : labelled)
    {
        if (const auto* definition = SoundParameters::find (*entry.key))
            followers.push_back ({ entry.slider, entry.key, definition->axisLow, definition->axisHigh });
        else
            followers.push_back ({ entry.slider, entry.key, 0.0, 1.0 });
    }
    // In the display's order: the spatial keys first.
    std::stable_partition (followers.begin(), followers.end(),
                           [] (const Follower& f) { return SoundParameters::find (*f.key) == nullptr; });
}

// Builds the label from up to three parts: a Filter slider bound to Y and mapped to controller 7
// reads "Filter [Y] CC:7:", and with neither it reads "Filter:".
void ModulationDisplay::refreshLabels (const juce::ValueTree& object)
{
    for (const auto& entry : labelled)
    {
        const auto name = ParameterMenu::labelNameFor (*entry.key);
        // With an invalid tree showFree finds no stored property, so the slider is freed but keeps
        // the value it has.
        if (!object.isValid())
        {
            showFree (*entry.slider, name + ":", object, *entry.key);
            continue;
        }

        // Both lookups give a negative number for "none". Zero is a real axis and a real
        // controller, so the tests below compare with zero instead of testing for truth.
        const auto axis = ModulationEdits::boundAxisOf (object, *entry.key);
        const auto controller = ModulationEdits::mappedControllerOf (object, *entry.key);
        const auto suffix = controller >= 0 ? " CC:" + juce::String (controller) : juce::String();
        if (axis < 0)
            showFree (*entry.slider, name + suffix + ":", object, *entry.key);
        else
            showBound (*entry.slider, axis, name + " [" + ParameterMenu::axisName (axis) + "]" + suffix + ":");
    }
}

void ModulationDisplay::showBound (juce::Slider& slider, int, const juce::String& labelText)
{
    // The disabled state is also what showFree looks at to tell that the slider was driven by an
    // axis.
    slider.setEnabled (false);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (boundThumb));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (boundTrack));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (boundBackground));
    if (auto* label = content.labelFor (slider))
        label->setText (labelText, juce::dontSendNotification);
}

void ModulationDisplay::showFree (juce::Slider& slider, const juce::String& labelText, const juce::ValueTree& object,
                                  const juce::Identifier& key)
{
    // A slider coming free shows the stored value again instead of the last
    // one its axis gave it.
    if (!slider.isEnabled() && object.hasProperty (key))
        slider.setValue ((double) object[key], juce::dontSendNotification);

    // This has to come after the check above, which reads the disabled state that this line
    // clears.
    slider.setEnabled (true);
    // The colours are removed, not set to defaults, so the slider falls back to its look and feel.
    for (auto id : { juce::Slider::thumbColourId, juce::Slider::trackColourId, juce::Slider::backgroundColourId })
        slider.removeColour (id);
    if (auto* label = content.labelFor (slider))
        label->setText (labelText, juce::dontSendNotification);
}

// Keeps the property on the slider only while the amount's size is over the threshold. The sign is
// stored but does not count for the test: -0.2 sets the marker, while 0.001 and -0.001 take it
// off. Changing a component property does not redraw it, hence the explicit repaint; a slider with
// no marker to remove is not repainted at all.
void ModulationDisplay::setMarker (juce::Slider& slider, const char* property, float amount)
{
    auto& properties = slider.getProperties();
    if (std::abs (amount) > activityThreshold)
    {
        properties.set (property, (double) amount);
        slider.repaint();
    }
    else if (properties.contains (property))
    {
        properties.remove (property);
        slider.repaint();
    }
}

void ModulationDisplay::clearMarkers()
{
    // An amount of zero takes setMarker down its removal branch, so sliders without a marker cost
    // no repaint.
    for (const auto& entry : polled)
    {
        setMarker (*entry.slider, lfoActiveProperty, 0.0f);
        setMarker (*entry.slider, gravityActiveProperty, 0.0f);
    }
}

void ModulationDisplay::poll (const juce::ValueTree& object)
{
    // Markers already set stay as they are here, which is why a form that is not polled needs
    // clearMarkers.
    if (!object.isValid())
        return;

    const auto uuid = object[TreeKeys::uuid].toString();
    if (readouts != nullptr)
    {
        for (const auto& entry : polled)
        {
            setMarker (*entry.slider, lfoActiveProperty, readouts->getLfoModulation (uuid, *entry.key));
            setMarker (*entry.slider, gravityActiveProperty, readouts->getGravityModulation (uuid, *entry.key));
        }
    }

    // Where the audio thread last put the object; the stored position while it has none.
    float p[3] = { (float) object[TreeKeys::posX], (float) object[TreeKeys::posY], (float) object[TreeKeys::posZ] };
    // The stored position is replaced as a whole and only when the read-outs report one, so the
    // three coordinates are never a mix of both sources.
    if (readouts != nullptr)
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (readouts->getModulatedPosition (uuid, x, y, z))
            p[0] = x, p[1] = y, p[2] = z;
    }

    for (const auto& entry : followers)
    {
        // The binding is looked up again on each tick, so one added or removed since the last tick
        // counts at once. A slider without a binding keeps its value.
        const auto binding = ModulationEdits::findAxisBinding (object, *entry.key);
        if (!binding.isValid())
            continue;
        // The axis indexes the three coordinates, so a stored value outside 0 to 2 is skipped. The
        // coordinate is scaled onto the follower's range: with 1 to 32, a coordinate of 0.5 gives
        // 1 + 31 * 0.5 = 16.5.
        const auto axis = (int) binding[TreeKeys::bindAxis];
        if (juce::isPositiveAndBelow (axis, 3))
            entry.slider->setValue (entry.minimum + (entry.maximum - entry.minimum) * (double) p[axis],
                                    juce::dontSendNotification);
    }
}
