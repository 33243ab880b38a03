/*
 * Builds the nodes a document starts with or gains later: the composition with its first Space,
 * further Spaces, objects and LFOs. Values come either from the SoundParameters table, through
 * storeDefault, or from literals and constants set here. createDefaultComposition calls
 * createDefaultSpace, so a first Space and an added one have the same structure. Inserting, moving
 * or removing a setProperty line changes the property order of new nodes.
 */
#include "model/DefaultNodes.h"

#include "model/ModelTypes.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

namespace
{
// Ties one parameter to one axis. The parameter is stored as its key's text, so renaming that key
// would leave bindings in saved documents pointing at the old name.
juce::ValueTree makeAxisBinding (const juce::Identifier& parameter, Axis axis)
{
    juce::ValueTree binding (TreeKeys::axisBinding);
    binding.setProperty (TreeKeys::bindParam, parameter.toString(), nullptr);
    binding.setProperty (TreeKeys::bindAxis, (int) axis, nullptr);
    return binding;
}

juce::String newUuidText() { return juce::Uuid().toString(); }

// Stores the parameter table's default under the row's key: as an int for a
// whole number, else as a double. The row is named by its StoredValue or
// SnapshotParameter.
template <typename RowName>
void storeDefault (juce::ValueTree& node, RowName value)
{
    // The type of the argument picks the row overload, so one helper serves both StoredValue and
    // SnapshotParameter.
    const auto& row = SoundParameters::row (value);

    // The branch decides the type held by the property, not just its value: a whole-number default
    // of 8 is stored as the int 8, where the other branch would store 8.0.
    if (row.wholeNumber)
        node.setProperty (row.key, (int) row.defaultValue, nullptr);
    else
        node.setProperty (row.key, row.defaultValue, nullptr);
}
} // namespace

namespace DefaultNodes
{
// A count of 1 gives "Space 2", which follows on from firstSpaceName.
juce::String nameForNewSpace (int currentSpaceCount) { return spaceNamePrefix + juce::String (currentSpaceCount + 1); }

juce::Colour randomObjectColour()
{
    // Drawn in this order: brightness, saturation, hue.
    auto& random = juce::Random::getSystemRandom();
    // Each draw has its own statement because C++ does not fix the order in which function
    // arguments are evaluated. nextFloat() stays below 1, so draws of 0.5, 0.5 and 0.5 give
    // brightness 0.9, saturation 0.75 and hue 0.5.
    const auto brightness = 0.8f + 0.2f * random.nextFloat();
    const auto saturation = 0.6f + 0.3f * random.nextFloat();
    const auto hue = random.nextFloat();
    // The constructor takes hue first, the reverse of the order drawn.
    return juce::Colour (hue, saturation, brightness, 1.0f);
}
} // namespace DefaultNodes

juce::ValueTree createDefaultComposition()
{
    juce::ValueTree composition (TreeKeys::composition);
    composition.setProperty (TreeKeys::name, DefaultNodes::compositionName, nullptr);
    storeDefault (composition, StoredValue::tempo);
    composition.setProperty (TreeKeys::sampleRate, 44100.0, nullptr);
    composition.setProperty (TreeKeys::outputMode, (int) OutputMode::Stereo, nullptr);
    composition.setProperty (TreeKeys::resetOnPlay, true, nullptr);

    juce::ValueTree spaceList (TreeKeys::kivren);
    // Appending before filling works because a ValueTree refers to a shared node: the Space added
    // through spaceList below also appears under the composition.
    composition.appendChild (spaceList, nullptr);
    // A new document needs this Space, as the current index starts at 0 and removeSpace never
    // takes the last one.
    spaceList.appendChild (createDefaultSpace (DefaultNodes::firstSpaceName, juce::Colour (DefaultNodes::spaceColourArgb)),
                           nullptr);
    return composition;
}

juce::ValueTree createDefaultSpace (const juce::String& name, juce::Colour colour)
{
    juce::ValueTree space (TreeKeys::space);
    space.setProperty (TreeKeys::name, name, nullptr);
    // Colours are stored as hexadecimal ARGB text, so 0xff533483 becomes "ff533483".
    space.setProperty (TreeKeys::colour, colour.toString(), nullptr);
    space.setProperty (TreeKeys::duration, 30.0, nullptr);
    space.setProperty (TreeKeys::backgroundImage, juce::String(), nullptr);
    storeDefault (space, StoredValue::backgroundOpacity);
    space.setProperty (TreeKeys::backgroundFitMode, (int) BackgroundFitMode::Stretch, nullptr);
    // Added even while empty, so the Space has its parent node for objects from the start.
    space.appendChild (juce::ValueTree (TreeKeys::objects), nullptr);
    return space;
}

