/*
 * Builds the inspector's property page and passes each request on to its sections. showFormFor
 * decides which sections are shown, and load, loadGroup and layOut act on that state, so it has to
 * be set before them. The Space's background section is kept out of the section array and handled
 * separately. After a change in the document, reloadKeys tries to refresh single sliders and
 * reports when the caller has to load the whole form instead.
 */
#include "inspector/InspectorContent.h"

#include "app/KivrenLookAndFeel.h"
#include "model/TreeKeys.h"

namespace
{
constexpr juce::uint32 deleteColour = 0xffcc3333;
constexpr juce::uint32 titleColour = KivrenLookAndFeel::text;
} // namespace

// The array must follow the order of InspectorSection, since section() indexes it with the enum
// value. layOut stacks the sections in this order too.
InspectorContent::InspectorContent()
    : sections{ &positionSection,      &levelSection,      &soundSection,     &sequencerSection,
                &grainCloudSection,    &pathPointsSection, &pathSection,      &spatialSection,
                &visualizationSection, &audio3dSection,    &midiOutputSection }
{
    // Added hidden; showFormFor makes visible what the selection needs.
    for (auto* s : sections)
        addChildComponent (*s);

    nameLabel.setText ("Name:", juce::dontSendNotification);
    addChildComponent (nameLabel);
    addChildComponent (nameEditor);
    multiTitle.setFont (juce::Font (16.0f, juce::Font::bold));
    multiTitle.setColour (juce::Label::textColourId, juce::Colour (titleColour));
    multiTitle.setJustificationType (juce::Justification::centred);
    addChildComponent (multiTitle);

    deleteButton.setColour (juce::TextButton::buttonColourId, juce::Colour (deleteColour));
    addChildComponent (deleteButton);
    addChildComponent (spaceBackgroundSection);
}

InspectorContent::~InspectorContent() = default;

void InspectorContent::attachTo (InspectorSectionHost* host)
{
    for (auto* s : sections)
        s->attachTo (host);
    spaceBackgroundSection.attachTo (host);
}

void InspectorContent::showFormFor (const InspectorSelection& shown)
{
    setNameRowShown (shown.isOneObject());
    multiTitle.setVisible (shown.isGroup());
    deleteButton.setVisible (shown.kind != InspectorSelection::Kind::space);
    for (auto* s : sections)
        s->setShown (s->appliesTo (shown));
    spaceBackgroundSection.setShown (shown.kind == InspectorSelection::Kind::space);
    // The Space form leaves the sections' editing mode as it was; the next object or group shown
    // sets it again.
    if (shown.kind != InspectorSelection::Kind::space)
        setEditsOneObject (!shown.isGroup());
}

void InspectorContent::load (const juce::ValueTree& objectOrSpace)
{
    if (spaceBackgroundSection.isVisible())
        return spaceBackgroundSection.load (objectOrSpace);
    for (auto* s : sections)
        if (s->isShown())
            s->load (objectOrSpace);
}

void InspectorContent::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    for (auto* s : sections)
        if (s->isShown())
            s->loadGroup (objects);
}

bool InspectorContent::reloadKeys (const std::set<juce::Identifier>& keys, const juce::ValueTree& object)
{
    // A change of one slider's value (a drag, an undo of it) reloads that
    // slider only; anything else reloads the form.
    std::vector<StoredValueAttachment*> toLoad;
    // All keys are looked up before any slider loads, so a false return leaves the controls
    // untouched. An empty set loads nothing and returns true.
    for (auto& key : keys)
    {
        // While the position section shows a path point, a change of the object's position is left
        // to a full load.
        if (key == TreeKeys::posX || key == TreeKeys::posY || key == TreeKeys::posZ)
            if (positionSection.isShowingPathPoint())
                return false;
        auto* attachment = findLoadableAttachment (key);
        if (attachment == nullptr)
            return false;
        toLoad.push_back (attachment);
    }

    for (auto* attachment : toLoad)
        attachment->load (object);
    return true;
}

void InspectorContent::setEditsOneObject (bool oneObject)
{
    for (auto* s : sections)
        s->setEditsOneObject (oneObject);
}

void InspectorContent::resetSectionStates()
{
    for (auto* s : sections)
        s->getHeader().collapsed = false;
    // These five start folded, the rest open. The flag is written straight to the headers, so they
    // are repainted below; laying the page out again is left to the caller.
    for (auto* s : std::initializer_list<SectionComponent*>{ &spatialSection, &visualizationSection, &audio3dSection,
                                                             &pathSection, &midiOutputSection })
        s->getHeader().collapsed = true;
    for (auto* s : sections)
        s->getHeader().repaint();
}

juce::Label* InspectorContent::labelFor (juce::Component& control) const
{
    if (auto* label = spaceBackgroundSection.labelFor (control))
        return label;
    for (auto* s : sections)
        if (auto* label = s->labelFor (control))
            return label;
    return nullptr;
}

void InspectorContent::setNameRowShown (bool shouldShow)
{
    nameLabel.setVisible (shouldShow);
    nameEditor.setVisible (shouldShow);
}

StoredValueAttachment* InspectorContent::findLoadableAttachment (const juce::Identifier& key) const
{
    // The first section that knows the key decides: if its slider is hidden or does not load on
    // its own, the result is null and no later section is asked.
    for (auto* s : sections)
        if (auto* attachment = s->findAttachment (key))
            return attachment->loadsOnItsOwn && attachment->getSlider().isVisible() ? attachment : nullptr;
    return nullptr;
}

StoredValueAttachment* InspectorContent::findParameterAttachment (const juce::Component* component) const
{
    for (auto* s : sections)
        for (auto& attachment : s->getAttachments())
            if (&attachment->getSlider() == component && attachment->offersParameterMenu)
                return attachment.get();
    return nullptr;
}

std::vector<juce::Slider*> InspectorContent::parameterSliders() const
{
    std::vector<juce::Slider*> sliders;
    for (auto* s : sections)
        for (auto& attachment : s->getAttachments())
            if (attachment->offersParameterMenu)
                sliders.push_back (&attachment->getSlider());
    return sliders;
}

void InspectorContent::layOut (int width, bool spaceForm, bool multiSelection)
{
    const auto R = rowHeight;
    const auto cw = juce::jmax (0, width);
    int bottom = 0;

    if (spaceForm)
    {
        spaceBackgroundSection.setTopLeftPosition (0, 0);
        bottom = spaceBackgroundSection.layOut (cw);
    }
    else
    {
        if (multiSelection)
            multiTitle.setBounds (0, 0, cw, R);
        else
        {
            // At width 200 the label takes 60 and the editor the other 140; at width 40 the label
            // takes it all and the editor gets 0.
            nameLabel.setBounds (0, 0, juce::jmin (cw, nameLabelWidth), R);
            nameEditor.setBounds (juce::jmin (cw, nameLabelWidth), 0, cw - juce::jmin (cw, nameLabelWidth), R);
        }

        // Each shown section below the one before.
        auto y = R + 8;
        for (auto* s : sections)
        {
            if (!s->isShown())
                continue;
            s->setTopLeftPosition (0, y);
            y += s->layOut (cw);
        }
        deleteButton.setBounds (0, y + 12, cw, R);
        bottom = deleteButton.getBottom();
    }

    // The height follows from the content, with one more row left free below the last control.
    setSize (cw, bottom + R);
}
