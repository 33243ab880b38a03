/*
 * Draws the tool strip and its six buttons, and turns clicks into new objects, the audio settings
 * dialog or a request to toggle the inspector. The icons are built as filled vector paths centred
 * near (12, 12) and handed to the buttons by setUpButton(). An object button leads through
 * buttonClicked() to addObject(), which prepares a complete node, adds it to the current Space as
 * an undoable step and then selects it. Composition, device manager and selection may each be
 * null, in which case the work that needs them is skipped.
 */
#include "app/MainToolbar.h"

#include "app/CommandTable.h"
#include "app/SettingsPanel.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SelectionManager.h"
#include "model/Space.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
// The buttons only fill a path, so a bare line would have no thickness of its own. This returns
// the area that a pen of the given width would cover.
juce::Path strokedToFilled (const juce::Path& outline, float thickness)
{
    juce::Path filled;
    juce::PathStrokeType (thickness).createStrokedPath (filled, outline);
    return filled;
}

juce::Path waveLooperIcon()
{
    juce::Path ring;
    ring.addEllipse (4.5f, 4.5f, 15.0f, 15.0f);
    auto icon = strokedToFilled (ring, 2.0f);

    for (const float angle : { 0.45f, -0.45f })
    {
        // The point on the ring of radius 7.5 where an arrowhead sits. An angle of 0.45 gives
        // about (18.75, 15.26) and -0.45 gives (18.75, 8.74); flip mirrors the second triangle
        // vertically.
        const float x = 12.0f + 7.5f * std::cos (angle);
        const float y = 12.0f + 7.5f * std::sin (angle);
        const float flip = angle > 0.0f ? 1.0f : -1.0f;
        icon.addTriangle (x - 1.0f, y - 4.5f * flip, x + 4.0f, y + 1.5f * flip, x - 2.0f, y + 2.5f * flip);
    }
    return icon;
}

juce::Path stepSequencerIcon()
{
    juce::Path icon;
    for (const auto& [x, y] : { std::pair{ 3.0f, 3.0f }, { 3.0f, 13.0f }, { 13.0f, 13.0f }, { 13.0f, 3.0f } })
        icon.addRectangle (x, y, 8.0f, 8.0f);
    icon.addRectangle (15.0f, 5.0f, 4.0f, 4.0f);
    // Even-odd filling makes the 4 by 4 square a hole, since it lies inside the 8 by 8 one at (13,
    // 3). That block becomes a frame 2 units thick, while the other three stay solid.
    icon.setUsingNonZeroWinding (false);
    return icon;
}

juce::Path grainCloudIcon()
{
    juce::Path icon;
    // Each entry is x, y, width and height of the box around one dot.
    const juce::Rectangle<float> dots[] = { { 10, 4, 5, 5 }, { 4, 9, 4, 4 },   { 15, 10, 6, 6 },
                                            { 7, 15, 3, 3 }, { 14, 18, 4, 4 }, { 3, 18, 2.5f, 2.5f } };
    for (const auto& dot : dots)
        icon.addEllipse (dot);
    return icon;
}

juce::Path pathIcon()
{
    juce::Path line;
    line.startNewSubPath (4.0f, 18.0f);
    line.lineTo (12.0f, 6.0f);
    line.lineTo (20.0f, 18.0f);
    auto icon = strokedToFilled (line, 2.0f);
    // Each offset is a corner of the line minus half the dot's size: 4 - 2.5 = 1.5 and 18 - 2.5 =
    // 15.5. Moving a corner above means moving its dot as well.
    for (const auto& [x, y] : { std::pair{ 1.5f, 15.5f }, { 9.5f, 3.5f }, { 17.5f, 15.5f } })
        icon.addEllipse (x, y, 5.0f, 5.0f);
    return icon;
}

juce::Path settingsIcon()
{
    juce::Path icon;
    constexpr int points = 32;
    for (int i = 0; i < points; ++i)
    {
        const float angle = (float) i / (float) points * juce::MathConstants<float>::twoPi;
        // Four points make one tooth, two at radius 10 and two at radius 7, so 32 points give
        // eight teeth. Point 8 lies at a quarter turn on the outer radius, at (12, 22).
        const float radius = (i % 4 == 2 || i % 4 == 3) ? 7.0f : 10.0f;
        const juce::Point<float> p (12.0f + radius * std::cos (angle), 12.0f + radius * std::sin (angle));
        if (i == 0)
            icon.startNewSubPath (p);
        else
            icon.lineTo (p);
    }
    icon.closeSubPath();
    icon.addEllipse (9.0f, 9.0f, 6.0f, 6.0f);
    // With even-odd filling the 6-unit circle in the middle becomes a hole instead of merging with
    // the wheel.
    icon.setUsingNonZeroWinding (false);
    return icon;
}

juce::Path inspectorIcon()
{
    juce::Path icon;
    icon.addRoundedRectangle (3.0f, 3.0f, 18.0f, 18.0f, 2.0f);
    // Even-odd filling cuts this panel out of the larger one, leaving a thin frame and a solid
    // column on the right from 14.5 to 21.
    icon.addRoundedRectangle (4.5f, 4.5f, 10.0f, 15.0f, 1.0f);
    icon.setUsingNonZeroWinding (false);
    return icon;
}

