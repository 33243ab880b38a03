#pragma once

#include <juce_events/juce_events.h>

class KivrenApplication;

// Carries a scan child's one job to its message loop, so that the plug-in is
// loaded after start-up has finished.
class ScanPluginMessage final : public juce::CallbackMessage
{
public:
    ScanPluginMessage (KivrenApplication& application, juce::String formatName, juce::String identifier, juce::File outputFile);

    void messageCallback() override;

private:
    KivrenApplication& application;
    const juce::String formatName;
    const juce::String identifier;
    const juce::File outputFile;
};

// Scans the one plug-in file, writes the result file and quits with the exit code
// of the scan (0 when the result was written, 1 otherwise).
void runPluginScan (KivrenApplication& application, const juce::String& formatName, const juce::String& identifier,
                    const juce::File& outputFile);
