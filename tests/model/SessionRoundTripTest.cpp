#include "inspector/effects/BuiltInEffectControls.h"
#include "model/DefaultNodes.h"
#include "model/EffectChainEdits.h"
#include "model/ModelTypes.h"
#include "model/PathPoints.h"
#include "model/SessionStorage.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"
#include "support/SessionFixture.h"
#include "support/TreeDescription.h"

namespace
{
using SessionRoundTrip = SessionFixture;

// A property that no part of this version knows.
const juce::Identifier keyFromALaterVersion{ "keyFromALaterVersion" };

juce::ValueTree child (juce::ValueTree parent, const juce::Identifier& type)
{
    juce::ValueTree node (type);
    parent.appendChild (node, nullptr);
    return node;
}

juce::ValueTree addEffect (juce::ValueTree chain, EffectType type)
{
    auto effect = child (chain, TreeKeys::effect);
    effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
    effect.setProperty (TreeKeys::effectType, (int) type, nullptr);
    effect.setProperty (TreeKeys::enabled, true, nullptr);
    return effect;
}

void addLfo (juce::ValueTree owner, const juce::String& target, double rate)
{
    auto lfo = child (owner, TreeKeys::lfo);
    lfo.setProperty (TreeKeys::lfoTarget, target, nullptr);
    lfo.setProperty (TreeKeys::lfoRate, rate, nullptr);
    lfo.setProperty (TreeKeys::lfoDepth, 0.5, nullptr);
    lfo.setProperty (TreeKeys::lfoShape, (int) LfoShape::SampleAndHold, nullptr);
    lfo.setProperty (TreeKeys::lfoPhase, 0.25, nullptr);
    lfo.setProperty (TreeKeys::lfoOffset, -0.5, nullptr);
    lfo.setProperty (TreeKeys::lfoSlew, 0.125, nullptr);
}
} // namespace

