/*
 * Paints the alert box immediately whenever it becomes visible.
 */
#include "app/ProgramAlertWindow.h"

#include "app/ProgramDialog.h"

void ProgramAlertWindow::visibilityChanged()
{
    juce::AlertWindow::visibilityChanged();
    if (isVisible())
        ProgramDialog::paintNow (*this);
}