juce::ValueTree createDefaultSpaceObject (const juce::String& name, int type)
{
    juce::ValueTree object (TreeKeys::spaceObject);
    // Drawn anew on each call, so two objects made with the same name and type can still be told
    // apart.
    object.setProperty (TreeKeys::uuid, newUuidText(), nullptr);
    object.setProperty (TreeKeys::name, name, nullptr);
    object.setProperty (TreeKeys::type, type, nullptr);
    // 0.5 on each axis is the middle of the unit cube, the same point an empty AutomationPath
    // evaluates to.
    object.setProperty (TreeKeys::posX, 0.5, nullptr);
    object.setProperty (TreeKeys::posY, 0.5, nullptr);
    object.setProperty (TreeKeys::posZ, 0.5, nullptr);

    // Only the Path type leaves early; any other number, even one outside ObjectType, gets the
    // full sound setup below. A property that Paths need too must be set above this test or inside
    // the branch.
    if (type == (int) ObjectType::Path)
    {
        object.setProperty (TreeKeys::colour, juce::Colour (DefaultNodes::pathColourArgb).toString(), nullptr);
        // A Path makes no sound: its level is 0, not a sound object's default.
        object.setProperty (TreeKeys::gain, 0.0, nullptr);
        object.setProperty (TreeKeys::muted, false, nullptr);
        object.setProperty (TreeKeys::soloed, false, nullptr);
        return object;
    }

    // Level and sound source.
    storeDefault (object, SnapshotParameter::gain);
    object.setProperty (TreeKeys::muted, false, nullptr);
    object.setProperty (TreeKeys::soloed, false, nullptr);
    object.setProperty (TreeKeys::audioFile, juce::String(), nullptr);
    storeDefault (object, SnapshotParameter::loopStart);
    storeDefault (object, SnapshotParameter::loopEnd);
    storeDefault (object, SnapshotParameter::playbackRate);
    object.setProperty (TreeKeys::looping, true, nullptr);
    // Takes three draws from the shared system random generator; a Path takes none, as it has a
    // fixed colour.
    object.setProperty (TreeKeys::colour, DefaultNodes::randomObjectColour().toString(), nullptr);

    // Grain cloud.
    storeDefault (object, SnapshotParameter::grainSize);
    storeDefault (object, SnapshotParameter::grainDensity);
    storeDefault (object, SnapshotParameter::grainPosition);
    storeDefault (object, SnapshotParameter::grainSpread);
    storeDefault (object, SnapshotParameter::grainSpeed);
    storeDefault (object, SnapshotParameter::grainPitch);
    // Enum choices are stored as their numbers, so renumbering an enum would change what saved
    // objects mean.
    object.setProperty (TreeKeys::grainEnvelope, (int) GrainEnvelope::Hann, nullptr);

    // Step sequencer.
    storeDefault (object, StoredValue::numSteps);
    // Eight characters, with a 1 in the first and fifth, alongside the eight zeros of
    // defaultStepPitches. The step count comes from the parameter table instead, so check these
    // texts when that default changes.
    object.setProperty (TreeKeys::stepPattern, DefaultNodes::defaultStepPattern, nullptr);
    object.setProperty (TreeKeys::seqLoopMode, (int) SequencerLoopMode::Forward, nullptr);
    storeDefault (object, SnapshotParameter::seqTempo);
    storeDefault (object, SnapshotParameter::sampleStart);
    storeDefault (object, SnapshotParameter::sampleEnd);
    storeDefault (object, SnapshotParameter::seqAttack);
    storeDefault (object, SnapshotParameter::seqDecay);
    object.setProperty (TreeKeys::stepPitches, DefaultNodes::defaultStepPitches, nullptr);
    object.setProperty (TreeKeys::seqOctaveTranspose, 4, nullptr);

    // Stereo placement, bound to the three axes.
    storeDefault (object, StoredValue::spatialPan);
    storeDefault (object, StoredValue::spatialFilter);
    storeDefault (object, StoredValue::spatialVolume);
    // Each binding names a parameter and its axis, so several may share an axis: with the second
    // group below, X is bound to both spatialPan and ambiAzimuth. Code that looks up bindings by
    // axis must expect more than one match.
    object.appendChild (makeAxisBinding (TreeKeys::spatialPan, Axis::X), nullptr);
    object.appendChild (makeAxisBinding (TreeKeys::spatialFilter, Axis::Y), nullptr);
    object.appendChild (makeAxisBinding (TreeKeys::spatialVolume, Axis::Z), nullptr);

    // Gravity and binaural placement, the latter also bound to the axes.
    storeDefault (object, StoredValue::gravity);
    storeDefault (object, SnapshotParameter::ambiAzimuth);
    storeDefault (object, SnapshotParameter::ambiElevation);
    storeDefault (object, SnapshotParameter::ambiDistance);
    object.appendChild (makeAxisBinding (TreeKeys::ambiAzimuth, Axis::X), nullptr);
    object.appendChild (makeAxisBinding (TreeKeys::ambiElevation, Axis::Y), nullptr);
    object.appendChild (makeAxisBinding (TreeKeys::ambiDistance, Axis::Z), nullptr);

    // Path following.
    object.setProperty (TreeKeys::linkedPathUUID, juce::String(), nullptr);
    storeDefault (object, StoredValue::pathSpeed);
    object.setProperty (TreeKeys::pathDirection, (int) PathDirection::Forward, nullptr);
    object.setProperty (TreeKeys::pathLooping, false, nullptr);
    object.setProperty (TreeKeys::pathFollowing, false, nullptr);

    // Controller output of the position.
    object.setProperty (TreeKeys::midiOutCCX, -1, nullptr);
    // -1 lies outside the 0 to 127 range of MIDI controller numbers, so a new object names no
    // controller for any axis.
    object.setProperty (TreeKeys::midiOutCCY, -1, nullptr);
    object.setProperty (TreeKeys::midiOutCCZ, -1, nullptr);
    object.setProperty (TreeKeys::midiOutDevice, juce::String(), nullptr);
    return object;
}

// The target is stored as given, without a check that such a parameter exists. Rate, depth, phase
// and offset are literals here, so editing the parameter table does not change how a new LFO
// starts.
juce::ValueTree createDefaultLfo (const juce::String& target)
{
    juce::ValueTree lfo (TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, target, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, 1.0, nullptr);
    lfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
    lfo.setProperty (TreeKeys::lfoShape, (int) LfoShape::Sine, nullptr);
    lfo.setProperty (TreeKeys::lfoPhase, 0.0, nullptr);
    lfo.setProperty (TreeKeys::lfoOffset, 0.0, nullptr);
    return lfo;
}
