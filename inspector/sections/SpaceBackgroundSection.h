#pragma once

#include "inspector/sections/InspectorSectionHost.h"
#include "inspector/sections/StoredValueAttachment.h"

// The form of the current Space when no object is selected: its background
// picture, how opaque it is and how it fits the canvas. A picture is decoded
// in full before it is taken, so a damaged one is refused with a message.
class SpaceBackgroundSection : public juce::Component
{
public:
    static constexpr const char* notImageTitle = "Not an Image";
    // The message reads: the file's name, this text, the reason, then the closing text.
    static constexpr const char* notImageMessageMiddle = " could not be read as an image: ";
    static constexpr const char* notImageMessageEnd = ". The background stays as it was.";

    SpaceBackgroundSection();

    void attachTo (InspectorSectionHost* host);
    void setShown (bool shouldShow);
    void load (const juce::ValueTree& space);
    // Lays the form out at that width; returns its height.
    int layOut (int width);
    juce::Label* labelFor (juce::Component& control) const;

    juce::TextButton chooseImageButton{ "Choose Image..." };
    juce::Label imageLabel;
    juce::Slider opacitySlider;
    juce::ComboBox fitModeBox;
    juce::TextButton clearImageButton{ "Clear Image" };

private:
    void chooseImage();
    // One undo step that sets a property of the edited Space; false (and nothing
    // written) while the form loads or without a Space.
    bool writeToSpace (const juce::Identifier& key, const juce::var& value, const juce::String& stepName);

    InspectorSectionHost* host = nullptr;
    juce::Label opacityLabel{ {}, "Opacity:" }, fitModeLabel{ {}, "Fit Mode:" };
    StoredValueAttachment opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpaceBackgroundSection)
};
