#include "inspector/InspectorContent.h"

#include "inspector/StepPitches.h"
#include "inspector/widgets/ParameterLabel.h"

#include "audio/engine/SoundParameters.h"

namespace
{
const char* const sectionTitles[numInspectorSections] = { "POSITION",      "LEVEL",       "SOUND",      "SEQUENCER",
                                                          "GRAIN CLOUD",   "PATH POINTS", "PATH",       "SPATIAL",
                                                          "VISUALIZATION", "3D AUDIO",    "MIDI OUTPUT" };
constexpr int contentLabelWidth = 70;
constexpr int contentRowGap = 2;

void addItems (juce::ComboBox& box, const juce::StringArray& items)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}
} // namespace

InspectorContent::InspectorContent()
{
    for (int i = 0; i < numInspectorSections; ++i)
    {
        headers[(size_t) i] = std::make_unique<InspectorSectionHeader> (sectionTitles[i]);
        addChildComponent (*headers[(size_t) i]);
    }

    nameLabel.setText ("Name:", juce::dontSendNotification);
    addChildComponent (nameLabel);
    addChildComponent (nameEditor);
    multiTitle.setFont (juce::Font (16.0f, juce::Font::bold));
    multiTitle.setColour (juce::Label::textColourId, juce::Colour (0xffeeeeee));
    multiTitle.setJustificationType (juce::Justification::centred);
    addChildComponent (multiTitle);

    using S = InspectorSection;
    setUpSlider (xSlider, 0.0, 1.0, 0.001, 0.0);
    setUpSlider (ySlider, 0.0, 1.0, 0.001, 0.0);
    setUpSlider (zSlider, 0.0, 1.0, 0.001, 0.0);
    addRow (S::position, "X:", xSlider);
    addRow (S::position, "Y:", ySlider);
    addRow (S::position, "Z:", zSlider);

    setUpSlider (gainSlider, SnapshotParameter::gain, 0.01);
    addRow (S::level, "Gain:", gainSlider);
    addControl (S::level, muteButton);
    addControl (S::level, soloButton);

    setUpSlider (playbackRateSlider, SnapshotParameter::playbackRate, 0.01);
    setUpSlider (loopStartSlider, SnapshotParameter::loopStart, 0.001);
    setUpSlider (loopEndSlider, SnapshotParameter::loopEnd, 0.001);
    addControl (S::sound, soundFileButton);
    addControl (S::sound, soundFileLabel);
    addRow (S::sound, "Speed:", playbackRateSlider);
    addRow (S::sound, "Loop Start:", loopStartSlider);
    addRow (S::sound, "Loop End:", loopEndSlider);
    addControl (S::sound, loopButton);
    addControl (S::sound, soundTriggerButton);

    setUpSlider (tempoSlider, SnapshotParameter::seqTempo, 1.0, " BPM");
    setUpSlider (stepsSlider, 1.0, 16.0, 1.0, 8.0);
    addItems (scaleBox, { StepPitches::microtonalName, StepPitches::chromaticName });
    {
        int id = 3;
        for (auto& scale : getBuiltInScales())
            scaleBox.addItem (scale.name, id++);
    }
    scaleBox.setSelectedId (2, juce::dontSendNotification);
    addItems (rootBox, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    rootBox.setSelectedId (1, juce::dontSendNotification);
    addItems (octaveBox, { "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7" });
    octaveBox.setSelectedId (5, juce::dontSendNotification);
    addItems (loopModeBox, { "Forward", "Ping Pong", "Random" });
    loopModeBox.setSelectedId (1, juce::dontSendNotification);
    setUpSlider (sampleStartSlider, SnapshotParameter::sampleStart, 0.001);
    setUpSlider (sampleEndSlider, SnapshotParameter::sampleEnd, 0.001);
    setUpSlider (attackSlider, SnapshotParameter::seqAttack, 0.001, " s");
    setUpSlider (decaySlider, SnapshotParameter::seqDecay, 0.001, " s");
    pitchLabel.setText ("Pitch:", juce::dontSendNotification);

    addControl (S::sequencer, sequencerSampleButton);
    addControl (S::sequencer, sequencerSampleLabel);
    addRow (S::sequencer, "Tempo:", tempoSlider);
    addRow (S::sequencer, "Steps:", stepsSlider);
    addRow (S::sequencer, "Scale:", scaleBox);
    addRow (S::sequencer, "Root:", rootBox);
    addRow (S::sequencer, "Octave:", octaveBox);
    for (int i = 0; i < numSteps; ++i)
    {
        auto* step = stepButtons.add (new InspectorStepButton());
        step->setClickingTogglesState (true);
        addChildComponent (*step);

        auto* pitch = pitchSliders.add (new InspectorParameterSlider());
        pitch->setSliderStyle (juce::Slider::LinearVertical);
        pitch->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        pitch->setRange (0.0, 11.0, 1.0);
        pitch->setValue (0.0, juce::dontSendNotification);
        pitch->setPopupDisplayEnabled (true, true, nullptr, 2000);
        addChildComponent (*pitch);
    }
    addControl (S::sequencer, pitchLabel);
    addRow (S::sequencer, "Loop Mode:", loopModeBox);
    addRow (S::sequencer, "Start:", sampleStartSlider);
    addRow (S::sequencer, "End:", sampleEndSlider);
    addRow (S::sequencer, "Attack:", attackSlider);
    addRow (S::sequencer, "Decay:", decaySlider);
    addControl (S::sequencer, sequencerTriggerButton);

    setUpSlider (grainPositionSlider, SnapshotParameter::grainPosition, 0.001);
    setUpSlider (grainSpreadSlider, SnapshotParameter::grainSpread, 0.001);
    setUpSlider (grainDensitySlider, SnapshotParameter::grainDensity, 1.0);
    setUpSlider (grainSpeedSlider, SnapshotParameter::grainSpeed, 0.1, " Hz");
    setUpSlider (grainSizeSlider, SnapshotParameter::grainSize, 1.0, " ms");
    setUpSlider (grainPitchSlider, SnapshotParameter::grainPitch, 0.01, "x");
    addItems (envelopeBox, { "Hann", "Triangle", "Gaussian", "Rectangular" });
    envelopeBox.setSelectedId (1, juce::dontSendNotification);
    addControl (S::grainCloud, grainSampleButton);
    addControl (S::grainCloud, grainSampleLabel);
    addRow (S::grainCloud, "Position:", grainPositionSlider);
    addRow (S::grainCloud, "Spread:", grainSpreadSlider);
    addRow (S::grainCloud, "Density:", grainDensitySlider);
    addRow (S::grainCloud, "Speed:", grainSpeedSlider);
    addRow (S::grainCloud, "Grain Size:", grainSizeSlider);
    addRow (S::grainCloud, "Pitch:", grainPitchSlider);
    addRow (S::grainCloud, "Envelope:", envelopeBox);
    addControl (S::grainCloud, grainTriggerButton);

    addControl (S::pathPoints, pointsLabel);
    addControl (S::pathPoints, addPointButton);
    addControl (S::pathPoints, removePointButton);

    pathLoopButton.setTooltip ("Loop path");
    pathLoopButton.setClickingTogglesState (true);
    pathPlayButton.setTooltip ("Start path");
    pathStopButton.setTooltip ("Stop path");
    setUpSlider (pathSpeedSlider, 0.1, 40.0, 0.1, 1.0);
    addItems (directionBox, { "Forward", "Reverse", "Ping Pong" });
    addRow (S::path, "Follow:", followBox);
    addControl (S::path, pathLoopButton);
    addControl (S::path, pathPlayButton);
    addControl (S::path, pathStopButton);
    addRow (S::path, "Speed:", pathSpeedSlider);
    addRow (S::path, "Direction:", directionBox);

    setUpSlider (panSlider, 0.0, 1.0, 0.001, 0.5);
    setUpSlider (filterSlider, 0.0, 1.0, 0.001, 1.0);
    setUpSlider (volumeSlider, 0.0, 1.0, 0.001, 1.0);
    setUpSlider (gravitySlider, 0.0, 1.0, 0.01, 0.0);
    addRow (S::spatial, "Pan:", panSlider);
    addRow (S::spatial, "Filter:", filterSlider);
    addRow (S::spatial, "Volume:", volumeSlider);
    addRow (S::spatial, "Gravity:", gravitySlider);

    addRow (S::visualization, "Colour:", colourSwatch);

    setUpSlider (azimuthSlider, SnapshotParameter::ambiAzimuth, 0.001);
    setUpSlider (elevationSlider, SnapshotParameter::ambiElevation, 0.001);
    setUpSlider (distanceSlider, SnapshotParameter::ambiDistance, 0.001);
    addRow (S::audio3d, "Azimuth:", azimuthSlider);
    addRow (S::audio3d, "Elevation:", elevationSlider);
    addRow (S::audio3d, "Distance:", distanceSlider);

    for (auto* box : { &ccXBox, &ccYBox, &ccZBox })
    {
        box->addItem ("Off", 1);
        for (int cc = 0; cc < 128; ++cc)
            box->addItem ("CC " + juce::String (cc), cc + 2);
        box->setSelectedId (1, juce::dontSendNotification);
    }
    deviceBox.addItem ("None", 1);
    addRow (S::midiOutput, "CC X:", ccXBox);
    addRow (S::midiOutput, "CC Y:", ccYBox);
    addRow (S::midiOutput, "CC Z:", ccZBox);
    addRow (S::midiOutput, "Device:", deviceBox);

    deleteButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffcc3333));
    addChildComponent (deleteButton);

    setUpSlider (opacitySlider, 0.0, 100.0, 1.0, 50.0, "%");
    addItems (fitModeBox, { "Stretch", "Fill", "Fit" });
    fitModeBox.setSelectedId (1, juce::dontSendNotification);
    opacityLabel = std::make_unique<juce::Label> (juce::String(), "Opacity:");
    fitModeLabel = std::make_unique<juce::Label> (juce::String(), "Fit Mode:");
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &chooseImageButton, &imageLabel, opacityLabel.get(), &opacitySlider,
                                                  fitModeLabel.get(), &fitModeBox, &clearImageButton })
        addChildComponent (*c);

    header (InspectorSection::audio3d).setVisible (false);
}

