/*
 * Shows the colour of the edited object or group on a swatch and writes picked colours back as
 * text. A click on the swatch asks the host for a colour with a start value; launchColourSelector
 * opens the selector and registers this section as its listener, and changeListenerCallback then
 * updates both swatch and objects.
 */
#include "inspector/sections/VisualizationSection.h"

#include "inspector/ModulationControls.h"
#include "model/TreeKeys.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>

VisualizationSection::VisualizationSection()
    : SectionComponent ("VISUALIZATION")
{
    addRow ("Colour:", colourSwatch);
    onClickDo (colourSwatch,
               [this]
               {
                   // A group has no single stored colour, so the selector starts from what the
                   // swatch shows, which may be the mixed grey.
                   if (host->isEditingGroup())
                       host->askForColour (colourSwatch.findColour (juce::TextButton::buttonColourId));
                   else if (auto object = host->getEditedObject(); object.isValid())
                       host->askForColour (colourOf (object));
               });
}

juce::Colour VisualizationSection::colourOf (const juce::ValueTree& object)
{
    // A missing property reads as empty text, which selects the default colour.
    const auto text = object.getProperty (TreeKeys::colour).toString();
    return text.isNotEmpty() ? juce::Colour::fromString (text) : juce::Colour (defaultObjectColour);
}

void VisualizationSection::load (const juce::ValueTree& object)
{
    colourSwatch.setColour (juce::TextButton::buttonColourId, colourOf (object));
}

void VisualizationSection::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    // front() needs at least one object; an empty list leaves the swatch as it was.
    if (objects.empty())
        return;
    const auto first = colourOf (objects.front());
    // Compares the colours as shown, so an object without a colour matches one that stores the
    // default explicitly.
    const auto shared = std::all_of (objects.begin(), objects.end(), [&] (auto& tree) { return colourOf (tree) == first; });
    colourSwatch.setColour (juce::TextButton::buttonColourId, shared ? first : juce::Colour (mixedColour));
}

std::vector<juce::ValueTree> VisualizationSection::colouredObjects() const
{
    if (host == nullptr)
        return {};
    if (host->isEditingGroup())
        return host->getGroup();
    if (auto object = host->getEditedObject(); object.isValid())
        return { object };
    return {};
}

void VisualizationSection::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages from anything but a colour selector are ignored.
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (selector == nullptr)
        return;

    const auto colour = selector->getCurrentColour();
    colourSwatch.setColour (juce::TextButton::buttonColourId, colour);
    // No transaction begins here, so successive picks join the undo step that is already open.
    for (auto& tree : colouredObjects())
        tree.setProperty (TreeKeys::colour, colour.toString(), undo());
}

void VisualizationSection::launchColourSelector (juce::Colour startColour)
{
    if (host == nullptr)
        return;
    auto selector = std::make_unique<juce::ColourSelector> (
        juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace, 4, 7);
    selector->setSize (300, 400);
    selector->addChangeListener (this);
    selector->setCurrentColour (startColour, juce::sendNotification);

    // It colours the objects it was opened for, and goes when one of them leaves the document.
    auto* shown = selector.get();
    // The selector's ownership moves into the callout, so the callback holds a plain pointer to it
    // for removing this listener. That callback must run while both the selector and this section
    // still exist.
    host->getModulationControls().openCallout (std::move (selector), colourSwatch.getScreenBounds(), colouredObjects(),
                                               [shown, this] { shown->removeChangeListener (this); });
}

void VisualizationSection::placeControls (int& y, int width)
{
    labelFor (colourSwatch)->setBounds (0, y, juce::jmin (width, labelWidth), rowHeight);
    // The swatch takes what the label leaves, at most 60 wide: 40 spare gives 40, 200 spare gives
    // 60, and a panel narrower than the label gives 0, never a negative width.
    colourSwatch.setBounds (juce::jmin (width, labelWidth), y, juce::jmax (0, juce::jmin (width - labelWidth, 60)), rowHeight);
    y += rowHeight;
}
