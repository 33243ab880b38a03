#include "model/SoundParameters.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/ObjectSnapshot.h"
#include "model/SpaceObject.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

// A new object stores what the table calls its default, and that default lies
// inside the range, so the inspector's sliders open where the sound is.
TEST (SoundParameters, ANewObjectStoresEveryDefaultInsideItsRange)
{
    for (int type : { (int) ObjectType::WaveLooper, (int) ObjectType::StepSequencer, (int) ObjectType::Granular })
    {
        const auto object = createDefaultSpaceObject ("Object", type);

        for (int k = 0; k < SoundParameters::numRows(); ++k)
        {
            const auto& definition = SoundParameters::row (k);
            if (!SoundParameters::isObjectValue (definition))
                continue;

            SCOPED_TRACE (definition.key.toString() + " of type " + juce::String (type));
            ASSERT_TRUE (object.hasProperty (definition.key));
            EXPECT_DOUBLE_EQ ((double) object[definition.key], definition.defaultValue);
            EXPECT_EQ (object[definition.key].isInt(), definition.wholeNumber);
            EXPECT_GE (definition.defaultValue, definition.minimum);
            EXPECT_LE (definition.defaultValue, definition.maximum);
            EXPECT_GE (definition.shownWhenAbsent, definition.minimum);
            EXPECT_LE (definition.shownWhenAbsent, definition.maximum);
            EXPECT_EQ (SoundParameters::find (definition.key), &definition);

            if (k < SoundParameters::count)
            {
                EXPECT_EQ (&SoundParameters::definition ((SnapshotParameter) k), &definition);
            }
        }
    }

    EXPECT_EQ (SoundParameters::find (TreeKeys::posX), nullptr);
    EXPECT_EQ (SoundParameters::find (TreeKeys::grainEnvelope), nullptr);
}

// Each row's name is its key, so a row asked for by name (where a record or
// a constant takes its first value) is the row of that key.
TEST (SoundParameters, EveryRowNameHoldsTheKeyItIsNamedAfter)
{
    using S = SnapshotParameter;
    using V = StoredValue;
    const std::pair<const SoundParameterDefinition*, const juce::Identifier*> names[] = {
        { &SoundParameters::row (S::gain), &TreeKeys::gain },
        { &SoundParameters::row (S::playbackRate), &TreeKeys::playbackRate },
        { &SoundParameters::row (S::loopStart), &TreeKeys::loopStart },
        { &SoundParameters::row (S::loopEnd), &TreeKeys::loopEnd },
        { &SoundParameters::row (S::seqTempo), &TreeKeys::seqTempo },
        { &SoundParameters::row (S::sampleStart), &TreeKeys::sampleStart },
        { &SoundParameters::row (S::sampleEnd), &TreeKeys::sampleEnd },
        { &SoundParameters::row (S::seqAttack), &TreeKeys::seqAttack },
        { &SoundParameters::row (S::seqDecay), &TreeKeys::seqDecay },
        { &SoundParameters::row (S::grainPosition), &TreeKeys::grainPosition },
        { &SoundParameters::row (S::grainSpread), &TreeKeys::grainSpread },
        { &SoundParameters::row (S::grainDensity), &TreeKeys::grainDensity },
        { &SoundParameters::row (S::grainSpeed), &TreeKeys::grainSpeed },
        { &SoundParameters::row (S::grainSize), &TreeKeys::grainSize },
        { &SoundParameters::row (S::grainPitch), &TreeKeys::grainPitch },
        { &SoundParameters::row (S::ambiAzimuth), &TreeKeys::ambiAzimuth },
        { &SoundParameters::row (S::ambiElevation), &TreeKeys::ambiElevation },
        { &SoundParameters::row (S::ambiDistance), &TreeKeys::ambiDistance },
        { &SoundParameters::row (V::spatialPan), &TreeKeys::spatialPan },
        { &SoundParameters::row (V::spatialFilter), &TreeKeys::spatialFilter },
        { &SoundParameters::row (V::spatialVolume), &TreeKeys::spatialVolume },
        { &SoundParameters::row (V::gravity), &TreeKeys::gravity },
        { &SoundParameters::row (V::pathSpeed), &TreeKeys::pathSpeed },
        { &SoundParameters::row (V::backgroundOpacity), &TreeKeys::backgroundOpacity },
        { &SoundParameters::row (V::tempo), &TreeKeys::tempo },
        { &SoundParameters::row (V::numSteps), &TreeKeys::numSteps },
    };

    ASSERT_EQ (std::size (names), (size_t) StoredValue::count);
    for (const auto& [row, key] : names)
    {
        EXPECT_EQ (row->key, *key) << key->toString();
        EXPECT_EQ (SoundParameters::find (*key), row);
    }
}

