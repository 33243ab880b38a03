/*
 * Drives AudioEngine through EngineHarness and checks what its sound engines hold or play after a
 * setter call, a document edit or a change of objects. Values go in through the engine's setters
 * or as properties on an object's tree, and come back through the processor that getSoundEngine
 * finds by uuid. The later tests also run the transport and measure rendered blocks of 512
 * samples, or the files a recorder writes. Each test builds its own harness, so no state passes
 * between tests, but within a test the order of steps often matters.
 */
#include "support/EngineHarness.h"
#include "support/ObjectUuid.h"
#include "support/SignalMeasure.h"
#include "support/TestSignals.h"

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <gtest/gtest.h>

namespace
{
// One running engine with a looper, a step sequencer and a granular object. The harness is
// declared first, so it exists before the trees added to it and is destroyed after them.
struct Objects
{
    EngineHarness h;
    juce::ValueTree looper, sequencer, granular;

    Objects()
    {
        looper = h.add (h.makeDcLooper (0.05f, 0.5f));
        sequencer = h.add (EngineHarness::makeObject ((int) ObjectType::StepSequencer, 0.5f, 0.5f, 0.5f));
        granular = h.add (EngineHarness::makeObject ((int) ObjectType::Granular, 0.5f, 0.5f, 0.5f));
        // Starting comes after the adds, so all three objects are already in the document when the
        // engine starts.
        h.start();
    }

    // Looks the engine up by uuid on each call instead of keeping a pointer. The unchecked
    // dereference relies on the constructor having made this object as a step sequencer; the two
    // accessors below rely on their object types in the same way.
    StepSequencerProcessor& seq()
    {
        return *dynamic_cast<StepSequencerProcessor*> (h.engine->getSoundEngine (uuidOf (sequencer)));
    }
    GranularProcessor& grains() { return *dynamic_cast<GranularProcessor*> (h.engine->getSoundEngine (uuidOf (granular))); }
    WaveLooperProcessor& loop() { return *dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper))); }
};
} // namespace

