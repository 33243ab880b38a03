/*
 * Plays a sound as a cloud of short overlapping grains cut from one mono source. Setters store
 * clamped parameters, setSharedAudio swaps the source and leaves playback stopped, and start or
 * reset sets it going. processBlock splits each block at the samples where grains begin:
 * spawnGrain fills a free slot with start, speed, envelope and pan, and renderGrains adds every
 * active slot into the output through addGrain. After each block publishGrains copies the slots
 * into atomic records, which getActiveGrains reads from another thread without a lock. Sound needs
 * both a source and a successful prepareToPlay.
 */
#include "audio/processors/GranularProcessor.h"

#include "audio/processors/WaveformOverview.h"
#include "model/ModelTypes.h"
#include "model/SoundParameters.h"

#include <cmath>
#include <thread>

namespace
{
// Hann and Gaussian envelopes are read from tables (with linear interpolation)
// so that a dense cloud costs no cosine or exponential per grain and sample.
class EnvelopeTables
{
public:
    static constexpr int size = 4096;

    EnvelopeTables()
    {
        for (int i = 0; i <= size; ++i)
        {
            const double p = (double) i / size;
            hann[(size_t) i] = (float) ((1.0 - std::cos (juce::MathConstants<double>::twoPi * p)) * 0.5);
            // Maps progress to -1 to 1. The curve peaks at 1 in the middle and is exp (-4.5),
            // about 0.011, at both ends, so it does not quite reach zero.
            const double e = 2.0 * (p - 0.5);
            gaussian[(size_t) i] = (float) std::exp (-4.5 * e * e);
        }
        // Progress 1 gives index 4096, and read also fetches the entry after it. This extra entry
        // keeps that fetch inside the table.
        hann[size + 1] = hann[size];
        gaussian[size + 1] = gaussian[size];
    }

    static float read (const std::array<float, size + 2>& table, float progress) noexcept
    {
        // Progress outside 0 to 1 takes the value at the nearest end. Progress 0.25 gives index
        // 1024, where the Hann table holds 0.5.
        const float index = juce::jlimit (0.0f, (float) size, progress * (float) size);
        const int i = (int) index;
        const float fraction = index - (float) i;
        return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * fraction;
    }

    std::array<float, size + 2> hann{}, gaussian{};
};

// Filled once during static initialisation and constant afterwards, so threads can share it
// without a lock.
const EnvelopeTables envelopeTables;

struct Hann
{
    static float gain (float p) noexcept { return EnvelopeTables::read (envelopeTables.hann, p); }
};

struct Triangle
{
    static float gain (float p) noexcept { return p < 0.5f ? 2.0f * p : 2.0f * (1.0f - p); }
};

struct Gaussian
{
    static float gain (float p) noexcept { return EnvelopeTables::read (envelopeTables.gaussian, p); }
};

struct Rectangular
{
    // No fade at all: the grain begins and ends at full level.
    static float gain (float) noexcept { return 1.0f; }
};

// Adds samples of one grain into the output; returns the grain's new age.
template <typename Shape>
int addGrain (const float* source, juce::int64 sourceLength, juce::int64 start, double increment, int length, int age,
              float gainLeft, float gainRight, float* left, float* right, int count) noexcept
{
    const float inverseLength = 1.0f / (float) length;
    for (int k = 0; k < count; ++k, ++age)
    {
        const float gain = Shape::gain ((float) age * inverseLength);
        // Read positions in 64-bit whole samples: exact however long the source.
        juce::int64 index = start + (juce::int64) ((double) age * increment);
        // A grain running past the end goes on from the beginning, as often as needed: index 100
        // in a source of 100 samples reads sample 0.
        if (index >= sourceLength)
            index %= sourceLength;

        const float value = gain * source[index] * GranularProcessor::outputGain;
        left[k] += value * gainLeft;
        if (right != nullptr)
            right[k] += value * gainRight;
    }
    return age;
}
} // namespace

// Makes the same choice of shape as renderGrains, including Hann for an unknown number, so the two
// must be changed together.
float grainEnvelopeGain (float progress, int envelope) noexcept
{
    switch (envelope)
    {
        case (int) GrainEnvelope::Triangle:
            return Triangle::gain (progress);
        case (int) GrainEnvelope::Gaussian:
            return Gaussian::gain (progress);
        case (int) GrainEnvelope::Rectangular:
            return Rectangular::gain (progress);
        default:
            return Hann::gain (progress);
    }
}