// A Path makes no sound: it stores none of a sound object's values but its
// silent gain.
TEST (SoundParameters, ANewPathStoresNoSoundObjectValue)
{
    const auto path = createDefaultSpaceObject ("Path", (int) ObjectType::Path);

    for (int k = 0; k < SoundParameters::numRows(); ++k)
    {
        const auto& definition = SoundParameters::row (k);
        if (SoundParameters::isObjectValue (definition) && definition.key != TreeKeys::gain)
        {
            EXPECT_FALSE (path.hasProperty (definition.key)) << definition.key.toString();
        }
    }

    EXPECT_EQ ((double) path[TreeKeys::gain], 0.0);
}

// The Space's and the composition's rows are what a new Space and a new
// composition store, and the transport starts at the composition's default.
TEST (SoundParameters, ANewSpaceAndCompositionStoreTheirRowsDefaults)
{
    const auto composition = createDefaultComposition();
    const auto space = composition.getChild (0).getChild (0);
    ASSERT_TRUE (space.hasType (TreeKeys::space));
    int checked = 0;

    for (int k = 0; k < SoundParameters::numRows(); ++k)
    {
        const auto& definition = SoundParameters::row (k);
        const auto* node = definition.sourceType == SoundParameters::space         ? &space
                           : definition.sourceType == SoundParameters::composition ? &composition
                                                                                   : nullptr;
        if (node == nullptr)
            continue;

        SCOPED_TRACE (definition.key.toString());
        ++checked;
        ASSERT_TRUE (node->hasProperty (definition.key));
        EXPECT_DOUBLE_EQ ((double) (*node)[definition.key], definition.defaultValue);
        EXPECT_FALSE (definition.isSnapshotParameter());
    }

    EXPECT_EQ (checked, 2);
    EXPECT_EQ (SoundParameters::find (TreeKeys::backgroundOpacity)->defaultValue, 0.5);
    EXPECT_EQ (SoundParameters::find (TreeKeys::tempo)->defaultValue, 120.0);
}

