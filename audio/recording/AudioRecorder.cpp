#include "audio/recording/AudioRecorder.h"

#include "audio/recording/RecordingFileWriter.h"
#include "model/Composition.h"
#include "model/TreeKeys.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <unistd.h>
#endif

namespace
{
constexpr const char* wavExtension = ".wav";
constexpr int uuidSuffixLength = 8;

// Characters that are not allowed in file names on some systems, and control
// characters (a line break, a tab), which no listing of the folder shows.
juce::String withSafeCharacters (const juce::String& fileName)
{
    static const juce::String unsafe{ "/\\:*?\"<>|" };
    juce::String result;

    for (auto character = fileName.getCharPointer(); !character.isEmpty(); ++character)
    {
        const auto c = *character;
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        result << (control || unsafe.containsChar (c) ? juce::juce_wchar ('_') : c);
    }

    return result;
}

// A name that begins with a dot would make a hidden file.
juce::String withoutLeadingDots (const juce::String& name)
{
    int dots = 0;

    while (name[dots] == '.')
        ++dots;

    return juce::String::repeatedString ("_", dots) + name.substring (dots);
}

juce::String displayNameOf (const AudioRecorder::StemSource& source)
{
    return source.name.isEmpty() ? juce::String (AudioRecorder::untitledName) : source.name;
}

// The longest file name, in bytes, that the file system holding the folder
// takes (255 on most; fewer on some encrypted ones).
int maxFileNameBytesIn (const juce::File& folder)
{
    constexpr long usual = 255, fewestUsable = 32;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const auto limit = pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);

    if (limit > 0)
        return (int) juce::jlimit (fewestUsable, usual, limit);
#else
    juce::ignoreUnused (folder, fewestUsable);
#endif
    return (int) usual;
}

// The start of `text` that takes at most `maxBytes` bytes of UTF-8, cut
// between characters.
juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    int bytes = 0, characters = 0;

    for (auto character = text.getCharPointer(); !character.isEmpty(); ++character, ++characters)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*character);

        if (bytes > maxBytes)
            return text.substring (0, characters);
    }

    return text;
}

// A stem's file name: the object's name, cut where needed so that with the
// suffix and the extension it fits the file system, with unsafe characters
// and leading dots replaced, so that every stem shows in the take folder.
juce::String stemFileName (const juce::String& name, const juce::String& suffix, int maxBytes)
{
    const auto ending = suffix + wavExtension;
    return withSafeCharacters (withoutLeadingDots (cutToBytes (name, maxBytes - (int) ending.getNumBytesAsUTF8())) + ending);
}

// The file name of every stem, in list order. A name used by several objects
// gets "_" and the start of the object's uuid. Names that still meet (for
// instance "a/b" and "a_b" after cleaning, long names that begin alike and were
// cut, or names differing only in case on systems that ignore case) get the
// uuid start, then a number, until unique.
juce::StringArray makeStemFileNames (const std::vector<AudioRecorder::StemSource>& sources, int maxBytes)
{
    std::map<juce::String, int> nameCounts;

    for (const auto& source : sources)
        ++nameCounts[displayNameOf (source)];

    juce::StringArray fileNames;

    for (const auto& source : sources)
    {
        const auto name = displayNameOf (source);
        const auto uuidSuffix = "_" + source.uuid.substring (0, uuidSuffixLength);
        auto candidate = stemFileName (name, nameCounts[name] >= 2 ? uuidSuffix : juce::String(), maxBytes);

        if (fileNames.contains (candidate, true))
        {
            candidate = stemFileName (name, uuidSuffix, maxBytes);

            for (int number = 2; fileNames.contains (candidate, true); ++number)
                candidate = stemFileName (name, uuidSuffix + "_" + juce::String (number), maxBytes);
        }

        fileNames.add (candidate);
    }

    return fileNames;
}

bool isUsableSampleRate (double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate >= 1.0 && sampleRate <= 10000000.0;
}
} // namespace

//==============================================================================
struct AudioRecorder::Take
{
    struct Stem
    {
        juce::String uuid;
        std::unique_ptr<RecordingFileWriter> writer;
        // Samples given since the last writeSilenceForOtherStems; audio thread only.
        int fedSinceLastPad = 0;
    };