InspectorContent::~InspectorContent() = default;

void InspectorContent::setUpSlider (juce::Slider& slider, double minimum, double maximum, double step, double initial,
                                    const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    slider.setRange (minimum, maximum, step);
    slider.setValue (initial, juce::dontSendNotification);
    slider.setTextValueSuffix (suffix);
}

// A sound parameter's slider spans the range and opens at the default that
// the engine and the modulation use.
void InspectorContent::setUpSlider (juce::Slider& slider, SnapshotParameter parameter, double step, const juce::String& suffix)
{
    const auto& definition = SoundParameters::definition (parameter);
    setUpSlider (slider, definition.minimum, definition.maximum, step, definition.defaultValue, suffix);
}

void InspectorContent::addRow (InspectorSection section, const juce::String& labelText, juce::Component& control)
{
    auto label = std::make_unique<ParameterLabel> (labelText);
    addChildComponent (*label);
    sectionControls[(size_t) section].push_back (label.get());
    rowLabels[&control] = std::move (label);
    addControl (section, control);
}

void InspectorContent::addControl (InspectorSection section, juce::Component& control)
{
    addChildComponent (control);
    sectionControls[(size_t) section].push_back (&control);
}

juce::Label* InspectorContent::labelFor (juce::Component& control) const
{
    if (&control == &opacitySlider)
        return opacityLabel.get();
    if (&control == &fitModeBox)
        return fitModeLabel.get();
    auto found = rowLabels.find (&control);
    return found == rowLabels.end() ? nullptr : found->second.get();
}

