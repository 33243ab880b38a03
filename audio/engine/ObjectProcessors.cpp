/*
 * Builds and drives what one object needs to sound: a source engine chosen by the object's type,
 * and around it the spatialiser, effects chain and smoothers. SoundSource forwards each call to
 * whichever typed pointer is set and does nothing when none is. ObjectProcessors reads the
 * object's tree on the message thread and publishes plain copies of it, so that rendering does not
 * have to read the tree. A set starts without an engine lock, and its publishing works both before
 * and after setEngineLock().
 */
#include "audio/engine/ObjectProcessors.h"

#include "audio/engine/DocumentValues.h"
#include "model/TreeKeys.h"

// At most one typed pointer is set, and it refers to the object that processor owns. It is taken
// before the move, which passes on ownership but leaves the object at its address.
SoundSource SoundSource::create (int type, const ObjectSnapshot* snapshot)
{
    SoundSource result;

    switch (type)
    {
        case (int) ObjectType::WaveLooper:
        {
            auto looper = std::make_unique<WaveLooperProcessor> (snapshot);
            result.looper = looper.get();
            result.processor = std::move (looper);
            break;
        }
        case (int) ObjectType::StepSequencer:
        {
            auto sequencer = std::make_unique<StepSequencerProcessor> (snapshot);
            result.sequencer = sequencer.get();
            result.processor = std::move (sequencer);
            break;
        }
        case (int) ObjectType::Granular:
        {
            auto granular = std::make_unique<GranularProcessor> (snapshot);
            result.granular = granular.get();
            result.processor = std::move (granular);
            break;
        }
        // A type without an engine gives a result with all pointers null, which hasSource()
        // reports as no source.
        default:
            break;
    }

    return result;
}

void SoundSource::giveAudio (SpaceObjectProcessor::SharedAudio audio, double fileRate)
{
    if (processor != nullptr)
        processor->setSharedAudio (std::move (audio), fileRate);
}

// Differs from start() only for the sequencer, which is reset here instead of started.
void SoundSource::startFromTheTop()
{
    if (looper != nullptr)
        looper->play();
    else if (sequencer != nullptr)
        sequencer->reset();
    else if (granular != nullptr)
        granular->start();
}

void SoundSource::start()
{
    if (looper != nullptr)
        looper->play();
    else if (sequencer != nullptr)
        sequencer->start();
    else if (granular != nullptr)
        granular->start();
}

void SoundSource::stop()
{
    if (looper != nullptr)
        looper->stop();
    else if (sequencer != nullptr)
        sequencer->stop();
    else if (granular != nullptr)
        granular->stop();
}

// The initialisers after the first read from object, which works because object is declared before
// uuid, uuidText and type.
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

    // Has to exist before the publishing below, as publishPathPoints() does nothing without it.
    if (isPath())
        pathPoints = std::make_unique<SizedLatestValue<PathPointList>> (PathPointList());

    publishDocumentValues();
}

ObjectProcessors::~ObjectProcessors()
{
    // The sound engines and the spatialiser point into this set: they go first.
    sound = {};
    spatial.reset();
}

void ObjectProcessors::setEngineLock (EngineLock* lock) noexcept
{
    engineLock = lock;
    effects.setEngineLock (lock);
}

void ObjectProcessors::publishDocumentValues()
{
    publishParameterValues();
    publishChainValues();
    publishPathPoints();
}

void ObjectProcessors::publishParameterValues()
{
    parameterValues.publish (DocumentValues::readObject (object->getTree()));

    // There is no lock yet while the set is being built, and so no change to note.
    if (engineLock != nullptr)
        engineLock->noteChange();
}

void ObjectProcessors::publishChainValues()
{
    if (effects.getChain() != nullptr)
        effects.publish (object->getTree().getChildWithName (TreeKeys::fxChain));
}

void ObjectProcessors::publishPathPoints()
{
    if (pathPoints != nullptr)
        pathPoints->publish (DocumentValues::readPathPoints (object->getTree()), engineLock);
}