GranularProcessor::GranularProcessor (const ObjectSnapshot* objectSnapshot)
    : SpaceObjectProcessor (objectSnapshot)
    , random (juce::Random::getSystemRandom().nextInt64())
{
}

GranularProcessor::~GranularProcessor() = default;

const juce::String GranularProcessor::getName() const { return "GranularProcessor"; }

GranularProcessor::SharedAudio GranularProcessor::mixedToMono (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return noAudio();

    auto mono = std::make_shared<juce::AudioBuffer<float>> (1, buffer.getNumSamples());
    // Averaging instead of summing keeps the mix within the range of its channels: two channels
    // both at 1.0 give 1.0, not 2.0.
    const float scale = 1.0f / (float) buffer.getNumChannels();
    mono->copyFrom (0, 0, buffer.getReadPointer (0), buffer.getNumSamples(), scale);

    for (int c = 1; c < buffer.getNumChannels(); ++c)
        mono->addFrom (0, 0, buffer, c, 0, buffer.getNumSamples(), scale);

    return mono;
}

void GranularProcessor::setSource (juce::AudioBuffer<float>&& mono, double newFileSampleRate)
{
    setAudio (std::move (mono), newFileSampleRate);
}

void GranularProcessor::setSharedAudio (SharedAudio decoded, double newFileSampleRate)
{
    // Playback stops before the source changes and is not resumed here; start or reset must
    // follow.
    playing.store (false);

    // Null becomes the empty source, several channels are mixed into a new buffer, and a mono
    // buffer is shared without copying its samples.
    if (decoded == nullptr)
        source = noAudio();
    else if (decoded->getNumChannels() > 1)
        source = mixedToMono (*decoded);
    else
        source = std::move (decoded);

    sourceLength = source->getNumChannels() > 0 ? source->getNumSamples() : 0;
    // Zero stands for an unknown rate; spawnGrain then plays the file as if it were at the device
    // rate.
    fileSampleRate = std::isfinite (newFileSampleRate) && newFileSampleRate > 0.0 ? newFileSampleRate : 0.0;
    playhead.store (0.0f);
    // The old grains' starts were chosen for the previous source, so none may carry over.
    clearGrains();
    setWaveform (WaveformOverview::build (*source, sourceLength));
}

void GranularProcessor::setGrainSize (float milliseconds)
{
    const auto& range = SoundParameters::definition (SnapshotParameter::grainSize);

    // NaN and infinity are ignored and the previous value stays, as in the other float setters;
    // clamping alone would not reliably stop a NaN.
    if (std::isfinite (milliseconds))
        grainSize.store (juce::jlimit ((float) range.minimum, (float) range.maximum, milliseconds));
}

void GranularProcessor::setDensity (int grainCount) { density.store (juce::jlimit (1, numGrainSlots, grainCount)); }

void GranularProcessor::setPosition (float fraction)
{
    if (std::isfinite (fraction))
        position.store (juce::jlimit (0.0f, 1.0f, fraction));
}

void GranularProcessor::setSpread (float fraction)
{
    if (std::isfinite (fraction))
        spread.store (juce::jlimit (0.0f, 1.0f, fraction));
}

void GranularProcessor::setSpeed (float grainsPerSecond)
{
    if (std::isfinite (grainsPerSecond))
        speed.store (juce::jlimit (0.1f, 100.0f, grainsPerSecond));
}

void GranularProcessor::setPitch (float ratio)
{
    if (std::isfinite (ratio))
        pitch.store (juce::jlimit (0.25f, 4.0f, ratio));
}

void GranularProcessor::setEnvelope (int newEnvelope) { envelope.store (juce::jlimit (0, 3, newEnvelope)); }

void GranularProcessor::start()
{
    if (sourceLength <= 0)
        return;
    // Zero makes the next processed block begin a grain on its first sample. Grains still active
    // from before a stop continue from the age they had.
    spawnCountdown = 0;
    playing.store (true);
}

void GranularProcessor::stop() { playing.store (false); }

// Also starts playback when there is a source, even after stop.
void GranularProcessor::reset()
{
    clearGrains();
    spawnCountdown = 0;
    playing.store (sourceLength > 0);
}

// Each spawned grain draws two numbers, first its start and then its pan, so the same seed and
// settings repeat the same cloud. Another draw, or a different order, would change that.
void GranularProcessor::setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

void GranularProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Grain lengths and increments are worked out from the device rate, so grains made at an
    // earlier rate are dropped.
    clearGrains();
    spawnCountdown = 0;
    prepared = isUsableDeviceSetting (sampleRate, maximumBlockSize);
    if (prepared)
        deviceSampleRate = sampleRate;
}

