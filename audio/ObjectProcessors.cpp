/*
 * Keeps together what one object needs to sound: its source, effects, spatialiser and published
 * values. The constructor takes over the object, copies its starting state and publishes the
 * values in its tree; later publish calls read the tree afresh. prepare passes the device's rate
 * and block size to the parts that exist.
 */
#include "audio/ObjectProcessors.h"

#include "audio/DocumentValues.h"
#include "model/TreeKeys.h"

// The wrapper must not be null: the uuid and type initialisers already read it through object.
ObjectProcessors::ObjectProcessors (std::unique_ptr<SpaceObject> wrapper)
    : object (std::move (wrapper))
    , uuid (object->getUuid())
    , uuidText (UuidText::fromUtf8 (uuid.toRawUTF8()))
    , type (object->getType())
{
    snapshot = object->getSnapshot();
    blockValues = object->getBlockValues();
    position[0] = snapshot.posX;
    position[1] = snapshot.posY;
    position[2] = snapshot.posZ;
    showPosition (position[0], position[1], position[2]);

    // Created before the first publish, which skips the points while this is null, as it stays for
    // objects that are not paths.
    if (isPath())
        pathPoints = std::make_unique<LatestValue<PathPointList>>();

    publishDocumentValues();
}

ObjectProcessors::~ObjectProcessors()
{
    // The sound engines and the spatialiser point into this set: they go first.
    source.reset();
    spatial.reset();
}

void ObjectProcessors::publishDocumentValues()
{
    publishParameterValues();
    publishChainValues();
    publishPathPoints();
}

void ObjectProcessors::publishParameterValues() { parameterValues.publish (DocumentValues::readObject (object->getTree())); }

void ObjectProcessors::publishChainValues()
{
    if (effects.getChain() != nullptr)
        effects.publish (object->getTree().getChildWithName (TreeKeys::fxChain));
}

void ObjectProcessors::publishPathPoints()
{
    if (pathPoints != nullptr)
        pathPoints->publish (DocumentValues::readPathPoints (object->getTree()));
}

void ObjectProcessors::showPosition (float x, float y, float z) noexcept
{
    // Each coordinate is stored whole, but the three are not stored as one: a reader may see a new
    // x with an old y.
    shownX.store (x, std::memory_order_relaxed);
    shownY.store (y, std::memory_order_relaxed);
    shownZ.store (z, std::memory_order_relaxed);
}

void ObjectProcessors::prepare (double sampleRate, int blockSize)
{
    if (source != nullptr)
    {
        source->setRateAndBufferSizeDetails (sampleRate, blockSize);
        source->prepareToPlay (sampleRate, blockSize);
    }

    if (spatial != nullptr)
        spatial->prepareToPlay (sampleRate, blockSize);

    if (auto* chain = effects.getChain())
        chain->prepareToPlay (sampleRate, blockSize);

    // Ramps of 20 ms and 10 ms in whole samples: 960 and 480 at 48 kHz.
    gainSmoother.reset ((int) std::floor (sampleRate * 0.02));
    muteSmoother.reset ((int) std::floor (sampleRate * 0.01));

    if (routing != nullptr)
        for (auto& route : routing->oscillators)
            route.oscillator->prepare (sampleRate);
}

void ObjectProcessors::release()
{
    if (source == nullptr)
        return;

    source->releaseResources();
    spatial->releaseResources();

    if (auto* chain = effects.getChain())
        chain->releaseResources();
}