void ObjectProcessors::showPosition (float x, float y, float z) noexcept
{
    // Three separate relaxed stores: a reader may see x from one block together with y from the
    // next, which is acceptable for a display value but not for a calculation that needs a
    // matching triple.
    shownX.store (x, std::memory_order_relaxed);
    shownY.store (y, std::memory_order_relaxed);
    shownZ.store (z, std::memory_order_relaxed);
}

// Sets up only the parts that exist, so it also works for a Path, which has no sound engine.
void ObjectProcessors::prepare (double sampleRate, int blockSize)
{
    // The buffer only grows: after 512 samples, a block size of 256 keeps the room and 1024
    // enlarges it. A set without a source gets no buffer.
    if (sound.processor != nullptr && blockSize > outputCapacity)
    {
        output.setSize (2, blockSize);
        outputCapacity = blockSize;
    }

    if (auto* source = sound.processor.get())
    {
        source->setRateAndBufferSizeDetails (sampleRate, blockSize);
        source->prepareToPlay (sampleRate, blockSize);
    }

    if (spatial != nullptr)
        spatial->prepareToPlay (sampleRate, blockSize);

    if (auto* chain = effects.getChain())
        chain->prepareToPlay (sampleRate, blockSize);

    // Ramp lengths in whole samples, 20 ms for the gain and 10 ms for the mute: 960 and 480 at
    // 48000 Hz.
    gainSmoother.reset ((int) std::floor (sampleRate * 0.02));
    muteSmoother.reset ((int) std::floor (sampleRate * 0.01));

    if (routing != nullptr)
        for (auto& route : routing->oscillators)
            route.oscillator->prepare (sampleRate);
}

void ObjectProcessors::release()
{
    // A set without a sound engine leaves here. One with an engine must have its spatialiser too,
    // since that is used below without a test.
    if (sound.processor == nullptr)
        return;

    sound.processor->releaseResources();
    spatial->releaseResources();

    if (auto* chain = effects.getChain())
        chain->releaseResources();
}

bool SoundSource::isPlaying() const noexcept
{
    if (looper != nullptr)
        return looper->isPlaying();

    if (sequencer != nullptr)
        return sequencer->isPlaying();

    return granular != nullptr && granular->isPlaying();
}

// The engine's kind is chosen first, then the parameter, so one that belongs to another kind
// matches no branch and changes nothing.
void SoundSource::setParameter (SnapshotParameter parameter, double value) noexcept
{
    using P = SnapshotParameter;

    if (looper != nullptr)
    {
        if (parameter == P::playbackRate)
            looper->setRate (value);
        else if (parameter == P::loopStart)
            looper->setLoopStart (value);
        else if (parameter == P::loopEnd)
            looper->setLoopEnd (value);
    }
    else if (sequencer != nullptr)
    {
        if (parameter == P::seqTempo)
            sequencer->setTempo (value);
        else if (parameter == P::sampleStart)
            sequencer->setSampleStart (value);
        else if (parameter == P::sampleEnd)
            sequencer->setSampleEnd (value);
        else if (parameter == P::seqAttack)
            sequencer->setAttack (value);
        else if (parameter == P::seqDecay)
            sequencer->setDecay (value);
    }
    else if (granular != nullptr)
    {
        // The density is a whole number, so a modulated value is cut off and not rounded: 12.9
        // becomes 12.
        if (parameter == P::grainPosition)
            granular->setPosition ((float) value);
        else if (parameter == P::grainSpread)
            granular->setSpread ((float) value);
        else if (parameter == P::grainDensity)
            granular->setDensity ((int) value);
        else if (parameter == P::grainSpeed)
            granular->setSpeed ((float) value);
        else if (parameter == P::grainSize)
            granular->setGrainSize ((float) value);
        else if (parameter == P::grainPitch)
            granular->setPitch ((float) value);
    }
}
