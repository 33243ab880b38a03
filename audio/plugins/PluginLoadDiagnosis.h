#pragma once

#include <juce_core/juce_core.h>

// Why a plug-in file gave no plug-in: said in words a user can act on (the
// library is missing, is not a library, lacks the entry point). The scan child
// asks this after its format found nothing in the file, and hands the answer
// back to the workstation, which shows it beside the file on the blacklist.
namespace PluginLoadDiagnosis
{
// The reason when nothing more precise can be said.
inline constexpr const char* noPluginReason = "no plug-in could be loaded from it";

// The reason, for a file of the named format in which the format found nothing.
juce::String whyNoPluginIn (const juce::String& formatName, const juce::String& identifier);
} // namespace PluginLoadDiagnosis
