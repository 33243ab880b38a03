#pragma once

#include "inspector/InspectorFilePresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ObjectInspector;

// Turns the inspector's control changes into document edits through the
// undo manager, one step per thing the user does: a slider drag is one
// "Adjust Parameter" step, a click one "Toggle Property" step, a combo choice
// one "Change Property" step and a rename one "Rename Object" step. The
// colours picked in the selector, and a chosen file, join the step of the
// click that asked for them. A drag over several selected objects moves them
// all by the same amount.
class InspectorEditWriter
{
public:
    explicit InspectorEditWriter (ObjectInspector& owner);

    void sliderValueChanged (juce::Slider* slider);
    void sliderDragStarted (juce::Slider* slider);
    void sliderDragEnded (juce::Slider* slider);
    void buttonClicked (juce::Button* button);
    void colourChanged (juce::ChangeBroadcaster* source);
    void onComboChanged (juce::ComboBox& box);
    void commitName();
    void launchColourSelector (juce::Colour startColour);
    // A drag over several selected objects is under way on this slider.
    bool isGroupDragging (const juce::Slider& slider) const { return draggedSlider == &slider; }

private:
    struct GroupDragEntry
    {
        juce::String uuid;
        juce::ValueTree tree;
        double startValue = 0.0;
    };

    void beginStep (const juce::String& name);
    void writeFloat (juce::ValueTree tree, const juce::Identifier& key, double value);
    void writeOrderedRange (juce::Slider& moved, juce::Slider& other, const juce::Identifier& movedKey,
                            const juce::Identifier& otherKey, bool movedIsStart);
    void groupEdit (juce::Slider& slider);
    void clickedInMultiSelection (juce::Button* button);
    void clickedWithObject (juce::Button* button, juce::ValueTree object);
    void chooseFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label);
    void deleteSelectedObjects (juce::ValueTree object);

    ObjectInspector& owner;
    std::vector<GroupDragEntry> groupDrag;
    juce::Slider* draggedSlider = nullptr;
    double dragStartValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE (InspectorEditWriter)
};
