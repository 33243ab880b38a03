/*
 * Binds four sliders to four stored keys of an object and leaves loading and writing to those
 * attachments. With one object loadAttachments fills the sliders; with several, gravity alone is
 * loaded, as a mean, because it is the one marked editsGroup.
 */
#include "inspector/sections/SpatialSection.h"

#include "model/TreeKeys.h"

SpatialSection::SpatialSection()
    : SectionComponent ("SPATIAL")
{
    using Storage = StoredValueAttachment::Storage;
    attach (panSlider, TreeKeys::spatialPan, 0.001, Storage::singlePrecision);
    attach (filterSlider, TreeKeys::spatialFilter, 0.001, Storage::singlePrecision);
    attach (volumeSlider, TreeKeys::spatialVolume, 0.001, Storage::singlePrecision);
    attach (gravitySlider, TreeKeys::gravity, 0.01, Storage::singlePrecision).editsGroup = true;
    addRow ("Pan:", panSlider);
    addRow ("Filter:", filterSlider);
    addRow ("Volume:", volumeSlider);
    addRow ("Gravity:", gravitySlider);
}

void SpatialSection::load (const juce::ValueTree& object) { loadAttachments (object); }

void SpatialSection::loadGroup (const std::vector<juce::ValueTree>& objects)
{
    // Relies on the constructor having attached this key, since the result is used unchecked.
    findAttachment (TreeKeys::gravity)->loadMean (objects);
}

void SpatialSection::setEditsOneObject (bool oneObject)
{
    for (auto* slider : { &panSlider, &filterSlider, &volumeSlider })
    {
        slider->setShowsValue (oneObject);
        // This only switches off: with one object the enabled state stays as it was.
        if (!oneObject)
            slider->setEnabled (false);
    }
}

void SpatialSection::placeControls (int& y, int width)
{
    for (auto* s : { &panSlider, &filterSlider, &volumeSlider, &gravitySlider })
        layRow (*s, y, width);
}
