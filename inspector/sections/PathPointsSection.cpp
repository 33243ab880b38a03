/*
 * Adds and removes points of the edited path and keeps the count label and the selected point in
 * step. Both actions run inside onClickDo, which has checked the host and begun an undo step, and
 * each ends by asking the host for a new layout.
 */
#include "inspector/sections/PathPointsSection.h"

#include "model/SelectionManager.h"
#include "model/SpaceObject.h"

PathPointsSection::PathPointsSection()
    : SectionComponent ("PATH POINTS")
{
    addControl (pointsLabel);
    addControl (addPointButton);
    addControl (removePointButton);
    onClickDo (addPointButton, [this] { addPoint(); });
    onClickDo (removePointButton, [this] { removePoint(); });
}

void PathPointsSection::showCount (int n)
{
    pointsLabel.setText (juce::String (n) + (n == 1 ? " point" : " points"), juce::dontSendNotification);
}

void PathPointsSection::load (const juce::ValueTree& path) { showCount (SpaceObject (path).getNumPathPoints()); }

void PathPointsSection::addPoint()
{
    auto object = host->getEditedObject();
    if (!object.isValid())
        return;
    SpaceObject path (object);
    path.appendPathPoint (0.5f, 0.5f, 0.5f, undo());
    const auto n = path.getNumPathPoints();
    showCount (n);
    host->getSelection().setSelectedPathPoint (n - 1);
    host->sectionLayoutChanged();
}

void PathPointsSection::removePoint()
{
    auto object = host->getEditedObject();
    if (!object.isValid())
        return;
    SpaceObject path (object);
    const auto n = path.getNumPathPoints();
    if (n <= 0)
        return;
    auto& selection = host->getSelection();
    auto i = selection.getSelectedPathPoint();
    // Without a usable selection, negative or past the end, the last point is removed.
    if (i < 0 || i >= n)
        i = n - 1;
    path.removePathPoint (i, undo());
    showCount (n - 1);
    // n is the count before the removal. Of 4 points, removing index 1 selects the next one, now
    // at 1, while removing index 3 selects index 2, the new last.
    if (n == 1)
        selection.clearSelectedPathPoint();
    else
        selection.setSelectedPathPoint (i < n - 1 ? i : n - 2);
    host->sectionLayoutChanged();
}

void PathPointsSection::placeControls (int& y, int width)
{
    pointsLabel.setBounds (0, y, width, rowHeight);
    y += rowHeight + 4;
    // At a width of 100 both buttons get 48 with 4 between them; the clamps keep the button widths
    // from going negative in a very narrow panel.
    const auto w1 = juce::jmin (width, width / 2 - 2);
    const auto g = juce::jmin (width - w1, 4);
    addPointButton.setBounds (0, y, juce::jmax (0, w1), rowHeight);
    removePointButton.setBounds (w1 + g, y, width - w1 - g, rowHeight);
    y += rowHeight;
}
