/*
 * Runs a selection manager through its public calls and checks three things: how often listeners
 * are told, which uuids stay selected and what happens to the selected path point. The first test
 * is a table in which a setup step brings a fresh manager into a known state, a listener is then
 * attached, and one action is judged by the calls it caused. The later tests cover the primary
 * object, the moment at which listeners are called and the rubber band rectangle, whose state is
 * separate from the selection. Path points are plain indices, with -1 for none.
 */
#include "model/SelectionManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Counts calls instead of keeping a flag, so an action that notifies twice for one change fails
// just as one that stays silent does.
struct CountingListener : SelectionManager::Listener
{
    void selectionChanged() override { ++calls; }
    int calls = 0;
};

// The ids differ in their second character, so they sort as a, b, c. The expected lists and the
// choice of the primary object both rely on that order.
const juce::String a = "0a000000000000000000000000000000";
const juce::String b = "0b000000000000000000000000000000";
const juce::String c = "0c000000000000000000000000000000";

// Keeps the manager's own order and does not sort, so comparing the result checks the order as
// well: setting { c, a, c } has to read back as { a, c }.
juce::StringArray selectedList (const SelectionManager& s)
{
    juce::StringArray list;
    for (const auto& uuid : s.getSelectedUuids())
        list.add (uuid);
    return list;
}
} // namespace

TEST (SelectionManager, NotifiesExactlyWhenItShould)
{
    struct Case
    {
        const char* label;
        std::function<void (SelectionManager&)> setUp;
        std::function<void (SelectionManager&)> action;
        int expectedCalls;
        juce::StringArray expectedSelection;
        int expectedPathPoint;
    };

    // The point has to be set last, because selectOnly drops a selected point, as the first case
    // below shows.
    const auto withPoint = [] (SelectionManager& s)
    {
        s.selectOnly (b);
        s.setSelectedPathPoint (2);
    };
    const auto nothing = [] (SelectionManager&) {};

    // Replacing calls (selectOnly, toggle, setSelection) notify and drop the point even when the
    // set of objects stays the same. The calls that add or remove given uuids stay silent when
    // nothing changes. They also keep the point, with one exception in the table: deselectAll of
    // the primary while another object remains selected.
    const Case cases[] = {
        { "selectOnly the only selected object", withPoint, [] (auto& s) { s.selectOnly (b); }, 1, { b }, -1 },
        { "toggle adds and drops the point", withPoint, [] (auto& s) { s.toggle (a); }, 1, { a, b }, -1 },
        { "toggle removes", withPoint, [] (auto& s) { s.toggle (b); }, 1, {}, -1 },
        { "deselect a selected object keeps the point", withPoint, [] (auto& s) { s.deselect (b); }, 1, {}, 2 },
        { "deselect an unselected object", withPoint, [] (auto& s) { s.deselect (c); }, 0, { b }, 2 },
        { "deselectAll of unselected objects",
          withPoint,
          [] (auto& s) {
              s.deselectAll ({ a, c });
          },
          0,
          { b },
          2 },
        { "deselectAll keeps the point of a primary that stays",
          [] (auto& s)
          {
              // b sorts before c and is the primary, so removing c leaves the object that point 2
              // belongs to.
              s.setSelection ({ b, c });
              s.setSelectedPathPoint (2);
          },
          [] (auto& s) {
              s.deselectAll ({ c, a });
          },
          1,
          { b },
          2 },
        { "deselectAll of the primary drops its point",
          [] (auto& s)
          {
              // Removing b makes c the primary. Keeping index 2 would silently make it a point of
              // c, so -1 is expected.
              s.setSelection ({ b, c });
              s.setSelectedPathPoint (2);
          },
          [] (auto& s) { s.deselectAll ({ b }); },
          1,
          { c },
          -1 },
        { "addAll with nothing new",
          withPoint,
          [] (auto& s) {
              s.addAll ({ b, b });
          },
          0,
          { b },
          2 },
        { "addAll with one new keeps the point",
          withPoint,
          [] (auto& s) {
              s.addAll ({ b, c });
          },
          1,
          { b, c },
          2 },
        { "setSelection to the same set", withPoint, [] (auto& s) { s.setSelection ({ b }); }, 1, { b }, -1 },
        { "setSelection collapses repeats",
          nothing,
          [] (auto& s) {
              s.setSelection ({ c, a, c });
          },
          1,
          { a, c },
          -1 },
        { "clear with nothing selected", nothing, [] (auto& s) { s.clear(); }, 0, {}, -1 },
        { "clear with only a point", [] (auto& s) { s.setSelectedPathPoint (0); }, [] (auto& s) { s.clear(); }, 1, {}, -1 },
        { "clear with objects", withPoint, [] (auto& s) { s.clear(); }, 1, {}, -1 },
        { "same path point twice",
          withPoint,
          [] (auto& s)
          {
              // Setting the value that is already selected still notifies, so two calls are
              // expected although the point is 2 throughout.
              s.setSelectedPathPoint (2);
              s.setSelectedPathPoint (2);
          },
          2,
          { b },
          2 },
        { "clear a point that is not there", nothing, [] (auto& s) { s.clearSelectedPathPoint(); }, 0, {}, -1 },
        { "clear a selected point", withPoint, [] (auto& s) { s.clearSelectedPathPoint(); }, 1, { b }, -1 },
        { "rubber band",
          nothing,
          [] (auto& s)
          {
              // Dragging a band changes no selected uuid by itself, so selection listeners hear
              // nothing from its start to its end.
              s.beginRubberBand ({ 1, 1 });
              s.updateRubberBand ({ 5, 5 });
              s.endRubberBand();
          },
          0,
          {},
          -1 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.label);
        SelectionManager selection;
        tc.setUp (selection);
        CountingListener listener;
        // Attached only after setUp, so the calls made while preparing the state are not counted.
        selection.addListener (&listener);

        tc.action (selection);
        EXPECT_EQ (listener.calls, tc.expectedCalls);
        EXPECT_EQ (selectedList (selection), tc.expectedSelection);
        EXPECT_EQ (selection.getSelectedPathPoint(), tc.expectedPathPoint);
        // The listener is declared after the manager and is destroyed first, so it has to be
        // detached while both still exist.
        selection.removeListener (&listener);
    }
}

