/*
 * Exercises saving, opening, loading and resetting sessions against real files in a temporary
 * folder. A test builds a state through the fixture's composition, settings and undo manager, runs
 * one operation on sessions, then compares what is on disk with the live document. Two recordings,
 * engine.calls and log, show which calls and announcements were made and in what order; they grow
 * until cleared, so tests clear them just before the step they judge. Saved and live documents are
 * compared separately because their file paths differ: a copied file is relative in session.json,
 * while the live document holds a full path.
 */
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SettingsKeys.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"
#include "support/FileContents.h"
#include "support/SavedSession.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SessionFixture.h"

#include <juce_graphics/juce_graphics.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace
{
// The raw literals are joined into one string, so the space before a closing quote is part of the
// expected text. The comparison is character by character: key order, spacing and number style
// (120.0, not 120) all count. Both a first save and a reset must give this text.
const juce::String defaultDocument =
    R"({"_type": "composition", "name": "Untitled Composition", "tempo": 120.0, "sampleRate": 44100.0, )"
    R"("outputMode": 0, "resetOnPlay": true, "_children": [{"_type": "kivren", "_children": [{"_type": "space", )"
    R"("name": "Space 1", "colour": "ff533483", "duration": 30.0, "backgroundImage": "", "backgroundOpacity": 0.5, )"
    R"("backgroundFitMode": 0, "_children": [{"_type": "objects"}]}]}]})";

// Goes from the composition to its Space list, first Space, object list and first object. A
// ValueTree returns an invalid tree for a child that is not there, and a property read from that
// is void, so a broken path shows up as an empty string in the comparison and not as a crash.
// Works on the live tree and on a saved document alike.
juce::ValueTree firstObject (const juce::ValueTree& document)
{
    return document.getChildWithName (TreeKeys::kivren).getChild (0).getChildWithName (TreeKeys::objects).getChild (0);
}
} // namespace

using SessionFolder = SessionFixture;

//==============================================================================
TEST_F (SessionFolder, ANewSessionSavesAsTheDefaultDocumentInANamedFolder)
{
    const auto folder = temp / "Song.kivren";
    saveTo (folder);

    EXPECT_EQ (bytesOf (folder.getChildFile ("session.json")).toString(), defaultDocument); // one line, no BOM, no final newline
    // length() counts characters and getSize() counts bytes; they agree because the default text
    // is plain ASCII. The count also covers stray bytes that a comparison of converted text might
    // not show.
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.json")).getSize(), (size_t) defaultDocument.length());
    EXPECT_TRUE (folder.getChildFile ("audio").isDirectory());
    EXPECT_EQ (sessions->getSessionFolder(), folder);
    EXPECT_EQ (sessions->getSessionName(), "Song");
    EXPECT_FALSE (sessions->isDirty());
    // What is remembered is the folder that holds the session, not the session itself: saving
    // temp/Song.kivren stores temp.
    EXPECT_EQ (settingsLastSessionDirectory(), temp.getFile());
    EXPECT_EQ (engine.calls, juce::StringArray ("capture"));
}

TEST_F (SessionFolder, TheSessionNameIsUntitledUntilSavedAndAgainWhenTheFolderIsGone)
{
    EXPECT_EQ (sessions->getSessionName(), "Untitled");

    // The extra dot shows that just the last extension is dropped: "Live.v2.kivren" becomes
    // "Live.v2", not "Live".
    const auto folder = temp / "Live.v2.kivren";
    saveTo (folder);
    EXPECT_EQ (sessions->getSessionName(), "Live.v2");

    folder.deleteRecursively();
    // Nothing was saved, loaded or reset since the deletion, so the name has to depend on whether
    // the folder exists at the moment of asking.
    EXPECT_EQ (sessions->getSessionName(), "Untitled");
}

TEST_F (SessionFolder, UnsavedChangesAreAnnouncedOncePerStretch)
{
    // The second edit adds no entry because the announcement belongs to the change from clean to
    // dirty, not to the edit.
    edit ("one");
    edit ("two");
    EXPECT_EQ (log, juce::StringArray ("dirty true"));

    saveTo (temp / "Song.kivren");
    EXPECT_EQ (log, juce::StringArray ({ "dirty true", "dirty false" }));

    undoManager.undo(); // an undo after a save is a change too
    EXPECT_TRUE (sessions->isDirty());
    EXPECT_EQ (log, juce::StringArray ({ "dirty true", "dirty false", "dirty true" }));

    // Adding, removing and reordering nodes count as well.
    for (int change = 0; change < 3; ++change)
    {
        // Saving makes the document clean again; without it the change from the previous round
        // would still count and no new "dirty true" could appear. The log is cleared after the
        // save because the save itself adds "dirty false".
        saveTo (temp / "Song.kivren");
        log.clear();
        auto spaces = composition.getSpaceList();

        // The order of the three changes matters. The insertion (-1 appends) gives the document a
        // second Space, which the move from 0 to 1 needs to have any effect and which the last
        // round removes at index 1.
        if (change == 0)
            composition.insertSpace (createDefaultSpace ("Space 2", juce::Colour (DefaultNodes::spaceColourArgb)), -1);
        else if (change == 1)
            spaces.moveChild (0, 1, &undoManager);
        else
            composition.removeSpace (1);

        EXPECT_EQ (log, juce::StringArray ("dirty true")) << change;
    }
}

