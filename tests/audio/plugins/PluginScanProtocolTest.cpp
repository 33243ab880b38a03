/*
 * Pins down what the workstation and its scan child must agree on: the command line that starts
 * the child, the XML file that carries its answer back, and the name shown while a file is
 * scanned. Command lines are parsed from a table, then built and parsed back, so that both
 * directions have to match. Result files are treated likewise, first read from hand-written
 * contents, then written and read back. No child process is started here, and files are written
 * only inside a temporary folder local to the test.
 */
#include "audio/plugins/PluginScanProtocol.h"
#include "audio/plugins/PluginScanThread.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct CommandLineCase
{
    const char* what;
    juce::StringArray parameters;
    // An empty string here means that the parser must leave that field empty.
    juce::String format, id, output;
};

// How the scan child reads its command line.
TEST (PluginScanProtocol, ReadsTheThreeOptionsInAnyOrder)
{
    // Parsing has to step over a value once an option has taken it. In `--id --format --format
    // VST3` the first `--format` becomes the id, and only the second one counts as an option, with
    // VST3 as its value. A parser that searched for each name separately would take `--format` as
    // the format.
    const CommandLineCase cases[] = {
        { "as the workstation writes it",
          { "--scan-plugin", "--format", "VST3", "--id", "/p/A.vst3", "--output", "/t/r" },
          "VST3",
          "/p/A.vst3",
          "/t/r" },
        { "output first, scan option last",
          { "--output", "/t/r", "--id", "/p/A.vst3", "--format", "VST3", "--scan-plugin" },
          "VST3",
          "/p/A.vst3",
          "/t/r" },
        { "a value that looks like an option is still the value",
          { "--scan-plugin", "--id", "--format", "--format", "VST3", "--output", "/t/r" },
          "VST3",
          "--format",
          "/t/r" },
        { "a repeated option keeps its last value",
          { "--scan-plugin", "--format", "AU", "--format", "VST3", "--id", "a", "--output", "b" },
          "VST3",
          "a",
          "b" },
        { "an option in last place is ignored",
          { "--scan-plugin", "--format", "VST3", "--id", "a", "--output" },
          "VST3",
          "a",
          "" },
        { "options are compared exactly", { "--scan-plugin", "--FORMAT", "VST3", "--id", "a", "--output", "b" }, "", "a", "b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto request = PluginScanProtocol::parseCommandLine (c.parameters);
        EXPECT_EQ (request.formatName, c.format);
        EXPECT_EQ (request.identifier, c.id);
        EXPECT_EQ (request.outputPath, c.output);
        // Derived from the expected strings, so the rows without an output or a format must also
        // be reported as incomplete, while the other rows must be complete.
        EXPECT_EQ (request.isComplete(), c.format.isNotEmpty() && c.id.isNotEmpty() && c.output.isNotEmpty());
    }
}

// The position is free but the capitals are not, and an ordinary argument such as a session file
// must not switch the program into scan mode.
TEST (PluginScanProtocol, ScanModeNeedsTheExactOptionAnywhere)
{
    EXPECT_TRUE (PluginScanProtocol::isScanCommandLine ({ "--scan-plugin" }));
    EXPECT_TRUE (PluginScanProtocol::isScanCommandLine ({ "--id", "x", "--scan-plugin" }));
    EXPECT_FALSE (PluginScanProtocol::isScanCommandLine ({ "--Scan-Plugin" }));
    EXPECT_FALSE (PluginScanProtocol::isScanCommandLine ({ "session.kivren" }));
}

// A path with spaces, quotes or shell characters stays one parameter.
TEST (PluginScanProtocol, TheChildCommandLineKeepsEveryValueWhole)
{
    // Both paths and the identifier contain spaces, so a command line joined into one string and
    // split again would break them apart. The expected array holds them without added quotes or
    // escapes.
    const juce::File executable ("/opt/Oskra Studio/Oskra");
    const juce::String identifier = "/home/u/My \"Plugins\"; rm -rf ~/$HOME/Verb.vst3";
    const juce::File result ("/tmp/temp 1 pluginscan");

    const auto line = PluginScanProtocol::makeCommandLine (executable, "VST3", identifier, result);
    const juce::StringArray expected{
        "/opt/Oskra Studio/Oskra", "--scan-plugin", "--format", "VST3", "--id", identifier, "--output", "/tmp/temp 1 pluginscan"
    };
    EXPECT_EQ (line, expected);

    // The line still begins with the executable's path, unlike the parameter lists above, so the
    // parser must also pass over a leading entry that is no option.
    const auto parsed = PluginScanProtocol::parseCommandLine (line);
    EXPECT_EQ (parsed.identifier, identifier);
    EXPECT_EQ (parsed.outputPath, result.getFullPathName());
}

// What the workstation accepts as a result; anything else blacklists the file.
TEST (PluginScanProtocol, AcceptsOnlyAPluginsDocument)
{
    TempFolder temp;
    juce::PluginDescription description;
    description.name = "Verb";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/p/Verb.vst3";
    description.uniqueId = 42;
    // The XML declaration is left out because this text replaces the `@` inside another element,
    // where a declaration is not allowed.
    const auto plugin = description.createXml()->toString (juce::XmlElement::TextFormat().withoutHeader());

    struct Case
    {
        const char* what;
        const char* content; // nullptr: no file
        // Zero differs from -1: a well-formed document without plug-ins is a valid answer and may
        // carry a reason, whereas a refused one yields no result at all.
        int pluginsFound;    // -1: refused
        const char* failure = "";
    };
    const Case cases[] = {
        { "no file", nullptr, -1 },
        { "an empty file", "", -1 },
        { "not XML", "Segmentation fault", -1 },
        { "cut off in the middle", "<?xml version=\"1.0\"?>\r\n<PLUGINS>\r\n  <PLUGIN name=\"Ve", -1 },
        { "another root", "<KNOWNPLUGINS/>", -1 },
        { "no plug-in", "<PLUGINS/>", 0 },
        { "no plug-in, and why", "<PLUGINS failure=\"its library is missing\"/>", 0, "its library is missing" },
        { "root tag in other capitals", "<plugins>@</plugins>", 1 },
        { "one plug-in among other elements", "<PLUGINS><NOTE/>@<OTHER name=\"x\"/></PLUGINS>", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp / "result";
        // The same path serves all rows, so the previous row's file is removed to keep a row
        // without content from reading it.
        file.deleteFile();
        if (c.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (juce::String (c.content).replace ("@", plugin)));
        }

        const auto found = PluginScanProtocol::readResultFile (file);
        if (c.pluginsFound < 0)
        {
            EXPECT_FALSE (found.has_value());
            continue;
        }
        ASSERT_TRUE (found.has_value());
        ASSERT_EQ (found->plugins.size(), c.pluginsFound);
        EXPECT_EQ (found->failure, c.failure);
        if (c.pluginsFound > 0)
        {
            EXPECT_TRUE (found->plugins.getReference (0).isDuplicateOf (description));
        }
    }
}

TEST (PluginScanProtocol, TheResultFileIsUtf8WithCrLfAndNoByteOrderMark)
{
    TempFolder temp;
    juce::OwnedArray<juce::PluginDescription> found;
    auto* description = found.add (new juce::PluginDescription());
    // The escapes are UTF-8 bytes, two for each accented letter and three for the dash. The
    // explicit `CharPointer_UTF8` makes JUCE decode them as such.
    description->name = juce::CharPointer_UTF8 ("Hall \xc3\xa9t\xc3\xa9 \xe2\x80\x94 R\xc3\xa4ume");
    description->fileOrIdentifier = juce::CharPointer_UTF8 ("/home/m\xc3\xbcller/.vst3/Hall.vst3");
    description->pluginFormatName = "VST3";

    const auto file = temp / "result";
    ASSERT_TRUE (PluginScanProtocol::writeResultFile (file, found));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const juce::String raw (juce::CharPointer_UTF8 (static_cast<const char*> (bytes.getData())), bytes.getSize());
    EXPECT_TRUE (raw.startsWith ("<?xml")) << "no byte-order mark before the declaration";
    // Requires at least one CR LF; without it, the two checks below would also pass on a file with
    // no line ends.
    EXPECT_GT (raw.indexOf ("\r\n"), 0);
    // With the pairs removed, any CR or LF left over stood alone: `a\r\nb\n` becomes `ab\n`, where
    // the search gives 2 instead of -1.
    EXPECT_EQ (raw.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";
    EXPECT_EQ (raw.replace ("\r\n", "").indexOfChar ('\r'), -1);

    const auto readBack = PluginScanProtocol::readResultFile (file);
    ASSERT_TRUE (readBack.has_value());
    ASSERT_EQ (readBack->plugins.size(), 1);
    EXPECT_EQ (readBack->plugins.getReference (0).name, description->name);
    EXPECT_EQ (readBack->plugins.getReference (0).fileOrIdentifier, description->fileOrIdentifier);

    // Why nothing was found goes through whole, accents, quotes and all.
    const juce::String why = juce::CharPointer_UTF8 ("its library \"Hall\" cannot be loaded: <r\xc3\xa4tselhaft> & more");
    // Writes over the earlier result, so the empty plug-in list below also shows that nothing of
    // the old document remains. The quotes, angle brackets and ampersand must be escaped to
    // survive in XML.
    ASSERT_TRUE (PluginScanProtocol::writeResultFile (file, {}, why));
    const auto failed = PluginScanProtocol::readResultFile (file);
    ASSERT_TRUE (failed.has_value());
    EXPECT_TRUE (failed->plugins.isEmpty());
    EXPECT_EQ (failed->failure, why);
}

// A failed write must return false and leave the disk as it was: the absent parent folder is not
// created, and an existing folder keeps its contents.
TEST (PluginScanProtocol, AResultThatCannotBeWrittenIsReported)
{
    TempFolder temp;
    juce::OwnedArray<juce::PluginDescription> none;
    EXPECT_FALSE (PluginScanProtocol::writeResultFile (temp / "missing folder/result", none));
    EXPECT_FALSE ((temp / "missing folder").exists());

    // A folder in the way is not replaced.
    const auto folder = temp / "result";
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kept.txt").replaceWithText ("kept"));
    EXPECT_FALSE (PluginScanProtocol::writeResultFile (folder, none));
    EXPECT_TRUE (folder.getChildFile ("kept.txt").existsAsFile());
}

// The name the plug-in browser shows while a file is scanned.
TEST (PluginScanProtocol, TheNameShownWhileScanning)
{
    // Without a colon, the expected name is the last path part without its extension. With one, it
    // is the text after the colon, extension included, so `name:with colon.vst3` gives `with
    // colon.vst3`. When nothing follows the colon, the whole identifier is shown rather than an
    // empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "/usr/lib/vst3/ZamVerb.vst3", "ZamVerb" },
        { "/home/u/.vst3/Tape Echo 2.vst3", "Tape Echo 2" },
        { "C:\\Program Files\\Common Files\\VST3\\Hall.vst3", "\\Program Files\\Common Files\\VST3\\Hall.vst3" },
        { "/odd/name:with colon.vst3", "with colon.vst3" },
        { "/odd/ends in colon:", "/odd/ends in colon:" },
    };

    for (const auto& [identifier, shown] : cases)
        EXPECT_EQ (PluginScanThread::nameToShow (identifier), juce::String (shown)) << identifier;
}
} // namespace
