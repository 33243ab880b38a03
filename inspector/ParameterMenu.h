#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Item ids of the parameter menus (the inspector's sliders and the effect
// parameters share them). A dismissed menu gives 0; information items -1.
struct ParameterMenuId
{
    enum : int
    {
        MidiLearn = 1,
        EditLfo = 2,
        RemoveLfo = 3,
        AddLfo = 4,
        MapAxisX = 10,
        MapAxisY = 11,
        MapAxisZ = 12,
        UnmapAxis = 13,
        GravityOff = 50,
        GravityAttract = 51,
        GravityRepel = 52,
        AxisDestination = 100, // + the index of an `axisBinding` child of the object
        ClearMidiCC = 2000
    };
};

// The right-click menu of an object parameter in the inspector: axis
// bindings (or, on a position slider, the parameters bound to that axis),
// MIDI learn, the LFO and the gravity receive mode, and what each choice
// does to the document. Message thread only.
class ParameterMenu
{
public:
    // What the menu showed when it opened.
    struct Context
    {
        juce::Identifier key;        // the parameter's tree key
        juce::Identifier gravityKey; // its gravity-receive key, null for none
        int boundAxis = -1;          // its bound axis when the menu opened, -1 for none
    };

    // What the caller does after a choice.
    struct Outcome
    {
        juce::ValueTree lfoToEdit; // opens the LFO editor on this node when valid
        bool openMidiLearn = false;
        bool bindingsChanged = false; // labels and looks need a refresh
    };

    static Context makeContext (const juce::ValueTree& object, const juce::Identifier& key);
    static juce::PopupMenu build (const juce::ValueTree& object, const Context& context);

    // Applies a chosen item to the object, each edit one named undo step.
    static Outcome apply (juce::ValueTree object, const Context& context, int itemId, juce::UndoManager* undo);

    // The axis a Map or Unmap item asks for, -1 to unbind: choosing the axis
    // ticked when the menu opened (boundAxis) again takes the binding away.
    static int chosenAxis (int itemId, int boundAxis);
    // The gravity-receive mode a Gravity item asks for: 0 off, 1 attract, -1 repel.
    static int chosenGravityMode (int itemId);

    // The name a slider's label shows while bound or mapped ("Gain"); empty
    // for the keys whose label never changes (the position, the path speed).
    static juce::String labelNameFor (const juce::Identifier& key);
    // "X", "Y", "Z" for 0, 1, 2; empty otherwise.
    static juce::String axisName (int axis);

    ParameterMenu() = delete;
};
