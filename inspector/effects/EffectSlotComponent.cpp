/*
 * Builds one effect's panel from its node and lays it out. The constructor reads the node once and
 * makes the controls: the header, then sliders from the built-in table, or for a plug-in its
 * exposed parameters and two more icons. The node is not kept, so later changes in the document do
 * not show here by themselves. User actions go to the listeners passed in, which identify a slider
 * by the uuid and parameter id stored in its properties. The preferred height and the layout must
 * agree on the same row sizes.
 */
#include "inspector/effects/EffectSlotComponent.h"

#include "app/KivrenLookAndFeel.h"
#include "audio/effects/EffectParameters.h"
#include "inspector/effects/BuiltInEffectControls.h"
#include "inspector/widgets/ParameterLabel.h"
#include "model/ModelTypes.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"

const juce::Identifier EffectSlotComponent::slotUuidProperty{ "slotUuid" };
const juce::Identifier EffectSlotComponent::paramIdProperty{ "paramId" };
const juce::Identifier EffectSlotComponent::lfoActiveProperty{ "lfoActive" };
const juce::Identifier EffectSlotComponent::gravityActiveProperty{ "gravityActive" };

EffectSlotComponent::EffectSlotComponent (const juce::ValueTree& effectTree, const juce::KnownPluginList* knownPlugins,
                                          juce::Button::Listener& buttonListener, juce::Slider::Listener& sliderListener,
                                          juce::MouseListener& mouseListener)
    : effectUuid (effectTree[TreeKeys::fxSlotUuid].toString())
    , effectType ((int) effectTree[TreeKeys::effectType])
    , registeredMouseListener (&mouseListener)
{
    nameLabel.setText (BuiltInEffectControls::slotName (effectType, ShownName::of (effectTree[TreeKeys::pluginName].toString())),
                       juce::dontSendNotification);
    nameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (KivrenLookAndFeel::softText));
    addAndMakeVisible (nameLabel);

    // An effect without the property counts as switched on.
    enableToggle.setToggleState (effectTree.hasProperty (TreeKeys::enabled) ? (bool) effectTree[TreeKeys::enabled] : true,
                                 juce::dontSendNotification);
    enableToggle.addListener (&buttonListener);
    addAndMakeVisible (enableToggle);

    for (auto* button : { &deleteButton, &upButton, &downButton })
    {
        button->addListener (&buttonListener);
        addAndMakeVisible (button);
    }

    for (const auto& c : BuiltInEffectControls::controlsFor (effectType))
    {
        addParameterSlider (effectTree, c.key, c.label, c.min, c.max, c.defaultValue, c.suffix, sliderListener, mouseListener);
        // A value of -1 leaves the number of decimals that the slider derives from its step. The
        // slider just added is the last in the array.
        if (c.decimalsShown >= 0)
            sliders.getLast()->setNumDecimalPlacesToDisplay (c.decimalsShown);
    }

    if (effectType == (int) EffectType::Plugin)
        addPluginParts (effectTree, knownPlugins, buttonListener, sliderListener, mouseListener);
}

EffectSlotComponent::~EffectSlotComponent()
{
    // Removal needs the same pointer that was registered, which is why the constructor keeps it in
    // a member.
    for (auto* slider : sliders)
        slider->removeMouseListener (registeredMouseListener);
}

void EffectSlotComponent::addPluginParts (const juce::ValueTree& effectTree, const juce::KnownPluginList* knownPlugins,
                                          juce::Button::Listener& buttonListener, juce::Slider::Listener& sliderListener,
                                          juce::MouseListener& mouseListener)
{
    const auto pluginName = ShownName::of (effectTree[TreeKeys::pluginName].toString());
    // A null list short-circuits to false, so the lookup is not reached without plug-in hosting.
    const bool known = knownPlugins != nullptr
                       && knownPlugins->getTypeForIdentifierString (effectTree[TreeKeys::pluginId].toString()) != nullptr;
    // The warning does not replace the parameters: their sliders are still built below from what
    // the document holds.
    if (!known)
    {
        notFoundLabel = std::make_unique<juce::Label>();
        notFoundLabel->setText ("Plugin not found: " + pluginName, juce::dontSendNotification);
        notFoundLabel->setColour (juce::Label::textColourId, juce::Colour (0xffff6666));
        addAndMakeVisible (*notFoundLabel);
    }

    for (const auto& param : effectTree.getChildWithName (TreeKeys::exposedParams))
    {
        if (!param.hasType (TreeKeys::exposedParam))
            continue;
        // Index 3 gives "pluginParam_3", the form by which the parameter menu recognises a plug-in
        // parameter.
        const juce::Identifier id (EffectParameters::pluginPrefix + param[TreeKeys::paramIndex].toString());
        addParameterSlider (effectTree, id, ShownName::of (param[TreeKeys::paramName].toString()), param[TreeKeys::paramMin],
                            param[TreeKeys::paramMax], param[TreeKeys::paramDefault], {}, sliderListener, mouseListener);
        // The helper looks for a value on the effect node under the slider's id, but a plug-in
        // parameter keeps its value on its own node. It is therefore set here afterwards, with the
        // default standing in when none is stored.
        const auto value = param.hasProperty (TreeKeys::paramValue) ? param[TreeKeys::paramValue] : param[TreeKeys::paramDefault];
        sliders.getLast()->setValue ((double) value, juce::dontSendNotification);
    }

    openEditorButton = std::make_unique<EffectIconButton> ("openGui", EffectIconKind::OpenEditor);
    openEditorButton->setTooltip ("Open Plugin GUI");
    editParamsButton = std::make_unique<EffectIconButton> ("editParams", EffectIconKind::EditParameters);
    editParamsButton->setTooltip ("Edit Exposed Parameters");
    for (auto* button : { openEditorButton.get(), editParamsButton.get() })
    {
        button->addListener (&buttonListener);
        // Both icons are greyed out for an unknown plug-in.
        button->setEnabled (known);
        addAndMakeVisible (button);
    }
}

