#pragma once

#include "inspector/effects/SelectableParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The checklist in which the user picks which parameters of a hosted plug-in
// become sliders in its effect slot: every parameter of the instance with its
// range, at most maxSelected ticked. Everything is copied from the instance
// while it is constructed, so the caller may delete the instance right after.
// Shown as the owned content of a dialog window; "Confirm" reports the ticked
// parameters in the instance's order and closes the window, "Cancel" closes it.
class PluginParamSelector final
    : public juce::Component
    , public juce::ListBoxModel
{
public:
    using ConfirmCallback = std::function<void (const juce::Array<ExposedParamInfo>&)>;

    static constexpr int maxSelected = 24;

    PluginParamSelector (juce::AudioProcessor* instance, ConfirmCallback onConfirm,
                         const juce::Array<ExposedParamInfo>& alreadyExposed);

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    // Toggles a row's tick, refusing a tick beyond maxSelected.
    void toggleRow (int row);
    void confirm();

    const juce::Array<SelectableParam>& getRows() const noexcept { return rows; }
    juce::String getHeaderText() const { return headerLabel.getText(); }
    // The range text a row shows, e.g. "0.00 .. 1.00".
    static juce::String rangeText (const SelectableParam& row);

    juce::Button& getConfirmButton() noexcept { return confirmButton; }
    juce::Button& getCancelButton() noexcept { return cancelButton; }

private:
    int countSelected() const;
    void closeWindow();

    ConfirmCallback onConfirm;
    juce::Array<SelectableParam> rows;
    juce::ListBox listBox;
    juce::TextButton confirmButton{ "Confirm" };
    juce::TextButton cancelButton{ "Cancel" };
    juce::Label headerLabel;

    static constexpr int rowHeight = 26;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginParamSelector)
};
