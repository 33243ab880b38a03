/*
 * Plays a sample region in time with a step clock. For each output sample, processBlock counts
 * towards the step length, lets advanceStep pick the next step and start a voice when the step is
 * on, then has renderVoices mix the sounding voices into the cleared buffer. Setters store atomics
 * or resize the step lists, and the audio path reads these as it runs. Nothing is heard until
 * prepareToPlay has accepted the device settings and start has set the playing flag.
 */
#include "audio/processors/StepSequencerProcessor.h"

#include "audio/processors/WaveformOverview.h"
#include "model/ModelTypes.h"

#include <cmath>

namespace
{
// Longest step the clock counts (a tempo just above 0): keeps the count in an int.
constexpr double longestStep = 1 << 30;

// One range serves both attack and decay, for stored settings as well as for direct triggers.
double clampEnvelope (double seconds)
{
    return juce::jlimit (StepSequencerProcessor::minimumEnvelopeSeconds, StepSequencerProcessor::maximumEnvelopeSeconds, seconds);
}
} // namespace

StepSequencerProcessor::StepSequencerProcessor (const ObjectSnapshot* objectSnapshot)
    : SpaceObjectProcessor (objectSnapshot)
    , pattern{ true, false, false, false, true, false, false, false }
    , stepPitches (8, 0.0)
    , random (juce::Random::getSystemRandom().nextInt64())
{
}

StepSequencerProcessor::~StepSequencerProcessor() = default;

const juce::String StepSequencerProcessor::getName() const { return "StepSequencerProcessor"; }

void StepSequencerProcessor::setSample (juce::AudioBuffer<float>&& decoded, double newFileSampleRate)
{
    setAudio (std::move (decoded), newFileSampleRate);
}

void StepSequencerProcessor::setSharedAudio (SharedAudio decoded, double newFileSampleRate)
{
    // Playback stops and every voice is ended because a voice's position and end are frame numbers
    // of the old file.
    playing.store (false);
    // Never left null: getAudio, renderVoices and the waveform build all dereference it without a
    // check.
    sampleBuffer = decoded != nullptr ? std::move (decoded) : noAudio();
    sampleLength = sampleBuffer->getNumChannels() > 0 ? sampleBuffer->getNumSamples() : 0;
    // 0 stands for an unknown rate; processBlock then uses a factor of 1, one file frame per
    // device sample at ratio 1.
    fileSampleRate = std::isfinite (newFileSampleRate) && newFileSampleRate > 0.0 ? newFileSampleRate : 0.0;
    for (auto& voice : voices)
        voice.active = false;
    playheadFraction.store (0.0f);
    setWaveform (WaveformOverview::build (*sampleBuffer, sampleLength));
}

void StepSequencerProcessor::setNumSteps (int steps)
{
    // At least one step must remain, since advanceStep takes a remainder by numSteps. Steps cut
    // off here are lost: going from 8 to 4 and back to 8 leaves steps 4 to 7 off.
    numSteps = juce::jlimit (1, maximumSteps, steps);
    if ((int) pattern.size() != numSteps)
        pattern.resize ((size_t) numSteps, false);
}

void StepSequencerProcessor::setPattern (const std::vector<bool>& steps)
{
    pattern = steps;
    pattern.resize ((size_t) numSteps, false);
}

void StepSequencerProcessor::setStepPitches (const std::vector<double>& semitones)
{
    // A list shorter than the number of steps is filled with 0 semitones, a longer one is cut.
    stepPitches = semitones;
    stepPitches.resize ((size_t) numSteps, 0.0);
    // A pitch that is not a number would send a voice's read position nowhere.
    for (auto& pitch : stepPitches)
        if (!std::isfinite (pitch))
            pitch = 0.0;
}

void StepSequencerProcessor::setTempo (double beatsPerMinute)
{
    if (std::isfinite (beatsPerMinute))
        tempo.store (beatsPerMinute);
}

void StepSequencerProcessor::setLoopMode (int mode) { loopMode.store (mode); }

void StepSequencerProcessor::setSampleStart (double fraction)
{
    // Read only when a step triggers, so a voice already sounding keeps the region it started
    // with.
    if (std::isfinite (fraction))
        sampleStart.store (juce::jlimit (0.0, 1.0, fraction));
}

void StepSequencerProcessor::setSampleEnd (double fraction)
{
    if (std::isfinite (fraction))
        sampleEnd.store (juce::jlimit (0.0, 1.0, fraction));
}

void StepSequencerProcessor::setAttack (double seconds)
{
    // The finite test comes first because a NaN fails both comparisons of jlimit and would pass
    // through the clamp.
    if (std::isfinite (seconds))
        attack.store (clampEnvelope (seconds));
}