//==============================================================================
TEST_F (SessionFolder, OutsideFilesAreCopiedOnceAndTheLiveDocumentKeepsItsPaths)
{
    const auto take = writeAudio (temp / "recordings/take.wav");
    const auto image = temp / "pictures/stage.PNG";
    ASSERT_TRUE (image.getParentDirectory().createDirectory().wasOk());
    {
        // A real 2 by 2 PNG is encoded, not just a file with that extension: further down, a
        // background image that points at a sound is expected not to be copied.
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 2, 2, true), png));
        ASSERT_TRUE (image.replaceWithData (png.getData(), png.getDataSize()));
    }

    addWaveLooper (take);
    addWaveLooper (take); // the same file twice
    composition.getCurrentSpace().setProperty (TreeKeys::backgroundImage, image.getFullPathName(), &undoManager);

    const auto folder = temp / "Song.kivren";
    saveTo (folder);

    // Three references give two files, because both loopers share the copy of take.wav. The
    // upper-case extension of stage.PNG is kept.
    EXPECT_EQ (namesIn (folder.getChildFile ("audio")), juce::StringArray ({ "stage.PNG", "take.wav" }));
    EXPECT_TRUE (folder.getChildFile ("audio/take.wav").hasIdenticalContentTo (take));

    const auto saved = savedDocument (folder);
    const auto objects = saved.getChildWithName (TreeKeys::kivren).getChild (0).getChildWithName (TreeKeys::objects);
    EXPECT_EQ (objects.getChild (0)[TreeKeys::audioFile].toString(), relative ("audio/take.wav"));
    EXPECT_EQ (objects.getChild (1)[TreeKeys::audioFile].toString(), relative ("audio/take.wav"));
    EXPECT_EQ (saved.getChildWithName (TreeKeys::kivren).getChild (0)[TreeKeys::backgroundImage].toString(),
               relative ("audio/stage.PNG"));

    EXPECT_EQ (firstObject (composition.getTree())[TreeKeys::audioFile].toString(), take.getFullPathName());

    // Saving the same session again reuses the copies.
    const auto firstText = folder.getChildFile ("session.json").loadFileAsString();
    // The live document still names the outside files, so this save meets the same sources again.
    // Copying them blindly would add a take_1.wav and change the saved paths, which the two checks
    // below would catch.
    saveTo (folder);
    EXPECT_EQ (namesIn (folder.getChildFile ("audio")), juce::StringArray ({ "stage.PNG", "take.wav" }));
    EXPECT_EQ (folder.getChildFile ("session.json").loadFileAsString(), firstText);
}

TEST_F (SessionFolder, CopiesTakeTheFirstFreeNameAndNeverAFoldersName)
{
    const auto folder = temp / "Song.kivren";
    const auto audio = folder.getChildFile ("audio");
    // The differing second arguments (1, 2 and 3) give the three takes different contents, so none
    // can be taken for a copy of another.
    writeAudio (audio.getChildFile ("take.wav"), 1);                           // someone else's take
    ASSERT_TRUE (audio.getChildFile ("take_1.wav").createDirectory().wasOk()); // a folder, not a file

    const auto mine = writeAudio (temp / "a/take.wav", 2);
    const auto other = writeAudio (temp / "b/take.wav", 3); // same name, other content
    addWaveLooper (mine);
    addWaveLooper (other);
    saveTo (folder);

    // Traced: for the first looper take.wav holds other content and take_1.wav is a folder, so its
    // copy becomes take_2.wav; the second finds that one taken as well and becomes take_3.wav. The
    // list includes the folder, hence four names.
    EXPECT_EQ (namesIn (audio), juce::StringArray ({ "take.wav", "take_1.wav", "take_2.wav", "take_3.wav" }));
    EXPECT_TRUE (audio.getChildFile ("take_2.wav").hasIdenticalContentTo (mine));
    EXPECT_TRUE (audio.getChildFile ("take_3.wav").hasIdenticalContentTo (other));

    const auto objects =
        savedDocument (folder).getChildWithName (TreeKeys::kivren).getChild (0).getChildWithName (TreeKeys::objects);
    EXPECT_EQ (objects.getChild (0)[TreeKeys::audioFile].toString(), relative ("audio/take_2.wav"));
    EXPECT_EQ (objects.getChild (1)[TreeKeys::audioFile].toString(), relative ("audio/take_3.wav"));
}

TEST_F (SessionFolder, AnOutsideFileChangedSinceTheLastSaveGetsAFreshCopy)
{
    const auto take = writeAudio (temp / "take.wav", 1);
    addWaveLooper (take);
    const auto folder = temp / "Song.kivren";
    saveTo (folder);

    // Re-recorded in place: same size, new content, a later time.
    writeAudio (take, 2);
    // Ten seconds ahead keeps the two times apart even where the file system stores them coarsely
    // or the whole test runs within one tick.
    take.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    saveTo (folder);

    // The earlier copy stays in the folder although the saved document now points at take_1.wav: a
    // save adds a new copy and does not overwrite the old one.
    EXPECT_EQ (namesIn (folder.getChildFile ("audio")), juce::StringArray ({ "take.wav", "take_1.wav" }));
    EXPECT_TRUE (folder.getChildFile ("audio/take_1.wav").hasIdenticalContentTo (take));
    EXPECT_EQ (firstObject (savedDocument (folder))[TreeKeys::audioFile].toString(), relative ("audio/take_1.wav"));
}

