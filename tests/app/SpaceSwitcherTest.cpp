/*
 * Drives a SpaceSwitcher against a document and an engine and checks that tabs, current Space,
 * undo history and engine stay in step. The fixture listens to the document: a change of current
 * Space comes back through activeSpaceChanged, which logs it and hands the new Space to the
 * engine, so the log shows what was announced and how often. Tab menus are answered by a scripted
 * presenter that holds the callback until a test chooses. settle() delivers the messages through
 * which the tabs may catch up with the document.
 */
#include "app/SpaceSwitcher.h"
#include "support/MessageLoop.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/ShownName.h"
#include "model/TreeKeys.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

namespace
{
void settle() { ASSERT_TRUE (deliverPendingMessages()); }

} // namespace

// A switcher on a document whose Spaces each hold one looper, with the engine
// following the current Space the way the main window makes it follow.
class SpaceSwitcherFixture
    : public ::testing::Test
    , public Composition::Listener
{
public:
    // Answers the tab menu with a choice the test sets, and remembers what it offered.
    struct ScriptedTabMenu : SpaceSwitcher::TabMenuPresenter
    {
        // Returns without an answer, as an asynchronous menu does; the callback waits in pending
        // until choose() runs it, so a test can change the document in between.
        void showTabMenu (juce::Component&, bool deleteEnabled, std::function<void (int)> onChoice) override
        {
            ++shown;
            lastDeleteEnabled = deleteEnabled;
            pending = std::move (onChoice);
        }

        void choose (int choice)
        {
            // Taken out of pending before the call, so that a menu opened from within the callback
            // can store its own. A showTabMenu must come first: calling an empty std::function
            // throws.
            auto callback = std::move (pending);
            callback (choice);
        }

        int shown = 0;
        bool lastDeleteEnabled = false;
        std::function<void (int)> pending;
    };

    SpaceSwitcherFixture()
    {
        harness.composition.getSpace (0).setProperty (TreeKeys::name, "Space 1", nullptr);
        objectOf.push_back (harness.add (harness.makeDcLooper (0.1f, 0.5f)));
        harness.composition.addListener (this);
        harness.start();
        switcher = std::make_unique<SpaceSwitcher> (harness.composition, *harness.engine, &menu);
        switcher->setSize (1280, 36);
    }

    ~SpaceSwitcherFixture() override
    {
        // The switcher goes while the document, engine and menu it refers to still exist, and the
        // listener is removed so that the document cannot call a fixture that is being destroyed.
        switcher.reset();
        harness.composition.removeListener (this);
    }

    void activeSpaceChanged (Composition& c, int index) override
    {
        log.add ("space " + juce::String (index));
        // This is the fixture's link from a change of current Space to the engine, so what
        // engineOn() reports depends on it.
        harness.engine->setCurrentSpace (c.getSpace (index));
    }

    // Adds Spaces through "+" until there are n, each with a looper of its own.
    void growTo (int n)
    {
        // addSpace appends, so the new Space is the last one and gets the looper. With n Spaces or
        // more already there, nothing is added.
        while (harness.composition.getSpaceCount() < n)
        {
            switcher->addSpace();
            auto space = harness.composition.getSpace (harness.composition.getSpaceCount() - 1);
            objectOf.push_back (harness.add (harness.makeDcLooper (0.1f, 0.5f), space));
        }
    }

    juce::StringArray tabNames() const
    {
        juce::StringArray names;
        for (const auto& tab : switcher->getTabs())
            names.add (tab.name);
        return names;
    }

    juce::String currentName() const { return harness.composition.getCurrentSpace()[TreeKeys::name].toString(); }

    // The engine plays exactly the objects of the current Space.
    bool engineOn (const juce::ValueTree& object) const { return harness.engine->hasObject (object[TreeKeys::uuid].toString()); }

    EngineHarness harness;
    ScriptedTabMenu menu;
    std::unique_ptr<SpaceSwitcher> switcher;
    // Loopers in the order of their Spaces, so objectOf[i] belongs to Space i until a Space is
    // removed.
    std::vector<juce::ValueTree> objectOf;
    juce::StringArray log;
};

