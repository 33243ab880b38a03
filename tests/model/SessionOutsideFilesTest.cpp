// Sessions made from files that live elsewhere, and session files made
// elsewhere: the saved session keeps what it plays, copies only what it can
// play or show, and what a hand-made document holds survives a load and save.

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"
#include "support/SavedSession.h"
#include "support/SessionFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <sys/stat.h>

namespace
{
juce::ValueTree objectsOf (const juce::ValueTree& document, int space)
{
    return document.getChildWithName (TreeKeys::kivren).getChild (space).getChildWithName (TreeKeys::objects);
}

juce::File writePng (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::Image image (juce::Image::RGB, 4, 4, true);
    juce::MemoryOutputStream bytes;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, bytes));
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    return file;
}
} // namespace

using SessionOutsideFiles = SessionFixture;

// Once the file a session was made from is gone, the session still refers to
// the copy it keeps, and reopening it plays that copy.
TEST_F (SessionOutsideFiles, ASavedSessionKeepsReferringToItsCopyWhenTheOriginalIsGone)
{
    struct Case
    {
        const char* name;
        bool reopenBeforeSaveAs;
    };

    for (const auto& c : { Case{ "outside original deleted", false }, Case{ "saved as elsewhere, old folder deleted", true } })
    {
        SCOPED_TRACE (c.name);
        const TempFolder place;
        const auto take = writeAudio (place / "recordings/take.wav", 4);
        juce::MemoryBlock expected;
        ASSERT_TRUE (take.loadFileAsData (expected));
        sessions->resetToNewSession();
        addWaveLooper (take);

        const auto first = place / "First.kivren";
        saveTo (first);
        auto folder = first;

        if (c.reopenBeforeSaveAs)
        {
            // The live document now points into First; Save As copies from there.
            ASSERT_TRUE (sessions->loadSessionFrom (first));
            folder = place / "Second.kivren";
            saveTo (folder);
            ASSERT_TRUE (first.deleteRecursively());
        }
        else
        {
            ASSERT_TRUE (take.deleteFile());
        }

        edit();
        saveTo (folder);
        EXPECT_EQ (objectsOf (savedDocument (folder), 0).getChild (0)[TreeKeys::audioFile].toString(),
                   relative ("audio/take.wav"));

        ASSERT_TRUE (sessions->loadSessionFrom (folder));
        const juce::File played (objectsOf (composition.getTree(), 0).getChild (0)[TreeKeys::audioFile].toString());
        EXPECT_TRUE (played.existsAsFile());
        juce::MemoryBlock heard;
        EXPECT_TRUE (played.loadFileAsData (heard));
        EXPECT_EQ (heard, expected);
    }
}

// A take re-recorded in place within the same second keeps its size and its
// time stamp (whole seconds): only its content tells it changed.
TEST_F (SessionOutsideFiles, ATakeRewrittenWithTheSameSizeAndTimeGetsAFreshCopy)
{
    const auto take = writeAudio (temp / "take.wav", 1);
    const auto stamp = take.getLastModificationTime();
    addWaveLooper (take);
    const auto folder = temp / "Song.kivren";
    saveTo (folder);

    writeAudio (take, 2);
    ASSERT_TRUE (take.setLastModificationTime (stamp));
    saveTo (folder);

    EXPECT_TRUE (folder.getChildFile ("audio/take_1.wav").hasIdenticalContentTo (take));
    EXPECT_EQ (objectsOf (savedDocument (folder), 0).getChild (0)[TreeKeys::audioFile].toString(), relative ("audio/take_1.wav"));
}

// What a save copies into the session is decided by what the file holds.
TEST_F (SessionOutsideFiles, FilesAreCopiedWhenTheProgramCanPlayOrShowThemWhateverTheirNames)
{
    const auto wav = writeAudio (temp / "src/real.wav");
    const auto bwf = temp / "src/broadcast.bwf";
    ASSERT_TRUE (wav.copyFileTo (bwf));
    const auto bareLink = temp / "src/take";
    ASSERT_TRUE (wav.createSymbolicLink (bareLink, true));
    const auto png = writePng (temp / "src/backdrop.dat");
    const auto key = temp / "src/id_rsa.wav";
    ASSERT_TRUE (key.replaceWithText ("-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"));
    const auto pipe = temp / "src/live.wav";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::Identifier key;
        juce::File file;
        bool copied;
    };

    const Case cases[] = {
        { TreeKeys::audioFile, bwf, true },        { TreeKeys::audioFile, bareLink, true },
        { TreeKeys::backgroundImage, png, true },  { TreeKeys::audioFile, key, false },
        { TreeKeys::audioFile, pipe, false },      { TreeKeys::audioFile, png, false },
        { TreeKeys::backgroundImage, wav, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.toString() + " " + c.file.getFileName());
        sessions->resetToNewSession();

        if (c.key == TreeKeys::audioFile)
            addWaveLooper (c.file);
        else
            composition.getCurrentSpace().setProperty (TreeKeys::backgroundImage, c.file.getFullPathName(), &undoManager);

        const auto folder = temp / "Song.kivren";
        folder.deleteRecursively();
        saveTo (folder);

        const auto copy = folder.getChildFile ("audio").getChildFile (c.file.getFileName());
        EXPECT_EQ (copy.existsAsFile(), c.copied);

        if (c.copied)
        {
            EXPECT_TRUE (copy.hasIdenticalContentTo (c.file));
        }
    }
}