TEST (SelectionManager, ThePrimaryObjectIsTheSmallestUuidNotTheFirstSelected)
{
    SelectionManager selection;
    EXPECT_EQ (selection.getPrimary(), juce::String());

    selection.selectOnly (b);
    EXPECT_EQ (selection.getPrimary(), b);

    selection.toggle (c);
    EXPECT_EQ (selection.getPrimary(), b);

    // a is selected last but sorts first, so it takes over as primary from b. Deselecting it below
    // hands the role back to b, not to c.
    selection.toggle (a);
    EXPECT_EQ (selection.getPrimary(), a);
    EXPECT_TRUE (selection.isSelected (c));

    selection.deselect (a);
    EXPECT_EQ (selection.getPrimary(), b);
    EXPECT_FALSE (selection.isSelected (a));
}

TEST (SelectionManager, ListenersSeeTheNewStateWhenCalled)
{
    // Reads the manager from inside the callback. If listeners were told before the new set was
    // stored, the recorded primary would be the empty string.
    struct Reader : SelectionManager::Listener
    {
        explicit Reader (SelectionManager& s)
            : selection (s)
        {
        }
        void selectionChanged() override { primaryWhenCalled = selection.getPrimary(); }
        SelectionManager& selection;
        juce::String primaryWhenCalled;
    };

    SelectionManager selection;
    Reader reader (selection);
    selection.addListener (&reader);
    selection.setSelection ({ c, a });
    EXPECT_EQ (reader.primaryWhenCalled, a);
    selection.removeListener (&reader);
}

TEST (SelectionManager, RubberBandRectangleIsPositiveInEveryDirection)
{
    struct Case
    {
        juce::Point<float> start, end;
        juce::Rectangle<float> expected;
    };

    // Rectangles are x, y, width, height. Dragging from (30, 50) to (10, 20) gives the smaller
    // coordinates 10 and 20 as the corner, and 30 - 10 = 20 by 50 - 20 = 30 as the size.
    const Case cases[] = {
        { { 10, 20 }, { 30, 50 }, { 10, 20, 20, 30 } }, // down and right
        { { 30, 50 }, { 10, 20 }, { 10, 20, 20, 30 } }, // up and left: the corner is the end point
        { { 30, 20 }, { 10, 50 }, { 10, 20, 20, 30 } }, // down and left
        { { 5, 5 }, { 5, 5 }, { 5, 5, 0, 0 } },         // a click
    };

    for (const auto& tc : cases)
    {
        SelectionManager selection;
        selection.beginRubberBand (tc.start);
        EXPECT_TRUE (selection.isRubberBandActive());
        // Before the first update the band already has a place, the start point, with zero width
        // and height.
        EXPECT_EQ (selection.getRubberBandRect(), juce::Rectangle<float> (tc.start.x, tc.start.y, 0, 0));
        selection.updateRubberBand (tc.end);
        EXPECT_EQ (selection.getRubberBandRect(), tc.expected);
        selection.endRubberBand();
        EXPECT_FALSE (selection.isRubberBandActive());
    }
}