// The rows beside the snapshot's are found by key, also through an
// Identifier made from the text (as a section built from a key text makes
// it), and carry the range, default and absent value an inspector control
// needs; none of them is a snapshot parameter, so the engine never routes
// them to a sound source.
TEST (SoundParameters, TheSpatialGravityPathAndOpacityRowsAreFoundByKey)
{
    struct Case
    {
        const char* key;
        double minimum, maximum, defaultValue, shownWhenAbsent;
    };

    const Case cases[] = {
        { "spatialPan", 0.0, 1.0, 0.5, 0.5 },    { "spatialFilter", 0.0, 1.0, 1.0, 1.0 },
        { "spatialVolume", 0.0, 1.0, 1.0, 1.0 }, { "gravity", 0.0, 1.0, 0.0, 0.0 },
        { "pathSpeed", 0.1, 40.0, 1.0, 1.0 },    { "backgroundOpacity", 0.0, 1.0, 0.5, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto* definition = SoundParameters::find (juce::Identifier (c.key));
        ASSERT_NE (definition, nullptr);
        EXPECT_EQ (definition->key.toString(), c.key);
        EXPECT_EQ (definition->minimum, c.minimum);
        EXPECT_EQ (definition->maximum, c.maximum);
        EXPECT_EQ (definition->defaultValue, c.defaultValue);
        EXPECT_EQ (definition->shownWhenAbsent, c.shownWhenAbsent);
        EXPECT_FALSE (definition->isSnapshotParameter());
    }
}

// An object that stores none of its placement, gravity or path speed (a
// hand-made or older session) reads the table's absent values, and the
// values the audio thread renders from start from them too, so a new sound
// and a sparse one place and travel alike.
TEST (SoundParameters, AnObjectWithoutStoredValuesReadsTheTablesAbsentValues)
{
    juce::ValueTree bare (TreeKeys::spaceObject);
    bare.setProperty (TreeKeys::type, (int) ObjectType::WaveLooper, nullptr);
    SpaceObject object (bare);

    const auto shown = [] (const juce::Identifier& key) { return (float) SoundParameters::find (key)->shownWhenAbsent; };
    EXPECT_EQ (object.getSpatialPan(), shown (TreeKeys::spatialPan));
    EXPECT_EQ (object.getSpatialFilter(), shown (TreeKeys::spatialFilter));
    EXPECT_EQ (object.getSpatialVolume(), shown (TreeKeys::spatialVolume));
    EXPECT_EQ (object.getAmbiAzimuth(), shown (TreeKeys::ambiAzimuth));
    EXPECT_EQ (object.getAmbiElevation(), shown (TreeKeys::ambiElevation));
    EXPECT_EQ (object.getAmbiDistance(), shown (TreeKeys::ambiDistance));
    EXPECT_EQ (object.getGravity(), shown (TreeKeys::gravity));
    EXPECT_EQ (object.getPathSpeed(), SoundParameters::find (TreeKeys::pathSpeed)->shownWhenAbsent);

    const auto& snapshot = object.getSnapshot();
    EXPECT_EQ (snapshot.spatial.pan, object.getSpatialPan());
    EXPECT_EQ (snapshot.spatial.filter, object.getSpatialFilter());
    EXPECT_EQ (snapshot.spatial.volume, object.getSpatialVolume());
    EXPECT_EQ (snapshot.ambisonic.distance, object.getAmbiDistance());
    EXPECT_EQ (snapshot.gravity, object.getGravity());
    EXPECT_EQ (object.getBlockValues().pathSpeed, object.getPathSpeed());

    // Before any object fills them, the plain records hold a new object's values.
    const ObjectSnapshot fresh;
    const ObjectBlockValues freshBlock;
    const auto newObject = createDefaultSpaceObject ("Object", (int) ObjectType::WaveLooper);
    EXPECT_EQ (fresh.spatial.pan, (float) newObject[TreeKeys::spatialPan]);
    EXPECT_EQ (fresh.spatial.filter, (float) newObject[TreeKeys::spatialFilter]);
    EXPECT_EQ (fresh.spatial.volume, (float) newObject[TreeKeys::spatialVolume]);
    EXPECT_EQ (fresh.ambisonic.azimuth, (float) newObject[TreeKeys::ambiAzimuth]);
    EXPECT_EQ (fresh.gravity, (float) newObject[TreeKeys::gravity]);
    EXPECT_EQ (freshBlock.gain, (float) newObject[TreeKeys::gain]);
    EXPECT_EQ (freshBlock.playbackRate, (double) newObject[TreeKeys::playbackRate]);
    EXPECT_EQ (freshBlock.pathSpeed, (double) newObject[TreeKeys::pathSpeed]);
}

// Gravity pulls the snapshot parameters only, each under a key of its own.
TEST (SoundParameters, OnlyTheSnapshotParametersReceiveGravity)
{
    for (int i = 0; i < SoundParameters::numRows(); ++i)
        EXPECT_EQ (SoundParameters::row (i).gravityReceiveKey != nullptr, i < SoundParameters::count)
            << SoundParameters::row (i).key.toString();
}