    int mode = mixMode;
    juce::File folder;
    std::unique_ptr<RecordingFileWriter> mix;
    std::vector<Stem> stems;
    // Indices into stems, sorted by uuid, for lookups that do not allocate.
    std::vector<int> stemsByUuid;

    void indexStems()
    {
        stemsByUuid.resize (stems.size());

        for (size_t i = 0; i < stems.size(); ++i)
            stemsByUuid[i] = (int) i;

        std::sort (stemsByUuid.begin(), stemsByUuid.end(),
                   [this] (int a, int b) { return stems[(size_t) a].uuid.compare (stems[(size_t) b].uuid) < 0; });
    }

    Stem* findStem (const juce::String& uuid) noexcept
    {
        const auto found = std::lower_bound (stemsByUuid.begin(), stemsByUuid.end(), uuid,
                                             [this] (int index, const juce::String& key)
                                             { return stems[(size_t) index].uuid.compare (key) < 0; });

        if (found == stemsByUuid.end() || stems[(size_t) *found].uuid != uuid)
            return nullptr;

        return &stems[(size_t) *found];
    }

    std::vector<RecordingFileWriter*> allWriters() const
    {
        std::vector<RecordingFileWriter*> writers;

        if (mix != nullptr)
            writers.push_back (mix.get());

        for (const auto& stem : stems)
            writers.push_back (stem.writer.get());

        return writers;
    }
};

// Keeps the live take reachable for the duration of one audio-thread call:
// stop waits for every pin to be released before it closes the files.
class AudioRecorder::AudioPin
{
public:
    explicit AudioPin (AudioRecorder& recorder) noexcept
        : users (recorder.audioUsers)
    {
        if (recorder.liveTake.load (std::memory_order_relaxed) == nullptr)
            return;

        // The count is raised before the take is read: a stop that took the
        // take away after this read will see the count and wait.
        users.fetch_add (1, std::memory_order_seq_cst);
        counted = true;
        take = recorder.liveTake.load (std::memory_order_seq_cst);
    }

    ~AudioPin()
    {
        if (counted)
            users.fetch_sub (1, std::memory_order_seq_cst);
    }

    Take* take = nullptr;

private:
    std::atomic<int>& users;
    bool counted = false;
};

//==============================================================================
AudioRecorder::AudioRecorder (juce::PropertiesFile* userSettings)
    : settings (userSettings)
    , clock ([] { return juce::Time::getCurrentTime(); })
{
}

AudioRecorder::~AudioRecorder()
{
    stop();
    writerThread.stopThread (threadStopTimeoutMs);
}

void AudioRecorder::setUserSettings (juce::PropertiesFile* userSettings)
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    settings = userSettings;
}

void AudioRecorder::setClock (std::function<juce::Time()> newClock)
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    clock = std::move (newClock);
}

juce::File AudioRecorder::recordingsFolderFor (const juce::PropertiesFile* userSettings)
{
    if (userSettings != nullptr)
    {
        const auto stored = userSettings->getValue (recordingDirKey).trim();

        // A relative path (a hand-edited settings file) would land wherever the
        // program happens to run; the default is safer.
        if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored))
            return juce::File (stored);
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (defaultFolderName);
}

juce::File AudioRecorder::getTakeFolder() const
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    return takeFolder;
}

//==============================================================================
bool AudioRecorder::start (bool oneFilePerObject, double sampleRate, const std::vector<StemSource>& objects, juce::String& error)
{
    const std::lock_guard<std::mutex> lock (controlMutex);

    if (liveTake.load() != nullptr)
    {
        error = alreadyRecordingText;
        return false;
    }

    hasEndedByDevice = false;

    auto take = std::make_unique<Take>();
    take->mode = oneFilePerObject ? stemMode : mixMode;
    take->folder = makeFreshTakeFolder (recordingsFolderFor (settings));

    if (take->folder.createDirectory().failed())
    {
        error = folderFailedText + take->folder.getFullPathName();
        return false;
    }

    writerThread.startThread (juce::Thread::Priority::high);

    const auto built =
        take->mode == stemMode ? buildStemFiles (*take, objects, sampleRate, error) : buildMixFile (*take, sampleRate, error);

    if (!built)
    {
        discardFailedTake (std::move (take));
        return false;
    }

    take->indexStems();
    takeFolder = take->folder;
    mode.store (take->mode, std::memory_order_relaxed);
    // Everything is complete before the audio thread can see it.
    liveTake.store (take.release(), std::memory_order_seq_cst);
    return true;
}