TEST_F (SessionFolder, AMissingFileKeepsItsPathThroughSaveAndLoad)
{
    // Neither the file nor its folder is ever made. A source that is absent keeps its full path
    // and does not fail the save, unlike a source that exists but cannot be copied.
    const auto gone = (temp / "gone/take.wav").getFullPathName();
    addWaveLooper (temp / "gone/take.wav");
    const auto folder = temp / "Song.kivren";
    saveTo (folder);

    EXPECT_EQ (firstObject (savedDocument (folder))[TreeKeys::audioFile].toString(), gone);
    ASSERT_TRUE (sessions->loadSessionFrom (folder));
    EXPECT_EQ (firstObject (composition.getTree())[TreeKeys::audioFile].toString(), gone);
}

//==============================================================================
TEST_F (SessionFolder, AFailedWriteKeepsThePreviousSessionFileAndTheUnsavedState)
{
    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    const auto previous = bytesOf (folder.getChildFile ("session.json"));

    // Sixteen characters repeated 500 times make 8000, far more than the 100 bytes of room the
    // limit below leaves over the old file's size.
    edit (juce::String::repeatedString ("a long new name ", 500));
    // Cleared after the edit, so that an empty log at the end proves the failed save announced
    // nothing.
    log.clear();

    SessionFixture::Completion done;
    {
        // The limit is a little above the old size, so the write can begin and then break off part
        // way, as on a full disk. The inner block keeps the limit to this one save.
        ScopedFileSizeLimit diskFull ((rlim_t) previous.getSize() + 100);
        ASSERT_TRUE (diskFull.isActive());
        sessions->saveSessionTo (folder, done.callback());
    }

    // The completion must come exactly once on failure too.
    EXPECT_EQ (done.calls(), 1);
    EXPECT_FALSE (done.result());
    EXPECT_TRUE (sessions->getLastSaveError().isNotEmpty());
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.json")), previous);
    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "audio", "session.json" }));
    EXPECT_TRUE (sessions->isDirty());
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (SessionFolder, ACopyThatFailsFailsTheSaveBeforeTheSessionFileIsWritten)
{
    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    const auto previous = bytesOf (folder.getChildFile ("session.json"));

    // The sound is written before the limit is set and has to be larger than it. The small
    // session.json would still fit under 100000 bytes, so the failure can come only from the copy.
    addWaveLooper (writeAudio (temp / "long.wav", 1, 200000));

    SessionFixture::Completion done;
    {
        ScopedFileSizeLimit diskFull (100000);
        ASSERT_TRUE (diskFull.isActive());
        sessions->saveSessionTo (folder, done.callback());
    }

    EXPECT_FALSE (done.result());
    // "Save Failed" says which sound could not be copied, and why.
    EXPECT_TRUE (sessions->getLastSaveError().contains ((temp / "long.wav").getFullPathName())) << sessions->getLastSaveError();
    // EFBIG is the error a write gets when it passes the process's file size limit, so the message
    // must carry the system's own reason and not a general one.
    EXPECT_TRUE (sessions->getLastSaveError().contains (std::strerror (EFBIG))) << sessions->getLastSaveError();
    EXPECT_EQ (bytesOf (folder.getChildFile ("session.json")), previous);
    EXPECT_TRUE (namesIn (folder.getChildFile ("audio")).isEmpty()); // no half copy either
    EXPECT_TRUE (sessions->isDirty());
}

