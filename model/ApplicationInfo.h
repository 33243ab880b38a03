#pragma once

// What names the program wherever it shows or keeps its name: the main
// window's title ends with it, and the user settings file and its folder are
// named after it ("Oskra.settings" in ".Oskra" in the home folder), so the
// workstation, the offline renderer and the tests all reach the same file.
namespace ApplicationInfo
{
inline constexpr const char* name = "Oskra";
} // namespace ApplicationInfo
