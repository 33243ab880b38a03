#pragma once

#include "inspector/InspectorWidgets.h"
#include "model/ObjectSnapshot.h"

#include <array>
#include <map>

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

// The property page of the inspector: every control of every form, with its
// label, range, step and items, and the layout of the page. It holds no
// document state and writes nothing; ObjectInspector loads it and listens to
// its controls.
class InspectorContent : public juce::Component
{
public:
    static constexpr int rowHeight = 28;
    static constexpr int numSteps = 16;
    // The colour swatch of an object that has no colour of its own.
    static constexpr juce::uint32 defaultObjectColour = 0xff00bfff;
    // The swatch of several objects that differ in colour.
    static constexpr juce::uint32 mixedColour = 0xff808080;

    InspectorContent();
    ~InspectorContent() override;

    InspectorSectionHeader& header (InspectorSection section) { return *headers[(size_t) section]; }
    bool isSectionShown (InspectorSection section) const { return headers[(size_t) section]->isVisible(); }
    // Shows or hides a section's header with all its labels and controls; the
    // layout then hides the controls of a collapsed section.
    void setSectionShown (InspectorSection section, bool shouldShow);
    // The label of a row ("Gain:"), nullptr for a control without one.
    juce::Label* labelFor (juce::Component& control) const;
    // The Space form's five controls.
    void setSpaceFormShown (bool shouldShow);
    void setNameRowShown (bool shouldShow);
    // Lays the page out at that width for the form shown and sizes it.
    void layOut (int width, bool spaceForm, bool multiSelection);

    // Every slider that takes part in parameter menus, in a fixed order.
    std::vector<juce::Slider*> parameterSliders();

    // Name row and multi-selection title.
    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::Label multiTitle;

    // POSITION
    InspectorParameterSlider xSlider, ySlider, zSlider;
    // LEVEL
    InspectorParameterSlider gainSlider;
    juce::ToggleButton muteButton{ "Mute" }, soloButton{ "Solo" };
    // SOUND
    juce::TextButton soundFileButton{ "Choose File..." };
    juce::Label soundFileLabel;
    InspectorParameterSlider playbackRateSlider, loopStartSlider, loopEndSlider;
    juce::ToggleButton loopButton{ "Loop" };
    juce::TextButton soundTriggerButton{ "Trigger" };
    // SEQUENCER
    juce::TextButton sequencerSampleButton{ "Choose Sample..." };
    juce::Label sequencerSampleLabel;
    InspectorParameterSlider tempoSlider, stepsSlider;
    juce::ComboBox scaleBox, rootBox, octaveBox;
    juce::OwnedArray<InspectorStepButton> stepButtons;
    juce::Label pitchLabel;
    juce::OwnedArray<InspectorParameterSlider> pitchSliders;
    juce::ComboBox loopModeBox;
    InspectorParameterSlider sampleStartSlider, sampleEndSlider, attackSlider, decaySlider;
    juce::TextButton sequencerTriggerButton{ "Trigger" };
    // GRAIN CLOUD
    juce::TextButton grainSampleButton{ "Choose Sample..." };
    juce::Label grainSampleLabel;
    InspectorParameterSlider grainPositionSlider, grainSpreadSlider, grainDensitySlider, grainSpeedSlider, grainSizeSlider,
        grainPitchSlider;
    juce::ComboBox envelopeBox;
    juce::TextButton grainTriggerButton{ "Trigger" };
    // PATH POINTS
    juce::Label pointsLabel;
    juce::TextButton addPointButton{ "Add Point" }, removePointButton{ "Remove Point" };
    // PATH
    juce::ComboBox followBox;
    InspectorIconButton pathLoopButton{ TransportIconKind::Loop }, pathPlayButton{ TransportIconKind::Play },
        pathStopButton{ TransportIconKind::Stop };
    InspectorParameterSlider pathSpeedSlider;
    juce::ComboBox directionBox;
    // SPATIAL
    InspectorParameterSlider panSlider, filterSlider, volumeSlider, gravitySlider;
    // VISUALIZATION
    juce::TextButton colourSwatch;
    // 3D AUDIO
    InspectorParameterSlider azimuthSlider, elevationSlider, distanceSlider;
    // MIDI OUTPUT
    juce::ComboBox ccXBox, ccYBox, ccZBox, deviceBox;

    juce::TextButton deleteButton{ "Delete Object" };

    // Space form
    juce::TextButton chooseImageButton{ "Choose Image..." };
    juce::Label imageLabel;
    juce::Slider opacitySlider;
    juce::ComboBox fitModeBox;
    juce::TextButton clearImageButton{ "Clear Image" };

private:
    void addRow (InspectorSection section, const juce::String& labelText, juce::Component& control);
    void addControl (InspectorSection section, juce::Component& control);
    void setUpSlider (juce::Slider& slider, double minimum, double maximum, double step, double initial,
                      const juce::String& suffix = {});
    void setUpSlider (juce::Slider& slider, SnapshotParameter parameter, double step, const juce::String& suffix = {});
    // Label at the left, control in the rest; advances y.
    void layRow (juce::Component& control, int& y, int width);
    void placeSection (InspectorSection section, int& y, int width);

    std::array<std::unique_ptr<InspectorSectionHeader>, numInspectorSections> headers;
    std::array<std::vector<juce::Component*>, numInspectorSections> sectionControls;
    std::map<juce::Component*, std::unique_ptr<juce::Label>> rowLabels;
    std::unique_ptr<juce::Label> opacityLabel, fitModeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorContent)
};
