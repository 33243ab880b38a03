/*
 * Answers a request for a file with a shared decoded buffer, found by path, file stamp and channel
 * form. A request holds the decoding lock from lookup to storing, and decodes or mixes only when
 * no live buffer has its key. The map keeps weak references, so a buffer counts against the budget
 * just while someone outside holds it. The locks nest in one order, decoding first and then
 * entriesLock for short looks at the map.
 */
#include "audio/engine/DecodedAudioCache.h"

#include "audio/processors/GranularProcessor.h"

juce::String DecodedAudioCache::keyFor (const juce::File& file, const FileKind::Stamp& stamp, bool mono)
{
    return file.getFullPathName() + "|" + stamp.toString() + (mono ? "|mono" : "|asIs");
}

DecodedAudioCache::Result DecodedAudioCache::get (const juce::File& file, bool mono, const AudioFileDecoder::Progress& progress)
{
    // Taken before reading: a file changed while it is read gets decoded again.
    const auto stamp = FileKind::stampOf (file);
    // A second request for the same file waits here, then finds the first one's buffer if it is
    // still held.
    const std::lock_guard<std::mutex> oneAtATime (decoding);
    auto result = decodeOrShare (file, stamp, mono, progress);
    result.stamp = stamp;
    return result;
}

DecodedAudioCache::Result DecodedAudioCache::findAlive (const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock (entriesLock);

    // Locking the weak reference takes a share in the buffer, so it cannot vanish between the
    // check and the return.
    if (auto found = entries.find (key); found != entries.end())
        if (auto alive = found->second.audio.lock())
            return { std::move (alive), found->second.fileSampleRate, {} };

    return {};
}

void DecodedAudioCache::remember (const juce::String& key, const Result& result, juce::int64 bytes)
{
    const std::lock_guard<std::mutex> lock (entriesLock);
    forgetReleased();
    entries[key] = { result.audio, result.fileSampleRate, bytes };
}

DecodedAudioCache::Result DecodedAudioCache::decodeOrShare (const juce::File& file, const FileKind::Stamp& stamp, bool mono,
                                                            const AudioFileDecoder::Progress& progress)
{
    const auto key = keyFor (file, stamp, mono);

    if (auto alive = findAlive (key); alive.audio != nullptr)
        return alive;

    Result result;
    bool mixed = false;

    if (mono)
    {
        // Calls itself below get, because the decoding mutex is already held and cannot be locked
        // twice by one thread.
        result = decodeOrShare (file, stamp, false, progress);

        if (result.audio != nullptr && result.audio->getNumChannels() > 1)
        {
            const auto mixBytes = AudioFileDecoder::bytesFor (1, result.audio->getNumSamples());
            // The unmixed buffer is held by result, so it is already counted: with a budget of 100
            // MB, 30 MB alive elsewhere and 50 MB for this file, 20 MB is left.
            const auto left = budget.load() - getLiveBytes();

            if (mixBytes > left)
                return { nullptr, 0.0,
                         "its one-channel mix would take " + AudioFileDecoder::describeBytes (mixBytes)
                             + " of memory, more than the " + AudioFileDecoder::describeBytes (juce::jmax ((juce::int64) 0, left))
                             + " left for the session's sounds" };

            // Drops this share of the unmixed buffer, which is freed unless someone else holds it.
            result.audio = GranularProcessor::mixedToMono (*result.audio);
            mixed = true;
        }
    }
    else
    {
        juce::AudioBuffer<float> buffer;

        if (!decoder.decode (file, buffer, result.fileSampleRate, budget.load() - getLiveBytes(), progress))
            return { nullptr, 0.0, decoder.getLastError() };

        result.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (buffer));
    }

    // Failures are not remembered, so the next request tries again.
    if (result.audio != nullptr)
    {
        // A one-channel file is its own mix: its memory is counted once.
        const bool sharedWithFile = mono && !mixed;
        const auto bytes =
            sharedWithFile ? 0 : AudioFileDecoder::bytesFor (result.audio->getNumChannels(), result.audio->getNumSamples());

        remember (key, result, bytes);
    }

    return result;
}

juce::int64 DecodedAudioCache::defaultBudget()
{
    constexpr juce::int64 megabyte = 1024 * 1024;
    auto memory = (juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * megabyte;

    // A container's memory limit, when the process runs under one.
    for (const auto* limitFile : { "/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes" })
    {
        const auto text = juce::File (limitFile).loadFileAsString().trim();

        // A cgroup without a limit may read "max", which the digits test turns away, as it does a
        // missing file's empty text.
        if (text.isNotEmpty() && text.containsOnly ("0123456789"))
            if (const auto limit = text.getLargeIntValue(); limit > 0 && (memory <= 0 || limit < memory))
                memory = limit;
    }

    // 16 GB gives 2 GB; 2 GB would give 256 MB, so the floor of 512 MB applies.
    return juce::jmax (512 * megabyte, memory / 8);
}

juce::int64 DecodedAudioCache::getLiveBytes() const
{
    const std::lock_guard<std::mutex> lock (entriesLock);
    juce::int64 live = 0;

    for (const auto& entry : entries)
        if (!entry.second.audio.expired())
            live += entry.second.bytes;

    return live;
}

int DecodedAudioCache::getNumLiveBuffers() const
{
    const std::lock_guard<std::mutex> lock (entriesLock);
    int live = 0;

    for (const auto& entry : entries)
        live += entry.second.audio.expired() ? 0 : 1;

    return live;
}

// Entries of buffers that are gone are dropped now and then, so the map
// stays about the size of what is alive. Under entriesLock.
void DecodedAudioCache::forgetReleased()
{
    // The first sweep waits for 16 entries; if 10 survive it, the next waits for 36.
    if (entries.size() < 2 * sizeAfterLastSweep + 16)
        return;

    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.audio.expired() ? entries.erase (it) : std::next (it);

    sizeAfterLastSweep = entries.size();
}
