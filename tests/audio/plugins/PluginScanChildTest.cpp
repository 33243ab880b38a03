/*
 * Runs the application as a child process that scans one plug-in, and checks its exit code and
 * what it writes. A completed scan exits with 0 and leaves an XML file holding either a
 * description or the reason why there is none. A request that cannot be carried out exits with 1
 * and leaves no file, and a crash gives a code above 128. scanCommand builds the arguments,
 * runChild runs them, and readResult and expectOnePlugin examine the file.
 */
#include "audio/plugins/PluginScanProtocol.h"

#include "support/ApplicationProcess.h"
#include "support/DesktopSession.h"
#include "support/TempFolder.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

// The program started as a scan child, exactly as the workstation starts it,
// with no display: its exit code and the result file it leaves.
namespace
{
constexpr int childTimeoutMs = 30000;

struct ChildRun
{
    // Stays at -1 when the process could not be started, a value that none of the expected
    // outcomes share.
    int exitCode = -1;
    juce::String output;
};

ChildRun runChild (const juce::StringArray& parameters)
{
    ApplicationProcess child;
    if (!child.start (parameters, {}, { "DISPLAY" }))
        return {};
    const int exitCode = child.waitForExit (childTimeoutMs);
    return { exitCode, child.getOutput() };
}

juce::StringArray scanCommand (const juce::String& format, const juce::String& id, const juce::File& output)
{
    return { "--scan-plugin", "--format", format, "--id", id, "--output", output.getFullPathName() };
}

std::unique_ptr<juce::XmlElement> readResult (const juce::File& file)
{
    // Null stands for a missing file as well as for one that does not parse as XML.
    return file.existsAsFile() ? juce::parseXML (file) : nullptr;
}

struct FoundCase
{
    const char* what;
    juce::File plugin;
    int inputs;
    int outputs;
};

// A failed ASSERT returns from this function and not from the calling test, so a loop over several
// plug-ins goes on with the next. The count is asserted before the first child element is
// dereferenced.
void expectOnePlugin (const FoundCase& c, const juce::File& result)
{
    const auto root = readResult (result);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "PLUGINS");
    ASSERT_EQ (root->getNumChildElements(), 1);

    juce::PluginDescription description;
    ASSERT_TRUE (description.loadFromXml (*root->getChildElement (0)));
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.fileOrIdentifier, c.plugin.getFullPathName());
    EXPECT_EQ (description.numInputChannels, c.inputs);
    EXPECT_EQ (description.numOutputChannels, c.outputs);
    EXPECT_TRUE (description.name.isNotEmpty());
}

TEST (PluginScanChild, DescribesAGoodPluginAndExitsWithZero)
{
    TempFolder temp;
    // The system's plug-in is tested in either case; the others join where the test plug-ins are
    // available, so their absence does not skip the whole test.
    std::vector<FoundCase> cases{ { "a plug-in of the system", juce::File ("/usr/lib/vst3/ZamComp.vst3"), 1, 1 } };
    if (TestPlugins::available())
    {
        cases.push_back ({ "stereo", TestPlugins::bundle ("Gain"), 2, 2 });
        cases.push_back ({ "mono", TestPlugins::bundle ("Mono"), 1, 1 });
        cases.push_back ({ "one that floods its output", TestPlugins::bundle ("Flood"), 2, 2 });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = temp / "result.xml";
        // Removes the previous plug-in's result, which could otherwise be mistaken for this one's.
        result.deleteFile();
        const auto run = runChild (scanCommand ("VST3", c.plugin.getFullPathName(), result));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        expectOnePlugin (c, result);
    }
}

