/*
 * Copies the processor's parameters into rows once, at construction, and lets the user tick up to
 * maxSelected of them. Clicks change the rows through toggleRow, which keeps the limit; confirm
 * collects the ticked ones for the callback. The processor itself is not kept, so nothing here
 * touches it after the constructor.
 */
#include "inspector/effects/PluginParamSelector.h"

#include "app/KivrenLookAndFeel.h"

namespace
{
const juce::Colour headerColour{ KivrenLookAndFeel::softText };

// The index is the parameter's position in the processor's list; it identifies the parameter later
// and names it when it has no name of its own.
SelectableParam rowFor (juce::AudioProcessorParameter& parameter, int index)
{
    SelectableParam row;
    row.paramIndex = index;
    row.name = parameter.getName (128);
    if (row.name.isEmpty())
        row.name = "Parameter " + juce::String (index);

    // A ranged parameter is described in its real units. Its default is stored normalised and must
    // be converted: 0.5 in a linear range of 20 to 120 becomes 70.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
    {
        const auto& range = ranged->getNormalisableRange();
        row.min = range.start;
        row.max = range.end;
        row.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
    }
    else
    {
        // Without a known range the row uses the normalised scale of 0 to 1, which the default
        // value is already in.
        row.min = 0.0f;
        row.max = 1.0f;
        row.defaultValue = parameter.getDefaultValue();
    }
    return row;
}
} // namespace

PluginParamSelector::PluginParamSelector (juce::AudioProcessor* instance, ConfirmCallback callback,
                                          const juce::Array<ExposedParamInfo>& alreadyExposed)
    : onConfirm (std::move (callback))
{
    // Without a processor the list stays empty, and confirming reports an empty array.
    if (instance != nullptr)
    {
        const auto& parameters = instance->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            auto row = rowFor (*parameters.getUnchecked (i), i);
            // Parameters exposed earlier start ticked, matched by index. An exposed index the
            // processor no longer has gets no row, so it is missing from the confirmed result.
            for (const auto& exposed : alreadyExposed)
                if (exposed.paramIndex == i)
                    row.selected = true;
            rows.add (row);
        }
    }

    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (KivrenLookAndFeel::panelBackground));
    addAndMakeVisible (listBox);

    headerLabel.setText ("Optionally select up to " + juce::String (maxSelected) + " parameters to expose as sliders:",
                         juce::dontSendNotification);
    headerLabel.setColour (juce::Label::textColourId, headerColour);
    addAndMakeVisible (headerLabel);

    confirmButton.onClick = [this] { confirm(); };
    // Cancelling closes without calling onConfirm, so the caller can tell it from confirming with
    // nothing ticked.
    cancelButton.onClick = [this] { closeWindow(); };
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    setSize (500, 500);
}

void PluginParamSelector::paint (juce::Graphics& g) { g.fillAll (juce::Colour (KivrenLookAndFeel::panelBackground)); }

void PluginParamSelector::resized()
{
    auto r = getLocalBounds().reduced (10);
    headerLabel.setBounds (r.removeFromTop (24));
    r.removeFromTop (6);
    auto buttons = r.removeFromBottom (32);
    cancelButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (6);
    confirmButton.setBounds (buttons.removeFromRight (80));
    listBox.setBounds (r);
}

int PluginParamSelector::getNumRows() { return rows.size(); }

// Two decimals at each end: 0 to 1 reads "0.00 .. 1.00".
juce::String PluginParamSelector::rangeText (const SelectableParam& row)
{
    return juce::String (row.min, 2) + " .. " + juce::String (row.max, 2);
}

void PluginParamSelector::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (!juce::isPositiveAndBelow (rowNumber, rows.size()))
        return;
    const auto& row = rows.getReference (rowNumber);

    if (rowIsSelected)
        g.fillAll (juce::Colour (KivrenLookAndFeel::raisedBackground));
    else
        g.fillAll (juce::Colour (rowNumber % 2 != 0 ? KivrenLookAndFeel::panelBackground : KivrenLookAndFeel::fieldBackground));

    // Centres the 16-pixel box in the row. At a height of 28, boxY is 6 and the filled square runs
    // from 9 to 19 both across and down, 3 pixels inside the box.
    const float boxY = (float) (height - 16) / 2.0f;
    g.setColour (juce::Colour (KivrenLookAndFeel::secondaryText));
    g.drawRect (juce::Rectangle<float> (6.0f, boxY, 16.0f, 16.0f), 1.5f);
    if (row.selected)
    {
        g.setColour (juce::Colour (0xff44aaff));
        g.fillRect (juce::Rectangle<float> (9.0f, boxY + 3.0f, 10.0f, 10.0f));
    }

    g.setColour (juce::Colour (KivrenLookAndFeel::brightText));
    g.setFont (juce::Font (13.0f));
    g.drawText (row.name, 30, 0, width / 2, height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (KivrenLookAndFeel::hintText));
    g.setFont (juce::Font (11.0f));
    g.drawText (rangeText (row), width / 2, 0, width / 2 - 8, height, juce::Justification::centredRight, true);
}

// The tick is separate from the list box's own selection, which only colours the background;
// clicking the same row again removes the tick.
void PluginParamSelector::listBoxItemClicked (int row, const juce::MouseEvent&) { toggleRow (row); }

int PluginParamSelector::countSelected() const
{
    int count = 0;
    for (const auto& row : rows)
        count += row.selected ? 1 : 0;
    return count;
}

// Unticking is possible at any count. At maxSelected a further tick is ignored without a message,
// so the user must first free a place.
void PluginParamSelector::toggleRow (int rowNumber)
{
    if (!juce::isPositiveAndBelow (rowNumber, rows.size()))
        return;
    auto& row = rows.getReference (rowNumber);
    if (row.selected)
        row.selected = false;
    else if (countSelected() < maxSelected)
        row.selected = true;
    listBox.repaintRow (rowNumber);
}

void PluginParamSelector::confirm()
{
    // The result follows the processor's parameter order, not the order of clicking. The cast
    // copies just the ExposedParamInfo part of each row.
    juce::Array<ExposedParamInfo> ticked;
    for (const auto& row : rows)
        if (row.selected)
            ticked.add (static_cast<const ExposedParamInfo&> (row));

    // Runs before closeWindow, while this selector and its callback certainly still exist.
    if (onConfirm)
        onConfirm (ticked);
    closeWindow();
}

void PluginParamSelector::closeWindow()
{
    // Leaving the modal state dismisses the window, which then deletes itself and this selector.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}
