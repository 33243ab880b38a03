#include "audio/engine/DecodedAudioCache.h"

#include "audio/processors/GranularProcessor.h"

juce::String DecodedAudioCache::keyFor (const juce::File& file, bool mono)
{
    return file.getFullPathName() + "|" + juce::String (file.getLastModificationTime().toMilliseconds()) + "|"
           + juce::String (file.getSize()) + (mono ? "|mono" : "|asIs");
}

DecodedAudioCache::Result DecodedAudioCache::get (const juce::File& file, bool mono)
{
    const auto key = keyFor (file, mono);

    if (auto found = entries.find (key); found != entries.end())
        if (auto alive = found->second.audio.lock())
            return { std::move (alive), found->second.fileSampleRate, {} };

    Result result;

    if (mono)
    {
        result = get (file, false);

        if (result.audio != nullptr && result.audio->getNumChannels() > 1)
            result.audio = GranularProcessor::mixedToMono (*result.audio);
    }
    else
    {
        juce::AudioBuffer<float> buffer;

        if (!decoder.decode (file, buffer, result.fileSampleRate))
            return { nullptr, 0.0, decoder.getLastError() };

        result.audio = std::make_shared<const juce::AudioBuffer<float>> (std::move (buffer));
    }

    if (result.audio != nullptr)
    {
        forgetReleased();
        entries[key] = { result.audio, result.fileSampleRate };
    }

    return result;
}

int DecodedAudioCache::getNumLiveBuffers() const
{
    int live = 0;

    for (const auto& entry : entries)
        live += entry.second.audio.expired() ? 0 : 1;

    return live;
}

// Entries of buffers that are gone are dropped now and then, so the map
// stays about the size of what is alive.
void DecodedAudioCache::forgetReleased()
{
    if (entries.size() < 2 * sizeAfterLastSweep + 16)
        return;

    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.audio.expired() ? entries.erase (it) : std::next (it);

    sizeAfterLastSweep = entries.size();
}
