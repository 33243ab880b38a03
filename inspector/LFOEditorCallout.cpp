/*
 * Binds a set of controls to one LFO node and writes changes back straight away. The constructor
 * configures the controls and connects their callbacks, then loads the node's values silently.
 * Edits pass through shapeChanged() or sliderChanged(), which open an undo step unless a drag has
 * already opened one. The chosen shape also decides whether the slew row is shown and how tall the
 * panel is.
 */
#include "inspector/LFOEditorCallout.h"

#include "model/TreeKeys.h"

const juce::String LFOEditorCallout::editStep{ "Edit LFO" };

LFOEditorCallout::LFOEditorCallout (const juce::ValueTree& lfo, juce::UndoManager* undoManager)
    : node (lfo)
    , undo (undoManager)
{
    // Ids run from 1 to 5 in this order and the node stores the id minus one, so reordering would
    // change what stored shapes mean. S&H has to stay at sampleAndHoldId, 5.
    shapeBox.addItemList ({ "Sine", "Triangle", "Saw", "Square", "S&H" }, 1);

    setUpSlider (rateSlider, minimumRate, 20.0, 0.001, 55);
    // Puts 1 Hz at the middle of the track, so the slow rates, down to one cycle a minute, get
    // half of it.
    rateSlider.setSkewFactorFromMidPoint (1.0);
    rateSlider.setTextValueSuffix (" Hz");
    rateSlider.setNumDecimalPlacesToDisplay (2);
    setUpSlider (depthSlider, 0.0, 1.0, 0.01, 50);
    setUpSlider (phaseSlider, 0.0, 1.0, 0.01, 50);
    setUpSlider (offsetSlider, -1.0, 1.0, 0.01, 50);
    setUpSlider (slewSlider, 0.0, 1.0, 0.001, 50);
    slewSlider.setSkewFactorFromMidPoint (0.1);
    slewSlider.setTextValueSuffix (" s");
    slewSlider.setNumDecimalPlacesToDisplay (3);

    addRow (shapeLabel, "Shape:", shapeBox, true);
    addRow (rateLabel, "Rate (Hz):", rateSlider, true);
    addRow (depthLabel, "Depth:", depthSlider, true);
    addRow (phaseLabel, "Phase:", phaseSlider, true);
    addRow (offsetLabel, "Offset:", offsetSlider, true);
    addRow (slewLabel, "Slew:", slewSlider, false);
    setSize (width, heightWithoutSlew);

    shapeBox.onChange = [this] { shapeChanged(); };
    const std::pair<juce::Slider*, const juce::Identifier*> keyed[] = { { &rateSlider, &TreeKeys::lfoRate },
                                                                        { &depthSlider, &TreeKeys::lfoDepth },
                                                                        { &phaseSlider, &TreeKeys::lfoPhase },
                                                                        { &offsetSlider, &TreeKeys::lfoOffset },
                                                                        { &slewSlider, &TreeKeys::lfoSlew } };
    for (auto [slider, key] : keyed)
    {
        slider->onValueChange = [this, slider = slider, key = key] { sliderChanged (*slider, *key); };
        // A drag is one step; a value typed into the box is one of its own.
        slider->onDragStart = [this]
        {
            beginStep();
            dragging = true;
        };
        slider->onDragEnd = [this] { dragging = false; };
    }

    refreshFromTree();
}

LFOEditorCallout::~LFOEditorCallout() { detach(); }

// Once the node is invalid, loading and writing stop at their first check. The destructor repeats
// this after an earlier call, which changes nothing further.
void LFOEditorCallout::detach()
{
    for (auto* slider : { &rateSlider, &depthSlider, &phaseSlider, &offsetSlider, &slewSlider })
    {
        slider->onValueChange = nullptr;
        slider->onDragStart = nullptr;
        slider->onDragEnd = nullptr;
    }
    shapeBox.onChange = nullptr;
    node = {};
    undo = nullptr;
}