void StepSequencerProcessor::setDecay (double seconds)
{
    if (std::isfinite (seconds))
        decay.store (clampEnvelope (seconds));
}

void StepSequencerProcessor::setOctaveTranspose (int octave)
{
    const int clamped = juce::jlimit (-1000, 1000, octave); // keeps the product in range
    // Octave 4 gives 48 - 48 = 0 semitones, octave 5 gives 12 and octave 3 gives -12.
    transpose.store (12 * clamped - 48);
}

// Clears the step count along with the position, so the next advance comes one full step later. It
// leaves the playing flag alone, which lets prepareToPlay use it without starting or stopping
// playback.
void StepSequencerProcessor::rewind() noexcept
{
    currentStep.store (0);
    sampleCounter = 0;
    direction = 1;
    for (auto& voice : voices)
        voice.active = false;
}

void StepSequencerProcessor::start()
{
    rewind();
    playing.store (true);
}

void StepSequencerProcessor::reset() { start(); }

void StepSequencerProcessor::stop()
{
    playing.store (false);
    for (auto& voice : voices)
        voice.active = false;
}

void StepSequencerProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Cleared first, so rejected settings leave processBlock silent instead of running on old
    // values.
    prepared = false;
    if (!isUsableDeviceSetting (sampleRate, maximumBlockSize))
        return;

    deviceSampleRate = sampleRate;
    const double currentTempo = tempo.load();
    // A step is a quarter of a beat: at 44100 Hz and 120 beats per minute, 44100 * 60 / 120 * 0.25
    // = 5512.5, cut to 5512 samples.
    if (currentTempo > 0.0)
        samplesPerStep = (int) juce::jlimit (1.0, longestStep, sampleRate * 60.0 / currentTempo * 0.25);
    rewind();
    prepared = true;
}

void StepSequencerProcessor::releaseResources() { prepared = false; }

// Does not set the playing flag, so the voice sounds only while the sequencer is playing.
double StepSequencerProcessor::triggerVoice (int startFrame, int endFrame, double attackSeconds, double decaySeconds,
                                             double semitones)
{
    const int index = startVoice (startFrame, endFrame, clampEnvelope (attackSeconds), clampEnvelope (decaySeconds),
                                  std::isfinite (semitones) ? semitones : 0.0);
    return voices[(size_t) index].ratio;
}

int StepSequencerProcessor::startVoice (double startPosition, int endPosition, double attackSeconds, double decaySeconds,
                                        double semitones) noexcept
{
    // The first free voice, else the one that has sounded longest.
    int index = -1;
    for (int v = 0; v < numVoices && index < 0; ++v)
        if (!voices[(size_t) v].active)
            index = v;

    if (index < 0)
    {
        // Age restarts at each trigger, so the greatest age marks the earliest start; on a tie the
        // lower index is taken.
        index = 0;
        for (int v = 1; v < numVoices; ++v)
            if (voices[(size_t) v].age > voices[(size_t) index].age)
                index = v;
    }

    auto& voice = voices[(size_t) index];
    voice.position = startPosition;
    voice.endPosition = endPosition;
    voice.age = 0.0;
    // Envelope lengths are in device samples, like age, so pitch and file rate change how fast the
    // sample is read but not how long the envelope lasts.
    voice.attackLength = attackSeconds * deviceSampleRate;
    voice.decayLength = decaySeconds * deviceSampleRate;
    // 12 semitones double the reading speed, -12 halve it.
    voice.ratio = std::pow (2.0, semitones / 12.0);
    voice.active = true;
    // processBlock takes the displayed playhead from this voice.
    lastTriggeredVoice = index;
    return index;
}

void StepSequencerProcessor::advanceStep() noexcept
{
    // 1. The next step by the loop mode.
    int step = currentStep.load (std::memory_order_relaxed);
    switch (loopMode.load (std::memory_order_relaxed))
    {
        case (int) SequencerLoopMode::Forward:
            // The remainder also brings the step back into range after the step count shrinks:
            // from step 10 with 4 steps left, 11 % 4 = 3.
            step = (step + 1) % numSteps;
            break;

        case (int) SequencerLoopMode::PingPong:
        {
            // The end steps are not repeated: 0..7, 6..0, 1..7, ...
            const int next = step + direction;
            if (next >= numSteps)
            {
                // With 8 steps, 7 + 1 turns back to 6. With a single step both turns give 0, so
                // that step repeats.
                direction = -1;
                step = juce::jmax (numSteps - 2, 0);
            }
            else if (next < 0)
            {
                direction = 1;
                step = numSteps > 1 ? 1 : 0;
            }
            else
            {
                step = next;
            }
            break;
        }

        case (int) SequencerLoopMode::Random:
            step = random.nextInt (numSteps);
            break;

        default:
            break;
    }
    currentStep.store (step, std::memory_order_relaxed);

    // 2. A step that is on starts a voice over the sample region.
    if (step >= (int) pattern.size() || !pattern[(size_t) step] || sampleLength <= 0)
        return;

    const double pitch = step < (int) stepPitches.size() ? stepPitches[(size_t) step] : 0.0;
    const double start = sampleStart.load (std::memory_order_relaxed);
    const double end = sampleEnd.load (std::memory_order_relaxed);
    const double lastFrame = sampleLength - 1;
    // The bounds are ordered here, so start 0.75 and end 0.25 of a 1001-frame sample play frames
    // 250 to 750 forwards.
    startVoice (lastFrame * juce::jmin (start, end), (int) (lastFrame * juce::jmax (start, end)),
                attack.load (std::memory_order_relaxed), decay.load (std::memory_order_relaxed),
                pitch + transpose.load (std::memory_order_relaxed));
}