TEST_F (SpaceSwitcherFixture, AddAndSwitchFollowTheDocumentTheUndoHistoryAndTheEngine)
{
    // triggerClick posts the click as a message, so the Space appears once the messages have been
    // delivered.
    switcher->getAddButton().triggerClick();
    settle();
    ASSERT_EQ (harness.composition.getSpaceCount(), 2);
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1|Space 2");
    EXPECT_EQ (harness.composition.getCurrentSpaceIndex(), 0) << "a new Space does not become current";
    EXPECT_TRUE (log.isEmpty());
    EXPECT_TRUE (harness.undo.canUndo());

    auto second = harness.composition.getSpace (1);
    objectOf.push_back (harness.add (harness.makeDcLooper (0.1f, 0.5f), second));

    // selectSpace tells its listeners before it returns: the log and the engine are checked with
    // no settle() in between.
    switcher->selectSpace (1);
    EXPECT_EQ (log.joinIntoString ("|"), "space 1");
    EXPECT_TRUE (engineOn (objectOf[1]));
    EXPECT_FALSE (engineOn (objectOf[0]));

    switcher->selectSpace (1); // the current tab again: nobody is told
    EXPECT_EQ (log.size(), 1);

    // Undoing the add takes away the current Space: the tabs follow and the
    // engine goes back to the Space that is left.
    harness.undo.undo();
    settle();
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1");
    EXPECT_EQ (harness.composition.getCurrentSpaceIndex(), 0);
    EXPECT_EQ (log.joinIntoString ("|"), "space 1|space 0");
    EXPECT_TRUE (engineOn (objectOf[0]));

    harness.undo.redo();
    settle();
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1|Space 2");

    // "+" on three Spaces names the fourth after the count.
    switcher->addSpace();
    // From two Spaces, the call above makes "Space 3" and this one "Space 4"; the current Space
    // stays at index 0 throughout.
    switcher->addSpace();
    settle();
    EXPECT_EQ (tabNames()[3], "Space 4");
    EXPECT_EQ (harness.composition.getCurrentSpaceIndex(), 0);
}

TEST_F (SpaceSwitcherFixture, DeletingMovesTheCurrentSpaceToTheRightOneAndTellsEveryoneOnce)
{
    struct Case
    {
        int current, deleted;
        int expectedIndex;
        const char* expectedCurrentName;
        const char* expectedLog;
    };

    const Case cases[] = {
        { 2, 0, 1, "Space 3", "space 1" }, // before the current one: the same Space, one place down
        { 2, 2, 1, "Space 2", "space 1" }, // the current one: the one before it
        { 0, 0, 0, "Space 2", "space 0" }, // the current first one: its successor, told all the same
        { 0, 2, 0, "Space 1", "" },        // after the current one: nothing changes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("current " + std::to_string (c.current) + ", deleting " + std::to_string (c.deleted));
        growTo (3);
        settle();
        switcher->selectSpace (c.current);
        // Drops the entry that selecting the Space may have made, leaving just what the deletion
        // causes.
        log.clear();

        switcher->deleteSpace (c.deleted);
        settle();

        EXPECT_EQ (harness.composition.getSpaceCount(), 2);
        EXPECT_EQ (harness.composition.getCurrentSpaceIndex(), c.expectedIndex);
        EXPECT_EQ (currentName(), c.expectedCurrentName);
        EXPECT_EQ (log.joinIntoString ("|"), c.expectedLog);
        EXPECT_EQ (switcher->getTabs().size(), 2u);

        const auto currentObject = harness.composition.getCurrentSpace().getChildWithName (TreeKeys::objects).getChild (0);
        EXPECT_TRUE (engineOn (currentObject)) << "the engine plays the Space that is now current";
        EXPECT_EQ (harness.undo.getUndoDescription(), "Delete Space");

        // Undo brings the deleted Space back at its place; the Space that
        // was current stays current, and the engine stays on it.
        harness.undo.undo();
        settle();
        EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1|Space 2|Space 3");
        // For current 2 and deleted 0, "Space 3" drops to index 1 and goes back to 2 with the
        // undo, so the check is by name and not by index.
        EXPECT_EQ (currentName(), c.expectedCurrentName);
        EXPECT_TRUE (engineOn (currentObject));

        // Back to three clean Spaces for the next case.
        switcher->selectSpace (0);
        // The undo has put "Space 1" back at index 0, so removing index 1 until one Space is left
        // keeps it. growTo (3) then names its Spaces by count and gives "Space 2" and "Space 3"
        // again.
        while (harness.composition.getSpaceCount() > 1)
            harness.composition.removeSpace (1);
        objectOf.resize (1);
        harness.undo.clearUndoHistory();
        settle();
    }
}

