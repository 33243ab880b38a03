#pragma once

#include "inspector/ObjectNameEditor.h"
#include "inspector/sections/Audio3dSection.h"
#include "inspector/sections/GrainCloudSection.h"
#include "inspector/sections/LevelSection.h"
#include "inspector/sections/MidiOutputSection.h"
#include "inspector/sections/PathPointsSection.h"
#include "inspector/sections/PathSection.h"
#include "inspector/sections/PositionSection.h"
#include "inspector/sections/SequencerSection.h"
#include "inspector/sections/SoundSection.h"
#include "inspector/sections/SpaceBackgroundSection.h"
#include "inspector/sections/SpatialSection.h"
#include "inspector/sections/VisualizationSection.h"

#include <array>
#include <set>

// The sections of the property page, in their order from top to bottom.
enum class InspectorSection
{
    position,
    level,
    sound,
    sequencer,
    grainCloud,
    pathPoints,
    path,
    spatial,
    visualization,
    audio3d,
    midiOutput
};

constexpr int numInspectorSections = 11;

// The property page of the inspector: the name row (or the title of several
// selected objects), the sections one below the other, and the Delete button;
// or the Space's background form. Each section fills and writes its own
// controls; the page stacks them and tells them what to edit.
class InspectorContent : public juce::Component
{
public:
    static constexpr int rowHeight = SectionComponent::rowHeight;
    static constexpr juce::uint32 mixedColour = VisualizationSection::mixedColour;

    InspectorContent();
    ~InspectorContent() override;

    // Gives every section what it edits; without it the page edits nothing.
    void attachTo (InspectorSectionHost* host);

    // Shows the form for what is shown: the name row over one object's
    // sections, the title over those of several objects (whose controls that
    // edit one object only are disabled), the Delete button under either, or
    // the Space's form. Nothing is loaded.
    void showFormFor (const InspectorSelection& shown);
    // Fills the shown sections from one object, or the Space's form from the
    // Space. Loading never writes to the document.
    void load (const juce::ValueTree& objectOrSpace);
    // Fills the shown sections that act on several objects from them.
    void loadGroup (const std::vector<juce::ValueTree>& objects);
    // Reloads just the controls of these keys from the object; false when a
    // full load is needed.
    bool reloadKeys (const std::set<juce::Identifier>& keys, const juce::ValueTree& object);
    // Several objects shown: the controls that edit one object only are
    // disabled and show no value.
    void setEditsOneObject (bool oneObject);
    // Folds the sections back as a newly added object shows them.
    void resetSectionStates();

    SectionComponent& section (InspectorSection which) { return *sections[(size_t) which]; }
    PositionSection& position() { return positionSection; }
    LevelSection& level() { return levelSection; }
    SoundSection& sound() { return soundSection; }
    SequencerSection& sequencer() { return sequencerSection; }
    GrainCloudSection& grainCloud() { return grainCloudSection; }
    PathPointsSection& pathPoints() { return pathPointsSection; }
    PathSection& path() { return pathSection; }
    SpatialSection& spatial() { return spatialSection; }
    VisualizationSection& visualization() { return visualizationSection; }
    Audio3dSection& audio3d() { return audio3dSection; }
    MidiOutputSection& midiOutput() { return midiOutputSection; }
    SpaceBackgroundSection& spaceBackground() { return spaceBackgroundSection; }

    CollapsibleSectionHeader& header (InspectorSection which) { return section (which).getHeader(); }
    bool isSectionShown (InspectorSection which) const { return sections[(size_t) which]->isShown(); }
    bool sectionAppliesTo (InspectorSection which, const InspectorSelection& shown) const
    {
        return sections[(size_t) which]->appliesTo (shown);
    }
    void setSectionShown (InspectorSection which, bool shouldShow) { section (which).setShown (shouldShow); }
    // The label of a row ("Gain:"), nullptr for a control without one.
    juce::Label* labelFor (juce::Component& control) const;
    // The Space form.
    void setSpaceFormShown (bool shouldShow) { spaceBackgroundSection.setShown (shouldShow); }
    void setNameRowShown (bool shouldShow);
    // Lays the page out at that width for the form shown and sizes it.
    void layOut (int width, bool spaceForm, bool multiSelection);

    // The attachment of the shown slider that loads this key on its own, or null.
    StoredValueAttachment* findLoadableAttachment (const juce::Identifier& key) const;
    // The attachment of a slider that takes part in parameter menus, or null.
    StoredValueAttachment* findParameterAttachment (const juce::Component* component) const;
    // Every slider that takes part in parameter menus.
    std::vector<juce::Slider*> parameterSliders() const;

    // Name row and multi-selection title.
    juce::Label nameLabel;
    ObjectNameEditor nameEditor;
    juce::Label multiTitle;
    juce::TextButton deleteButton{ "Delete Object" };

private:
    PositionSection positionSection;
    LevelSection levelSection;
    SoundSection soundSection;
    SequencerSection sequencerSection;
    GrainCloudSection grainCloudSection;
    PathPointsSection pathPointsSection;
    PathSection pathSection;
    SpatialSection spatialSection;
    VisualizationSection visualizationSection;
    Audio3dSection audio3dSection;
    MidiOutputSection midiOutputSection;
    SpaceBackgroundSection spaceBackgroundSection;
    const std::array<SectionComponent*, numInspectorSections> sections;

    static constexpr int nameLabelWidth = 60;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorContent)
};
