/*
 * Turns incoming controller messages into parameter edits or learned mappings, and position edits
 * into outgoing controllers. A message arrives on a MIDI thread, which takes either the pending
 * learn target or the current table under the lock, decides what applies, and posts copies to the
 * message thread, where the trees are edited. Those edits come back through the tree listener: a
 * changed mapping or object rebuilds the table, and a changed position goes out to a device. The
 * table is replaced whole and never altered once published, so a lookup can finish on an old one.
 * Setting a Space must come before lookups find any object.
 */
#include "audio/midi/MidiEngine.h"

#include "audio/midi/SystemMidiDevices.h"
#include "model/Composition.h"
#include "model/SoundParameters.h"
#include "model/TreeKeys.h"

#include <cmath>

namespace
{
constexpr int outputChannel = 1;
constexpr int maxControllerValue = 127;

// Positions other than X and Y fall through to the Z key, so a caller has to pass one of the three
// position keys.
const juce::Identifier& outputControllerKeyFor (const juce::Identifier& position)
{
    if (position == TreeKeys::posX)
        return TreeKeys::midiOutCCX;
    if (position == TreeKeys::posY)
        return TreeKeys::midiOutCCY;
    return TreeKeys::midiOutCCZ;
}

// Stored ranges of the parameters whose controller range is not 0..1.
struct ControllerRange
{
    // Held by reference, so each row must name an identifier that lives as long as the table of
    // ranges.
    const juce::Identifier& key;
    double low;
    double high;
};

// A controller sweeps the whole range of the gain, the grain density and the
// grain size; the rate, the tempo and the envelope times get ranges of their
// own that suit a controller.
ControllerRange fullRange (SnapshotParameter parameter)
{
    // Limits are read from the parameter's definition, so a changed minimum or maximum there also
    // changes how a controller scales.
    const auto& definition = SoundParameters::definition (parameter);
    return { definition.key, definition.minimum, definition.maximum };
}

const ControllerRange scaledRanges[] = {
    fullRange (SnapshotParameter::gain),      { TreeKeys::playbackRate, 0.25, 4.0 }, fullRange (SnapshotParameter::grainDensity),
    fullRange (SnapshotParameter::grainSize), { TreeKeys::seqTempo, 20.0, 300.0 },   { TreeKeys::seqAttack, 0.0, 2.0 },
    { TreeKeys::seqDecay, 0.0, 2.0 },
};
} // namespace

// What posted messages hold: the engine while it lives, null after.
struct MidiEngine::Guard
{
    MidiEngine* engine = nullptr;
};

// The mapping table starts empty rather than null, because the MIDI thread searches it without a
// null check, even before a Space has been set. The composition is kept by reference and must
// outlive the engine.
MidiEngine::MidiEngine (Composition& compositionToEdit, std::unique_ptr<MidiDeviceAccess> deviceAccess)
    : composition (compositionToEdit)
    , devices (deviceAccess != nullptr ? std::move (deviceAccess) : std::make_unique<SystemMidiDevices>())
    , mappingTable (std::make_shared<MappingTable>())
    , guard (std::make_shared<Guard>())
{
    guard->engine = this;
}

MidiEngine::~MidiEngine()
{
    // No input calls in after this, and nothing posted earlier reaches us.
    closeAllInputs();
    // Posted messages hold their own share of the guard, so one that runs after the engine is
    // destroyed can still read this null and do nothing.
    guard->engine = nullptr;
    spaceTree.removeListener (this);
}

//==============================================================================
void MidiEngine::openAllInputs()
{
    // Closing first makes a repeated call a fresh scan of the devices; otherwise a device would be
    // opened twice and each of its messages handled twice.
    closeAllInputs();

    for (const auto& device : devices->getAvailableInputs())
    {
        // An input that cannot be opened is skipped, and the remaining ones still open.
        if (auto input = devices->openInput (device, *this))
        {
            input->start();
            openInputs.push_back (std::move (input));
        }
    }
}

void MidiEngine::closeAllInputs()
{
    // Every input is stopped before the first one is destroyed.
    for (auto& input : openInputs)
        input->stop();

    openInputs.clear();
}

juce::StringArray MidiEngine::getOutputDeviceNames() { return devices->getOutputNames(); }

