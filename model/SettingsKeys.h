#pragma once

// The keys of the user settings file ("Oskra.settings"). Each key belongs to the
// code that reads and writes it; they are collected here so that each text is
// written once. The recording folder's key is the recorder's own
// (AudioRecorder::recordingDirKey): nothing below the audio code reads it.
namespace SettingsKeys
{
// The folder the last session was opened from or saved to.
inline constexpr const char* lastSessionDirectory = "lastSessionDirectory";
// The known plug-ins and the files that failed to scan, as the XML of juce::KnownPluginList.
inline constexpr const char* pluginList = "pluginList";
// The user's extra plug-in folders, as the text of juce::FileSearchPath.
inline constexpr const char* pluginSearchPaths = "pluginSearchPaths";
// When the last update check started, in milliseconds since 1970.
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";
// The host the update manifest is fetched from; no check runs without one.
inline constexpr const char* updateHost = "updateHost";
// The version whose welcome box the user has seen.
inline constexpr const char* lastSeenVersion = "lastSeenVersion";
// The product web page ("https://..."), opened by the Help menu and the About box; no built-in value.
inline constexpr const char* productWebsite = "productWebsite";
// The support mail address that "Report a Bug..." writes to; no built-in value.
inline constexpr const char* supportAddress = "supportAddress";
// The maker's rights notice shown in the About box; no built-in value.
inline constexpr const char* rightsNotice = "rightsNotice";
} // namespace SettingsKeys