TEST (AudioEngineSetters, ValuesAreClampedAsTheSoundEnginesExpect)
{
    Objects o;
    auto& engine = *o.h.engine;
    const auto seq = uuidOf (o.sequencer), grain = uuidOf (o.granular);

    // Both steps are stored as closures, so the value is read after its own setter has run and not
    // while the table is being built. Integer and float getters are widened to double, which lets
    // one comparison serve all rows.
    struct Case
    {
        const char* name;
        std::function<void()> set;
        std::function<double()> read;
        double expected;
    };

    // The rows run in order on one engine and later rows depend on earlier ones. Density ends at
    // 64 and grain size at 500, and the last two rows expect exactly those values, showing that a
    // call for the wrong kind of object or an unknown uuid changed nothing. Octave 4 is the
    // neutral setting: 4 gives 0 semitones and 5 gives (5 - 4) * 12 = 12. Tempo is passed on
    // unclamped.
    const Case cases[] = {
        { "density 0", [&] { engine.setObjectGrainDensity (grain, 0); }, [&] { return o.grains().getDensity(); }, 1 },
        { "density 100", [&] { engine.setObjectGrainDensity (grain, 100); }, [&] { return o.grains().getDensity(); }, 64 },
        { "grain rate 0.05", [&] { engine.setObjectGrainSpeed (grain, 0.05f); }, [&] { return o.grains().getSpeed(); }, 0.1f },
        { "grain size 900", [&] { engine.setObjectGrainSize (grain, 900.0f); }, [&] { return o.grains().getGrainSize(); }, 500 },
        { "grain pitch 0", [&] { engine.setObjectGrainPitch (grain, 0.0f); }, [&] { return o.grains().getPitch(); }, 0.25 },
        { "envelope 9", [&] { engine.setObjectGrainEnvelope (grain, 9); }, [&] { return o.grains().getEnvelope(); }, 3 },
        { "attack 0", [&] { engine.setObjectSeqAttack (seq, 0.0); }, [&] { return o.seq().getAttack(); }, 0.001 },
        { "decay 5", [&] { engine.setObjectSeqDecay (seq, 5.0); }, [&] { return o.seq().getDecay(); }, 2.0 },
        { "tempo 5000 stays", [&] { engine.setObjectSeqTempo (seq, 5000.0); }, [&] { return o.seq().getTempo(); }, 5000 },
        { "sample start -1", [&] { engine.setObjectSampleStart (seq, -1.0); }, [&] { return o.seq().getSampleStart(); }, 0 },
        { "octave 4", [&] { engine.setObjectOctaveTranspose (seq, 4); }, [&] { return o.seq().getTranspose(); }, 0 },
        { "octave 5", [&] { engine.setObjectOctaveTranspose (seq, 5); }, [&] { return o.seq().getTranspose(); }, 12 },
        { "a grain setter on a looper does nothing", [&] { engine.setObjectGrainSize (uuidOf (o.looper), 3.0f); },
          [&] { return o.grains().getGrainSize(); }, 500 },
        { "an unknown object does nothing", [&] { engine.setObjectGrainDensity ("nobody", 2); },
          [&] { return o.grains().getDensity(); }, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set();
        // The tolerance absorbs float rounding: 0.1f widened to double is about 0.1000000015, well
        // inside 1.0e-6.
        EXPECT_NEAR (c.read(), c.expected, 1.0e-6);
    }
}

TEST (AudioEngineSetters, PatternsAndPitchesAreReadFromText)
{
    Objects o;
    const auto seq = uuidOf (o.sequencer);
    o.h.engine->setObjectNumSteps (seq, 4);
    // A character other than 1 counts as an off step, so "10x1" reads as on, off, off, on, and the
    // x still takes up its place.
    o.h.engine->setObjectStepPattern (seq, "10x1");
    // Text that is not a number reads as pitch 0 and keeps its position in the list.
    o.h.engine->setObjectStepPitches (seq, "0,7,abc");

    AudioEngine::SequencerDisplayInfo info;
    // Stops the test if no info was filled in, since the checks below would then read an empty
    // struct.
    ASSERT_TRUE (o.h.engine->getSequencerDisplayInfo (seq, info));
    EXPECT_EQ (info.numSteps, 4);
    EXPECT_EQ (info.pattern, (std::vector<bool>{ true, false, false, true }));
    // Asserts just a minimum, because the text gives three pitches for four steps; it also guards
    // the indexing below.
    ASSERT_GE (info.pitches.size(), 3u);
    EXPECT_EQ (info.pitches[0], 0.0);
    EXPECT_EQ (info.pitches[1], 7.0);
    EXPECT_EQ (info.pitches[2], 0.0);
    // The same query on an object that is not a sequencer must report failure.
    EXPECT_FALSE (o.h.engine->getSequencerDisplayInfo (uuidOf (o.looper), info));
}

// Edited properties reach the sound engines through the engine's listener.
TEST (AudioEngineSetters, DocumentEditsAreRoutedToTheSoundEngines)
{
    Objects o;
    o.looper.setProperty (TreeKeys::loopEnd, 0.6, nullptr);
    // Deliberately out of range: the edit must end at 64, the same limit that
    // setObjectGrainDensity applies.
    o.granular.setProperty (TreeKeys::grainDensity, 100, nullptr);
    o.sequencer.setProperty (TreeKeys::seqTempo, 90.0, nullptr);
    EXPECT_DOUBLE_EQ (o.loop().getLoopEnd(), 0.6);
    EXPECT_EQ (o.grains().getDensity(), 64);
    EXPECT_DOUBLE_EQ (o.seq().getTempo(), 90.0);
}

TEST (AudioEngineSetters, CrossfadeTimeIsKeptWithinTenSeconds)
{
    EngineHarness h;

    // The order of the rows matters. Not-a-number must be ignored, not stored, so the last row
    // expects the 0.5 left by the row before it.
    for (const auto& [given, kept] : { std::pair<float, float>{ -1.0f, 0.0f },
                                       { 12.0f, 10.0f },
                                       { 0.5f, 0.5f },
                                       { std::numeric_limits<float>::quiet_NaN(), 0.5f } })
    {
        h.engine->setCrossfadeTime (given);
        EXPECT_EQ (h.engine->getCrossfadeTime(), kept);
    }
}

TEST (AudioEngineSetters, EffectParameterIdsIndicesAndRanges)
{
    EXPECT_EQ (AudioEngine::effectParameterKeyForIndex (0), TreeKeys::delayTime);
    EXPECT_EQ (AudioEngine::effectParameterKeyForIndex (7), TreeKeys::drive);
    // Eight is one past the last parameter index, and it gives a null identifier instead of a
    // wrong key.
    EXPECT_TRUE (AudioEngine::effectParameterKeyForIndex (8).isNull());

    struct Case
    {
        juce::String id;
        float min, max;
    };

    // Builds the tree an effect carries for a hosted plugin: effect, then exposedParams, then one
    // exposedParam whose paramIndex 3 matches the number in "pluginParam_3".
    juce::ValueTree effect (TreeKeys::effect);
    juce::ValueTree exposed (TreeKeys::exposedParams);
    juce::ValueTree param (TreeKeys::exposedParam);
    param.setProperty (TreeKeys::paramIndex, 3, nullptr);
    param.setProperty (TreeKeys::paramMin, -12.0, nullptr);
    param.setProperty (TreeKeys::paramMax, 12.0, nullptr);
    exposed.appendChild (param, nullptr);
    effect.appendChild (exposed, nullptr);

    // Without an effect tree a plugin parameter has no stored range, so it falls back to 0 to 1,
    // as an unknown id does.
    for (const auto& c : { Case{ "delayTime", 1.0f, 2000.0f }, Case{ "feedback", 0.0f, 0.95f }, Case{ "chorusRate", 0.1f, 20.0f },
                           Case{ "drive", 0.0f, 1.0f }, Case{ "pluginParam_3", 0.0f, 1.0f }, Case{ "whatever", 0.0f, 1.0f } })
    {
        const auto range = AudioEngine::effectParameterRange (c.id);
        EXPECT_EQ (range.first, c.min) << c.id;
        EXPECT_EQ (range.second, c.max) << c.id;
    }

    // Given the tree, the same id takes the range stored for index 3, here -12 to 12.
    const auto pluginRange = AudioEngine::effectParameterRange ("pluginParam_3", effect);
    EXPECT_EQ (pluginRange.first, -12.0f);
    EXPECT_EQ (pluginRange.second, 12.0f);
}

//==============================================================================
// An object added while the transport runs starts once its file is decoded,
// at its loop start, with its stored values already in place.
TEST (AudioEngineObjects, AnObjectAddedWhilePlayingStartsAtItsLoopStart)
{
    EngineHarness h;
    h.start();
    h.play();
    // Moves the transport on by one block before the object exists, so a position counted from the
    // transport's start would differ from one counted from the object's own.
    h.render (1);

    auto looper = EngineHarness::makeObject ((int) ObjectType::WaveLooper, 0.5f, 0.5f, 0.5f);
    // The file and loop start are set before the tree is added, so the engine meets them when it
    // builds the object and not as later edits.
    looper.setProperty (TreeKeys::audioFile, h.dcFile (0.05f, 1.0).getFullPathName(), nullptr);
    looper.setProperty (TreeKeys::loopStart, 0.5, nullptr);
    h.add (looper);

    auto* engine = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (engine, nullptr);
    EXPECT_TRUE (engine->isPlaying());
    h.render (1);
    // Loop start 0.5 falls at sample 24000 and the single block since then adds 512. Had the
    // earlier block counted too, the position would be 1024 past the loop start. Two samples of
    // slack are allowed.
    EXPECT_NEAR (engine->getPlaybackPosition(), 24000.0 + 512.0, 2.0);
}

// A missing file gives no sound; a header that claims far more than the file
// holds plays what the file holds instead of asking for gigabytes.
TEST (AudioEngineObjects, MissingFilesAreSilentAndOverstatedLengthsPlayWhatTheFileHolds)
{
    EngineHarness h;
    auto looper = h.add (EngineHarness::makeObject ((int) ObjectType::WaveLooper, 0.5f, 0.5f, 0.5f));
    h.start();

    // A WAV header whose data chunk claims about four billion one-byte samples.
    const auto huge = h.folder / "huge.wav";
    {
        // The stream lives in its own scope so that it is flushed and closed before the engine
        // opens the file.
        juce::FileOutputStream out (huge);
        out.write ("RIFF", 4);
        out.writeInt ((int) 0xfffffff0);
        out.write ("WAVEfmt ", 8);
        // The format is plain PCM with one channel, 8000 samples a second and one byte per sample,
        // so the byte count claimed for the data is also the sample count.
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (1);
        out.writeInt (8000);
        out.writeInt (8000);
        out.writeShort (1);
        out.writeShort (8);
        out.write ("data", 4);
        out.writeInt ((int) 0xffffffe0);

        // The file really holds 4096 samples, about half a second at 8000 a second. The byte 0x80
        // is the midpoint of unsigned 8-bit audio, so the content is silence and the test must ask
        // for the waveform instead of measuring a level.
        for (int i = 0; i < 4096; ++i)
            out.writeByte ((char) 0x80);
    }

    const auto missing = h.folder / "missing.wav";

    for (const auto& [file, heard] : { std::pair{ missing, false }, std::pair{ huge, true } })
    {
        SCOPED_TRACE (file.getFileName());
        looper.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);
        AudioEngine::WaveformDisplayInfo info;
        EXPECT_EQ (h.engine->getWaveformDisplayInfo (uuidOf (looper), info), heard);
    }

    // Read after both loads, so the later successful load must not have dropped the warning about
    // the missing file.
    EXPECT_TRUE (h.engine->takeSoundLoadWarnings().joinIntoString ("\n").contains (missing.getFullPathName()));
}