TEST_F (SpaceSwitcherFixture, TheLastSpaceCannotBeDeletedAndTheMenuSaysSo)
{
    switcher->showTabMenu (0);
    ASSERT_EQ (menu.shown, 1);
    EXPECT_FALSE (menu.lastDeleteEnabled);
    // The disabled menu entry is not relied on alone: the choice is sent anyway and deleteSpace is
    // called directly, and neither may remove the last Space or leave an undo step.
    menu.choose (SpaceSwitcher::TabMenuPresenter::remove);
    switcher->deleteSpace (0);
    EXPECT_EQ (harness.composition.getSpaceCount(), 1);
    EXPECT_FALSE (harness.undo.canUndo());

    growTo (2);
    switcher->showTabMenu (1);
    EXPECT_TRUE (menu.lastDeleteEnabled);
    menu.choose (SpaceSwitcher::TabMenuPresenter::duplicate);
    EXPECT_EQ (harness.composition.getSpace (2)[TreeKeys::name].toString(), "Space 2 (Copy)");

    // A choice that arrives after the list has changed acts on the Space it was made for.
    switcher->showTabMenu (2);
    // The menu was opened for the copy at index 2. Removing index 0 moves the copy to index 1, so
    // an index kept from the opening would point past the end; the deletion must find the Space
    // itself, leaving "Space 2" alone in the list.
    harness.composition.removeSpace (0);
    menu.choose (SpaceSwitcher::TabMenuPresenter::remove);
    settle();
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 2");
}

TEST_F (SpaceSwitcherFixture, DuplicateGivesFreshIdentitiesAndPointsTheCopysLinksAtItself)
{
    auto space = harness.composition.getSpace (0);
    auto looper = objectOf[0];
    auto path = harness.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.2f, 0.2f, 0.2f));
    // One object linked to another by uuid gives the duplicate a link that must be moved over to
    // the copied path.
    looper.setProperty (TreeKeys::linkedPathUUID, path[TreeKeys::uuid], nullptr);
    auto objectEffect = EngineHarness::addEffect (looper, (int) EffectType::Delay);
    auto spaceEffect = EngineHarness::addEffect (space, (int) EffectType::Delay);
    const auto objectSlot = objectEffect[TreeKeys::fxSlotUuid].toString();
    const auto spaceSlot = spaceEffect[TreeKeys::fxSlotUuid].toString();
    // Effect parameters are addressed as the slot's id, a colon and the parameter name. The lines
    // from here on put such addresses into an object's LFO, an axis binding and the Space's own
    // LFO; a copy that missed one would go on pointing at the original's slot.
    EngineHarness::addLfo (looper, objectSlot + ":delayTime", 1.0f, 0.5f);
    juce::ValueTree binding (TreeKeys::axisBinding);
    binding.setProperty (TreeKeys::bindParam, objectSlot + ":feedback", nullptr);
    binding.setProperty (TreeKeys::bindAxis, 1, nullptr);
    looper.appendChild (binding, nullptr);
    EngineHarness::addLfo (space, spaceSlot + ":mix", 1.0f, 0.5f);
    // A target in another Space's slot is not the copy's to change.
    EngineHarness::addLfo (looper, "elsewhere:mix", 1.0f, 0.5f);

    switcher->duplicateSpace (0);
    settle();

    ASSERT_EQ (harness.composition.getSpaceCount(), 2);
    EXPECT_EQ (harness.composition.getCurrentSpaceIndex(), 0);
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1|Space 1 (Copy)");
    EXPECT_EQ (harness.undo.getUndoDescription(), "Duplicate Space");

    auto copy = harness.composition.getSpace (1);
    auto copyObjects = copy.getChildWithName (TreeKeys::objects);
    auto copyLooper = copyObjects.getChild (0);
    auto copyPath = copyObjects.getChild (1);
    auto copyObjectEffect = copyLooper.getChildWithName (TreeKeys::fxChain).getChild (0);
    auto copySpaceEffect = copy.getChildWithName (TreeKeys::fxChain).getChild (0);
    const auto newObjectSlot = copyObjectEffect[TreeKeys::fxSlotUuid].toString();
    const auto newSpaceSlot = copySpaceEffect[TreeKeys::fxSlotUuid].toString();

    // Every identity is new...
    EXPECT_NE (copyLooper[TreeKeys::uuid], looper[TreeKeys::uuid]);
    EXPECT_NE (copyPath[TreeKeys::uuid], path[TreeKeys::uuid]);
    EXPECT_NE (newObjectSlot, objectSlot);
    EXPECT_NE (newSpaceSlot, spaceSlot);
    // An empty id would also differ from the original's, so the inequality checks above need this
    // one.
    EXPECT_TRUE (newObjectSlot.isNotEmpty() && newSpaceSlot.isNotEmpty());

    // ...and every link inside the copy names the copy's own objects and slots.
    EXPECT_EQ (copyLooper[TreeKeys::linkedPathUUID], copyPath[TreeKeys::uuid]);
    // LFOs and axis bindings keep their target under different keys, so both are gathered into one
    // list, whose order does not matter.
    juce::StringArray targets;
    for (const auto& child : copyLooper)
        if (child.hasType (TreeKeys::lfo))
            targets.add (child[TreeKeys::lfoTarget].toString());
        else if (child.hasType (TreeKeys::axisBinding))
            targets.add (child[TreeKeys::bindParam].toString());
    EXPECT_TRUE (targets.contains (newObjectSlot + ":delayTime"));
    EXPECT_TRUE (targets.contains (newObjectSlot + ":feedback"));
    EXPECT_TRUE (targets.contains ("elsewhere:mix"));
    EXPECT_TRUE (targets.contains ("spatialPan")) << "object parameter targets stay as they are";
    EXPECT_EQ (copy.getChildWithName (TreeKeys::lfo)[TreeKeys::lfoTarget].toString(), newSpaceSlot + ":mix");

    // The original is untouched.
    EXPECT_EQ (looper[TreeKeys::linkedPathUUID], path[TreeKeys::uuid]);
    EXPECT_EQ (objectEffect[TreeKeys::fxSlotUuid].toString(), objectSlot);

    harness.undo.undo();
    settle();
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1");
}