void MidiEngine::setCurrentSpace (const juce::ValueTree& space)
{
    // The listener is taken off the old tree before the handle is pointed at the new one, and the
    // objects child is fetched before the rebuild, which walks it. An invalid Space ends in an
    // empty table, so controllers then move nothing.
    spaceTree.removeListener (this);
    spaceTree = space;
    takeObjectsTree();
    spaceTree.addListener (this);
    rebuildMappingTable();
}

void MidiEngine::takeObjectsTree()
{
    // An invalid tree stands for no Space or no objects child; loops over it run zero times, so
    // most callers need no check of their own.
    objectsTree = spaceTree.isValid() ? spaceTree.getChildWithName (TreeKeys::objects) : juce::ValueTree();
}

//==============================================================================
void MidiEngine::rebuildMappingTable()
{
    // The new table is filled without the lock, since nobody else can see it yet. The MIDI thread
    // waits at most for the pointer swap, not for the walk through the objects.
    auto table = std::make_shared<MappingTable>();

    for (const auto& object : objectsTree)
    {
        if (!object.hasType (TreeKeys::spaceObject))
            continue;

        const auto uuid = object[TreeKeys::uuid].toString();

        for (const auto& mapping : object)
        {
            if (!mapping.hasType (TreeKeys::midiCCMapping))
                continue;

            const auto parameter = mapping[TreeKeys::midiParam].toString();

            // An identifier must not be made from an empty string, so a mapping without a
            // parameter name is left out.
            if (parameter.isEmpty())
                continue;

            // A mapping with no stored channel listens to all of them.
            const int channel = mapping.hasProperty (TreeKeys::midiChannel) ? (int) mapping[TreeKeys::midiChannel] : -1;
            (*table)[(int) mapping[TreeKeys::midiCC]].push_back ({ uuid, juce::Identifier (parameter), channel });
        }
    }

    std::shared_ptr<const MappingTable> previous (std::move (table));
    {
        const juce::ScopedLock lock (tableLock);
        std::swap (mappingTable, previous);
    }
    // The old table goes here, outside the lock (or with the MIDI thread's last reference).
}

void MidiEngine::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener hears changes anywhere below the Space, so both the kind of tree and the
    // property are checked before anything is sent.
    if (tree.hasType (TreeKeys::spaceObject) && TreeKeys::isPositionKey (property))
        sendPositionController (tree, property);
}

void MidiEngine::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // An object arriving with its mappings (paste, duplicate, undo of a
    // delete) must take part at once, like a mapping added on its own.
    if (parent == spaceTree && child.hasType (TreeKeys::objects))
        takeObjectsTree();

    if (child.hasType (TreeKeys::midiCCMapping) || child.hasType (TreeKeys::spaceObject) || child.hasType (TreeKeys::objects))
        rebuildMappingTable();
}

void MidiEngine::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Once the objects child is gone, the handle is fetched again, or edits would still go to the
    // detached tree. The rebuild below then drops its mappings.
    if (parent == spaceTree && child == objectsTree)
        takeObjectsTree();

    if (child.hasType (TreeKeys::midiCCMapping) || child.hasType (TreeKeys::spaceObject) || child.hasType (TreeKeys::objects))
        rebuildMappingTable();
}

//==============================================================================
void MidiEngine::startLearn (const juce::String& objectUuid, const juce::Identifier& parameter)
{
    // Starting again replaces a pending target. The new serial also disowns a learned controller
    // that is already posted but not yet applied.
    const juce::ScopedLock lock (tableLock);
    ++learnSerial;
    learnActive = true;
    learnObject = objectUuid;
    learnParameter = parameter;
}

void MidiEngine::cancelLearn()
{
    const juce::ScopedLock lock (tableLock);
    ++learnSerial;
    learnActive = false;
    learnObject = {};
    learnParameter = {};
}

bool MidiEngine::isLearning() const
{
    const juce::ScopedLock lock (tableLock);
    return learnActive;
}

