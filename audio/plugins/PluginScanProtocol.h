#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// How the workstation and a plug-in scan child talk to each other. The child is
// this same program started with
//   --scan-plugin --format <format name> --id <plug-in file> --output <result file>
// It loads the one plug-in file, writes what it found into the result file and
// exits; whatever the plug-in does to the child cannot harm the workstation.
namespace PluginScanProtocol
{
inline constexpr const char* scanOption = "--scan-plugin";
inline constexpr const char* formatOption = "--format";
inline constexpr const char* idOption = "--id";
inline constexpr const char* outputOption = "--output";

// Root element of the result file; one "PLUGIN" element per plug-in found.
// When none was found, the root's "failure" attribute says why.
inline constexpr const char* resultRootTag = "PLUGINS";
inline constexpr const char* failureAttribute = "failure";
// Ending of the temporary result file's name.
inline constexpr const char* resultFileEnding = "pluginscan";

// The child's exit codes.
inline constexpr int exitScanned = 0;
inline constexpr int exitFailed = 1;

// What the child was asked to scan.
struct Request
{
    juce::String formatName;
    juce::String identifier;
    juce::String outputPath;

    bool isComplete() const noexcept;
};

// True when the program was started as a scan child (the option may stand anywhere).
bool isScanCommandLine (const juce::StringArray& parameters);

// Reads the three options in any order. Each takes the next parameter as its
// value, unexamined; an option in last place is ignored; a repeated option keeps
// its last value.
Request parseCommandLine (const juce::StringArray& parameters);

// The child's command line, program first, one parameter per entry (it is
// started from this array, never through a shell).
juce::StringArray makeCommandLine (const juce::File& executable, const juce::String& formatName, const juce::String& identifier,
                                   const juce::File& resultFile);

// The child's work: finds the format by its exact name, asks it for every plug-in
// in the file and writes the result file, with the reason when it found none.
// Returns the exit code: exitFailed when a value is missing, no format has the
// name, or the result cannot be written.
int scanAndWriteResult (juce::AudioPluginFormatManager& formats, const Request& request);

// The result document: UTF-8 XML, CR LF line ends, no byte-order mark. A failure
// text, when not empty, is kept in the root's failure attribute.
juce::String makeResultText (const juce::OwnedArray<juce::PluginDescription>& found, const juce::String& failure = {});

// Writes the result through a temporary file that then replaces the target; false
// when any step fails (the target is then left as it was).
bool writeResultFile (const juce::File& target, const juce::OwnedArray<juce::PluginDescription>& found,
                      const juce::String& failure = {});

// What a result file says: the plug-ins found, and why there are none when the
// child could tell.
struct Result
{
    juce::Array<juce::PluginDescription> plugins;
    juce::String failure;
};

// The result, or nothing when the file is missing, empty, not XML or not a
// result: the child ended without finishing its scan.
std::optional<Result> readResultFile (const juce::File& resultFile);
} // namespace PluginScanProtocol