// A document with every kind of node survives saving and loading unchanged:
// the second save writes the same bytes as the first, and no audio file is
// ever copied twice.
TEST_F (SessionRoundTrip, EveryKindOfNodeSurvivesSaveLoadAndSaveAgain)
{
    const auto take = writeAudio (temp / "outside/take.wav", 1);
    const auto grains = writeAudio (temp / "outside/grains.wav", 2);
    const auto stage = temp / "outside/stage.png";
    {
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 2, 2, true), png));
        ASSERT_TRUE (stage.replaceWithData (png.getData(), png.getDataSize()));
    }

    // Built without undo, then copied in as a load would.
    auto document = createDefaultComposition();
    document.setProperty (TreeKeys::name, juce::String (juce::CharPointer_UTF8 ("Kl\xc3\xa4nge \xe2\x99\xaa \"live\"")), nullptr);
    document.setProperty (TreeKeys::tempo, 97.5, nullptr);
    document.setProperty (TreeKeys::outputMode, (int) OutputMode::Binaural, nullptr);
    document.setProperty (TreeKeys::resetOnPlay, false, nullptr);
    document.setProperty (keyFromALaterVersion, "kept", nullptr);

    auto spaces = document.getChildWithName (TreeKeys::kivren);
    for (int i = 1; i < 3; ++i)
        spaces.appendChild (createDefaultSpace (DefaultNodes::nameForNewSpace (i), juce::Colour (0xff102030)), nullptr);

    auto second = spaces.getChild (1);
    second.setProperty (TreeKeys::backgroundImage, stage.getFullPathName(), nullptr);
    second.setProperty (TreeKeys::backgroundOpacity, 0.75, nullptr);
    second.setProperty (TreeKeys::backgroundFitMode, (int) BackgroundFitMode::Fit, nullptr);
    auto spaceReverb = addEffect (child (second, TreeKeys::fxChain), EffectType::Reverb);
    spaceReverb.setProperty (TreeKeys::roomSize, (double) 0.6f, nullptr);
    spaceReverb.setProperty (TreeKeys::damping, 0.5, nullptr);
    spaceReverb.setProperty (TreeKeys::mix, (double) 0.3f, nullptr);
    addLfo (second, spaceReverb[TreeKeys::fxSlotUuid].toString() + ":roomSize", 0.5);

    auto objects = spaces.getChild (0).getChildWithName (TreeKeys::objects);
    auto path = createDefaultSpaceObject ("Path", (int) ObjectType::Path);
    for (int i = 0; i < 3; ++i)
    {
        auto point = child (path, TreeKeys::pathPoint);
        point.setProperty (TreeKeys::pathPointIndex, i, nullptr);
        point.setProperty (TreeKeys::posX, 0.1 * i, nullptr);
        point.setProperty (TreeKeys::posY, 0.5, nullptr);
        point.setProperty (TreeKeys::posZ, 1.0 - 0.25 * i, nullptr);
    }

    auto looper = createDefaultSpaceObject ("Wave Looper", (int) ObjectType::WaveLooper);
    looper.setProperty (TreeKeys::audioFile, take.getFullPathName(), nullptr);
    looper.setProperty (TreeKeys::linkedPathUUID, path[TreeKeys::uuid], nullptr);
    looper.setProperty (TreeKeys::pathFollowing, true, nullptr);
    looper.setProperty (TreeKeys::gravRecvPosX, (int) GravityReceiveMode::Attract, nullptr);
    looper.setProperty (TreeKeys::gravRecvGain, (int) GravityReceiveMode::Repel, nullptr);
    looper.setProperty (TreeKeys::grainDensity, 17.5, nullptr); // as a mapped controller writes it
    addLfo (looper, TreeKeys::gain.toString(), 0.1 + 0.2);      // a double that text cannot hold exactly

    auto mapping = child (looper, TreeKeys::midiCCMapping);
    mapping.setProperty (TreeKeys::midiParam, TreeKeys::posX.toString(), nullptr);
    mapping.setProperty (TreeKeys::midiCC, 74, nullptr);
    mapping.setProperty (TreeKeys::midiChannel, -1, nullptr);

    auto chain = child (looper, TreeKeys::fxChain);
    auto delay = addEffect (chain, EffectType::Delay);
    delay.setProperty (TreeKeys::delayTime, 300.0, nullptr);
    delay.setProperty (TreeKeys::feedback, (double) 0.4f, nullptr);
    delay.setProperty (TreeKeys::mix, (double) 0.3f, nullptr);
    delay.setProperty (TreeKeys::gravRecvFeedback, (int) GravityReceiveMode::Attract, nullptr);
    auto chorus = addEffect (chain, EffectType::Chorus);
    chorus.setProperty (TreeKeys::chorusRate, 1.0, nullptr);
    chorus.setProperty (TreeKeys::chorusDepth, 0.25, nullptr);
    chorus.setProperty (TreeKeys::mix, 0.5, nullptr);
    addEffect (chain, EffectType::Distortion).setProperty (TreeKeys::drive, 0.5, nullptr);

    auto plugin = addEffect (chain, EffectType::Plugin);
    plugin.setProperty (TreeKeys::pluginId, "VST3-ZamComp-1234-5678", nullptr);
    plugin.setProperty (TreeKeys::pluginName, "ZamComp", nullptr);
    auto exposed = child (plugin, TreeKeys::exposedParams);
    for (int i = 0; i < 2; ++i)
    {
        auto param = child (exposed, TreeKeys::exposedParam);
        param.setProperty (TreeKeys::paramIndex, i * 3, nullptr);
        param.setProperty (TreeKeys::paramName, "Param " + juce::String (i), nullptr);
        param.setProperty (TreeKeys::paramMin, 0.0, nullptr);
        param.setProperty (TreeKeys::paramMax, 1.0, nullptr);
        param.setProperty (TreeKeys::paramDefault, 0.5, nullptr);
        param.setProperty (TreeKeys::paramValue, 0.625, nullptr);
        param.setProperty (TreeKeys::gravRecvMode, (int) GravityReceiveMode::Repel, nullptr);
    }

    auto binding = child (looper, TreeKeys::axisBinding);
    binding.setProperty (TreeKeys::bindParam, delay[TreeKeys::fxSlotUuid].toString() + ":mix", nullptr);
    binding.setProperty (TreeKeys::bindAxis, (int) Axis::Y, nullptr);
    addLfo (looper, plugin[TreeKeys::fxSlotUuid].toString() + ":pluginParam_3", 2.0);

    auto sequencer = createDefaultSpaceObject ("Step Seq", (int) ObjectType::StepSequencer);
    sequencer.setProperty (TreeKeys::audioFile, take.getFullPathName(), nullptr); // shares the looper's file
    sequencer.setProperty (TreeKeys::scaleName, "Dorian", nullptr);
    sequencer.setProperty (TreeKeys::rootNote, 2, nullptr);
    sequencer.setProperty (TreeKeys::stepPitches, "0,2,3.5,5,7,9,10,11.99", nullptr);

    auto cloud = createDefaultSpaceObject ("Grain Cloud", (int) ObjectType::Granular);
    cloud.setProperty (TreeKeys::audioFile, grains.getFullPathName(), nullptr);

    for (auto object : { path, looper, sequencer, cloud })
        objects.appendChild (object, nullptr);

    composition.getTree().copyPropertiesAndChildrenFrom (document, nullptr);

    // Saving asks the engine for plug-in states, which it writes into the document.
    const auto state = juce::MemoryBlock ("plug-in state \x01\x02", 16).toBase64Encoding();
    auto livePlugin = composition.getSpace (0)
                          .getChildWithName (TreeKeys::objects)
                          .getChild (1)
                          .getChildWithName (TreeKeys::fxChain)
                          .getChild (3);
    engine.onCapture = [&] { livePlugin.setProperty (TreeKeys::pluginState, state, nullptr); };

    const auto folder = temp / "Round Trip.kivren";
    saveTo (folder);
    const auto firstText = folder.getChildFile ("session.json").loadFileAsString();
    const juce::StringArray copies{ "grains.wav", "stage.png", "take.wav" };

    // What the document should read as after loading: the same, with its
    // files in the session's audio folder.
    auto expected = composition.getTree().createCopy();
    juce::Array<SessionStorage::FileReference> references;
    SessionStorage::collectFileReferences (expected, references);
    for (auto& reference : references)
        reference.node.setProperty (reference.key,
                                    folder.getChildFile ("audio")
                                        .getChildFile (juce::File (reference.node[reference.key].toString()).getFileName())
                                        .getFullPathName(),
                                    nullptr);
    const juce::var rateAsStored (0.3);
    expected.getChildWithName (TreeKeys::kivren)
        .getChild (0)
        .getChildWithName (TreeKeys::objects)
        .getChild (1)
        .getChildWithName (TreeKeys::lfo)
        .setProperty (TreeKeys::lfoRate, rateAsStored, nullptr);

    ASSERT_TRUE (sessions->loadSessionFrom (folder));
    EXPECT_EQ (TreeDescription::withKinds (composition.getTree()), TreeDescription::withKinds (expected));

    saveTo (folder);
    EXPECT_EQ (folder.getChildFile ("session.json").loadFileAsString(), firstText);

    const auto elsewhere = temp / "Copy Elsewhere.kivren";
    saveTo (elsewhere);
    EXPECT_EQ (elsewhere.getChildFile ("session.json").loadFileAsString(), firstText);

    for (const auto& sessionFolder : { folder, elsewhere })
        EXPECT_EQ (namesIn (sessionFolder.getChildFile ("audio")), copies) << sessionFolder.getFullPathName();

    EXPECT_TRUE (firstText.contains (state));
    EXPECT_TRUE (firstText.contains (R"("lfoRate": 0.3,)"));
}

