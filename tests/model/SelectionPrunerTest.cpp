/*
 * Checks that objects which are no longer in the current Space also leave the selection, and that
 * several objects leaving together cause a single notification. A small two-Space document is
 * built with its first three objects selected, then changed by removal, undo, replacement or a
 * switch of Space. Pruning normally arrives through the message loop, so the cases pump messages
 * before they compare; pruneNow does the same work without waiting.
 */
#include "model/SelectionPruner.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct SelectionChangeCounter : SelectionManager::Listener
{
    void selectionChanged() override { ++calls; }
    int calls = 0;
};

// A document of two Spaces: three objects in the first, one in the second;
// the first Space is current and its three objects are selected.
struct PrunedDocument
{
    // Order matters here: the history is cleared so that a later undo cannot take back the setup,
    // and the listener is added after the selection is made so that its count starts at zero.
    PrunedDocument()
    {
        composition.insertSpace (createDefaultSpace ("Second", juce::Colours::red), -1);
        for (auto* name : { "A", "B", "C" })
            add (composition.getSpace (0), name);
        add (composition.getSpace (1), "Elsewhere");
        undoManager.clearUndoHistory();
        juce::StringArray all;
        for (const auto& object : objects (0))
            all.add (object[TreeKeys::uuid].toString());
        selection.setSelection (all);
        selection.addListener (&listener);
    }

    ~PrunedDocument() { selection.removeListener (&listener); }

    juce::ValueTree objects (int space) { return composition.getSpace (space).getChildWithName (TreeKeys::objects); }

    // Without an undo manager the insertion leaves no trace in the history. A case that wants to
    // undo an addition has to pass one.
    juce::String add (juce::ValueTree space, const char* name, juce::UndoManager* undo = nullptr)
    {
        auto object = createDefaultSpaceObject (name, (int) ObjectType::WaveLooper);
        space.getChildWithName (TreeKeys::objects).appendChild (object, undo);
        return object[TreeKeys::uuid].toString();
    }

    // The names of the selected objects, sorted; "(gone)" for a uuid no Space holds.
    juce::String selectedNames()
    {
        // Searches both Spaces, so an object wrongly left selected in another Space shows up by
        // name and is told apart from a deleted one.
        juce::StringArray names;
        for (const auto& uuid : selection.getSelectedUuids())
        {
            juce::String name ("(gone)");
            for (int space = 0; space < composition.getSpaceCount(); ++space)
                if (auto object = objects (space).getChildWithProperty (TreeKeys::uuid, uuid); object.isValid())
                    name = object[TreeKeys::name].toString();
            names.add (name);
        }
        names.sort (false);
        return names.joinIntoString (",");
    }

    // Declaration order is a rule: the composition is given the undo manager, and the pruner is
    // given the composition and the selection, so each is built after, and destroyed before, what
    // it uses.
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    SelectionManager selection;
    SelectionPruner pruner{ composition, selection };
    SelectionChangeCounter listener;
};

TEST (SelectionPruner, ObjectsThatLeaveTheCurrentSpaceLeaveTheSelectionInOneChange)
{
    struct Case
    {
        const char* label;
        std::function<void (PrunedDocument&)> action;
        const char* expected;
        int expectedCalls;
    };

    // Opens its own transaction so that one undo restores just this object. Index 1 is B because
    // the constructor appends A, B, C.
    const auto removeB = [] (PrunedDocument& d)
    {
        d.undoManager.beginNewTransaction();
        d.objects (0).removeChild (1, &d.undoManager);
    };

    const Case cases[] = {
        { "a removal elsewhere in the document", [] (auto& d) { d.objects (1).removeChild (0, nullptr); }, "A,B,C", 0 },
        { "a delete", removeB, "A,C", 1 },
        { "an undo of a paste of two objects",
          [] (auto& d)
          {
              // Both additions share one transaction, so a single undo removes D and E together
              // and has to be reported as one selection change.
              d.undoManager.beginNewTransaction();
              juce::StringArray pasted;
              pasted.add (d.add (d.composition.getSpace (0), "D", &d.undoManager));
              pasted.add (d.add (d.composition.getSpace (0), "E", &d.undoManager));
              d.selection.addAll (pasted);
              // addAll has notified by now; resetting the count leaves only what the undo causes.
              d.listener.calls = 0;
              d.undoManager.undo();
          },
          "A,B,C", 1 },
        { "a new document copied in",
          [] (auto& d) { d.composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr); }, "", 1 },
        { "a switch to another Space", [] (auto& d) { d.composition.setCurrentSpaceIndex (1); }, "", 1 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        PrunedDocument document;
        tc.action (document);
        // Where no call is expected this condition holds at once. Delivering the pending messages
        // afterwards gives an unwanted or repeated notification the chance to show up.
        ASSERT_TRUE (runUntil ([&] { return document.listener.calls >= tc.expectedCalls; }));
        deliverPendingMessages();
        EXPECT_EQ (document.selectedNames(), tc.expected);
        EXPECT_EQ (document.listener.calls, tc.expectedCalls);
    }

    // Undoing the delete brings the object back, not its selection; what is
    // dropped is dropped at once when asked.
    PrunedDocument document;
    removeB (document);
    // No messages are delivered between the removal and the check, so the result can come only
    // from this direct call.
    document.pruner.pruneNow();
    EXPECT_EQ (document.selectedNames(), "A,C");
    document.undoManager.undo();
    deliverPendingMessages();
    EXPECT_EQ (document.selectedNames(), "A,C");
}
} // namespace
