/*
 * Both ends of a scan's exchange: the parent builds the command line and reads the result file,
 * while the child parses that command line, loads the plug-in and writes the file. The outcome
 * travels in the file, since reading it never looks at the exit code. The file is put in place
 * only after its text was written without error, so a child that dies while loading leaves nothing
 * to read.
 */
#include "audio/plugins/PluginScanProtocol.h"

#include "audio/plugins/PluginLoadDiagnosis.h"

namespace PluginScanProtocol
{
bool Request::isComplete() const noexcept
{
    return formatName.isNotEmpty() && identifier.isNotEmpty() && outputPath.isNotEmpty();
}

bool isScanCommandLine (const juce::StringArray& parameters) { return parameters.contains (scanOption); }

Request parseCommandLine (const juce::StringArray& parameters)
{
    Request request;

    // Stepping over each value keeps it from being read as an option: { "--id", "--format", "x" }
    // sets the identifier to "--format" and passes over "x".
    for (int i = 0; i + 1 < parameters.size(); ++i)
    {
        const auto& option = parameters[i];
        juce::String* value = option == formatOption   ? &request.formatName
                              : option == idOption     ? &request.identifier
                              : option == outputOption ? &request.outputPath
                                                       : nullptr;
        if (value != nullptr)
            *value = parameters[++i];
    }

    return request;
}

juce::StringArray makeCommandLine (const juce::File& executable, const juce::String& formatName, const juce::String& identifier,
                                   const juce::File& resultFile)
{
    return { executable.getFullPathName(), scanOption, formatOption, formatName, idOption, identifier, outputOption,
             resultFile.getFullPathName() };
}

int scanAndWriteResult (juce::AudioPluginFormatManager& formats, const Request& request)
{
    if (!request.isComplete())
        return exitFailed;

    juce::AudioPluginFormat* format = nullptr;
    for (auto* candidate : formats.getFormats())
    {
        if (candidate->getName() == request.formatName)
        {
            format = candidate;
            break;
        }
    }

    if (format == nullptr)
        return exitFailed;

    // This loads the plug-in: if it crashes or hangs, so does this process, and
    // no result file is left behind.
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, request.identifier);

    // Finding nothing still counts as a completed scan: the reason goes into the file, and the
    // child exits with exitScanned if the write succeeds.
    const auto failure =
        found.isEmpty() ? PluginLoadDiagnosis::whyNoPluginIn (format->getName(), request.identifier) : juce::String();
    // An absolute path, as makeCommandLine passes, is used as it stands; a relative one starts at
    // the working folder.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (request.outputPath);
    return writeResultFile (target, found, failure) ? exitScanned : exitFailed;
}

juce::String makeResultText (const juce::OwnedArray<juce::PluginDescription>& found, const juce::String& failure)
{
    juce::XmlElement root (resultRootTag);
    if (failure.isNotEmpty())
        root.setAttribute (failureAttribute, failure);

    for (const auto* description : found)
        root.addChildElement (description->createXml().release());

    // JUCE's default text format: the standard declaration, CR LF line ends.
    return root.toString();
}

bool writeResultFile (const juce::File& target, const juce::OwnedArray<juce::PluginDescription>& found,
                      const juce::String& failure)
{
    // Deleted with this object, so an early return leaves no partial file. The inner block closes
    // the stream before the replacement, which an open file can prevent on Windows.
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return false;

        if (!out.writeText (makeResultText (found, failure), false, false, nullptr))
            return false;

        // Buffered text may meet its write error only here, so the status is read after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<Result> readResultFile (const juce::File& resultFile)
{
    if (!resultFile.existsAsFile() || resultFile.getSize() == 0)
        return std::nullopt;

    const auto root = juce::parseXML (resultFile);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase (resultRootTag))
        return std::nullopt;

    Result result;
    result.failure = root->getStringAttribute (failureAttribute);

    for (const auto* element : root->getChildIterator())
    {
        // An element that does not load as a description is skipped, and the rest are kept.
        juce::PluginDescription description;
        if (description.loadFromXml (*element))
            result.plugins.add (description);
    }
    return result;
}
} // namespace PluginScanProtocol