// A Space copied by hand repeats the first Space's identities. The repeats get
// fresh ones, and what refers to them inside their Space follows them there.
TEST_F (SessionOutsideFiles, ObjectsGivenFreshIdentitiesKeepTheirLinksWithinTheirSpace)
{
    const auto path = juce::String::repeatedString ("a", 32);
    const auto looper = juce::String::repeatedString ("b", 32);
    const auto space = [&] (const char* name)
    {
        return juce::String (R"({"_type": "space", "name": ")") + name + R"(", "_children": [{"_type": "objects", "_children": [)"
               + R"({"_type": "spaceObject", "uuid": ")" + path + R"(", "type": 3},)" + R"({"_type": "spaceObject", "uuid": ")"
               + looper + R"(", "linkedPathUUID": ")" + path + R"(", "_children": [)" + R"({"_type": "lfo", "lfoTarget": ")"
               + path + R"(:mix"},)" + R"({"_type": "lfo", "lfoTarget": "gain"},)" + R"({"_type": "axisBinding", "bindParam": ")"
               + path + R"(:drive"},)" + R"({"_type": "axisBinding", "bindParam": "slot:mix"}]}]}]})";
    };
    const auto text = R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": [)" + space ("A") + ", "
                      + space ("B") + "]}]}";

    const auto folder = temp / "Copied By Hand.kivren";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("session.json").replaceWithText (text));
    ASSERT_TRUE (sessions->loadSessionFrom (folder));

    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (index);
        const auto objects = objectsOf (composition.getTree(), index);
        const auto pathId = objects.getChild (0)[TreeKeys::uuid].toString();
        const auto follower = objects.getChild (1);
        EXPECT_EQ (pathId == path, index == 0);
        EXPECT_EQ (follower[TreeKeys::uuid].toString() == looper, index == 0);

        EXPECT_EQ (follower[TreeKeys::linkedPathUUID].toString(), pathId);
        EXPECT_EQ (follower.getChild (0)[TreeKeys::lfoTarget].toString(), pathId + ":mix");
        EXPECT_EQ (follower.getChild (1)[TreeKeys::lfoTarget].toString(), "gain");
        EXPECT_EQ (follower.getChild (2)[TreeKeys::bindParam].toString(), pathId + ":drive");
        EXPECT_EQ (follower.getChild (3)[TreeKeys::bindParam].toString(), "slot:mix");
    }
}

// A node of a kind this program does not know is kept, in its place among the
// Spaces, through load and save; the program itself sees only the Spaces.
TEST_F (SessionOutsideFiles, AnUnknownNodeAmongTheSpacesSurvivesLoadAndSave)
{
    const juce::String text =
        R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": [)"
        R"({"_type": "space", "name": "A"}, {"_type": "futureThing", "keep": 7, "_children": [{"_type": "part"}]}, )"
        R"({"_type": "space", "name": "B"}]}]})";

    const auto folder = temp / "Newer.kivren";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("session.json").replaceWithText (text));
    ASSERT_TRUE (sessions->loadSessionFrom (folder));

    ASSERT_EQ (composition.getSpaceCount(), 2);
    EXPECT_EQ (composition.getSpace (1)[TreeKeys::name].toString(), "B");

    edit();
    saveTo (folder);
    ASSERT_TRUE (sessions->loadSessionFrom (folder));
    saveTo (folder);

    const auto list = savedDocument (folder).getChildWithName (TreeKeys::kivren);
    ASSERT_EQ (list.getNumChildren(), 3);
    EXPECT_EQ (list.getChild (1).getType().toString(), "futureThing");
    EXPECT_EQ ((int) list.getChild (1)["keep"], 7);
    EXPECT_TRUE (list.getChild (1).getChildWithName ("part").isValid());

    // A new session does not inherit them.
    sessions->resetToNewSession();
    saveTo (temp / "Fresh.kivren");
    EXPECT_EQ (savedDocument (temp / "Fresh.kivren").getChildWithName (TreeKeys::kivren).getNumChildren(), 1);
}
