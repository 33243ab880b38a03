#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The right-click menu of an effect parameter slider: LFO, axis binding and
// gravity for that parameter, as document edits, with the items and ids of
// ParameterMenu. The axis and gravity items exist only for an object's chain;
// a Space's chain gets the LFO items alone.
class EffectParameterMenu
{
public:
    // The parameter the menu was opened for, and what it showed then.
    struct Context
    {
        juce::ValueTree target; // the `spaceObject` or `space` owning the chain
        juce::ValueTree chain;  // its `fxChain`, possibly invalid
        juce::String slotUuid;
        juce::String paramId;
        juce::String key;      // slotUuid ":" paramId, as LFO targets and axis bindings name it
        int boundAxis = -1;    // the bound axis when the menu opened, -1 for none
        bool isPlugin = false; // a hosted plug-in's exposed parameter
        juce::Identifier gravityKey;
    };

    static Context makeContext (const juce::ValueTree& target, const juce::ValueTree& chain, const juce::String& slotUuid,
                                const juce::String& paramId);

    static juce::PopupMenu build (const Context& context);

    // Applies a chosen item through the undo manager, each edit an undo step
    // of its own. Returns the `lfo` node to open in the LFO editor, or an
    // invalid tree.
    static juce::ValueTree apply (const Context& context, int itemId, juce::UndoManager* undo);

    // The gravity-receive mode the menu ticks: 0 off, 1 attract, -1 repel.
    static int gravityModeFor (const Context& context);

    EffectParameterMenu() = delete;

private:
    static juce::ValueTree findEffect (const Context& context);
    static juce::ValueTree findExposedParam (const juce::ValueTree& effect, int paramIndex);
    // The node that keeps the parameter's gravity-receive mode: the effect, or
    // a plug-in's exposed parameter; invalid when it is gone.
    static juce::ValueTree gravityNode (const Context& context);
};
