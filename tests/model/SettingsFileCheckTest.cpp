// The user settings file is read at every start: one the program cannot read
// safely is moved aside (kept, not deleted) before JUCE's reader sees it, and
// the user is told; one that cannot be written is told about once.

#include "model/SettingsFileCheck.h"
#include "model/ApplicationInfo.h"
#include "model/UserSettings.h"
#include "support/FileContents.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::String nested (int depth)
{
    return "<?xml version=\"1.0\"?>\n<PROPERTIES>" + juce::String::repeatedString ("<a>", depth - 1)
           + juce::String::repeatedString ("</a>", depth - 1) + "</PROPERTIES>\n";
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    return std::make_unique<juce::PropertiesFile> (file, UserSettings::makeOptions (ApplicationInfo::name));
}
} // namespace

// Settings the program wrote itself (a plug-in list nested inside a value,
// texts with quotes and angle brackets) pass untouched and read back whole.
TEST (SettingsFileCheck, SettingsTheProgramWroteAreLeftAsTheyAre)
{
    TempFolder temp;
    const auto file = temp / ".Oskra/Oskra.settings";
    {
        auto settings = openSettings (file);
        juce::KnownPluginList list;
        juce::PluginDescription plugin;
        plugin.name = "Hall \"<Deluxe>\" & more";
        plugin.pluginFormatName = "VST3";
        plugin.fileOrIdentifier = "/opt/plugins/Hall.vst3";
        list.addType (plugin);
        settings->setValue ("pluginList", list.createXml().get());
        settings->setValue ("recordingFolder", "/music/takes <new>");
        ASSERT_TRUE (settings->save());
    }
    const auto before = bytesOf (file);

    const auto outcome = SettingsFileCheck::prepare (file);
    EXPECT_TRUE (outcome.message.isEmpty()) << outcome.message;
    EXPECT_TRUE (outcome.fileIsUsable);
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (openSettings (file)->getValue ("recordingFolder"), "/music/takes <new>");

    // Nesting up to the bound passes; one more level does not.
    juce::String whyNot;
    EXPECT_TRUE (SettingsFileCheck::isPlainShallowXml (nested (SettingsFileCheck::maxNestingDepth), whyNot)) << whyNot;
    EXPECT_FALSE (SettingsFileCheck::isPlainShallowXml (nested (SettingsFileCheck::maxNestingDepth + 1), whyNot));
}

// A file nested 50,000 deep stopped the program at every start; it and other
// files the program never writes are moved aside with their bytes as they
// were, the user is told why and where they are, and the settings start empty.
TEST (SettingsFileCheck, AnUnreadableFileIsMovedAsideAndTheProgramStartsWithDefaults)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason;
    };

    const Case cases[] = {
        { "nested 50,000 deep", nested (50000), "nested more than 64 levels deep" },
        { "a document type", "<?xml version=\"1.0\"?><!DOCTYPE x SYSTEM \"/etc/passwd\"><PROPERTIES>&x;</PROPERTIES>",
          "document type" },
        // JUCE's reader skips a comment inside a tag; a reader that did not
        // would take this for an element that closes itself, 50,000 times.
        { "comments inside tags", "<PROPERTIES>" + juce::String::repeatedString ("<a <!-- /> -->>", 50000),
          "not XML that the program writes" },
        { "cut short", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"b\"/>", "cut short" },
        { "not XML", "volume = 11", "cut short or is not XML" },
        { "another root", "<KNOWNPLUGINS/>", "not a settings file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = temp / ".Oskra/Oskra.settings";
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto before = bytesOf (file);

        const auto outcome = SettingsFileCheck::prepare (file);

        EXPECT_TRUE (outcome.fileIsUsable);
        EXPECT_FALSE (file.exists());
        ASSERT_TRUE (outcome.setAside.existsAsFile());
        EXPECT_EQ (outcome.setAside.getParentDirectory(), file.getParentDirectory());
        EXPECT_TRUE (outcome.setAside.getFileName().contains (SettingsFileCheck::setAsideSuffix));
        EXPECT_EQ (bytesOf (outcome.setAside), before) << "the unreadable file was changed";
        EXPECT_TRUE (outcome.message.contains (c.reason)) << outcome.message;
        EXPECT_TRUE (outcome.message.contains (outcome.setAside.getFullPathName())) << outcome.message;

        // The program then starts with nothing stored, and its first save
        // leaves the kept file alone.
        auto settings = openSettings (file);
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        settings->setValue ("recordingFolder", "/music");
        ASSERT_TRUE (settings->save());
        EXPECT_EQ (bytesOf (outcome.setAside), before);
    }

    // A second unreadable file does not replace the first one kept.
    TempFolder temp;
    const auto file = temp / "Oskra.settings";
    ASSERT_TRUE (file.replaceWithText (nested (100)));
    const auto first = SettingsFileCheck::prepare (file).setAside;
    ASSERT_TRUE (file.replaceWithText ("garbage"));
    const auto second = SettingsFileCheck::prepare (file).setAside;
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_NE (first, second);
}

// Where nothing can ever be saved (a folder in the file's place, a folder
// that cannot be made), the user is told, and nothing is moved or deleted.
TEST (SettingsFileCheck, SettingsThatCannotBeSavedAreToldAbout)
{
    TempFolder temp;

    const auto inPlace = temp / "a/Oskra.settings";
    ASSERT_TRUE (inPlace.getChildFile ("keep.txt").create().wasOk());
    auto outcome = SettingsFileCheck::prepare (inPlace);
    EXPECT_TRUE (outcome.message.contains ("a folder is in that place")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains (inPlace.getFullPathName())) << outcome.message;
    EXPECT_TRUE (inPlace.getChildFile ("keep.txt").existsAsFile());

    ASSERT_TRUE ((temp / "b").replaceWithText ("a file where the settings folder should be"));
    outcome = SettingsFileCheck::prepare (temp / "b/.Oskra/Oskra.settings");
    EXPECT_TRUE (outcome.message.contains ("its folder cannot be created")) << outcome.message;

    // An empty or missing file is simply no settings yet.
    EXPECT_TRUE (SettingsFileCheck::prepare (temp / "c/Oskra.settings").message.isEmpty());
    ASSERT_TRUE ((temp / "d/Oskra.settings").create().wasOk());
    EXPECT_TRUE (SettingsFileCheck::prepare (temp / "d/Oskra.settings").message.isEmpty());
}
