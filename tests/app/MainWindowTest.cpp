#include "support/MainComponentFixture.h"

#include "app/MainWindow.h"
#include "support/InProcessWindows.h"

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
} // namespace
