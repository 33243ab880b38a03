#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Edits one `lfo` node in a small panel shown in a call-out box next to the
// slider it modulates: shape, rate, depth, phase, offset and, for
// sample-and-hold, slew. Every change is written at once through the undo
// manager; one drag of a slider, or one typed value or chosen shape, is one
// "Edit LFO" step. It does not follow later changes of the node.
class LFOEditorCallout : public juce::Component
{
public:
    static constexpr int width = 250;
    static constexpr int heightWithoutSlew = 240;
    static constexpr int heightWithSlew = 274;
    static constexpr int sampleAndHoldId = 5;
    static const juce::String editStep;

    LFOEditorCallout (const juce::ValueTree& lfo, juce::UndoManager* undoManager);
    ~LFOEditorCallout() override;

    // Loads the controls from the node again.
    void refreshFromTree();
    // Lets go of the node and the undo manager: later changes write nothing.
    // Called when what they belong to is about to go.
    void detach();

    void resized() override;

    juce::ComboBox& getShapeBox() { return shapeBox; }
    juce::Slider& getRateSlider() { return rateSlider; }
    juce::Slider& getDepthSlider() { return depthSlider; }
    juce::Slider& getPhaseSlider() { return phaseSlider; }
    juce::Slider& getOffsetSlider() { return offsetSlider; }
    juce::Slider& getSlewSlider() { return slewSlider; }
    const juce::ValueTree& getNode() const { return node; }

private:
    void addRow (juce::Label& label, const juce::String& text, juce::Component& control, bool visible);
    void setUpSlider (juce::Slider& slider, double minimum, double maximum, double step, int textBoxWidth);
    void shapeChanged();
    void sliderChanged (juce::Slider& slider, const juce::Identifier& key);
    void showSlewRow();
    void beginStep();

    juce::ValueTree node;
    juce::UndoManager* undo;
    bool updating = false;
    bool dragging = false;

    juce::Label shapeLabel, rateLabel, depthLabel, phaseLabel, offsetLabel, slewLabel;
    juce::ComboBox shapeBox;
    juce::Slider rateSlider, depthSlider, phaseSlider, offsetSlider, slewSlider;

    static constexpr int margin = 10;
    static constexpr int rowHeight = 28;
    static constexpr int rowGap = 6;
    static constexpr int labelWidth = 75;
    static constexpr double minimumRate = 1.0 / 60.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOEditorCallout)
};
