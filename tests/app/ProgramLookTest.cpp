#include "app/KivrenLookAndFeel.h"
#include "app/ProgramDialog.h"
#include "support/InProcessWindows.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// The program's look where the framework draws: value boxes of sliders, alert
// boxes, the file chooser and the dialogs' title bars, as chosen pixels of
// their drawings.
namespace
{
juce::Image draw (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The smallest rectangle holding every pixel of the area that passes the test.
template <typename Test>
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, juce::Rectangle<int> area, Test passes)
{
    juce::Rectangle<int> found;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (passes (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }
    return found;
}

template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// A value with its unit ("120 BPM", "10.0 Hz") beside bare numbers ("8",
// "0.500"): each is drawn at the label font's full width, none squeezed into
// a box too narrow for it.
TEST (ValueBoxes, AValueWithItsUnitIsDrawnAsWideAsABareNumberOfTheSameFont)
{
    KivrenLookAndFeel look;
    struct Case
    {
        const char* suffix;
        double minimum, maximum, step, value;
        const char* shown;
    };
    const Case cases[] = {
        { "", 1.0, 16.0, 1.0, 8.0, "8" },
        { "", 0.0, 1.0, 0.001, 0.5, "0.500" },
        { " BPM", 20.0, 999.0, 1.0, 120.0, "120 BPM" },
        { " Hz", 0.1, 100.0, 0.1, 10.0, "10.0 Hz" },
        { " ms", 1.0, 500.0, 1.0, 50.0, "50 ms" },
    };

    const juce::Font font (KivrenLookAndFeel::labelFontHeight);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // As the inspector sets up its rows.
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        slider.setLookAndFeel (&look);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
        slider.setTextValueSuffix (c.suffix);
        slider.setRange (c.minimum, c.maximum, c.step);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setSize (190, 24);
        ASSERT_EQ (slider.getTextFromValue (slider.getValue()), c.shown);

        const auto image = draw (slider);
        const auto text = boundsOfPixels (image, { 110, 0, 80, 24 },
                                          [] (juce::Colour p) { return p.getAlpha() > 128 && p.getBrightness() > 0.6f; });
        slider.setLookAndFeel (nullptr);

        EXPECT_NEAR ((float) text.getWidth(), font.getStringWidthFloat (c.shown), 3.0f) << text.toString();
        EXPECT_GE (text.getX(), 110) << "the text runs into the track";
    }
}

// Opened for real on the test display, with the program's look installed as
// the application does.
struct DialogLook : ::testing::Test
{
    void SetUp() override
    {
        if (!InProcessWindows::prepare())
            GTEST_SKIP() << "needs the test display (scripts/with-display.sh)";
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    void TearDown() override
    {
        if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
        {
            modal->cancelAllModalComponents();
            runUntil ([modal] { return modal->getNumModalComponents() == 0; });
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    template <typename Window>
    Window* frontModal()
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        return modal->getNumModalComponents() > 0 ? dynamic_cast<Window*> (modal->getModalComponent (0)) : nullptr;
    }

    KivrenLookAndFeel look;
};

// An alert box is the program's grey, not the framework's blue-grey, and its
// sign lies whole inside the box, in the accent of its kind.
TEST_F (DialogLook, AlertBoxesAreGreyWithTheirSignWholeInsideTheBox)
{
    struct Case
    {
        juce::MessageBoxIconType icon;
        juce::uint32 accent;
    };
    for (const auto& c : { Case{ juce::MessageBoxIconType::WarningIcon, KivrenLookAndFeel::orangeAccent },
                           Case{ juce::MessageBoxIconType::InfoIcon, KivrenLookAndFeel::blueAccent },
                           Case{ juce::MessageBoxIconType::QuestionIcon, KivrenLookAndFeel::blueAccent } })
    {
        SCOPED_TRACE ((int) c.icon);
        std::unique_ptr<juce::AlertWindow> box (look.createAlertWindow (
            "Save Session?", "The current session has unsaved changes.", "Save", "Don't Save", "Cancel", c.icon, 3, nullptr));
        const auto image = draw (*box);
        const auto sign =
            boundsOfPixels (image, image.getBounds(), [&] (juce::Colour p) { return isNear (p, juce::Colour (c.accent), 6); });

        EXPECT_EQ (image.getPixelAt (image.getWidth() - 12, 12), juce::Colour (KivrenLookAndFeel::fieldBackground));
        ASSERT_FALSE (sign.isEmpty());
        EXPECT_TRUE (image.getBounds().reduced (4).contains (sign)) << sign.toString() << " in " << image.getBounds().toString();
        EXPECT_NEAR (sign.getWidth(), KivrenLookAndFeel::alertIconSize, 4) << sign.toString();
        EXPECT_NEAR (sign.getHeight(), KivrenLookAndFeel::alertIconSize, 4) << sign.toString();
    }
}

// A box is painted the moment it is shown, before the window manager is
// heard from, so that it opens where it was placed (an answer of the window
// manager while it takes the box in would otherwise move it to the corner).
TEST_F (DialogLook, BoxesAndDialogsArePaintedTheMomentTheyAreShown)
{
    struct CountingLook final : KivrenLookAndFeel
    {
        void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& area,
                           juce::TextLayout& layout) override
        {
            ++paints;
            KivrenLookAndFeel::drawAlertBox (g, alert, area, layout);
        }
        int paints = 0;
    };
    CountingLook counting;
    juce::LookAndFeel::setDefaultLookAndFeel (&counting);

    auto* box = counting.createAlertWindow ("Save Session?", "Unsaved changes.", "Save", "Don't Save", "Cancel",
                                            juce::MessageBoxIconType::InfoIcon, 3, nullptr);
    box->enterModalState (true, nullptr, true);
    EXPECT_GT (counting.paints, 0) << "not painted when shown";

    struct Content final : juce::Component
    {
        Content() { setSize (200, 100); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };
    auto content = std::make_unique<Content>();
    auto* shown = content.get();
    ProgramDialog::launch ("Settings", std::move (content), juce::Colour (KivrenLookAndFeel::windowBackground));
    EXPECT_GT (shown->paints, 0) << "not painted when shown";

    TearDown();
}

// The program's dialogs draw their own title bar with a close button only: a
// fixed-size dialog offers neither to minimise nor to maximise.
TEST_F (DialogLook, DialogsHaveACloseButtonAndNothingToMinimiseOrMaximise)
{
    auto content = std::make_unique<juce::Component>();
    content->setSize (300, 120);
    ProgramDialog::launch ("Preferences", std::move (content), juce::Colour (KivrenLookAndFeel::windowBackground));
    auto* dialog = frontModal<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getPeer(), nullptr);

    const auto flags = dialog->getPeer()->getStyleFlags();
    EXPECT_EQ (flags & juce::ComponentPeer::windowHasTitleBar, 0) << "the desktop would add its own buttons";
    EXPECT_EQ (flags & (juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton), 0);
    EXPECT_EQ (dialog->getMinimiseButton(), nullptr);
    EXPECT_EQ (dialog->getMaximiseButton(), nullptr);
    ASSERT_NE (dialog->getCloseButton(), nullptr);

    // The close cross, grey as text-only buttons are, at the right of the title bar.
    const auto image = draw (*dialog);
    const auto closeArea = dialog->getCloseButton()->getBounds();
    const auto cross = boundsOfPixels (
        image, closeArea, [] (juce::Colour p) { return isNear (p, juce::Colour (KivrenLookAndFeel::secondaryText), 12); });
    EXPECT_FALSE (cross.isEmpty());
    EXPECT_GT (closeArea.getX(), image.getWidth() / 2);
}

// The real (non-native) file chooser: grey, and a file's size and date as
// readable as the program's secondary text, where the framework draws them
// in dark grey.
TEST_F (DialogLook, TheFileChooserIsGreyAndItsSizesAndDatesAreReadable)
{
    TempFolder temp;
    for (const auto* name : { "kick.wav", "snare.wav" })
        ASSERT_TRUE ((temp / name).replaceWithText (juce::String::repeatedString ("x", 5000)));

    juce::FileChooser chooser ("Select an audio file...", temp.getFile(), "*.wav", false);
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [] (const juce::FileChooser&) {});
    juce::FileChooserDialogBox* dialog = nullptr;
    juce::ListBox* list = nullptr;
    ASSERT_TRUE (runUntil (
        [&]
        {
            dialog = frontModal<juce::FileChooserDialogBox>();
            auto* browser = dialog != nullptr ? findChild<juce::FileBrowserComponent> (*dialog) : nullptr;
            list = browser != nullptr ? dynamic_cast<juce::ListBox*> (browser->getDisplayComponent()) : nullptr;
            return list != nullptr && list->getModel() != nullptr && list->getModel()->getNumRows() == 2;
        }));

    const auto image = draw (*dialog);
    EXPECT_EQ (image.getPixelAt (4, dialog->getHeight() / 2), juce::Colour (KivrenLookAndFeel::fieldBackground))
        << "the chooser's own background";

    // The first file's row: its size in the size column.
    const auto rowArea = dialog->getLocalArea (list, list->getRowPosition (0, true));
    const auto sizeColumn = rowArea.withTrimmedLeft (juce::roundToInt ((float) rowArea.getWidth() * 0.7f))
                                .withWidth (juce::roundToInt ((float) rowArea.getWidth() * 0.1f));
    float brightest = 0.0f;
    for (int y = sizeColumn.getY(); y < sizeColumn.getBottom(); ++y)
        for (int x = sizeColumn.getX(); x < sizeColumn.getRight(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
    EXPECT_GE (brightest, juce::Colour (KivrenLookAndFeel::secondaryText).getBrightness() - 0.02f)
        << "no size drawn, or too dim, in " << sizeColumn.toString();
}
} // namespace