void InspectorContent::setSectionShown (InspectorSection section, bool shouldShow)
{
    header (section).setVisible (shouldShow);
    for (auto* control : sectionControls[(size_t) section])
        control->setVisible (shouldShow);

    if (section == InspectorSection::sequencer)
    {
        const auto visibleSteps = shouldShow ? (int) stepsSlider.getValue() : 0;
        for (int i = 0; i < numSteps; ++i)
        {
            stepButtons[i]->setVisible (i < visibleSteps);
            pitchSliders[i]->setVisible (i < visibleSteps);
        }
    }
}

void InspectorContent::setSpaceFormShown (bool shouldShow)
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &chooseImageButton, &imageLabel, opacityLabel.get(), &opacitySlider,
                                                  fitModeLabel.get(), &fitModeBox, &clearImageButton })
        c->setVisible (shouldShow);
}

void InspectorContent::setNameRowShown (bool shouldShow)
{
    nameLabel.setVisible (shouldShow);
    nameEditor.setVisible (shouldShow);
}

std::vector<juce::Slider*> InspectorContent::parameterSliders()
{
    return { &xSlider,
             &ySlider,
             &zSlider,
             &gainSlider,
             &gravitySlider,
             &panSlider,
             &filterSlider,
             &volumeSlider,
             &playbackRateSlider,
             &loopStartSlider,
             &loopEndSlider,
             &tempoSlider,
             &sampleStartSlider,
             &sampleEndSlider,
             &attackSlider,
             &decaySlider,
             &grainPositionSlider,
             &grainSpreadSlider,
             &grainDensitySlider,
             &grainSpeedSlider,
             &grainSizeSlider,
             &grainPitchSlider,
             &pathSpeedSlider,
             &azimuthSlider,
             &elevationSlider,
             &distanceSlider };
}