// A save that was killed (a crash, a power cut, the program ended from outside)
// leaves its hidden temporary files beside the files they were to replace. The
// next save or opening of that session removes them, and nothing else: not a
// file a user made, however close its name, nor a folder or a link.
TEST_F (SessionFolder, LeftoversOfAKilledSaveGoWhenTheSessionIsSavedOrOpenedAgain)
{
    const auto folder = temp / "Song.kivren";
    const auto audio = folder.getChildFile ("audio");
    addWaveLooper (writeAudio (temp / "huge2.wav"));
    // A sound is known by what it holds; its name may have no extension, and
    // so may its copy's temporary file.
    addWaveLooper (writeAudio (temp / "noextension", 2));
    saveTo (folder);

    // Named as a save names its temporary files, beside their targets.
    const auto leftoverOf = [] (const juce::File& target)
    { return juce::TemporaryFile (target, juce::TemporaryFile::useHiddenFile).getFile(); };

    // What a user may have put there. Nine digits after "_temp" are no random
    // number a save uses, nor one with the number a taken name gets.
    const auto userEntries = [&]
    {
        juce::Array<juce::File> entries;
        // Each name misses the form of a save's temporary file in one respect: no leading dot,
        // something after the extension, "notes" or upper-case digits where lower-case hexadecimal
        // belongs, no number at all, a stem other than "session", a sound's temporary name outside
        // the audio folder, or no "_temp" part.
        for (const auto* name :
             { "session_temp1a2b.json", ".session_temp1a2b.json.bak", ".session_tempnotes.json", ".session_temp1A2B.json",
               ".session_temp.json", ".mine_temp1a2b.json", ".huge2_temp1a2b.wav", ".notes" })
            entries.add (folder.getChildFile (name));
        // The same for the audio folder: no dot, an added extension, letters that are not
        // hexadecimal, nine digits, and a subfolder that the clean-up must not enter. 123456789
        // cannot be 12345678 with a 9 added, since after a digit the added number would follow an
        // underscore, as in 12345678_9.
        for (const auto* name : { "huge2_temp1a2b.wav", ".huge2_temp1a2b.wav.part", ".huge2_tempold.wav",
                                  ".huge2_temp123456789.wav", "old/.huge2_temp1a2b.wav" })
            entries.add (audio.getChildFile (name));
        return entries;
    }();

    for (const auto& entry : userEntries)
    {
        // Needed for the entry in "old", whose folder the save has not made.
        ASSERT_TRUE (entry.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (entry.replaceWithText ("mine"));
    }

    const auto outside = temp / "outside.txt";
    ASSERT_TRUE (outside.replaceWithText ("mine"));
    // This name and that of the folder below fit the pattern fully (1a2c and 1a2d are
    // hexadecimal), so only the kind of entry can spare them. The text of outside.txt is checked
    // later in case the link is followed.
    const auto link = folder.getChildFile (".session_temp1a2c.json");
    ASSERT_TRUE (outside.createSymbolicLink (link, false));
    const auto folderOfThatName = audio.getChildFile (".huge2_temp1a2d.wav");
    ASSERT_TRUE (folderOfThatName.createDirectory().wasOk());

    // Runs one of the two operations that must clean up. The assertion inside leaves only this
    // lambda, so a failed opening is recorded while the checks after the call still run.
    const auto again = [&] (const char* how)
    {
        if (juce::String (how) == "saved")
        {
            saveTo (folder);
            return;
        }

        SessionFixture::Completion done;
        sessions->openSessionFolder (folder, done.callback());
        ASSERT_TRUE (done.result());
    };

    // Leftovers are made anew in each round because the round before removed them. The user's
    // entries are made once and have to survive both.
    for (const auto* how : { "saved", "opened" })
    {
        SCOPED_TRACE (how);
        // The last two have the number a taken name gets: directly after a
        // random number that ends in a letter, after "_" when it ends in a digit.
        const juce::Array<juce::File> leftovers{
            leftoverOf (folder.getChildFile ("session.json")),  leftoverOf (audio.getChildFile ("huge2.wav")),
            leftoverOf (audio.getChildFile ("cover.v2.png")),   leftoverOf (audio.getChildFile ("noextension")),
            folder.getChildFile (".session_tempffffffff.json"), audio.getChildFile (".take_temp0.wav"),
            audio.getChildFile (".take_temp1a2b3c4d5.wav"),     audio.getChildFile (".take_temp1234567_2.wav")
        };

        // A TemporaryFile deletes its file when it is destroyed, so leftoverOf yields just a name
        // and the content must be written here. Names for cover.v2.png and take.wav are included
        // although this session refers to neither: in the audio folder the form and the extension
        // decide, not whether the target exists. 1a2b3c4d5 reads as 1a2b3c4d plus 5, and 1234567_2
        // as 1234567 plus _2.
        for (const auto& leftover : leftovers)
            ASSERT_TRUE (leftover.replaceWithText ("half written"));

        again (how);

        for (const auto& leftover : leftovers)
            EXPECT_FALSE (leftover.exists()) << leftover.getFileName();

        for (const auto& entry : userEntries)
            EXPECT_EQ (entry.loadFileAsString(), "mine") << entry.getFullPathName();

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (outside.loadFileAsString(), "mine");
        EXPECT_TRUE (folderOfThatName.isDirectory());
        EXPECT_TRUE (folder.getChildFile ("session.json").existsAsFile());
        EXPECT_TRUE (audio.getChildFile ("huge2.wav").existsAsFile());
    }
}

// The clean-up after a killed save removes only what a save writes, and only
// inside the session: an "audio" entry that links elsewhere is someone else's
// folder, and a hidden file whose extension no save of this session writes
// (a report, notes) is the user's, whatever the rest of its name.
TEST_F (SessionFolder, CleaningUpAfterAKilledSaveTouchesNothingOutsideTheSessionOrNotWrittenByASave)
{
    const auto victim = temp / "victim";
    // The names look like temporary files. The one ending in .wav would even be removed from a
    // session's own audio folder, so the link alone is what must protect it here.
    const auto victimFiles = { victim.getChildFile (".report_temp1234abcd.txt"), victim.getChildFile (".notes_temp87654321.wav"),
                               victim.getChildFile (".session_temp1a2b.json") };
    ASSERT_TRUE (victim.createDirectory().wasOk());
    for (const auto& file : victimFiles)
        ASSERT_TRUE (file.replaceWithText ("mine"));

    const auto linked = temp / "AudioLink.kivren";
    saveTo (linked);
    // The save has made a real audio folder. It has to go first, because createSymbolicLink is
    // called with false and then does not replace an existing entry.
    ASSERT_TRUE (linked.getChildFile ("audio").deleteRecursively());
    ASSERT_TRUE (victim.createSymbolicLink (linked.getChildFile ("audio"), false));

    const auto real = temp / "Real.kivren";
    addWaveLooper (writeAudio (temp / "take.wav"));
    saveTo (real);
    const auto userFile = real.getChildFile ("audio/.report_temp1234abcd.txt");
    ASSERT_TRUE (userFile.replaceWithText ("mine"));

    for (const auto& folder : { linked, real })
    {
        // Opening comes first so that the save after it writes back that folder's own document.
        // Otherwise the looper added for Real.kivren would still be live when AudioLink.kivren is
        // saved, and its sound would have to be copied through the link.
        for (const auto* how : { "opened", "saved" })
        {
            SCOPED_TRACE (folder.getFileName() + " " + how);

            if (juce::String (how) == "opened")
            {
                SessionFixture::Completion done;
                sessions->openSessionFolder (folder, done.callback());
                ASSERT_TRUE (done.result());
            }
            else
                saveTo (folder);

            for (const auto& file : victimFiles)
                EXPECT_EQ (file.loadFileAsString(), "mine") << file.getFileName();

            EXPECT_EQ (userFile.loadFileAsString(), "mine");
        }
    }
}

TEST_F (SessionFolder, AFolderThatCannotBeMadeFailsTheSave)
{
    // Each case sets up its obstacle only when the loop reaches it, and returns the folder to save
    // to. The name is there for the failure messages.
    struct Case
    {
        const char* name;
        std::function<juce::File()> prepare;
    };

    const Case cases[] = {
        { "the session folder's name is taken by a file",
          [this]
          {
              (temp / "Taken.kivren").replaceWithText ("a file");
              return temp / "Taken.kivren";
          } },
        { "the audio folder's name is taken by a file",
          [this]
          {
              (temp / "NoAudio.kivren").createDirectory();
              (temp / "NoAudio.kivren/audio").replaceWithText ("a file");
              return temp / "NoAudio.kivren";
          } },
    };

    // Makes the document dirty beforehand, so the check in the loop can show that a failed save
    // does not clear that state.
    edit();

    for (const auto& c : cases)
    {
        const auto folder = c.prepare();
        SessionFixture::Completion done;
        sessions->saveSessionTo (folder, done.callback());

        EXPECT_EQ (done.calls(), 1) << c.name;
        EXPECT_FALSE (done.result()) << c.name;
        // The message says why, as the system puts it.
        EXPECT_TRUE (sessions->getLastSaveError().contains (std::strerror (EEXIST)))
            << c.name << ": " << sessions->getLastSaveError();
        // In the second case the session folder itself exists, so this shows that the audio folder
        // is dealt with before the session file is written.
        EXPECT_FALSE (folder.getChildFile ("session.json").exists()) << c.name;
        // An empty File means no session folder: a failed save must not adopt the one it was
        // given.
        EXPECT_EQ (sessions->getSessionFolder(), juce::File()) << c.name;
        EXPECT_TRUE (sessions->isDirty()) << c.name;
    }

    EXPECT_EQ ((temp / "Taken.kivren").loadFileAsString(), "a file");
}

//==============================================================================
// A session folder may come from anyone. Its references must not make Oskra
// read outside the folder, nor copy a private file into a folder the user
// will share.
TEST_F (SessionFolder, ReferencesInASessionFileCannotReachOrCopyPrivateFiles)
{
    const auto secret = temp / "home/secret.wav";
    writeAudio (secret);
    const auto privateText = temp / "home/notes.txt";
    ASSERT_TRUE (privateText.replaceWithText ("private"));
    const auto link = temp / "home/innocent.wav";
    // A name that ends in .wav but leads to a text file, so neither the extension nor the path
    // alone tells what would be copied.
    ASSERT_TRUE (privateText.createSymbolicLink (link, true));
    const auto pipe = temp / "home/pipe.wav";
    // Opening a named pipe for reading blocks until something writes to it. If a load or a save
    // opened this one, the test would hang.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // The depth is chosen so that the relative references in the cases really arrive somewhere:
    // from Received.kivren, "../.." is temp/home, where secret.wav exists. They are therefore not
    // refused merely because the file is absent.
    const auto received = temp / "home/downloads/Received.kivren";
    writeAudio (received.getChildFile ("audio/take.wav"));

    struct Case
    {
        juce::Identifier key;
        juce::String stored;    // as written in the received session file
        juce::String afterLoad; // in the live document
        bool copiedByASaveElsewhere;
    };

    // Relative references that climb out of the folder stay as plain text, while those inside it
    // become full paths, also when written with a backslash. Full paths are left as they are, and
    // whether a later save copies them depends on what the file is: secret.wav is copied as a
    // sound but not as a background image, and the text file, the link to it and the pipe are not
    // copied at all.
    const Case cases[] = {
        { TreeKeys::audioFile, "../../secret.wav", "../../secret.wav", false },
        { TreeKeys::audioFile, "audio/../../../secret.wav", "audio/../../../secret.wav", false },
        { TreeKeys::audioFile, "audio\\take.wav", received.getChildFile ("audio/take.wav").getFullPathName(), true },
        { TreeKeys::audioFile, "audio/take.wav", received.getChildFile ("audio/take.wav").getFullPathName(), true },
        { TreeKeys::audioFile, privateText.getFullPathName(), privateText.getFullPathName(), false },
        { TreeKeys::audioFile, link.getFullPathName(), link.getFullPathName(), false },
        { TreeKeys::audioFile, pipe.getFullPathName(), pipe.getFullPathName(), false },
        { TreeKeys::backgroundImage, secret.getFullPathName(), secret.getFullPathName(), false },
        { TreeKeys::audioFile, secret.getFullPathName(), secret.getFullPathName(), true },
    };

    for (const auto& c : cases)
    {
        const juce::String name = c.key.toString() + " " + c.stored;
        auto document = createDefaultComposition();
        // ValueTree objects are handles to shared data, so changes made through space and object
        // show up in document when it is turned into text. No undo manager is involved, since this
        // tree is never the live one.
        auto space = document.getChildWithName (TreeKeys::kivren).getChild (0);
        auto object = createDefaultSpaceObject ("Wave Looper", (int) ObjectType::WaveLooper);
        space.getChildWithName (TreeKeys::objects).appendChild (object, nullptr);
        (c.key == TreeKeys::backgroundImage ? space : object).setProperty (c.key, c.stored, nullptr);
        ASSERT_TRUE (received.getChildFile ("session.json").replaceWithText (ValueTreeJson::toJsonString (document)));

        ASSERT_TRUE (sessions->loadSessionFrom (received)) << name;
        auto live = c.key == TreeKeys::backgroundImage ? composition.getCurrentSpace() : firstObject (composition.getTree());
        EXPECT_EQ (live[c.key].toString(), c.afterLoad) << name;

        const auto shared = temp / "shared/Mine.kivren";
        // Starts each case without an audio folder, so the count below covers this case's copy and
        // not one from an earlier case.
        shared.deleteRecursively();
        saveTo (shared);

        const auto copies = namesIn (shared.getChildFile ("audio"));
        EXPECT_EQ (copies.size(), c.copiedByASaveElsewhere ? 1 : 0) << name << ": " << copies.joinIntoString (", ");
        EXPECT_FALSE (shared.getChildFile ("audio/notes.txt").exists()) << name;
    }
}

//==============================================================================
TEST_F (SessionFolder, LoadingReplacesTheDocumentAndPointsTheEngineAtItsFirstSpace)
{
    // Two more Spaces make three, so index 2 is valid below and the return to index 0 can be
    // observed.
    for (int i = 0; i < 2; ++i)
        composition.insertSpace (createDefaultSpace (DefaultNodes::nameForNewSpace (composition.getSpaceCount()),
                                                     juce::Colour (DefaultNodes::spaceColourArgb)),
                                 -1);

    const auto take = writeAudio (temp / "take.wav");
    addWaveLooper (take);
    const auto folder = temp / "Song.kivren";
    saveTo (folder);
    const auto savedText = folder.getChildFile ("session.json").loadFileAsString();

    // From here on the live document differs from the file in its current Space, its name and its
    // undo history. The recordings are cleared last so that they hold only what the load does.
    composition.setCurrentSpaceIndex (2);
    edit ("changed after saving");
    ASSERT_TRUE (undoManager.canUndo());
    engine.calls.clear();
    log.clear();

    ASSERT_TRUE (sessions->loadSessionFrom (folder));

    // The order is part of the check: the engine lets go of the old Space and removes everything
    // before it is given the first Space of the loaded document.
    EXPECT_EQ (engine.calls, juce::StringArray ({ "no space", "remove all", "space Space 1" }));
    // "loaded" comes last, so whoever reacts to it finds the Space index and the unsaved state
    // already settled.
    EXPECT_EQ (log, juce::StringArray ({ "space 0", "dirty false", "loaded" }));
    EXPECT_EQ (composition.getCurrentSpaceIndex(), 0);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_FALSE (sessions->isDirty());
    EXPECT_EQ (sessions->getSessionFolder(), folder);
    EXPECT_EQ (composition.getName(), DefaultNodes::compositionName);
    // The loaded path is that of the copy inside the session folder, no longer the recording it
    // was made from.
    EXPECT_EQ (firstObject (composition.getTree())[TreeKeys::audioFile].toString(),
               folder.getChildFile ("audio/take.wav").getFullPathName());

    // Loading again from a clean state at the first Space tells nobody about
    // unsaved changes or a Space change.
    log.clear();
    ASSERT_TRUE (sessions->loadSessionFrom (folder));
    EXPECT_EQ (log, juce::StringArray ("loaded"));

    // Saving what was loaded writes the same document and copies nothing.
    saveTo (folder);
    // Equal text means the paths make a full round trip: relative in the file, full while loaded,
    // and relative again when saved.
    EXPECT_EQ (folder.getChildFile ("session.json").loadFileAsString(), savedText);
    EXPECT_EQ (namesIn (folder.getChildFile ("audio")), juce::StringArray ("take.wav"));
}

// Whatever "session.json" holds, a failed load leaves the document, its undo
// history, the session folder and the unsaved state exactly as they were.
TEST_F (SessionFolder, ASessionFileThatCannotBeLoadedChangesNothing)
{
    // The write function receives a path at which nothing exists yet, so a case may put a file, a
    // folder or a pipe there, or leave it empty.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& sessionFile)> write;
    };

    // Returns a writer for the given text. The content is captured by value because the writer
    // runs later, from the loop, when this lambda's parameter is long gone.
    const auto text = [] (juce::String content)
    { return [content] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText (content)); }; };

    // Grouped by how far a reader gets: nothing readable, no valid JSON, JSON of the wrong shape,
    // and input that is costly to read. The deep nesting is there because a reader that calls
    // itself for each level could use up the stack, and the pipe because opening it could block.
    const Case cases[] = {
        { "missing", [] (const juce::File&) {} },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); } },
        { "empty", text ("") },
        { "only a byte-order mark", text (juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf"))) },
        { "not JSON", text ("session") },
        { "binary",
          [] (const juce::File& f)
          {
              // The fixed seed gives the same noise on every run, so a failure can be repeated.
              juce::MemoryBlock noise (4096);
              juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
              ASSERT_TRUE (f.replaceWithData (noise.getData(), noise.getSize()));
          } },
        { "an array", text (R"([{"_type": "composition"}])") },
        { "an empty object", text ("{}") },
        { "no type", text (R"({"name": "x", "_children": []})") },
        { "no Space list", text (R"({"_type": "composition", "name": "x"})") },
        { "an empty Space list", text (R"({"_type": "composition", "_children": [{"_type": "kivren"}]})") },
        { "a Space list without Spaces",
          text (R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": [{"_type": "objects"}]}]})") },
        { "Spaces outside the Space list", text (R"({"_type": "composition", "_children": [{"_type": "space"}]})") },
        { "nested 100,000 deep", text (juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000)) },
        { "nested deep inside a valid document",
          text (R"({"_type": "composition", "x": )" + juce::String::repeatedString ("{\"a\": ", 100000)
                + juce::String::repeatedString ("}", 100000)
                + R"(, "_children": [{"_type": "kivren", "_children": [{"_type": "space"}]}]})") },
        { "hundreds of megabytes",
          [] (const juce::File& f)
          {
              // Sparse: it claims 300 MB without using the disk.
              juce::FileOutputStream out (f);
              ASSERT_TRUE (out.openedOk());
              out.writeText (R"({"_type": "composition", "name": ")", false, false, nullptr);
              // Moving past the end leaves a gap that reads as zeros; 300 * 1024 * 1024 is
              // 314,572,800 bytes and still fits an int. The text written after it is what makes
              // the file claim its size.
              ASSERT_TRUE (out.setPosition (300 * 1024 * 1024));
              out.writeText ("\"}", false, false, nullptr);
          } },
        { "a pipe", [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
    };

    // Gives the document both an undo step and an unsaved state, the two things a load that failed
    // too late would lose.
    edit ("unsaved work");
    const auto before = documentText();

    for (const auto& c : cases)
    {
        const auto folder = temp / (juce::String ("Broken ") + c.name + ".kivren");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        c.write (folder.getChildFile ("session.json"));
        engine.calls.clear();
        log.clear();

        EXPECT_FALSE (sessions->loadSessionFrom (folder)) << c.name;

        EXPECT_EQ (documentText(), before) << c.name;
        EXPECT_TRUE (undoManager.canUndo()) << c.name;
        EXPECT_TRUE (sessions->isDirty()) << c.name;
        EXPECT_EQ (sessions->getSessionFolder(), juce::File()) << c.name;
        EXPECT_TRUE (engine.calls.isEmpty()) << c.name;
        EXPECT_TRUE (log.isEmpty()) << c.name;
    }

    // Here the folder itself is absent, not just the file in it.
    EXPECT_FALSE (sessions->loadSessionFrom (temp / "No Such Folder.kivren"));
    EXPECT_EQ (documentText(), before);
}

// A hand-made or damaged file is mended on loading so that the rest of the
// program can rely on what it reads.
TEST_F (SessionFolder, ALoadedDocumentIsMendedWhereItWouldMisleadTheProgram)
{
    // One document with many faults: 1e999, which is too large for a double, in two places; an
    // unknown property; identities that are empty, repeated or absent; a child of the wrong type
    // between the Spaces; and a Space without an object list.
    const juce::String text =
        R"({"_type": "composition", "tempo": 1e999, "future": {"keep": [1, 2]}, "_children": [{"_type": "kivren", "_children": [)"
        R"({"_type": "space", "name": "A", "_children": [{"_type": "objects", "_children": [)"
        R"({"_type": "spaceObject", "uuid": "", "posX": 1e999},)"
        R"({"_type": "spaceObject", "uuid": "same"},)"
        R"({"_type": "spaceObject", "uuid": "same"},)"
        R"({"_type": "spaceObject"}]}]},)"
        R"({"_type": "notASpace"},)"
        R"({"_type": "space", "name": "B"}]}]})";

    const auto folder = temp / "Hand Made.kivren";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("session.json").replaceWithText (text));
    ASSERT_TRUE (sessions->loadSessionFrom (folder));

    // A number that overflows is dropped, not limited to some largest value.
    EXPECT_FALSE (composition.getTree().hasProperty (TreeKeys::tempo));
    // Properties the program does not know must survive with their nested values. The true asks
    // for the text on a single line.
    EXPECT_EQ (juce::JSON::toString (composition.getTree()[juce::Identifier ("future")], true), R"({"keep": [1, 2]})");

    // Three children were written and the one of the wrong type is removed, so "B" moves from
    // index 2 to index 1.
    ASSERT_EQ (composition.getSpaceCount(), 2);
    EXPECT_EQ (composition.getSpace (1)[TreeKeys::name].toString(), "B");
    EXPECT_TRUE (composition.getSpace (1).getChildWithName (TreeKeys::objects).isValid());

    const auto objects = composition.getSpace (0).getChildWithName (TreeKeys::objects);
    ASSERT_EQ (objects.getNumChildren(), 4);
    EXPECT_FALSE (objects.getChild (0).hasProperty (TreeKeys::posX));
    // The first holder of a repeated identity keeps it; the set below shows that the second one
    // was given another.
    EXPECT_EQ (objects.getChild (1)[TreeKeys::uuid].toString(), "same");

    // A set merges equal entries, so a size of 4 proves that the four identities differ.
    std::set<juce::String> identities;
    for (const auto& object : objects)
    {
        const auto identity = object[TreeKeys::uuid].toString();
        EXPECT_TRUE (identity.isNotEmpty());
        identities.insert (identity);
    }
    EXPECT_EQ (identities.size(), 4u);
    // A new identity has the length of a juce::Uuid written as 32 hexadecimal digits without
    // dashes.
    EXPECT_EQ (objects.getChild (3)[TreeKeys::uuid].toString().length(), 32);
}