juce::File AudioRecorder::makeFreshTakeFolder (const juce::File& recordingsFolder) const
{
    // Two takes started within one second would otherwise share a folder.
    const auto baseName = clock().formatted (takeFolderFormat);
    auto folder = recordingsFolder.getChildFile (baseName);

    for (int number = 2; folder.exists(); ++number)
        folder = recordingsFolder.getChildFile (baseName + "_" + juce::String (number));

    return folder;
}

bool AudioRecorder::buildStemFiles (Take& take, const std::vector<StemSource>& objects, double sampleRate, juce::String& error)
{
    // One stem per object: a uuid listed again would give the object a
    // second writer and make its stem drift.
    std::vector<StemSource> sources;
    juce::StringArray seenUuids;

    for (const auto& object : objects)
    {
        if (seenUuids.contains (object.uuid))
            continue;

        seenUuids.add (object.uuid);
        sources.push_back (object);
    }

    const auto fileNames = makeStemFileNames (sources, maxFileNameBytesIn (take.folder));

    for (size_t i = 0; i < sources.size(); ++i)
    {
        const auto& fileName = fileNames[(int) i];
        int failure = 0;
        auto writer = openFile (take.folder.getChildFile (fileName), sampleRate, failure);

        if (writer == nullptr)
        {
            error = (failure == 1 ? fileFailedText : writerFailedText) + fileName;
            return false;
        }

        take.stems.push_back ({ sources[i].uuid, std::move (writer), 0 });
    }

    return true;
}

bool AudioRecorder::buildMixFile (Take& take, double sampleRate, juce::String& error)
{
    int failure = 0;
    take.mix = openFile (take.folder.getChildFile (mixFileName), sampleRate, failure);

    if (take.mix == nullptr)
    {
        error = failure == 1 ? mixFileFailedText : mixWriterFailedText;
        return false;
    }

    return true;
}

std::unique_ptr<RecordingFileWriter> AudioRecorder::openFile (const juce::File& file, double sampleRate, int& failure)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);

    // A file stream appends to what is there: start every file empty.
    if (!stream->openedOk() || !stream->setPosition (0) || stream->truncate().failed())
    {
        failure = 1;
        return nullptr;
    }

    std::unique_ptr<juce::AudioFormatWriter> formatWriter;

    if (isUsableSampleRate (sampleRate))
        formatWriter.reset (wavFormat.createWriterFor (stream.get(), sampleRate, 2, bitsPerSample, {}, 0));

    if (formatWriter == nullptr)
    {
        stream.reset();
        file.deleteFile();
        failure = 2;
        return nullptr;
    }

    // The format writer owns the stream from here on.
    auto& streamRef = *stream.release();
    return std::make_unique<RecordingFileWriter> (std::move (formatWriter), streamRef, file, writerThread, fifoSamples);
}

void AudioRecorder::discardFailedTake (std::unique_ptr<Take> take)
{
    take->mix.reset();
    take->stems.clear();
    writerThread.stopThread (threadStopTimeoutMs);
    // The folder was new and holds only what this start made.
    take->folder.deleteRecursively();
}

//==============================================================================
AudioRecorder::TakeResult AudioRecorder::stop()
{
    const std::lock_guard<std::mutex> lock (controlMutex);

    if (liveTake.load() != nullptr)
        return endTake ({});

    if (hasEndedByDevice)
    {
        hasEndedByDevice = false;
        return endedByDevice;
    }

    return { takeFolder, {} };
}

void AudioRecorder::deviceStopped()
{
    const std::lock_guard<std::mutex> lock (controlMutex);

    if (liveTake.load() == nullptr)
        return;

    endedByDevice = endTake (deviceStoppedText);
    hasEndedByDevice = true;
}

