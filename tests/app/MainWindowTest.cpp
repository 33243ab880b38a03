#include "support/MainComponentFixture.h"

#include "app/MainWindow.h"
#include "canvas/CanvasRenderer.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"

// The main window itself, in this process, on the test display.
namespace
{
struct MainWindowTest : MainComponentFixture
{
    void SetUp() override
    {
        if (!InProcessWindows::prepare())
            GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";

        MainComponent::Services services;
        services.userSettings = settings.get();
        services.sessionDialogs = std::make_unique<ScriptedSessionDialogs> (dialogs);
        services.recordingPresenter = std::make_unique<NotingPresenter> (presented);
        services.midiDevices = std::make_unique<FakeMidiDevices> (midi);
        window = std::make_unique<MainWindow> ("Oskra", nullptr, std::move (services));

        // The window manager frames a new window a moment after it shows, and
        // the minimum size counts that frame: a drag before then would be
        // held to the minimum without it. A user cannot reach the corner
        // sooner either.
        for (auto waited = 0; waited < 5000 && !isFramed(); waited += 20)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    bool isFramed() const
    {
        if (auto* peer = window->getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                return size->getTopAndBottom() > 0 || size->getLeftAndRight() > 0;

        return false;
    }

    juce::ResizableCornerComponent* corner() const
    {
        for (auto* child : window->getChildren())
            if (auto* found = dynamic_cast<juce::ResizableCornerComponent*> (child))
                return found;

        return nullptr;
    }

    // Drags the corner by the distance, as a mouse would.
    void dragCorner (juce::Point<float> by)
    {
        auto* resizer = corner();
        const auto start = resizer->getLocalBounds().getCentre().toFloat();
        const auto at = [&] (juce::Point<float> position, juce::Point<float> down)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, resizer, resizer, now, down,
                                     now, 1, false);
        };

        // Through the component's public handlers, as the mouse calls them.
        juce::Component& target = *resizer;
        target.mouseDown (at (start, start));
        target.mouseDrag (at (start + by, start));
        target.mouseUp (at (start + by, start));
    }

    // A key as the window delivers it: to the component holding the keyboard
    // focus, then up through its parents to the window's command keys.
    bool press (const juce::KeyPress& key) { return window->getPeer()->handleKeyPress (key); }
    void type (const juce::String& text)
    {
        for (auto c : text)
            press (juce::KeyPress ((int) c, {}, c));
    }