void MidiEngine::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (!message.isController())
        return;

    const int cc = message.getControllerNumber();
    const int value = message.getControllerValue();
    const int channel = message.getChannel();

    // A malformed message carries data bytes outside 0..127: it moves nothing.
    if (cc < 0 || cc > maxControllerValue || value < 0 || value > maxControllerValue)
        return;

    bool learned = false;
    juce::uint32 serial = 0;
    juce::String learnedObject;
    juce::Identifier learnedParameter;
    std::shared_ptr<const MappingTable> table;

    {
        // The learn target is taken and cleared in one step, so a learn
        // started or cancelled meanwhile is never half seen.
        const juce::ScopedLock lock (tableLock);

        // A controller that completes a learn is used up by it: it moves no parameter, and the
        // table stays null on this path, which returns before the lookup.
        if (learnActive)
        {
            learned = true;
            serial = learnSerial;
            learnActive = false;
            std::swap (learnedObject, learnObject);
            std::swap (learnedParameter, learnParameter);
        }
        else
        {
            // Sharing ownership keeps this table alive through the search below, even if a rebuild
            // swaps in another one meanwhile.
            table = mappingTable;
        }
    }

    auto weakGuard = guard;

    if (learned)
    {
        juce::MessageManager::callAsync (
            [weakGuard, learnedObject, learnedParameter, cc, serial]
            {
                // This check and the destructor both run on the message thread, so the engine
                // cannot vanish between the test and the call.
                if (auto* engine = weakGuard->engine)
                    engine->applyLearn (learnedObject, learnedParameter, cc, serial);
            });
        return;
    }

    const auto found = table->find (cc);

    if (found == table->end())
        return;

    std::vector<MidiMappingEntry> matching;

    // Stored channels count from 0 and message channels from 1: an entry with channel 0 matches a
    // message on channel 1. Entries are copied because the table may be replaced before the posted
    // work runs.
    for (const auto& entry : found->second)
        if (entry.channel == -1 || entry.channel == channel - 1)
            matching.push_back (entry);

    if (matching.empty())
        return;

    juce::MessageManager::callAsync (
        [weakGuard, entries = std::move (matching), value]
        {
            if (auto* engine = weakGuard->engine)
                engine->applyControllerValues (entries, value);
        });
}

const juce::String MidiEngine::learnStepName{ "MIDI Learn" };

void MidiEngine::applyLearn (const juce::String& objectUuid, const juce::Identifier& parameter, int cc, juce::uint32 serial)
{
    {
        // Cancelled or started again since the controller was taken: the
        // one who asked has gone or asks for something else now.
        const juce::ScopedLock lock (tableLock);
        // The lock ends with this block, before the mapping is written, because that write
        // triggers a table rebuild that takes the lock itself.
        if (serial != learnSerial)
            return;
    }

    // An object deleted (or left behind by a Space switch) meanwhile gets nothing.
    if (!setMapping (objectUuid, parameter, cc, -1, learnStepName))
        return;
    // Listeners are called after the write, so one that asks for the mapped controller finds the
    // new mapping.
    listeners.call ([&] (Listener& listener) { listener.midiLearnCompleted (objectUuid, parameter, cc); });
}

double MidiEngine::scaleControllerValue (const juce::Identifier& parameter, int controllerValue)
{
    // Clamping first keeps the result within the range. For the tempo, 0 gives 20, 127 gives 300,
    // and 64 gives 20 + 280 * 64 / 127, about 161.1. A parameter without a row gets the plain
    // fraction, about 0.504 for 64.
    const auto v = juce::jlimit (0, maxControllerValue, controllerValue) / (double) maxControllerValue;

    for (const auto& range : scaledRanges)
        if (range.key == parameter)
            return range.low + (range.high - range.low) * v;

    return v;
}

void MidiEngine::applyControllerValues (const std::vector<MidiMappingEntry>& entries, int controllerValue)
{
    if (!objectsTree.isValid())
        return;

    for (const auto& entry : entries)
    {
        // Looked up again by uuid, since the object may have been deleted or the Space switched
        // after the message was posted.
        auto object = findObjectTree (entry.objectUuid);

        if (!object.isValid())
            continue;

        // Text properties (the uuid, the name, file paths) are never numbers:
        // a mapping naming one, from a damaged session, must not overwrite it.
        if (object[entry.parameter].isString())
            continue;

        const auto value = scaleControllerValue (entry.parameter, controllerValue);

        // No transaction is begun here, so the values of a controller sweep join whichever undo
        // step is open.
        if (std::isfinite (value))
            object.setProperty (entry.parameter, value, composition.getUndoManager());
    }
}

//==============================================================================
juce::ValueTree MidiEngine::findObjectTree (const juce::String& objectUuid) const
{
    // The returned tree is a handle to the same shared node, so edits through it change the
    // document itself.
    for (const auto& object : objectsTree)
        if (object[TreeKeys::uuid].toString() == objectUuid)
            return object;

    return {};
}

