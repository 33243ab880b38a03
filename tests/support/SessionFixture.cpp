/*
 * Assembles a session around a temporary folder and supplies the steps tests repeat on it: edit,
 * save, write audio and read the result back. The constructor ties the manager to the document,
 * the engine, the settings and the scripted dialogs, then registers the fixture as a listener of
 * both, so what they report from then on reaches the log.
 */
#include "support/SessionFixture.h"

#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/SettingsKeys.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"
#include "support/TestSignals.h"

namespace
{
std::unique_ptr<juce::PropertiesFile> makeSettings (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace

SessionFixture::SessionFixture()
    : settings (makeSettings (temp / "settings/Oskra.settings"))
{
    sessions = std::make_unique<SessionManager> (composition, engine, settings.get(),
                                                 std::make_unique<ScriptedSessionDialogs> (dialogs));
    sessions->addListener (this);
    composition.addListener (this);
}

// The manager is destroyed here by hand, while the document, engine and settings it was built on
// still exist. A test may already have reset it, hence the null check.
SessionFixture::~SessionFixture()
{
    composition.removeListener (this);

    if (sessions != nullptr)
        sessions->removeListener (this);

    sessions.reset();
}

std::function<void (bool)> SessionFixture::Completion::callback()
{
    // The lambda holds the shared state, not the Completion, so a late answer is still harmless
    // after the Completion has gone, and all callbacks of one Completion count together.
    return [s = state] (bool result)
    {
        ++s->calls;
        s->result = result;
    };
}

void SessionFixture::edit (const juce::String& newName)
{
    // Without a new transaction this change would join the previous one, and a single undo would
    // revert both.
    undoManager.beginNewTransaction();
    composition.setName (newName);
}

juce::ValueTree SessionFixture::addWaveLooper (const juce::File& audioFile)
{
    auto object = createDefaultSpaceObject ("Wave Looper", (int) ObjectType::WaveLooper);
    // Set without undo because the object is not in the document yet; only the append is recorded,
    // so one undo removes the looper whole.
    object.setProperty (TreeKeys::audioFile, audioFile.getFullPathName(), nullptr);
    undoManager.beginNewTransaction();
    composition.getCurrentSpace().getChildWithName (TreeKeys::objects).appendChild (object, &undoManager);
    return object;
}

void SessionFixture::saveTo (const juce::File& folder)
{
    Completion done;
    sessions->saveSessionTo (folder, done.callback());
    // The completion must have run by the time the save call returns. A failed ASSERT leaves only
    // this helper; the calling test carries on.
    ASSERT_EQ (done.calls(), 1);
    ASSERT_TRUE (done.result()) << sessions->getLastSaveError();
}

juce::File SessionFixture::writeAudio (const juce::File& file, int seed, int numSamples)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (TestSignals::writeWav (file, TestSignals::noise (1, numSamples, 0.5f, seed), 48000.0, 16));
    return file;
}

juce::String SessionFixture::documentText() { return ValueTreeJson::toJsonString (composition.getTree()); }

juce::StringArray SessionFixture::namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::File SessionFixture::settingsLastSessionDirectory() const
{
    return juce::File (settings->getValue (SettingsKeys::lastSessionDirectory));
}