// Duplicate uuids: the first object owns the sound; removing an ignored
// duplicate leaves it alone; a Space switch keeps the later one.
TEST (AudioEngineObjects, DuplicateUuidsNeverLeaveASetWithoutItsObject)
{
    EngineHarness h;
    h.start();
    h.play();
    auto first = h.add (h.makeDcLooper (0.05f, 0.0f));
    auto twin = h.makeDcLooper (0.05f, 1.0f);
    // Takes over the first object's uuid before being added, so the engine meets the duplicate at
    // the moment of adding.
    twin.setProperty (TreeKeys::uuid, uuidOf (first), nullptr);
    h.add (twin);

    h.objects().removeChild (twin, nullptr);
    EXPECT_TRUE (h.engine->hasObject (uuidOf (first)));
    const auto out = h.render (10);
    // Looks at the last sample of the ten blocks, by which time a set that had lost its object
    // would have gone quiet.
    EXPECT_GT (out.getSample (0, 10 * 512 - 1), 0.01f);

    // The tree can be added again because it was removed above; a ValueTree has one parent at a
    // time.
    h.add (twin);
    auto other = h.addSpace();
    h.engine->setCurrentSpace (other);
    h.render (40);
    h.engine->setCurrentSpace (h.space());
    h.render (40);
    // Both objects with this uuid are in the Space again, and now the first one goes. The check
    // that follows asks for finite output and not for which of the two is heard.
    h.objects().removeChild (first, nullptr);
    EXPECT_TRUE (SignalMeasure::allFinite (h.render (4)));
}