// Adds both without showing them, so a row can start hidden. resized() looks at the control's
// visibility alone, so label and control must be switched together.
void LFOEditorCallout::addRow (juce::Label& label, const juce::String& text, juce::Component& control, bool visible)
{
    label.setText (text, juce::dontSendNotification);
    addChildComponent (label);
    addChildComponent (control);
    label.setVisible (visible);
    control.setVisible (visible);
}

void LFOEditorCallout::setUpSlider (juce::Slider& slider, double minimum, double maximum, double step, int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
    slider.setRange (minimum, maximum, step);
}

void LFOEditorCallout::refreshFromTree()
{
    if (!node.isValid())
        return;

    const juce::ScopedValueSetter<bool> loading (updating, true);
    shapeBox.setSelectedId ((int) node.getProperty (TreeKeys::lfoShape, 0) + 1, juce::dontSendNotification);
    // A node without a rate gives 0.0, which the slider raises to its minimum of 1/60 Hz; set
    // silently, that figure isn't written back.
    rateSlider.setValue ((double) node.getProperty (TreeKeys::lfoRate, 0.0), juce::dontSendNotification);
    depthSlider.setValue ((double) node.getProperty (TreeKeys::lfoDepth, 0.0), juce::dontSendNotification);
    phaseSlider.setValue ((double) node.getProperty (TreeKeys::lfoPhase, 0.0), juce::dontSendNotification);
    offsetSlider.setValue ((double) node.getProperty (TreeKeys::lfoOffset, 0.0), juce::dontSendNotification);
    slewSlider.setValue ((double) node.getProperty (TreeKeys::lfoSlew, 0.0), juce::dontSendNotification);
    showSlewRow();
}

void LFOEditorCallout::beginStep()
{
    // Without an undo manager edits still reach the node, but can't be undone.
    if (undo != nullptr)
        undo->beginNewTransaction (editStep);
}

// Stores the id minus one: S&H, id 5, is saved as 4. The slew row is updated even when nothing is
// written.
void LFOEditorCallout::shapeChanged()
{
    if (!updating && node.isValid())
    {
        beginStep();
        node.setProperty (TreeKeys::lfoShape, shapeBox.getSelectedId() - 1, undo);
    }
    showSlewRow();
}

void LFOEditorCallout::sliderChanged (juce::Slider& slider, const juce::Identifier& key)
{
    if (updating || !node.isValid())
        return;
    if (!dragging)
        beginStep();
    // Going through float stores a number that a float holds exactly, so reading it back as float
    // loses nothing.
    node.setProperty (key, (double) (float) slider.getValue(), undo);
}

// The taller panel adds 34 px: one 28 px row and its 6 px gap. setSize() triggers a layout just
// when the size changes, so resized() is called directly as well.
void LFOEditorCallout::showSlewRow()
{
    const auto withSlew = shapeBox.getSelectedId() == sampleAndHoldId;
    slewLabel.setVisible (withSlew);
    slewSlider.setVisible (withSlew);
    setSize (width, withSlew ? heightWithSlew : heightWithoutSlew);
    resized();
}

void LFOEditorCallout::resized()
{
    auto area = getLocalBounds().reduced (margin);
    const std::pair<juce::Label*, juce::Component*> rows[] = { { &shapeLabel, &shapeBox },      { &rateLabel, &rateSlider },
                                                               { &depthLabel, &depthSlider },   { &phaseLabel, &phaseSlider },
                                                               { &offsetLabel, &offsetSlider }, { &slewLabel, &slewSlider } };
    for (auto [label, control] : rows)
    {
        // A hidden row takes no space. Of the 230 px inside the margins the label gets 75 and the
        // control 155; in a panel that is too short the last rows shrink to nothing.
        if (!control->isVisible())
            continue;
        auto row = area.removeFromTop (juce::jmin (rowHeight, area.getHeight()));
        label->setBounds (row.removeFromLeft (juce::jmin (labelWidth, row.getWidth())));
        control->setBounds (row);
        area.removeFromTop (juce::jmin (rowGap, area.getHeight()));
    }
}