void GranularProcessor::releaseResources()
{
    clearGrains();
    prepared = false;
}

void GranularProcessor::clearGrains() noexcept
{
    for (auto& grain : grains)
        grain.active = false;
    // Published at once, so that getActiveGrains does not go on reporting the cleared grains until
    // the next block.
    publishGrains();
}

void GranularProcessor::enforceDensity (int limit) noexcept
{
    // A lowered density silences the grains beyond it, in slot order.
    int sounding = 0;
    for (auto& grain : grains)
    {
        if (!grain.active)
            continue;
        // With a limit of 2 and slots 0, 3 and 5 active, 0 and 3 keep sounding and 5 is cut
        // mid-envelope.
        if (sounding >= limit)
            grain.active = false;
        else
            ++sounding;
    }
}

void GranularProcessor::spawnGrain (int limit) noexcept
{
    int sounding = 0;
    Grain* freeSlot = nullptr;
    for (auto& grain : grains)
    {
        if (grain.active)
            ++sounding;
        else if (freeSlot == nullptr)
            freeSlot = &grain;
    }
    // At the limit this grain is skipped, not postponed: processBlock restarts its countdown
    // either way.
    if (sounding >= limit || freeSlot == nullptr)
        return;

    auto& grain = *freeSlot;
    // 50 ms at 48 kHz gives 2400 samples. At least one sample is needed, as addGrain divides by
    // the length.
    grain.length = juce::jmax (1, (int) ((float) deviceSampleRate * grainSize.load (std::memory_order_relaxed) * 0.001f));
    grain.age = 0;

    // Starts spread at random around the position; starts before the source's
    // beginning wrap to its end. Whole samples in 64 bits stay exact.
    const auto length = (juce::int64) sourceLength;
    const double r = random.nextFloat();
    const double offset = (2.0 * r - 1.0) * ((double) length * spread.load (std::memory_order_relaxed));
    juce::int64 start = (juce::int64) (offset + (double) length * position.load (std::memory_order_relaxed));
    // The remainder keeps the sign of the start, hence the addition below. With length 1000,
    // position 0.25, spread 0.5 and r = 0.125, the offset is -375, the start -125, and the wrapped
    // start 875.
    start %= length;
    if (start < 0)
        start += length;
    grain.start = start;

    // Pitch and envelope are copied into the grain, so later changes affect new grains only and a
    // sounding grain never jumps.
    grain.pitch = pitch.load (std::memory_order_relaxed);
    const double fileRateFactor = fileSampleRate > 0.0 ? fileSampleRate / deviceSampleRate : 1.0;
    // Source samples per output sample: a 44.1 kHz file on a 48 kHz device at pitch 2 gives 2 x
    // 0.91875 = 1.8375.
    grain.increment = (double) grain.pitch * fileRateFactor;
    grain.envelope = envelope.load (std::memory_order_relaxed);

    // Equal-power pan from hard left (0) to hard right (pi / 2).
    const float angle = random.nextFloat() * juce::MathConstants<float>::halfPi;
    grain.gainLeft = std::cos (angle);
    grain.gainRight = std::sin (angle);
    grain.active = true;
}

void GranularProcessor::renderGrains (float* left, float* right, int from, int to) noexcept
{
    const float* samples = source->getReadPointer (0);
    for (auto& grain : grains)
    {
        if (!grain.active || to <= from)
            continue;

        // A grain may end inside the run; the clip keeps its age from passing its length.
        const int count = juce::jmin (to - from, grain.length - grain.age);
        float* l = left + from;
        float* r = right != nullptr ? right + from : nullptr;
        const auto length = (juce::int64) sourceLength;

        // The shape is chosen once per run and compiled into addGrain, which saves a branch on
        // every sample.
        switch (grain.envelope)
        {
            case (int) GrainEnvelope::Triangle:
                grain.age = addGrain<Triangle> (samples, length, grain.start, grain.increment, grain.length, grain.age,
                                                grain.gainLeft, grain.gainRight, l, r, count);
                break;
            case (int) GrainEnvelope::Gaussian:
                grain.age = addGrain<Gaussian> (samples, length, grain.start, grain.increment, grain.length, grain.age,
                                                grain.gainLeft, grain.gainRight, l, r, count);
                break;
            case (int) GrainEnvelope::Rectangular:
                grain.age = addGrain<Rectangular> (samples, length, grain.start, grain.increment, grain.length, grain.age,
                                                   grain.gainLeft, grain.gainRight, l, r, count);
                break;
            default:
                grain.age = addGrain<Hann> (samples, length, grain.start, grain.increment, grain.length, grain.age,
                                            grain.gainLeft, grain.gainRight, l, r, count);
                break;
        }

        // Frees the slot, so a grain starting on the very next sample can take it.
        if (grain.age >= grain.length)
            grain.active = false;
    }
}

void GranularProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Grains are added to what the buffer holds, so it must start silent; this is also the whole
    // output when the block returns early.
    buffer.clear();
    const int numSamples = buffer.getNumSamples();
    if (!prepared || sourceLength <= 0 || !playing.load() || buffer.getNumChannels() == 0)
    {
        publishGrains();
        return;
    }

    // Speed and density are read once, so one interval and one limit hold for the whole block.
    const float grainsPerSecond = speed.load();
    const int limit = density.load();
    playhead.store (position.load());
    // 10 grains per second at 48 kHz gives 4800 samples between starts.
    const int interval = juce::jmax (1, (int) ((float) deviceSampleRate / juce::jmax (0.1f, grainsPerSecond)));

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    enforceDensity (limit);

    // The block runs from one grain start to the next: between starts every
    // grain is rendered in one run. The countdown holds its value before the
    // next sample's tick; a start happens on the sample where it reaches 0.
    int i = 0;
    while (i < numSamples)
    {
        // Countdowns 0 and 1 both mean a start on sample i. With an interval of 300 and a block of
        // 512, starting from 0, grains begin at samples 0 and 300, and the next would fall on 600.
        const int nextStart = i + juce::jmax (spawnCountdown - 1, 0);
        if (nextStart >= numSamples)
        {
            renderGrains (left, right, i, numSamples);
            // Carries the wait into the next block. In that example i is 301, so 300 - 211 = 89
            // remains and the next grain begins at sample 88 of the next block, which is 600 -
            // 512.
            spawnCountdown -= numSamples - i;
            break;
        }

        // The older grains are rendered up to the start before the new one is spawned. Otherwise
        // the new grain would sound too early, and slots that finish in this run would not yet be
        // free.
        renderGrains (left, right, i, nextStart);
        spawnGrain (limit);
        renderGrains (left, right, nextStart, nextStart + 1);
        spawnCountdown = interval;
        i = nextStart + 1;
    }

    publishGrains();
}

void GranularProcessor::publishGrains() noexcept
{
    // Sequence lock, writer side: odd while writing, even when consistent.
    const auto sequence = publishSequence.load (std::memory_order_relaxed);
    publishSequence.store (sequence + 1, std::memory_order_relaxed);
    // Keeps the record writes below from becoming visible ahead of the odd number. The plain load
    // and store of the sequence rely on one writer at a time.
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < grains.size(); ++i)
    {
        const auto& grain = grains[i];
        auto& record = published[i];
        record.active.store (grain.active, std::memory_order_relaxed);
        // The other fields of an inactive record keep old values; getActiveGrains skips them by
        // the flag.
        if (!grain.active)
            continue;
        record.start.store (sourceLength > 0 ? (float) grain.start / (float) sourceLength : 0.0f, std::memory_order_relaxed);
        record.progress.store (grain.length > 0 ? (float) grain.age / (float) grain.length : 0.0f, std::memory_order_relaxed);
        record.gainLeft.store (grain.gainLeft, std::memory_order_relaxed);
        record.gainRight.store (grain.gainRight, std::memory_order_relaxed);
    }

    // The release order makes the records visible to any reader that sees this even number.
    publishSequence.store (sequence + 2, std::memory_order_release);
}

std::vector<ActiveGrain> GranularProcessor::getActiveGrains() const
{
    std::vector<ActiveGrain> result;
    result.reserve ((size_t) numGrainSlots);

    for (;;)
    {
        const auto before = publishSequence.load (std::memory_order_acquire);
        // An odd number means a write is under way, so the reader gives way and tries again.
        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        // Drops what a failed attempt collected.
        result.clear();
        for (const auto& record : published)
        {
            if (!record.active.load (std::memory_order_relaxed))
                continue;
            result.push_back ({ record.start.load (std::memory_order_relaxed), record.progress.load (std::memory_order_relaxed),
                                record.gainLeft.load (std::memory_order_relaxed),
                                record.gainRight.load (std::memory_order_relaxed), true });
        }

        // Keeps the record reads above from moving past the second look at the sequence. An
        // unchanged number then means no write overlapped them, and the copy is one consistent
        // state; otherwise the loop starts over.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (publishSequence.load (std::memory_order_relaxed) == before)
            return result;
    }
}