TEST_F (SpaceSwitcherFixture, RenameInPlaceTrimsKeepsOnBlankOrEscapeAndSurvivesItsOwnCallback)
{
    growTo (2);
    settle();
    harness.undo.clearUndoHistory();

    struct Case
    {
        const char* typed;
        bool escape;
        const char* expectedName;
    };

    const Case cases[] = {
        { "  Chorus Hall  ", false, "Chorus Hall" },
        { "   ", false, "Chorus Hall" },
        { "Never stored", true, "Chorus Hall" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        switcher->beginRename (1);
        auto* editor = switcher->getRenameEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (switcher->getRenamingIndex(), 1);
        EXPECT_EQ (editor->getBounds(), switcher->getTabs()[1].bounds.getIntersection (switcher->getStrip()));
        editor->setText (c.typed);

        // The editor's own key callbacks end the rename; it must live until they return.
        if (c.escape)
            editor->onEscapeKey();
        else
            editor->onReturnKey();

        // The rename is over as soon as the callback returns, before any message is delivered; the
        // stored name and the tab are read after settle().
        EXPECT_EQ (switcher->getRenamingIndex(), -1);
        EXPECT_EQ (switcher->getRenameEditor(), nullptr);
        settle();
        EXPECT_EQ (harness.composition.getSpace (1)[TreeKeys::name].toString(), c.expectedName);
        EXPECT_EQ (tabNames()[1], c.expectedName);
    }

    EXPECT_EQ (harness.undo.getUndoDescription(), "Rename Space");
    // One undo leads straight back to "Space 2", which shows that the blank and the escaped rename
    // recorded no step of their own.
    harness.undo.undo();
    settle();
    EXPECT_EQ (tabNames()[1], "Space 2") << "the tab follows the undo";

    // A rename left open on a Space that an undo takes away is closed.
    switcher->beginRename (1);
    harness.undo.clearUndoHistory();
    harness.composition.removeSpace (1);
    settle();
    EXPECT_EQ (switcher->getRenamingIndex(), -1);
    EXPECT_EQ (tabNames().joinIntoString ("|"), "Space 1");
}

// A Space named with a million characters: its tab and its rename box show
// the name cut, and a rename ended without an edit keeps the name whole.
TEST_F (SpaceSwitcherFixture, AVeryLongSpaceNameIsShownCutAndKeptUntilEdited)
{
    growTo (2);
    const auto longName = juce::String::repeatedString ("Hall", 250'000);
    harness.composition.getSpace (1).setProperty (TreeKeys::name, longName, nullptr);
    settle();
    harness.undo.clearUndoHistory();

    EXPECT_LE (tabNames()[1].length(), ShownName::maxCharacters);
    EXPECT_TRUE (tabNames()[1].startsWith ("HallHall"));

    switcher->beginRename (1);
    ASSERT_NE (switcher->getRenameEditor(), nullptr);
    EXPECT_LE (switcher->getRenameEditor()->getText().length(), ShownName::maxCharacters);
    // The editor holds the shortened text, so a plain comparison with the stored name would see a
    // change and write the cut version; Return on unedited text must store nothing.
    switcher->getRenameEditor()->onReturnKey();
    settle();
    EXPECT_EQ (harness.composition.getSpace (1)[TreeKeys::name].toString(), longName);
    EXPECT_FALSE (harness.undo.canUndo()) << "an unchanged name was written";

    switcher->beginRename (1);
    switcher->getRenameEditor()->setText ("Hall");
    switcher->getRenameEditor()->onReturnKey();
    settle();
    EXPECT_EQ (harness.composition.getSpace (1)[TreeKeys::name].toString(), "Hall");
}

TEST_F (SpaceSwitcherFixture, CrossfadeSliderStartsFromTheEngineAndDrivesIt)
{
    auto& slider = switcher->getCrossfadeSlider();
    // Nothing in the fixture sets a crossfade time, so this is the value the switcher took from
    // the engine when it was built.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);
    EXPECT_EQ (switcher->getCrossfadeLabel().getText(), "XFade:");

    slider.setValue (2.5);
    settle();
    EXPECT_FLOAT_EQ (harness.engine->getCrossfadeTime(), 2.5f);

    slider.setValue (25.0); // typed past the range
    settle();
    // The slider itself stops at its upper limit of 10.0, and the engine receives the limited
    // value, not 25.0.
    EXPECT_DOUBLE_EQ (slider.getValue(), 10.0);
    EXPECT_FLOAT_EQ (harness.engine->getCrossfadeTime(), 10.0f);

    harness.engine->setCrossfadeTime (1.2f);
    SpaceSwitcher another (harness.composition, *harness.engine, &menu);
    EXPECT_NEAR (another.getCrossfadeSlider().getValue(), 1.2, 1.0e-6);
}

TEST_F (SpaceSwitcherFixture, LayoutKeepsEveryControlReachable)
{
    struct Case
    {
        int width, reserve;
        int right, add, label, slider, sliderWidth, stripRight;
    };

    // With a reserve of 280, "+" starts at 1280 - 280 = 1000 and the right scroll button 22 pixels
    // before it, at 978; the strip ends 2 before that. The label follows at 1000 + 30 + 4 = 1034,
    // and the slider runs from 1079 to 1276, 4 short of the edge. A reserve of 0 is raised to 200,
    // giving 1080. At a width of 150 that would put "+" at -50, so it is held at 0; the strip then
    // has no width, as its right edge is held at its left one, 24.
    const Case cases[] = {
        { 1280, 280, 978, 1000, 1034, 1079, 197, 976 },
        { 1280, 0, 1058, 1080, 1114, 1159, 117, 1056 }, // inspector hidden: the least reserve
        { 150, 0, -22, 0, 34, 79, 67, 24 },             // narrower than the reserve: the controls start at the left edge
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " wide, reserve " + std::to_string (c.reserve));
        switcher->setRightReserve (c.reserve);
        switcher->setSize (c.width, 36);
        EXPECT_EQ (switcher->getScrollRightButton().getX(), c.right);
        EXPECT_EQ (switcher->getAddButton().getBounds(), juce::Rectangle<int> (c.add, 2, 30, 32));
        EXPECT_EQ (switcher->getCrossfadeLabel().getX(), c.label);
        EXPECT_EQ (switcher->getCrossfadeSlider().getX(), c.slider);
        EXPECT_EQ (switcher->getCrossfadeSlider().getWidth(), c.sliderWidth);
        EXPECT_EQ (switcher->getStrip().getX(), 24);
        EXPECT_EQ (switcher->getStrip().getRight(), c.stripRight);
        EXPECT_LE (switcher->getAddButton().getRight(), c.width);
    }
}

TEST_F (SpaceSwitcherFixture, TabsFitTheirNamesScrollIntoViewAndAnswerHits)
{
    harness.composition.getSpace (0).setProperty (TreeKeys::name, "A", nullptr);
    growTo (12);
    harness.composition.getSpace (1).setProperty (TreeKeys::name, juce::String::repeatedString ("Long ", 20), nullptr);
    settle();

    // A reference to the switcher's own list, so the bounds read after a later scroll are the new
    // ones.
    const auto& tabs = switcher->getTabs();
    ASSERT_EQ (tabs.size(), 12u);
    EXPECT_EQ (tabs[0].width, 60);
    EXPECT_EQ (tabs[1].width, 140);

    // 500 pixels show only some of the tabs.
    switcher->setSize (500 + SpaceSwitcher::defaultRightReserve, 36);
    EXPECT_EQ (switcher->getScroll(), 0);
    EXPECT_FALSE (switcher->getScrollLeftButton().isEnabled());
    EXPECT_TRUE (switcher->getScrollRightButton().isEnabled());

    const auto strip = switcher->getStrip();
    EXPECT_EQ (switcher->tabIndexAt (tabs[1].bounds.getCentre()), 1);
    // getRight() lies one past the tab's last pixel, so adding 1 lands in the gap between two
    // tabs.
    EXPECT_EQ (switcher->tabIndexAt ({ tabs[0].bounds.getRight() + 1, strip.getCentreY() }), -1) << "the gap";
    EXPECT_EQ (switcher->tabIndexAt ({ 5, strip.getCentreY() }), -1) << "outside the strip";

    switcher->scrollToTab (11);
    // Scrolling brings the last tab flush with the right edge of the strip, where ">" has nothing
    // left to show.
    EXPECT_EQ (tabs[11].bounds.getRight(), strip.getRight());
    EXPECT_TRUE (switcher->getScrollLeftButton().isEnabled());
    EXPECT_FALSE (switcher->getScrollRightButton().isEnabled());

    // "<" steps back to the start of a tab.
    switcher->scrollLeft();
    const auto afterLeft = switcher->getScroll();
    // Which tab the step lands on depends on the measured widths, so the start of any of them is
    // accepted.
    bool onATabStart = false;
    for (const auto& tab : tabs)
        onATabStart = onATabStart || tab.bounds.getX() == strip.getX();
    EXPECT_TRUE (onATabStart);
    switcher->scrollRight();
    EXPECT_GT (switcher->getScroll(), afterLeft);

    // "+" scrolls the new tab into view.
    switcher->scrollToTab (0);
    switcher->addSpace();
    // The position is read with no settle() before it: addSpace must have updated the tabs and
    // scrolled by the time it returns.
    EXPECT_EQ (switcher->getTabs().back().bounds.getRight(), strip.getRight());
}

TEST_F (SpaceSwitcherFixture, PaintsTheCurrentTabWithItsBar)
{
    growTo (3);
    switcher->selectSpace (1);
    const auto image = switcher->createComponentSnapshot (switcher->getLocalBounds());
    const auto& current = switcher->getTabs()[1];
    const auto& other = switcher->getTabs()[2];

    // getBottom() is one past the tab, so this reads the last pixel row, where the current tab
    // shows the bar's colour and another tab a plain dark grey.
    EXPECT_EQ (image.getPixelAt (current.bounds.getCentreX(), current.bounds.getBottom() - 1).getARGB(), 0xff5599ddu);
    EXPECT_EQ (image.getPixelAt (other.bounds.getCentreX(), other.bounds.getBottom() - 1).getARGB(), 0xff2a2a2au);
}
