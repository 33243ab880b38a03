/*
 * Draws binding and modulation state onto parameter sliders that already exist; it reads the
 * document but does not write to it. A slider carries its slot uuid and parameter id as component
 * properties, and the two joined by a colon form the key for axis bindings and LFO output. The two
 * passes are linked by the slider's enabled flag: showAxisBindings disables a bound slider, and
 * showModulation moves a slider along an axis only while it is disabled. A changed binding must
 * therefore go through the first pass before the poll follows it.
 */
#include "inspector/effects/EffectSlotIndicators.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/engine/AudioEngine.h"
#include "inspector/effects/BuiltInEffectControls.h"
#include "inspector/effects/EffectParameterMenu.h"
#include "model/ModulationEdits.h"
#include "model/TreeKeys.h"

namespace
{
bool isSpaceObject (const juce::ValueTree& tree) { return tree.hasType (TreeKeys::spaceObject); }

// A property that was not set reads as a void var, so the result is then an empty string.
juce::String propertyOf (const juce::Component& slider, const juce::Identifier& name)
{
    return slider.getProperties()[name].toString();
}

// The property's presence is the flag. An idle slider costs no repaint, and one that has just gone
// still gets a single last repaint to clear its mark. Setting a component property does not redraw
// by itself, hence the explicit calls.
void setActivity (juce::Slider& slider, const juce::Identifier& property, float value)
{
    auto& properties = slider.getProperties();
    // The sign does not matter: -0.2 counts as movement, 0.0005 as stillness.
    if (std::abs (value) > 0.001f)
    {
        properties.set (property, value);
        slider.repaint();
    }
    else if (properties.contains (property))
    {
        properties.remove (property);
        slider.repaint();
    }
}

// The value the document holds for a slot's parameter: the stored one, or a
// built-in effect's default while it stores none.
bool storedOrDefault (const EffectChainEdits& chain, const juce::String& slotUuid, const juce::String& paramId, double& value)
{
    if (chain.findStoredValue (slotUuid, paramId, value))
        return true;
    const auto effect = chain.findEffect (slotUuid);
    if (!effect.isValid())
        return false;
    // A parameter that matches no built-in control ends in false, and the caller then leaves the
    // slider's value alone.
    for (const auto& c : BuiltInEffectControls::controlsFor (effect[TreeKeys::effectType]))
        if (c.key.toString() == paramId)
        {
            value = c.defaultValue;
            return true;
        }
    return false;
}
} // namespace

void EffectSlotIndicators::showAxisBindings (const juce::OwnedArray<EffectSlotComponent>& slots,
                                             const juce::ValueTree& targetTree, const EffectChainEdits& chain)
{
    if (!isSpaceObject (targetTree))
        return;

    for (auto* slot : slots)
    {
        for (int i = 0; i < slot->sliders.size(); ++i)
        {
            auto* slider = slot->sliders.getUnchecked (i);
            // Labels and sliders are parallel arrays: label i must belong to slider i.
            auto* label = slot->sliderLabels[i];
            const auto key = propertyOf (*slider, EffectSlotComponent::slotUuidProperty) + ":"
                             + propertyOf (*slider, EffectSlotComponent::paramIdProperty);
            const int axis = ModulationEdits::boundAxisOf (targetTree, key);

            // Strips what an earlier pass added, so suffixes do not pile up: "Mix [X]:" becomes
            // "Mix [X]" and then "Mix", while "Mix:" gives "Mix" directly.
            auto base = label->getText().upToLastOccurrenceOf (":", false, false).trimEnd();
            if (base.contains ("["))
                base = base.upToFirstOccurrenceOf (" [", false, false);

            if (axis < 0)
            {
                // Let go of its axis, the slider shows what is stored instead
                // of where the axis last put it.
                double stored = 0.0;
                // Being disabled is the trace of a binding seen by an earlier pass, so this test
                // must come before setEnabled (true) below. Sliders that were already free keep
                // their value.
                if (!slider->isEnabled()
                    && storedOrDefault (chain, propertyOf (*slider, EffectSlotComponent::slotUuidProperty),
                                        propertyOf (*slider, EffectSlotComponent::paramIdProperty), stored))
                    slider->setValue (stored, juce::dontSendNotification);
                slider->setEnabled (true);
                slider->removeColour (juce::Slider::thumbColourId);
                slider->removeColour (juce::Slider::trackColourId);
                slider->removeColour (juce::Slider::backgroundColourId);
                label->setText (base + ":", juce::dontSendNotification);
            }
            else
            {
                // Stops the user from dragging a value the axis controls, and tells showModulation
                // to move this slider.
                slider->setEnabled (false);
                slider->setColour (juce::Slider::thumbColourId, juce::Colour (KivrenLookAndFeel::boundSliderThumb));
                slider->setColour (juce::Slider::trackColourId, juce::Colour (KivrenLookAndFeel::mutedGrey));
                slider->setColour (juce::Slider::backgroundColourId, juce::Colour (KivrenLookAndFeel::recessedBackground));
                const juce::String axisName = axis == 0 ? "X" : axis == 1 ? "Y" : axis == 2 ? "Z" : "";
                label->setText (base + " [" + axisName + "]:", juce::dontSendNotification);
            }
        }
    }
}

void EffectSlotIndicators::showModulation (const juce::OwnedArray<EffectSlotComponent>& slots, const juce::ValueTree& targetTree,
                                           AudioEngine* engine)
{
    if (!targetTree.isValid())
        return;

    const auto uuid = targetTree[TreeKeys::uuid].toString();
    const bool object = isSpaceObject (targetTree);

    // The stored position is the fallback when there is no engine or it reports no modulated
    // position.
    float position[3] = { (float) targetTree[TreeKeys::posX], (float) targetTree[TreeKeys::posY],
                          (float) targetTree[TreeKeys::posZ] };
    if (object && engine != nullptr)
    {
        float x = 0, y = 0, z = 0;
        if (engine->getModulatedPosition (uuid, x, y, z))
        {
            position[0] = x;
            position[1] = y;
            position[2] = z;
        }
    }

    for (int s = 0; s < slots.size(); ++s)
    {
        for (auto* slider : slots.getUnchecked (s)->sliders)
        {
            const auto paramId = propertyOf (*slider, EffectSlotComponent::paramIdProperty);
            const auto key = propertyOf (*slider, EffectSlotComponent::slotUuidProperty) + ":" + paramId;

            if (engine != nullptr)
            {
                setActivity (*slider, EffectSlotComponent::lfoActiveProperty,
                             engine->getLfoModulation (uuid, juce::Identifier (key)));
                // Gravity is looked up by slot index and bare parameter id, not by the joined key,
                // so `slots` must stay in chain order.
                if (object)
                    setActivity (*slider, EffectSlotComponent::gravityActiveProperty,
                                 engine->getEffectGravityModulation (uuid, s, juce::Identifier (paramId)));
            }

            if (object && !slider->isEnabled())
            {
                // The axis position is mapped linearly onto the slider's range: 0.25 on a slider
                // from 20 to 220 gives 20 + 200 * 0.25 = 70. The range check keeps the index
                // inside the three-element array.
                const int axis = ModulationEdits::boundAxisOf (targetTree, key);
                if (juce::isPositiveAndBelow (axis, 3))
                    slider->setValue (slider->getMinimum() + (slider->getMaximum() - slider->getMinimum()) * position[axis],
                                      juce::dontSendNotification);
            }
        }
    }
}