void setUpButton (juce::DrawableButton& button, const juce::Path& iconShape, const juce::String& tooltip)
{
    juce::DrawablePath icon;
    icon.setPath (iconShape);
    icon.setFill (juce::Colour (MainToolbar::iconColour));
    // The button keeps its own copy of the drawable, so a local icon is enough.
    button.setImages (&icon);
    button.setTooltip (tooltip);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (MainToolbar::buttonColour));
}
} // namespace

MainToolbar::MainToolbar (Composition* compositionToEdit, juce::AudioDeviceManager* devices, SelectionManager* selection,
                          juce::PropertiesFile* settings)
    : composition (compositionToEdit)
    , deviceManager (devices)
    , selectionManager (selection)
    , userSettings (settings)
{
    setUpButton (waveLooperButton, waveLooperIcon(), "Wave Looper");
    setUpButton (stepSeqButton, stepSequencerIcon(), "Step Sequencer");
    setUpButton (grainCloudButton, grainCloudIcon(), "Grain Cloud");
    setUpButton (pathButton, pathIcon(), "Path");
    setUpButton (settingsButton, settingsIcon(), "Audio Settings");
    setUpButton (inspectorButton, inspectorIcon(), juce::String ("Toggle Inspector (") + CommandTable::commandKeyName + "+I)");

    for (auto* button : { &waveLooperButton, &stepSeqButton, &grainCloudButton, &pathButton, &settingsButton, &inspectorButton })
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    if (composition != nullptr)
        composition->addListener (this);
}

MainToolbar::~MainToolbar()
{
    // Pairs with the registration in the constructor; the composition must not keep a pointer to a
    // toolbar that is gone.
    if (composition != nullptr)
        composition->removeListener (this);
}

void MainToolbar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (edgeColour));
    // The line fills the strip's last pixel row, so it stays crisp.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void MainToolbar::resized()
{
    constexpr int buttonWidth = 40;
    constexpr int gap = 6;
    // In a strip 40 pixels high this leaves buttons 32 high. The left group starts at x = 4, 50,
    // 96 and 142: a 40-pixel button plus a 6-pixel gap each time.
    auto area = getLocalBounds().reduced (4);

    for (auto* button : { &waveLooperButton, &stepSeqButton, &grainCloudButton, &pathButton })
    {
        if (button != &waveLooperButton)
            area.removeFromLeft (gap);
        button->setBounds (area.removeFromLeft (buttonWidth));
    }

    // Cut from the right edge, so the inspector button is outermost and the settings button sits
    // to its left, whatever the width.
    inspectorButton.setBounds (area.removeFromRight (buttonWidth));
    area.removeFromRight (gap);
    settingsButton.setBounds (area.removeFromRight (buttonWidth));
}

// Returns the node as added to the Space, or an invalid tree when there is no composition.
juce::ValueTree MainToolbar::addObject (const juce::String& name, int type)
{
    if (composition == nullptr)
        return {};

    auto node = createDefaultSpaceObject (name, type);

    // Near the middle of the cube; the position is part of the added node, so
    // Redo brings the object back exactly where it was.
    juce::Random random;
    const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
    // nextFloat() gives 0 up to but not including 1, so x and y fall between 0.4 and 0.6 and z
    // between 0.3 and 0.5; a draw of 0.5 gives 0.5, 0.5 and 0.4. The null undo manager keeps these
    // writes out of the undo history, as the node is not in the document yet.
    node.setProperty (TreeKeys::posX, (double) (0.4f + 0.2f * r1), nullptr);
    node.setProperty (TreeKeys::posY, (double) (0.4f + 0.2f * r2), nullptr);
    node.setProperty (TreeKeys::posZ, (double) (0.3f + 0.2f * r3), nullptr);

    const auto added =
        Space (composition->getCurrentSpace()).addNewObject (node, Space::addObjectTransaction, composition->getUndoManager());

    // The uuid is read from the node that was really added, and an add that failed leaves the
    // selection alone.
    if (added.isValid() && selectionManager != nullptr)
        selectionManager->selectOnly (added[TreeKeys::uuid].toString());

    return added;
}

void MainToolbar::showSettingsDialog()
{
    // No plug-in manager is passed here, unlike in the Preferences dialog opened by MainComponent,
    // and a different form is chosen.
    if (deviceManager != nullptr)
        SettingsPanel::showDialog (SettingsPanel::Form::settings, *deviceManager, userSettings, nullptr);
}

void MainToolbar::buttonClicked (juce::Button* button)
{
    // Buttons are told apart by address. The text passed on is the new object's name and may
    // differ from the tooltip, as with "Step Seq" and "Step Sequencer".
    if (button == &waveLooperButton)
        addObject ("Wave Looper", (int) ObjectType::WaveLooper);
    else if (button == &stepSeqButton)
        addObject ("Step Seq", (int) ObjectType::StepSequencer);
    else if (button == &grainCloudButton)
        addObject ("Grain Cloud", (int) ObjectType::Granular);
    else if (button == &pathButton)
        addObject ("Path", (int) ObjectType::Path);
    else if (button == &settingsButton)
        showSettingsDialog();
    else if (button == &inspectorButton && onToggleInspector)
        onToggleInspector();
}