juce::ValueTree MidiEngine::findLastMapping (const juce::ValueTree& object, const juce::Identifier& parameter) const
{
    // Searched from the end because new mappings are appended: the one found is the latest added.
    for (int i = object.getNumChildren(); --i >= 0;)
    {
        const auto child = object.getChild (i);

        if (child.hasType (TreeKeys::midiCCMapping) && child[TreeKeys::midiParam].toString() == parameter.toString())
            return child;
    }

    return {};
}

int MidiEngine::getMappedCC (const juce::String& objectUuid, const juce::Identifier& parameter) const
{
    const auto object = findObjectTree (objectUuid);

    for (const auto& child : object)
        if (child.hasType (TreeKeys::midiCCMapping) && child[TreeKeys::midiParam].toString() == parameter.toString())
            return (int) child[TreeKeys::midiCC];

    return -1;
}

void MidiEngine::removeMapping (const juce::String& objectUuid, const juce::Identifier& parameter,
                                const juce::String& undoStepName)
{
    auto object = findObjectTree (objectUuid);
    const auto mapping = findLastMapping (object, parameter);

    if (!mapping.isValid())
        return;

    // The undo step begins only once there is a mapping to remove, so a call that finds none
    // leaves no empty step.
    auto* undo = composition.getUndoManager();
    if (undo != nullptr && undoStepName.isNotEmpty())
        undo->beginNewTransaction (undoStepName);
    object.removeChild (mapping, undo);
}

bool MidiEngine::setMapping (const juce::String& objectUuid, const juce::Identifier& parameter, int cc, int channel,
                             const juce::String& undoStepName)
{
    auto object = findObjectTree (objectUuid);

    if (!object.isValid())
        return false;

    auto* undo = composition.getUndoManager();
    if (undo != nullptr && undoStepName.isNotEmpty())
        undo->beginNewTransaction (undoStepName);
    // Called without a step name, so the removal and the addition below share one transaction and
    // are undone together.
    removeMapping (objectUuid, parameter);

    // The properties are set before the mapping joins the object, because the append triggers the
    // table rebuild, which must read them complete. They need no undo records of their own:
    // undoing the append removes the whole child.
    juce::ValueTree mapping (TreeKeys::midiCCMapping);
    mapping.setProperty (TreeKeys::midiParam, parameter.toString(), nullptr);
    mapping.setProperty (TreeKeys::midiCC, cc, nullptr);
    mapping.setProperty (TreeKeys::midiChannel, channel, nullptr);
    object.appendChild (mapping, undo);
    return true;
}

//==============================================================================
void MidiEngine::sendPositionController (const juce::ValueTree& object, const juce::Identifier& position)
{
    const auto& controllerKey = outputControllerKeyFor (position);

    // An object without this key has no controller for that axis and sends nothing.
    if (!object.hasProperty (controllerKey))
        return;

    const int controller = (int) object[controllerKey];
    const auto deviceName = object[TreeKeys::midiOutDevice].toString();
    const auto scaled = (double) object[position] * maxControllerValue;

    if (controller < 0 || controller > maxControllerValue || deviceName.isEmpty() || !std::isfinite (scaled))
        return;

    // The inner clamp comes before the cast, since converting a double too large for an int is
    // undefined. The cast truncates: 0.5 scales to 63.5 and sends 63, while 1.3 scales to 165.1,
    // is held at 128 and then sent as 127.
    const int value = juce::jlimit (0, maxControllerValue, (int) juce::jlimit (-1.0, 128.0, scaled));

    if (auto* output = getOrOpenOutput (deviceName))
        output->sendMessageNow (juce::MidiMessage::controllerEvent (outputChannel, controller, value));
}

MidiOutputSink* MidiEngine::getOrOpenOutput (const juce::String& deviceName)
{
    if (const auto cached = outputCache.find (deviceName); cached != outputCache.end())
        return cached->second.get();

    // A failed open is not remembered, so the next position change tries the device again.
    auto output = devices->openOutput (deviceName);

    if (output == nullptr)
        return nullptr;

    // The pointer is taken before ownership moves into the cache. It stays valid there because
    // entries are kept until the engine is destroyed; callers must not delete it.
    auto* sink = output.get();
    outputCache[deviceName] = std::move (output);
    return sink;
}