AudioRecorder::TakeResult AudioRecorder::endTake (const juce::String& reason)
{
    std::unique_ptr<Take> take (liveTake.exchange (nullptr, std::memory_order_seq_cst));

    // The audio thread is at most inside one short copy.
    while (audioUsers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();

    juce::StringArray warnings;

    if (reason.isNotEmpty())
        warnings.add (reason);

    const auto writers = take->allWriters();
    juce::int64 longest = 0;

    for (auto* writer : writers)
        longest = juce::jmax (longest, writer->getTimelineLength());

    // Stems end together even when the take ended in the middle of a block.
    for (auto* writer : writers)
    {
        const auto written = writer->finish (longest - writer->getTimelineLength());
        const auto fileName = writer->getFile().getFileName();

        if (const auto dropped = writer->getDroppedSamples(); dropped > 0)
            warnings.add (lostSamplesStart + juce::String (dropped) + lostSamplesMiddle + fileName + lostSamplesEnd);

        if (!written)
            warnings.add (writeFailedStart + fileName + writeFailedEnd);
    }

    const auto folder = take->folder;
    take.reset();
    writerThread.stopThread (threadStopTimeoutMs);

    return { folder, warnings.joinIntoString ("\n") };
}

//==============================================================================
namespace
{
const float* channelOrNull (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    return buffer.getNumChannels() > channel ? buffer.getReadPointer (channel) : nullptr;
}
} // namespace

void AudioRecorder::writeMix (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr || pin.take->mix == nullptr)
        return;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    pin.take->mix->write (channelOrNull (buffer, 0), channelOrNull (buffer, 1), numSamples);
}

void AudioRecorder::writeStem (const juce::String& objectUuid, const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr)
        return;

    if (auto* stem = pin.take->findStem (objectUuid); stem != nullptr && numSamples > 0)
    {
        numSamples = juce::jmin (numSamples, buffer.getNumSamples());
        stem->writer->write (channelOrNull (buffer, 0), channelOrNull (buffer, 1), numSamples);
        stem->fedSinceLastPad += numSamples;
    }
}

void AudioRecorder::writeStemSilence (const juce::String& objectUuid, int numSamples) noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr)
        return;

    if (auto* stem = pin.take->findStem (objectUuid); stem != nullptr && numSamples > 0)
    {
        stem->writer->writeSilence (numSamples);
        stem->fedSinceLastPad += numSamples;
    }
}

void AudioRecorder::writeSilenceForOtherStems (int numSamples) noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr)
        return;

    for (auto& stem : pin.take->stems)
    {
        if (stem.fedSinceLastPad < numSamples)
            stem.writer->writeSilence (numSamples - stem.fedSinceLastPad);

        stem.fedSinceLastPad = 0;
    }
}

void AudioRecorder::writeSilenceForOtherStems (const juce::StringArray& fedObjects, int numSamples) noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr)
        return;

    for (auto& stem : pin.take->stems)
    {
        if (!fedObjects.contains (stem.uuid))
            stem.writer->writeSilence (numSamples);

        stem.fedSinceLastPad = 0;
    }
}

int AudioRecorder::getRoomForSamples() noexcept
{
    const AudioPin pin (*this);

    if (pin.take == nullptr)
        return 0;

    int room = fifoSamples;

    if (pin.take->mix != nullptr)
        room = juce::jmin (room, pin.take->mix->getFreeSpace());

    for (const auto& stem : pin.take->stems)
        room = juce::jmin (room, stem.writer->getFreeSpace());

    return room;
}

//==============================================================================
std::vector<AudioRecorder::StemSource> AudioRecorder::everyObjectOf (const Composition& composition)
{
    std::vector<StemSource> objects;

    for (int index = 0; index < composition.getSpaceCount(); ++index)
        for (const auto& child : composition.getSpace (index).getChildWithName (TreeKeys::objects))
            if (child.hasType (TreeKeys::spaceObject))
                objects.push_back ({ child[TreeKeys::uuid].toString(), child[TreeKeys::name].toString() });

    return objects;
}
