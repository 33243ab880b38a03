#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class InspectorSectionHost;

// Binds a slider to one stored value, in the manner of JUCE's parameter
// attachments. Its range and default come from the sound parameter table when
// the key has a row there, and from the section's own range otherwise. Loading
// sets the slider without notification; the user's edits are written through
// the undo manager, and a drag (or a value typed into the box) begins one
// "Adjust Parameter" step, so one drag is one undo step. Over several
// objects, a slider that edits them all moves each that keeps its value by
// the same amount.
class StoredValueAttachment : private juce::Slider::Listener
{
public:
    // How the value is kept in the document.
    enum class Storage
    {
        singlePrecision,
        doublePrecision,
        wholeNumber
    };

    // The range and default of a value the sound parameter table does not
    // hold (a place, a step count); a key in the table takes its row's.
    struct OwnRange
    {
        double minimum, maximum, defaultValue;
    };

    static constexpr const char* adjustParameter = "Adjust Parameter";

    // displayScale: the slider shows the stored value times this (a percentage).
    StoredValueAttachment (juce::Slider& slider, const juce::Identifier& key, double step, Storage storage,
                           double displayScale = 1.0);
    StoredValueAttachment (juce::Slider& slider, const juce::Identifier& key, OwnRange range, double step, Storage storage,
                           double displayScale = 1.0);
    ~StoredValueAttachment() override;

    void setHost (InspectorSectionHost* hostToUse) { host = hostToUse; }

    // Where a single edit goes; the host's edited object when not set.
    std::function<juce::ValueTree()> target;
    // Replaces the plain write, for values that bring others along.
    std::function<void (double value)> write;
    // Whether a drag over several objects moves them all.
    bool editsGroup = false;
    // Whether a right click on the slider opens the parameter menu of the key.
    bool offersParameterMenu = true;
    // Whether a change of the stored value reloads just this slider; false
    // where the section shows more from it (a step count, a list of pitches).
    bool loadsOnItsOwn = true;

    juce::Slider& getSlider() const noexcept { return slider; }
    const juce::Identifier& getKey() const noexcept { return key; }
    double getDefaultValue() const noexcept { return defaultValue; }

    // Shows the tree's value (the default when absent), unless an axis drives it.
    void load (const juce::ValueTree& tree);
    // Shows the mean over the objects that keep this value (a Path keeps no
    // sound value); the slider being dragged is left alone.
    void loadMean (const std::vector<juce::ValueTree>& trees);
    // Whether the object keeps this value: every object keeps a value the sound
    // parameter table does not list (its place), only sound objects of the
    // right type keep a sound value.
    bool isKeptBy (const juce::ValueTree& object) const;
    bool isDraggingGroup() const noexcept { return draggingGroup; }

    // Writes a value as this key keeps it, through the host's undo manager.
    void store (juce::ValueTree tree, double value) const;

private:
    struct GroupEntry
    {
        juce::ValueTree tree;
        double startValue;
    };

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    // A section's sliders go before the attachments its base class keeps.
    juce::Component::SafePointer<juce::Slider> sliderWhileThere;
    const juce::Identifier key;
    const Storage storage;
    const double displayScale;
    double defaultValue = 0.0;
    double absentValue = 0.0;
    InspectorSectionHost* host = nullptr;

    bool draggingGroup = false;
    double dragStartValue = 0.0;
    std::vector<GroupEntry> group;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoredValueAttachment)
};