// Stems keep their place in time: an object that sounds only after a Space
// switch is silent in its file until then, and every file has one length.
TEST (AudioEngineObjects, StemsStayAlignedThroughSilenceAndSpaceSwitches)
{
    EngineHarness h;
    auto other = h.addSpace();
    auto first = h.add (h.makeDcLooper (0.05f, 0.5f));
    // A Path makes no sound of its own, yet it is asked for as a stem to show that a silent object
    // still gets a file of full length.
    auto path = h.add (EngineHarness::makeObject ((int) ObjectType::Path, 0.5f, 0.5f, 0.5f));
    auto later = h.add (h.makeDcLooper (0.05f, 0.5f), other);
    h.start();
    h.play();

    juce::PropertiesFile::Options options;
    options.applicationName = "OskraEngineTest";
    juce::PropertiesFile settings (h.folder / "test.settings", options);
    // The folder is set before the recorder starts, so the takes land inside the harness's own
    // folder.
    settings.setValue (AudioRecorder::recordingDirKey, (h.folder / "takes").getFullPathName());
    AudioRecorder recorder (&settings);
    juce::String error;
    // The recorder is started before it is handed to the engine, so the first rendered block
    // already has open stems to go to.
    ASSERT_TRUE (recorder.start (true, 48000.0,
                                 { { uuidOf (first), "First" }, { uuidOf (path), "Path" }, { uuidOf (later), "Later" } }, error))
        << error;
    h.engine->setRecorder (&recorder);

    h.render (20);
    h.engine->setCurrentSpace (other);
    h.render (60);
    // Detached before stopping, so the engine no longer holds the recorder while its files are
    // being finished.
    h.engine->setRecorder (nullptr);
    const auto take = recorder.stop();

    auto files = take.folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (files.size(), 3);
    int length = -1;

    for (const auto& file : files)
    {
        const auto audio = TestSignals::readAudioFile (file);
        // 20 blocks before the switch and 60 after it make 80 * 512 = 40960 samples, the length
        // each stem must have.
        EXPECT_EQ (audio.getNumSamples(), 80 * 512) << file.getFileName();

        if (length < 0)
            length = audio.getNumSamples();

        if (file.getFileName().startsWith ("Later"))
        {
            // The object in the other Space must stay below the threshold for the first 20 blocks,
            // which is 20 * 512 = 10240 samples. A stem written without its leading silence would
            // rise too early.
            EXPECT_GE (SignalMeasure::firstAbove (audio, 0, 1.0e-4f), 20 * 512);
        }
    }
}

