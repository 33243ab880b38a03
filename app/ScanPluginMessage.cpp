/*
 * Runs one plug-in scan from the message loop and ends the program with the scan's result as its
 * exit code.
 */
#include "app/ScanPluginMessage.h"

#include "app/KivrenApplication.h"
#include "audio/plugins/PluginScanProtocol.h"

ScanPluginMessage::ScanPluginMessage (KivrenApplication& app, juce::String format, juce::String id, juce::File output)
    : application (app)
    , formatName (std::move (format))
    , identifier (std::move (id))
    , outputFile (std::move (output))
{
}

void ScanPluginMessage::messageCallback() { runPluginScan (application, formatName, identifier, outputFile); }

void runPluginScan (KivrenApplication& application, const juce::String& formatName, const juce::String& identifier,
                    const juce::File& outputFile)
{
    // Failure is assumed first, so a missing format manager also ends with the failed code.
    int exitCode = PluginScanProtocol::exitFailed;
    if (auto* formats = application.getScanFormatManager())
        exitCode = PluginScanProtocol::scanAndWriteResult (*formats, { formatName, identifier, outputFile.getFullPathName() });

    // Set before quitting, so that the code is in place when the program shuts down.
    application.setApplicationReturnValue (exitCode);
    juce::JUCEApplicationBase::quit();
}
