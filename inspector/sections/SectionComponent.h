#pragma once

#include "inspector/InspectorFilePresenter.h"
#include "inspector/InspectorWidgets.h"
#include "inspector/sections/InspectorSectionHost.h"
#include "inspector/sections/InspectorSelection.h"
#include "inspector/sections/StoredChoiceAttachment.h"
#include "inspector/sections/StoredSwitchAttachment.h"
#include "inspector/sections/StoredValueAttachment.h"

#include <map>
#include <memory>
#include <vector>

// One section of the inspector's page: a collapsible header over rows of
// labelled controls. The section owns its controls, lays them out below its
// header, fills them from the document and writes the user's edits back
// through the host's undo manager: a click is one "Toggle Property" step, a
// combo choice one "Change Property" step, a drag one "Adjust Parameter" step.
class SectionComponent : public juce::Component
{
public:
    static constexpr int rowHeight = 28;
    static constexpr int labelWidth = 70;
    static constexpr int rowGap = 2;
    static constexpr const char* toggleProperty = "Toggle Property";
    static constexpr const char* changeProperty = "Change Property";
    // What the user is told when a chosen file cannot be used; the message is the file's name and the suffix.
    static constexpr const char* notAudioTitle = "Not an Audio File";
    // Between them, why: "it is not audio in a format this program reads".
    static constexpr const char* notAudioMessageMiddle = " could not be read as audio: ";
    static constexpr const char* notAudioMessageEnd = ". The object keeps the sound it had.";

    // An empty title: a form without a header (the Space's background).
    explicit SectionComponent (const juce::String& title);
    ~SectionComponent() override;

    void attachTo (InspectorSectionHost* host);

    CollapsibleSectionHeader& getHeader() { return header; }
    bool isShown() const { return header.isVisible(); }
    // Shows or hides the header with all its labels and controls.
    virtual void setShown (bool shouldShow);
    // The label of a row ("Gain:"), nullptr for a control without one.
    juce::Label* labelFor (juce::Component& control) const;

    // Places the header and, unless collapsed, the controls at that width from
    // the section's top; sizes the section and returns its height.
    int layOut (int width);

    // Whether the section belongs on the page for what it shows.
    virtual bool appliesTo (const InspectorSelection& shown) const = 0;
    // Fills the controls from one object; loading never writes to the document.
    virtual void load (const juce::ValueTree&) {}
    // Fills the controls that act on several objects from them.
    virtual void loadGroup (const std::vector<juce::ValueTree>&) {}
    // Several objects shown: the controls that edit one object only are
    // disabled and show no value.
    virtual void setEditsOneObject (bool) {}

    const std::vector<std::unique_ptr<StoredValueAttachment>>& getAttachments() const { return attachments; }
    StoredValueAttachment* findAttachment (const juce::Identifier& key) const;

protected:
    // Places the controls from y, which ends below the last of them.
    virtual void placeControls (int& y, int width) = 0;
    virtual void setControlsVisible (bool shouldShow);

    void addRow (const juce::String& labelText, juce::Component& control);
    void addControl (juce::Component& control);
    // Label at the left, control in the rest; advances y.
    void layRow (juce::Component& control, int& y, int width);
    // A file button with the label of the file below it; advances y.
    static void layFileRows (juce::Component& button, juce::Component& label, int& y, int width);

    // A slider for a value of the sound parameter table, which gives its range and default.
    StoredValueAttachment& attach (juce::Slider& slider, const juce::Identifier& key, double step,
                                   StoredValueAttachment::Storage storage, const juce::String& suffix = {});
    // A slider for a value the table does not hold, with its own range and default.
    StoredValueAttachment& attach (juce::Slider& slider, const juce::Identifier& key, StoredValueAttachment::OwnRange range,
                                   double step, StoredValueAttachment::Storage storage, const juce::String& suffix = {});
    // A toggle button for a stored switch, and a combo box for a stored
    // choice: see the attachments.
    StoredSwitchAttachment& attachSwitch (juce::Button& button, const juce::Identifier& key, bool shownWhenAbsent);
    StoredChoiceAttachment& attachChoice (juce::ComboBox& box, const juce::Identifier& key, int shownWhenAbsent,
                                          int idOffset = 1);
    // Loads every slider, switch and choice attached from the object.
    void loadAttachments (const juce::ValueTree& object);

    // A click of the button, once the page is not loading, as one step.
    void onClickDo (juce::Button& button, std::function<void()> action);
    // A choice in the box for the edited object, as one step.
    void onChoiceDo (juce::ComboBox& box, std::function<void (juce::ValueTree object, int id)> action);
    void beginStep (const juce::String& name);
    juce::UndoManager* undo() const;
    // Asks for an audio file for the edited object, written under audioFile and shown in label.
    void chooseAudioFile (InspectorFilePresenter::Kind kind, const juce::String& title, juce::Label& label);

    static void addItems (juce::ComboBox& box, const juce::StringArray& items);
    static juce::String fileNameOf (const juce::String& path);

    InspectorSectionHost* host = nullptr;
    std::vector<std::unique_ptr<StoredValueAttachment>> attachments;
    std::vector<std::unique_ptr<StoredSwitchAttachment>> switches;
    std::vector<std::unique_ptr<StoredChoiceAttachment>> choices;

private:
    // Styles the slider and keeps its attachment with the section's others.
    StoredValueAttachment& keep (juce::Slider& slider, std::unique_ptr<StoredValueAttachment> attachment,
                                 const juce::String& suffix);

    CollapsibleSectionHeader header;
    std::vector<juce::Component*> controls;
    std::map<juce::Component*, std::unique_ptr<juce::Label>> rowLabels;

    // The header sits this far below the section's top, and the first row this far.
    static constexpr int headerTop = 6;
    static constexpr int headerHeight = 20;
    static constexpr int firstRow = 28;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionComponent)
};