void InspectorContent::layRow (juce::Component& control, int& y, int width)
{
    const auto labelW = juce::jmin (width, contentLabelWidth);
    if (auto* label = labelFor (control))
        label->setBounds (0, y, labelW, rowHeight);
    control.setBounds (labelW, y, width - labelW, rowHeight);
    y += rowHeight + contentRowGap;
}

void InspectorContent::layOut (int width, bool spaceForm, bool multiSelection)
{
    const auto R = rowHeight;
    const auto cw = juce::jmax (0, width);
    int bottom = 0;

    if (spaceForm)
    {
        chooseImageButton.setBounds (0, 0, cw, R);
        imageLabel.setBounds (0, R + 2, cw, R);
        auto y = 2 * R + 10;
        layRow (opacitySlider, y, cw);
        y += 4;
        layRow (fitModeBox, y, cw);
        clearImageButton.setBounds (0, y + 8, cw, R);
        bottom = clearImageButton.getBottom();
    }
    else
    {
        if (multiSelection)
            multiTitle.setBounds (0, 0, cw, R);
        else
        {
            nameLabel.setBounds (0, 0, juce::jmin (cw, 60), R);
            nameEditor.setBounds (juce::jmin (cw, 60), 0, cw - juce::jmin (cw, 60), R);
        }

        auto a = R + 8;
        for (int i = 0; i < numInspectorSections; ++i)
        {
            const auto section = (InspectorSection) i;
            auto& head = header (section);
            if (!head.isVisible())
                continue;
            head.setBounds (0, a + 6, cw, 20);
            auto y = a + 28;
            if (head.collapsed)
            {
                for (auto* control : sectionControls[(size_t) i])
                    control->setVisible (false);
                if (section == InspectorSection::sequencer)
                    for (int s = 0; s < numSteps; ++s)
                        stepButtons[s]->setVisible (false), pitchSliders[s]->setVisible (false);
                a = y;
                continue;
            }
            for (auto* control : sectionControls[(size_t) i])
                control->setVisible (true);
            placeSection (section, y, cw);
            a = y;
        }
        deleteButton.setBounds (0, a + 12, cw, R);
        bottom = deleteButton.getBottom();
    }

    setSize (cw, bottom + R);
}