// Adds one output sample of every active voice, so the buffer must be cleared beforehand. It needs
// a loaded sample, as it reads source channels and frames without checking that there are any;
// processBlock calls it only then.
void StepSequencerProcessor::renderVoices (float* const* output, int numChannels, int sampleIndex, double fileRateFactor) noexcept
{
    const int lastFrame = sampleLength - 1;
    const int lastSourceChannel = sampleBuffer->getNumChannels() - 1;
    const float* const* sourceChannels = sampleBuffer->getArrayOfReadPointers();

    for (auto& voice : voices)
    {
        if (!voice.active)
            continue;

        // Linear attack, then linear decay; the voice ends with its decay.
        double gain = 1.0;
        if (voice.age < voice.attackLength)
        {
            gain = voice.age / juce::jmax (voice.attackLength, 1.0);
        }
        else if (voice.decayLength > 0.0)
        {
            const double sinceAttack = voice.age - voice.attackLength;
            if (voice.decayLength > sinceAttack)
            {
                // With an attack of 100 samples and a decay of 200, the gain is 0.5 at age 50, 1
                // at age 100, 0.5 at age 200, and the voice ends at age 300.
                gain = 1.0 - sinceAttack / voice.decayLength;
            }
            else
            {
                voice.active = false;
                continue;
            }
        }

        const double k = std::floor (voice.position);
        const double fraction = voice.position - k;
        // Clamped while still a double, so a far-off position cannot overflow the int. At the last
        // frame both neighbours are that frame.
        const int a = (int) juce::jlimit (0.0, (double) lastFrame, k);
        const int b = (int) juce::jlimit (0.0, (double) lastFrame, k + 1.0);

        for (int j = 0; j < numChannels; ++j)
        {
            // Outputs beyond the file's channels repeat its last one, so a mono file feeds them
            // all.
            const float* source = sourceChannels[juce::jmin (j, lastSourceChannel)];
            const double value = source[a] + (source[b] - source[a]) * fraction;
            output[j][sampleIndex] += (float) (value * gain);
        }

        voice.position += fileRateFactor * voice.ratio;
        voice.age += 1.0;
        // Tested after the output is written, so a region of no length still takes one sample, at
        // the attack's opening gain of 0.
        if (voice.position >= voice.endPosition)
            voice.active = false;
    }
}

void StepSequencerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
    if (!prepared || !playing.load())
        return;

    // The step length follows the tempo at once. A tempo that is not positive
    // holds the clock where it is; voices already sounding go on.
    const double currentTempo = tempo.load();
    const bool clockRuns = currentTempo > 0.0;
    if (clockRuns)
        samplesPerStep = (int) juce::jlimit (1.0, longestStep, deviceSampleRate * 60.0 / currentTempo * 0.25);

    const bool loaded = sampleLength > 0;
    const double fileRateFactor = loaded && fileSampleRate > 0.0 ? fileSampleRate / deviceSampleRate : 1.0;
    const double playheadSpan = juce::jmax (sampleLength - 1, 1);
    // Stays negative when the latest voice is not active after any sample of this block; the
    // published playhead then keeps its last value.
    double playhead = -1.0;
    float* const* output = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // "At least": a tempo rise can shorten the step below the count reached.
        if (clockRuns && sampleCounter >= samplesPerStep)
        {
            // Advancing before rendering lets a new voice sound on this very sample; the increment
            // below then counts this sample as the first of the new step.
            sampleCounter = 0;
            advanceStep();
        }

        if (loaded)
        {
            renderVoices (output, numChannels, i, fileRateFactor);
            const auto& last = voices[(size_t) lastTriggeredVoice];
            if (last.active)
                playhead = last.position / playheadSpan;
        }

        if (clockRuns)
            ++sampleCounter;
    }

    if (playhead >= 0.0)
        playheadFraction.store ((float) playhead);
}