    // A left click as the window delivers it, so that the keyboard focus
    // moves (or stays) as a real click leaves it.
    void click (juce::Component& target, juce::Point<float> local)
    {
        auto* peer = window->getPeer();
        const auto at = window->getLocalPoint (&target, local);
        const auto time = juce::Time::currentTimeMillis();
        for (const int buttons : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    MainComponent& main() { return window->getMainComponent(); }

    // The window manager gives the new window the keyboard a moment after it shows.
    bool windowHasKeyboard()
    {
        return runUntil (
            [this]
            {
                auto* peer = window->getPeer();
                if (!peer->isFocused())
                    peer->grabFocus();
                return peer->isFocused();
            });
    }

    // A Wave Looper in the middle of the canvas, selected and shown by the inspector.
    juce::ValueTree addLooper()
    {
        auto looper = createDefaultSpaceObject ("Wave Looper", (int) ObjectType::WaveLooper);
        looper.setProperty (TreeKeys::posX, 0.5, nullptr);
        looper.setProperty (TreeKeys::posY, 0.5, nullptr);
        main().getComposition().getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (looper, nullptr);
        return looper;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F (MainWindowTest, TheBottomRightCornerResizesTheWindowDownToItsMinimum)
{
    auto* resizer = corner();
    ASSERT_NE (resizer, nullptr) << "no corner resizer";

    const auto before = window->getBounds();
    EXPECT_EQ (resizer->getBounds(), juce::Rectangle<int> (before.getWidth() - 18, before.getHeight() - 18, 18, 18));

    // The window grows or shrinks by the drag, its top-left corner staying put.
    dragCorner ({ -200.0f, -100.0f });
    EXPECT_EQ (window->getBounds(), before.withSize (before.getWidth() - 200, before.getHeight() - 100));
    EXPECT_EQ (resizer->getBounds().getBottomRight(), window->getLocalBounds().getBottomRight()); // follows the corner

    // Not below the minimum, frame included.
    dragCorner ({ -5000.0f, -5000.0f });
    juce::BorderSize<int> frame;
    if (auto* peer = window->getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    EXPECT_EQ (window->getWidth() + frame.getLeftAndRight(), MainWindow::minimumWidth);
    EXPECT_EQ (window->getHeight() + frame.getTopAndBottom(), MainWindow::minimumHeight);
}

// Return confirms a rename and ends the edit: the first Ctrl+Z undoes the
// rename in the document, not the typing inside the Name box.
TEST_F (MainWindowTest, AfterARenameWithReturnTheFirstCtrlZUndoesIt)
{
    const auto looper = addLooper();
    main().getSelectionManager().selectOnly (looper[TreeKeys::uuid].toString());
    auto& nameBox = main().getInspector().getContent().nameEditor;
    ASSERT_TRUE (runUntil ([&] { return nameBox.isShowing() && nameBox.getText() == "Wave Looper"; }));

    ASSERT_TRUE (windowHasKeyboard());
    nameBox.grabKeyboardFocus();
    ASSERT_TRUE (nameBox.hasKeyboardFocus (true));
    nameBox.selectAll();
    type ("Kick");
    press (juce::KeyPress (juce::KeyPress::returnKey));
    // The box hands Return on through the message loop.
    ASSERT_TRUE (runUntil ([&] { return looper[TreeKeys::name].toString() == "Kick"; }));

    constexpr auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys (command), 0)));
    EXPECT_EQ (looper[TreeKeys::name].toString(), "Wave Looper");
    EXPECT_TRUE (runUntil ([&] { return nameBox.getText() == "Wave Looper"; })) << nameBox.getText();

    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys (command | juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_EQ (looper[TreeKeys::name].toString(), "Kick");
}

// A click on a section header only folds the section: the keys still go
// where they went before, here to the canvas, where Backspace deletes.
TEST_F (MainWindowTest, AClickOnASectionHeaderLeavesTheKeyboardWhereItWas)
{
    const auto looper = addLooper();
    auto& canvas = main().getCanvas();
    ASSERT_TRUE (windowHasKeyboard());
    // Worked out just before the click: the window manager may have sized
    // the window, and with it the canvas's view, while the test waited.
    const auto onCanvas = canvas.getCamera().planeToScreen (CanvasRenderer::project ({ 0.5f, 0.5f, 0.0f }, canvas.getViewMode()));
    click (canvas, onCanvas);
    ASSERT_TRUE (main().getSelectionManager().isSelected (looper[TreeKeys::uuid].toString()));
    ASSERT_TRUE (canvas.hasKeyboardFocus (true));

    auto& header = main().getInspector().getContent().header (InspectorSection::path);
    const auto middle = header.getLocalBounds().getCentre();
    ASSERT_TRUE (runUntil ([&] { return window->getComponentAt (window->getLocalPoint (&header, middle)) == &header; }))
        << "the PATH header is not in sight";
    const auto wasCollapsed = header.collapsed;
    click (header, middle.toFloat());
    EXPECT_NE (header.collapsed, wasCollapsed) << "the click reached the header";
    EXPECT_TRUE (canvas.hasKeyboardFocus (true));

    press (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (looper[TreeKeys::name].toString(), "Wave Looper");
    EXPECT_FALSE (looper.getParent().isValid()) << "Backspace deleted the looper";
}

// A name typed without Return is what the user sees: saving, quitting,
// closing the window or opening another session takes it as typed, so the
// save holds it and the unsaved-changes question knows of it.
TEST_F (MainWindowTest, TextBeingTypedIsConfirmedBeforeTheSessionIsSavedOrLeft)
{
    auto& sessions = main().getSessionManager();
    auto looper = addLooper();
    const auto folder = temp.getFile().getChildFile ("Typed.kivren");
    bool saved = false;
    sessions.saveSessionTo (folder, [&] (bool ok) { saved = ok; });
    ASSERT_TRUE (saved);
    main().getSelectionManager().selectOnly (looper[TreeKeys::uuid].toString());
    ASSERT_TRUE (windowHasKeyboard());

    const auto typeInto = [&] (juce::TextEditor& editor, const juce::String& text)
    {
        editor.grabKeyboardFocus();
        ASSERT_TRUE (runUntil ([&] { return editor.hasKeyboardFocus (false); })) << "the editor never got the focus";
        editor.selectAll();
        type (text);
        ASSERT_EQ (editor.getText(), text);
    };
    const auto pressCommandKey = [&] (int key)
    { press (juce::KeyPress (key, juce::ModifierKeys (juce::ModifierKeys::commandModifier), 0)); };
    const auto savedText = [&] { return folder.getChildFile ("session.json").loadFileAsString(); };

    auto& nameBox = main().getInspector().getContent().nameEditor;
    ASSERT_TRUE (runUntil ([&] { return nameBox.isShowing(); }));

    // Ctrl+S saves the name being typed.
    typeInto (nameBox, "Typed name");
    pressCommandKey ('s');
    EXPECT_TRUE (savedText().contains ("Typed name"));
    EXPECT_FALSE (sessions.isDirty());
    EXPECT_EQ (window->getName(), MainComponent::makeWindowTitle ("Typed", false));

    // Quitting or closing the window asks about it and shows it unsaved.
    typeInto (nameBox, "Typed before quitting");
    bool mayClose = true;
    window->checkUnsavedChanges ([&] (bool answer) { mayClose = answer; });
    EXPECT_EQ (window->getName(), MainComponent::makeWindowTitle ("Typed", true));
    EXPECT_EQ (dialogs->shown, juce::StringArray ("question"));
    ASSERT_TRUE (dialogs->answerQuestion (SessionDialogs::SaveChoice::cancel));
    EXPECT_FALSE (mayClose);
    EXPECT_EQ (looper[TreeKeys::name].toString(), "Typed before quitting");

    // A Space being renamed is saved with the name typed so far.
    main().getSwitcher().beginRename (0);
    auto* renameBox = main().getSwitcher().getRenameEditor();
    ASSERT_NE (renameBox, nullptr);
    typeInto (*renameBox, "Verse");
    pressCommandKey ('s');
    EXPECT_TRUE (savedText().contains ("\"Verse\""));
    EXPECT_EQ (main().getComposition().getSpace (0)[TreeKeys::name].toString(), "Verse");

    // So is a value typed into a slider's box.
    auto& gain = main().getInspector().getContent().level().gainSlider;
    juce::Label* gainBox = nullptr;
    for (auto* child : gain.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            gainBox = label;
    ASSERT_NE (gainBox, nullptr);
    gainBox->showEditor();
    ASSERT_NE (gainBox->getCurrentTextEditor(), nullptr);
    typeInto (*gainBox->getCurrentTextEditor(), "0.25");
    pressCommandKey ('s');
    EXPECT_NEAR ((double) looper[TreeKeys::gain], 0.25, 1e-6);
    EXPECT_TRUE (savedText().contains ("\"gain\": 0.25")) << savedText();

    // Opening another session first asks about the name being typed.
    dialogs->shown.clear();
    const auto other = temp.getFile().getChildFile ("Other.kivren");
    ASSERT_TRUE (other.createDirectory().wasOk());
    ASSERT_TRUE (other.getChildFile ("session.json").replaceWithText (savedText()));
    typeInto (nameBox, "Typed before opening");
    main().openSessionFromLaunch (other);
    ASSERT_TRUE (runUntil ([&] { return !dialogs->shown.isEmpty(); }));
    EXPECT_EQ (dialogs->shown, juce::StringArray ("question"));
    ASSERT_TRUE (dialogs->answerQuestion (SessionDialogs::SaveChoice::save));
    EXPECT_TRUE (savedText().contains ("Typed before opening"));
    EXPECT_EQ (sessions.getSessionFolder(), other);
}
} // namespace

// Where the window opens, from the display's usable area and the frame the
// desktop puts around it (here a 20 px title bar and 1 px borders). The
// result is the window with its frame.
namespace
{
TEST (MainWindowPlacement, OpensCentredAt1280By720WhereTheDisplayHoldsItAndInsideTheDisplayElsewhere)
{
    const juce::BorderSize<int> frame (20, 1, 1, 1);
    struct Case
    {
        const char* display;
        juce::Rectangle<int> usableArea, expected;
    };
    const Case cases[] = {
        // As centreWithSize (1280, 720) places it, frame added around.
        { "1920 x 1080", { 0, 0, 1920, 1080 }, { 320, 180, 1282, 741 } },
        { "1280 x 800 (the side borders may pass the edge)", { 0, 0, 1280, 800 }, { 0, 40, 1282, 741 } },
        { "a second screen right of the first, under a 28 px panel", { 1920, 28, 1920, 1052 }, { 2240, 194, 1282, 741 } },
        // Too small: as much as it needs of the area, centred.
        { "1024 x 600", { 0, 0, 1024, 600 }, { 0, 0, 1024, 600 } },
        { "1366 x 768 under a 32 px panel", { 0, 32, 1366, 736 }, { 42, 32, 1282, 736 } },
        { "1280 x 760: the centred window would lose its bottom", { 0, 0, 1280, 760 }, { 0, 10, 1280, 741 } },
        { "1200 x 900: too narrow only", { 0, 0, 1200, 900 }, { 0, 80, 1200, 741 } },
        // Smaller than the minimum size: the minimum, its title bar on the display.
        { "600 x 320", { 0, 0, 600, 320 }, { 0, 0, 640, 360 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display);
        const auto placed = MainWindow::initialFrameBounds (c.usableArea, frame);
        EXPECT_EQ (placed, c.expected) << placed.toString();
    }
}
} // namespace