void InspectorContent::placeSection (InspectorSection section, int& y, int cw)
{
    const auto R = rowHeight;
    auto fileRows = [&] (juce::Component& button, juce::Component& label)
    {
        button.setBounds (0, y, cw, R);
        label.setBounds (0, y + R + 2, cw, R);
        y += 2 * R + 6;
    };

    switch (section)
    {
        case InspectorSection::position:
            layRow (xSlider, y, cw);
            layRow (ySlider, y, cw);
            layRow (zSlider, y, cw);
            break;
        case InspectorSection::level:
            layRow (gainSlider, y, cw);
            muteButton.setBounds (0, y, cw / 2, R);
            soloButton.setBounds (cw / 2, y, cw - cw / 2, R);
            y += R + 2;
            break;
        case InspectorSection::sound:
            fileRows (soundFileButton, soundFileLabel);
            layRow (playbackRateSlider, y, cw);
            layRow (loopStartSlider, y, cw);
            layRow (loopEndSlider, y, cw);
            loopButton.setBounds (0, y, cw / 2, R);
            soundTriggerButton.setBounds (cw / 2, y, cw - cw / 2, R);
            y += R;
            break;
        case InspectorSection::sequencer:
        {
            fileRows (sequencerSampleButton, sequencerSampleLabel);
            layRow (tempoSlider, y, cw);
            layRow (stepsSlider, y, cw);
            y += 4;
            layRow (scaleBox, y, cw);
            layRow (rootBox, y, cw);
            layRow (octaveBox, y, cw);
            y += 4;
            const auto n = (int) stepsSlider.getValue();
            const auto bw = cw / 8;
            for (int i = 0; i < numSteps; ++i)
            {
                stepButtons[i]->setVisible (i < n);
                stepButtons[i]->setBounds (bw * (i % 8), y + 28 * (i / 8), bw, 28);
            }
            y += (n > 8 ? 56 : 28) + 4;
            pitchLabel.setBounds (0, y, juce::jmin (cw, 40), R);
            y += R;
            for (int i = 0; i < numSteps; ++i)
            {
                pitchSliders[i]->setVisible (i < n);
                pitchSliders[i]->setBounds (bw * (i % 8), y + 60 * (i / 8), bw, 60);
            }
            y += (n > 8 ? 126 : 66);
            layRow (loopModeBox, y, cw);
            y += 4;
            layRow (sampleStartSlider, y, cw);
            layRow (sampleEndSlider, y, cw);
            y += 4;
            layRow (attackSlider, y, cw);
            layRow (decaySlider, y, cw);
            y += 4;
            sequencerTriggerButton.setBounds (0, y, cw, R);
            y += R;
            break;
        }
        case InspectorSection::grainCloud:
            fileRows (grainSampleButton, grainSampleLabel);
            for (auto* s : { &grainPositionSlider, &grainSpreadSlider, &grainDensitySlider, &grainSpeedSlider, &grainSizeSlider,
                             &grainPitchSlider })
                layRow (*s, y, cw);
            y += 4;
            layRow (envelopeBox, y, cw);
            y += 4;
            grainTriggerButton.setBounds (0, y, cw, R);
            y += R;
            break;
        case InspectorSection::pathPoints:
        {
            pointsLabel.setBounds (0, y, cw, R);
            y += R + 4;
            const auto w1 = juce::jmin (cw, cw / 2 - 2);
            const auto g = juce::jmin (cw - w1, 4);
            addPointButton.setBounds (0, y, juce::jmax (0, w1), R);
            removePointButton.setBounds (w1 + g, y, cw - w1 - g, R);
            y += R;
            break;
        }
        case InspectorSection::path:
        {
            const auto L = juce::jmin (cw, contentLabelWidth);
            labelFor (followBox)->setBounds (0, y, L, R);
            auto u = cw - L;
            const auto B = juce::jmin (u, 64);
            u -= B;
            followBox.setBounds (L, y, u - juce::jmin (u, 8), R);
            auto x = cw - B;
            auto rest = B;
            const auto c1 = juce::jmin (rest, 20);
            pathLoopButton.setBounds (x, y, c1, R);
            x += c1;
            rest -= c1;
            auto gap = juce::jmin (rest, 2);
            x += gap;
            rest -= gap;
            const auto c2 = juce::jmin (rest, 20);
            pathPlayButton.setBounds (x, y, c2, R);
            x += c2;
            rest -= c2;
            gap = juce::jmin (rest, 2);
            x += gap;
            rest -= gap;
            pathStopButton.setBounds (x, y, juce::jmin (rest, 20), R);
            y += R + 2;
            layRow (pathSpeedSlider, y, cw);
            layRow (directionBox, y, cw);
            break;
        }
        case InspectorSection::spatial:
            for (auto* s : { &panSlider, &filterSlider, &volumeSlider, &gravitySlider })
                layRow (*s, y, cw);
            break;
        case InspectorSection::visualization:
            labelFor (colourSwatch)->setBounds (0, y, juce::jmin (cw, contentLabelWidth), R);
            colourSwatch.setBounds (juce::jmin (cw, contentLabelWidth), y, juce::jmax (0, juce::jmin (cw - contentLabelWidth, 60)), R);
            y += R;
            break;
        case InspectorSection::audio3d:
            for (auto* s : { &azimuthSlider, &elevationSlider, &distanceSlider })
                layRow (*s, y, cw);
            break;
        case InspectorSection::midiOutput:
            for (auto* box : { &ccXBox, &ccYBox, &ccZBox, &deviceBox })
                layRow (*box, y, cw);
            break;
    }
}