// Paths outside ASCII survive the command line and the result file.
TEST (PluginScanChild, KeepsAPathWithSpacesAndAccentsIntact)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    TempFolder temp;
    // The escapes are UTF-8 bytes and go through CharPointer_UTF8, because a juce::String made
    // from a plain char pointer expects ASCII.
    const auto folder = temp / juce::String (juce::CharPointer_UTF8 ("Plug-ins f\xc3\xbcr R\xc3\xa4ume"));
    const auto plugin = TestPlugins::makeRenamedGain (folder, juce::CharPointer_UTF8 ("Hall \xe2\x80\x94 gro\xc3\x9f"));
    const auto result = temp / juce::String (juce::CharPointer_UTF8 ("r\xc3\xa9sultat 1"));

    // Options in another order work the same.
    const auto run = runChild (
        { "--output", result.getFullPathName(), "--id", plugin.getFullPathName(), "--format", "VST3", "--scan-plugin" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    expectOnePlugin ({ "renamed", plugin, 2, 2 }, result);
}

// A file that holds no plug-in gives a result without one, which says why.
TEST (PluginScanChild, APathWithoutAPluginGivesAnEmptyResultThatSaysWhy)
{
    TempFolder temp;
    (temp / "notes.txt").replaceWithText ("not a plug-in");
    (temp / "Flat.vst3").replaceWithText ("a file named like a bundle");
    juce::MemoryBlock randomBytes (8192);
    // The fixed seed gives the same bytes in each run, and so the same message from the loader.
    juce::Random (7).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    // 22 bytes, without the terminating null, are fewer than the 64 of a 64-bit ELF header. That
    // gives "file too short", where the 8192 random bytes get as far as "invalid ELF header".
    const juce::MemoryBlock text ("this is not a library\n", 22);
    juce::MemoryBlock notAPlugin;
    // A real shared library that can be loaded but has no plug-in factory, which takes the scan
    // one step further than the broken files do.
    ASSERT_TRUE (juce::File ("/usr/lib/x86_64-linux-gnu/libz.so.1").loadFileAsData (notAPlugin));

    struct Case
    {
        juce::File path;
        const char* reason;
    };
    const Case cases[] = {
        { TestPlugins::makeBundleHolding (temp.getFile(), "Empty", nullptr),
          "its library Contents/x86_64-linux/Empty.so is missing" },
        { TestPlugins::makeBundleHolding (temp.getFile(), "Noise", &randomBytes),
          "its library cannot be loaded: invalid ELF header" },
        { TestPlugins::makeBundleHolding (temp.getFile(), "Text", &text), "its library cannot be loaded: file too short" },
        { TestPlugins::makeBundleHolding (temp.getFile(), "Zlib", &notAPlugin),
          "its library has no VST3 entry point (GetPluginFactory)" },
        { temp / "notes.txt", "it is a file, not a VST3 bundle folder" },
        { temp / "Flat.vst3", "it is a file, not a VST3 bundle folder" },
        { temp / "Missing.vst3", "it does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.getFullPathName());
        const auto result = temp / "result.xml";
        result.deleteFile();
        const auto run = runChild (scanCommand ("VST3", c.path.getFullPathName(), result));
        // Finding no plug-in counts as a completed scan, so the exit code is 0 and the reason
        // travels in the failure attribute.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto root = readResult (result);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "PLUGINS");
        EXPECT_EQ (root->getNumChildElements(), 0);
        EXPECT_EQ (root->getStringAttribute ("failure"), c.reason);
    }
}

TEST (PluginScanChild, RefusesAnIncompleteRequestWithOneAndWritesNothing)
{
    TempFolder temp;
    const auto result = temp / "result.xml";
    const auto out = result.getFullPathName();
    const juce::String plugin = "/usr/lib/vst3/ZamComp.vst3";

    struct Case
    {
        const char* what;
        juce::StringArray parameters;
    };
    // The rows reach the refusal in different ways. With --output in last place no value follows
    // it, and "vst3" differs from the accepted name just in its case.
    const Case cases[] = {
        { "no format has that name", scanCommand ("VST2", plugin, result) },
        { "format names are exact", scanCommand ("vst3", plugin, result) },
        { "no output", { "--scan-plugin", "--format", "VST3", "--id", plugin } },
        { "output in last place", { "--scan-plugin", "--format", "VST3", "--id", plugin, "--output" } },
        { "no identifier", { "--scan-plugin", "--format", "VST3", "--output", out } },
        { "no format", { "--scan-plugin", "--id", plugin, "--output", out } },
        { "the result cannot be written", scanCommand ("VST3", plugin, temp / "no such folder/result.xml") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runChild (c.parameters);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_FALSE (result.exists());
        // The child must not create a missing folder to make room for its result.
        EXPECT_FALSE ((temp / "no such folder").exists());
    }
}

// An empty parameter cannot be passed through JUCE's child process launcher, so
// this one goes through a shell with the empty value written into the script.
TEST (PluginScanChild, RefusesAnEmptyValue)
{
    TempFolder temp;
    const auto result = temp / "result.xml";
    // sh -c hands the first argument after the script over as $0 and the next as $1, so the two
    // paths need no escaping inside the script. exec puts the application in the shell's place,
    // which makes the exit code read below the application's own.
    juce::ChildProcess shell;
    ASSERT_TRUE (shell.start (
        juce::StringArray{ "/bin/sh", "-c", "unset DISPLAY; exec \"$0\" --scan-plugin --format VST3 --id '' --output \"$1\"",
                           DesktopSession::applicationExecutable().getFullPathName(), result.getFullPathName() },
        0));
    ASSERT_TRUE (shell.waitForProcessToFinish (childTimeoutMs));
    EXPECT_EQ (shell.getExitCode(), 1u);
    EXPECT_FALSE (result.exists());
}

TEST (PluginScanChild, APluginThatCrashesLeavesNoResult)
{
    OSKRA_SKIP_WITHOUT_TEST_PLUGINS();
    TempFolder temp;
    const auto result = temp / "result.xml";
    const auto run = runChild (scanCommand ("VST3", TestPlugins::bundle ("Crash").getFullPathName(), result));
    EXPECT_NE (run.exitCode, -1) << "the child ends";
    // Codes above 128 follow the shell convention of 128 plus the signal number, such as 139 for
    // signal 11.
    EXPECT_GT (run.exitCode, 128) << "a child that crashed must not look like one that succeeded\n" << run.output;
    EXPECT_FALSE (PluginScanProtocol::readResultFile (result).has_value());
}
} // namespace
