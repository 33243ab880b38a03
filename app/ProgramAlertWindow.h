#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's alert box: the framework's, painted as soon as it is shown so
// that it opens where it was placed (see ProgramDialog::paintNow).
class ProgramAlertWindow final : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    void visibilityChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramAlertWindow)
};
