/*
 * Edits the three values that place one object around the listener. The constructor ties each
 * slider to a key in the object's tree and gives it a labelled row; load then fills the sliders
 * through those attachments.
 */
#include "inspector/sections/Audio3dSection.h"

#include "model/TreeKeys.h"

Audio3dSection::Audio3dSection()
    : SectionComponent ("3D AUDIO")
{
    using Storage = StoredValueAttachment::Storage;
    attach (azimuthSlider, TreeKeys::ambiAzimuth, 0.001, Storage::singlePrecision);
    attach (elevationSlider, TreeKeys::ambiElevation, 0.001, Storage::singlePrecision);
    attach (distanceSlider, TreeKeys::ambiDistance, 0.001, Storage::singlePrecision);
    addRow ("Azimuth:", azimuthSlider);
    addRow ("Elevation:", elevationSlider);
    addRow ("Distance:", distanceSlider);
}

void Audio3dSection::load (const juce::ValueTree& object) { loadAttachments (object); }

void Audio3dSection::setEditsOneObject (bool oneObject)
{
    for (auto* slider : { &azimuthSlider, &elevationSlider, &distanceSlider })
    {
        // Several objects have no single value to show here, so the sliders are also disabled; a
        // return to one object leaves the enabled state as it is.
        slider->setShowsValue (oneObject);
        if (!oneObject)
            slider->setEnabled (false);
    }
}

void Audio3dSection::placeControls (int& y, int width)
{
    for (auto* s : { &azimuthSlider, &elevationSlider, &distanceSlider })
        layRow (*s, y, width);
}