void EffectSlotComponent::addParameterSlider (const juce::ValueTree& effectTree, const juce::Identifier& id,
                                              const juce::String& name, double min, double max, double defaultValue,
                                              const juce::String& suffix, juce::Slider::Listener& sliderListener,
                                              juce::MouseListener& mouseListener)
{
    // The label and the slider are added as a pair, so the same index in both arrays means the
    // same parameter. The layout relies on this.
    auto* label = sliderLabels.add (std::make_unique<ParameterLabel>());
    label->setText (name + ":", juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colour (KivrenLookAndFeel::paleText));
    addAndMakeVisible (label);

    auto* slider = sliders.add (std::make_unique<RightClickableSlider>());
    slider->setScrollWheelEnabled (false);
    slider->setSliderStyle (juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    // A hand-edited document may hold an empty or reversed range; the slider needs min < max.
    slider->setRange (min, juce::jmax (max, min + 0.001), 0.001);
    if (suffix.isNotEmpty())
        slider->setTextValueSuffix (suffix);
    // The range has to be set before the value, since a slider limits its value to its current
    // range. The stored number passes through float, matching the single-precision values of the
    // effect table. Setting it silently, before the listener is added, keeps construction from
    // being reported as a user's edit.
    slider->setValue (effectTree.hasProperty (id) ? (double) (float) effectTree[id] : defaultValue, juce::dontSendNotification);

    slider->addListener (&sliderListener);
    // One listener serves many sliders, and these two properties tell it which effect and which
    // parameter a slider belongs to.
    slider->getProperties().set (slotUuidProperty, effectUuid);
    slider->getProperties().set (paramIdProperty, id.toString());
    // True includes nested children, so a right-click on the slider's value box reaches the
    // listener as well.
    slider->addMouseListener (&mouseListener, true);
    addAndMakeVisible (slider);
}

int EffectSlotComponent::getPreferredHeight() const
{
    // The 40 is the margin of 4 at top and bottom, the header of 28 and the gap of 4. A slider row
    // or the warning takes 28 plus a gap of 2. A plug-in with three sliders and a warning needs 40
    // + 90 + 30 + 28 = 188. A change to the row sizes in resized has to be repeated here.
    return 40 + 30 * sliders.size() + (notFoundLabel != nullptr ? 30 : 0)
           + (openEditorButton != nullptr || editParamsButton != nullptr ? 28 : 0);
}

void EffectSlotComponent::resized()
{
    // The rectangle shrinks as each part is cut off its top, so the order of the blocks below is
    // the order on screen.
    auto r = getLocalBounds().reduced (4);

    auto header = r.removeFromTop (headerHeight);
    nameLabel.setBounds (header.removeFromLeft (labelWidth));
    enableToggle.setBounds (header.removeFromLeft (50));
    // Cut from the right edge, so the three icons of 24 stay there whatever the width, while the
    // name and the switch keep to the left.
    auto icons = header.removeFromRight (72);
    upButton.setBounds (icons.removeFromLeft (24));
    downButton.setBounds (icons.removeFromLeft (24));
    deleteButton.setBounds (icons.removeFromLeft (24));
    r.removeFromTop (4);

    // Without a warning no space is taken, and the sliders move up to the header.
    if (notFoundLabel != nullptr)
    {
        notFoundLabel->setBounds (r.removeFromTop (rowHeight));
        r.removeFromTop (2);
    }

    for (int i = 0; i < sliders.size(); ++i)
    {
        auto row = r.removeFromTop (rowHeight);
        sliderLabels[i]->setBounds (row.removeFromLeft (labelWidth));
        // The slider takes the width left after the label, its value box included.
        sliders[i]->setBounds (row);
        r.removeFromTop (2);
    }

    if (openEditorButton != nullptr || editParamsButton != nullptr)
    {
        // This gap and the icon row use 26 of the 28 counted in the preferred height, which leaves
        // 2 spare at the bottom.
        r.removeFromTop (2);
        auto row = r.removeFromTop (24);
        if (openEditorButton != nullptr)
            openEditorButton->setBounds (row.removeFromLeft (24));
        row.removeFromLeft (2);
        if (editParamsButton != nullptr)
            editParamsButton->setBounds (row.removeFromLeft (24));
    }
}