// Reading refuses nodes of made-up width, so the longest lists and widest
// nodes the program itself writes must still load whole: lists are children,
// never members, however long they grow. A Space of 1500 objects of every
// kind, a Path of 10,000 points, a chain of 1200 effects of every kind, a
// plug-in showing 3000 parameters, and objects with many LFOs, bindings and
// MIDI mappings come back as they were saved.
TEST_F (SessionRoundTrip, TheLongestListsTheProgramWritesLoadBackWhole)
{
    auto document = createDefaultComposition();
    auto spaces = document.getChildWithName (TreeKeys::kivren);
    for (int i = 1; i < 1100; ++i)
        spaces.appendChild (createDefaultSpace (DefaultNodes::nameForNewSpace (i), juce::Colour (0xff102030)), nullptr);

    auto objects = spaces.getChild (0).getChildWithName (TreeKeys::objects);
    const int kinds[] = { (int) ObjectType::WaveLooper, (int) ObjectType::StepSequencer, (int) ObjectType::Granular,
                          (int) ObjectType::Path };
    for (int i = 0; i < 1500; ++i)
        objects.appendChild (createDefaultSpaceObject ("Object " + juce::String (i), kinds[i % 4]), nullptr);

    auto path = objects.getChild (3);
    for (int i = 0; i < 10000; ++i)
        PathPoints::append (path, (i % 1024) / 1024.0, 0.5, 1.0 - (i % 512) / 512.0, nullptr); // exact in text

    auto looper = objects.getChild (0);
    EffectChainEdits chain (nullptr);
    chain.setTarget (looper);
    for (int i = 0; i < 1200; ++i)
        chain.addEffect (BuiltInEffectControls::makeEffect (i % 4));

    juce::Array<ExposedParamInfo> params;
    for (int i = 0; i < 3000; ++i)
        params.add ({ i, "Param " + juce::String (i), 0.0f, 1.0f, 0.5f });
    juce::PluginDescription description;
    description.name = "Wide Plug-in";
    description.pluginFormatName = "VST3";
    ASSERT_TRUE (chain.addPluginEffect (description.createIdentifierString(), description.name, params));

    for (int i = 0; i < 1100; ++i)
    {
        addLfo (looper, TreeKeys::gain.toString(), 0.5);
        auto mapping = child (looper, TreeKeys::midiCCMapping);
        mapping.setProperty (TreeKeys::midiParam, TreeKeys::posX.toString(), nullptr);
        mapping.setProperty (TreeKeys::midiCC, i % 128, nullptr);
        mapping.setProperty (TreeKeys::midiChannel, -1, nullptr);
        auto binding = child (looper, TreeKeys::axisBinding);
        binding.setProperty (TreeKeys::bindParam, TreeKeys::gain.toString(), nullptr);
        binding.setProperty (TreeKeys::bindAxis, (int) Axis::Y, nullptr);
    }

    composition.getTree().copyPropertiesAndChildrenFrom (document, nullptr);
    // As stored text, which keeps each value's kind.
    const auto expected = ValueTreeJson::toJsonString (composition.getTree());

    const auto folder = temp / "Long Lists.kivren";
    saveTo (folder);
    composition.getTree().copyPropertiesAndChildrenFrom (createDefaultComposition(), nullptr);

    ASSERT_TRUE (sessions->loadSessionFrom (folder)) << dialogs->shown.joinIntoString ("\n");
    EXPECT_TRUE (ValueTreeJson::toJsonString (composition.getTree()) == expected);
}
