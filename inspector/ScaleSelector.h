#pragma once

#include "model/ScaleDefinition.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A scale and a root note picked from two combo boxes.
// Kept for a scale choice outside the inspector; the running program does not create it.
class ScaleSelector
    : public juce::Component
    , private juce::ComboBox::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void scaleSelectionChanged() = 0;
    };

    ScaleSelector();
    ~ScaleSelector() override;

    // The chosen built-in scale; "Chromatic" when nothing valid is chosen.
    ScaleDefinition getSelectedScale() const;
    // C gives 60 up to B 71; 59 when nothing is chosen.
    int getRootMidiNote() const;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    juce::ComboBox& getScaleBox() noexcept { return scaleBox; }
    juce::ComboBox& getRootBox() noexcept { return rootBox; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;

    juce::Array<ScaleDefinition> scales;
    juce::Label scaleLabel{ {}, "Scale:" }, rootLabel{ {}, "Root:" };
    juce::ComboBox scaleBox, rootBox;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleSelector)
};