//==============================================================================
TEST_F (SessionFolder, ANewSessionReplacesTheDocumentWithTheDefaultOne)
{
    // The state is made to differ from a new session in several ways: it has a folder, a sound, a
    // second Space that is current, and a change since the last save. That is why the reset has
    // both a Space change and "dirty false" to announce.
    const auto folder = temp / "Song.kivren";
    addWaveLooper (writeAudio (temp / "take.wav"));
    saveTo (folder);
    composition.insertSpace (createDefaultSpace ("Space 2", juce::Colour (DefaultNodes::spaceColourArgb)), -1);
    composition.setCurrentSpaceIndex (1);
    engine.calls.clear();
    log.clear();

    sessions->resetToNewSession();

    EXPECT_EQ (documentText(), defaultDocument);
    EXPECT_EQ (engine.calls, juce::StringArray ({ "no space", "remove all", "space Space 1" }));
    EXPECT_EQ (log, juce::StringArray ({ "space 0", "dirty false", "loaded" }));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (sessions->getSessionFolder(), juce::File());
    EXPECT_EQ (sessions->getSessionName(), "Untitled");
    EXPECT_EQ (settingsLastSessionDirectory(), temp.getFile()); // left as it was
}

TEST_F (SessionFolder, TheLastSessionDirectoryFallsBackToTheDocumentsFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (sessions->getLastSessionDirectory(), documents);

    // A relative path cannot name a place by itself and an empty value names none, so both must
    // give the fallback.
    for (const char* stored : { "relative/folder", "" })
    {
        settings->setValue (SettingsKeys::lastSessionDirectory, stored);
        EXPECT_EQ (sessions->getLastSessionDirectory(), documents) << stored;
    }

    // A full path does not suffice either; with no folder there, the fallback applies.
    settings->setValue (SettingsKeys::lastSessionDirectory, (temp / "deleted").getFullPathName());
    EXPECT_EQ (sessions->getLastSessionDirectory(), documents);

    // The call takes the session folder and stores its parent. Song.kivren is never made in this
    // test, so only the parent has to exist.
    sessions->setLastSessionDirectory (temp / "Song.kivren");
    EXPECT_EQ (sessions->getLastSessionDirectory(), temp.getFile());

    // It is written to the settings file at once, not only when the program quits.
    juce::PropertiesFile::Options options;
    // A second PropertiesFile reads from disk and shares nothing with the settings object in
    // memory, so it sees only what was really written.
    juce::PropertiesFile reread (temp / "settings/Oskra.settings", options);
    EXPECT_EQ (reread.getValue (SettingsKeys::lastSessionDirectory), temp.getFile().getFullPathName());

    // Without a settings file, reading falls back although the earlier value is still stored, and
    // the setter does nothing. The last check reads the stored value to show that it was left
    // alone.
    sessions->setSettingsFile (nullptr);
    EXPECT_EQ (sessions->getLastSessionDirectory(), documents);
    sessions->setLastSessionDirectory (temp / "elsewhere/Other.kivren"); // nothing to store it in
    EXPECT_EQ (settingsLastSessionDirectory(), temp.getFile());
}