// A new file for a playing object is heard at once, with the object's
// stored settings kept.
TEST (AudioEngineObjects, ANewFileReplacesTheSoundAndKeepsTheSettings)
{
    EngineHarness h;
    auto looper = h.makeDcLooper (0.02f, 0.0f);
    looper.setProperty (TreeKeys::loopEnd, 0.75, nullptr);
    h.add (looper);
    h.start();
    h.play();
    const float before = h.render (10).getSample (0, 10 * 512 - 1);

    looper.setProperty (TreeKeys::audioFile, h.dcFile (0.04f).getFullPathName(), nullptr);
    const auto after = h.render (4);
    // Both files hold a constant level, so single samples can be compared and gain or panning
    // cancels out in the ratio: 0.04 / 0.02 = 2.
    EXPECT_NEAR (after.getSample (0, 4 * 512 - 1) / before, 2.0f, 0.01f);

    // Looked up after the change of file, so the check holds whether or not the engine object was
    // replaced.
    auto* engine = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (engine, nullptr);
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 0.75);
    EXPECT_TRUE (engine->isPlaying());
}

// A stored rate of 0 or below is taken when an object is built, as it is
// (a looper saved playing backwards plays backwards), and so is an edit.
TEST (AudioEngineObjects, AStoredRateOfZeroOrBelowIsTakenAsStored)
{
    EngineHarness h;
    auto looper = h.makeDcLooper (0.05f, 0.5f);
    looper.setProperty (TreeKeys::playbackRate, -0.5, nullptr);
    h.add (looper);
    h.start();

    auto* engine = dynamic_cast<WaveLooperProcessor*> (h.engine->getSoundEngine (uuidOf (looper)));
    ASSERT_NE (engine, nullptr);
    // Exact comparison is fine here, as -0.5 and -0.75 have exact binary forms.
    EXPECT_EQ (engine->getRate(), -0.5);

    looper.setProperty (TreeKeys::playbackRate, -0.75, nullptr);
    // Uses the pointer taken before the edit, so the new rate must reach the engine already in
    // place.
    EXPECT_EQ (engine->getRate(), -0.75);
}

// Objects that play one file share its decoded samples (grain clouds their
// one-channel mix), whether loaded with the Space, added later or given the
// file by an edit; each still plays it.
TEST (AudioEngineObjects, ObjectsPlayingOneFileShareItsDecodedSamples)
{
    EngineHarness h;
    const auto file = h.folder / "shared.wav";
    juce::AudioBuffer<float> stereo (2, 48000);
    // The channels differ so that a mix can be told from either one of them: 0.2 and 0.4 average
    // to 0.3.
    juce::FloatVectorOperations::fill (stereo.getWritePointer (0), 0.2f, 48000);
    juce::FloatVectorOperations::fill (stereo.getWritePointer (1), 0.4f, 48000);
    ASSERT_TRUE (TestSignals::writeWav (file, stereo, 48000.0));

    const auto objectPlaying = [&file] (int type)
    {
        auto object = EngineHarness::makeObject (type, 0.5f, 1.0f, 0.0f);
        object.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);
        return object;
    };

    auto looper = h.add (objectPlaying ((int) ObjectType::WaveLooper));
    auto sequencer = h.add (objectPlaying ((int) ObjectType::StepSequencer));
    auto cloud = h.add (objectPlaying ((int) ObjectType::Granular));
    h.start();
    auto lateLooper = h.add (objectPlaying ((int) ObjectType::WaveLooper));
    auto lateCloud = h.add (objectPlaying ((int) ObjectType::Granular));
    // Starts on a different file and is switched afterwards, which covers sharing that comes about
    // through an edit.
    auto edited = h.add (h.makeDcLooper (0.1f, 0.5f));
    edited.setProperty (TreeKeys::audioFile, file.getFullPathName(), nullptr);

    // Returns the address of the buffer, so equal results mean the very same samples in memory and
    // not just equal content.
    const auto samplesOf = [&h] (const juce::ValueTree& object)
    { return &h.engine->getSoundEngine (uuidOf (object))->getAudio(); };

    const auto* shared = samplesOf (looper);
    EXPECT_EQ (shared->getNumChannels(), 2);

    for (const auto& object : { sequencer, lateLooper, edited })
        EXPECT_EQ (samplesOf (object), shared);

    EXPECT_EQ (samplesOf (cloud)->getNumChannels(), 1);
    EXPECT_FLOAT_EQ (samplesOf (cloud)->getSample (0, 100), 0.3f);
    // The clouds share one mono buffer with each other, separate from the stereo one, and the late
    // cloud must find it instead of mixing again.
    EXPECT_EQ (samplesOf (lateCloud), samplesOf (cloud));

    h.play();
    const auto out = h.render (4);
    EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.01f);
}
