#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "support/TestSignals.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <gtest/gtest.h>

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

RunResult runRenderer (const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add (juce::String (OSKRA_BINARY_DIR) + "/tools/oskra-render");
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

// A session of two Spaces: a constant sound hard left in the first, hard
// right in the second.
juce::File writeSession (const TempFolder& folder)
{
    const auto sound = folder / "dc.wav";
    TestSignals::writeWav (sound, TestSignals::dc (1, 48000, 0.05f), 48000.0);

    auto composition = createDefaultComposition();
    auto spaces = composition.getChildWithName (TreeKeys::kivren);
    spaces.appendChild (createDefaultSpace ("Space 2", juce::Colours::red), nullptr);

    for (int index = 0; index < 2; ++index)
    {
        auto object = createDefaultSpaceObject ("Sound", (int) ObjectType::WaveLooper);
        object.setProperty (TreeKeys::posX, index == 0 ? 0.0 : 1.0, nullptr);
        object.setProperty (TreeKeys::posY, 1.0, nullptr);
        object.setProperty (TreeKeys::posZ, 0.0, nullptr);
        object.setProperty (TreeKeys::audioFile, sound.getFullPathName(), nullptr);
        spaces.getChild (index).getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
    }

    const auto session = folder / "Song";
    session.createDirectory();
    EXPECT_TRUE (ValueTreeJson::saveToFile (composition, session.getChildFile (SessionManager::sessionFileName)));
    return session;
}
} // namespace

TEST (OskraRender, RendersASessionFolderToAStereoFile)
{
    TempFolder folder;
    const auto session = writeSession (folder);

    struct Case
    {
        const char* name;
        juce::StringArray extra;
        double rate;
        int samples;
        bool leftAtEnd;
    };

    const Case cases[] = {
        { "defaults", {}, 48000.0, 5 * 48000, true },
        { "second Space at 44.1 kHz",
          { "--space", "1", "--rate", "44100", "--seconds", "1", "--block", "64" },
          44100.0,
          44100,
          false },
        { "switch after half a second", { "--seconds", "1.5", "--switch-to", "1", "--at", "0.5" }, 48000.0, 72000, false },
        { "binaural", { "--seconds", "1", "--binaural" }, 48000.0, 48000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder / "out.wav";
        juce::StringArray args{ session.getFullPathName(), out.getFullPathName() };
        args.addArray (c.extra);
        const auto result = runRenderer (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        double rate = 0.0;
        const auto audio = TestSignals::readAudioFile (out, &rate);
        EXPECT_EQ (rate, c.rate);
        EXPECT_EQ (audio.getNumChannels(), 2);
        EXPECT_EQ (audio.getNumSamples(), c.samples);
        EXPECT_TRUE (SignalMeasure::allFinite (audio));

        const int tail = c.samples / 5;
        const double left = SignalMeasure::rms (audio, 0, c.samples - tail, tail);
        const double right = SignalMeasure::rms (audio, 1, c.samples - tail, tail);

        if (juce::String (c.name) == "binaural")
        {
            EXPECT_GT (left + right, 1.0e-5);
        }
        else
        {
            EXPECT_GT (c.leftAtEnd ? left : right, 0.01);
            EXPECT_LT (c.leftAtEnd ? right : left, 1.0e-3);
        }
    }
}

TEST (OskraRender, RefusesWhatItCannotRender)
{
    TempFolder folder;
    const auto session = writeSession (folder);
    const auto out = (folder / "out.wav").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        const char* message;
    };

    const Case cases[] = {
        { "no session", { (folder / "missing").getFullPathName(), out }, "could not load the session" },
        { "a Space that is not there", { session.getFullPathName(), out, "--space", "5" }, "no Space 5" },
        { "a bad number", { session.getFullPathName(), out, "--seconds", "lots" }, "needs a number" },
        { "no output", { session.getFullPathName() }, "usage" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer (c.args);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    }
}
