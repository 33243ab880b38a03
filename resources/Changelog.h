#pragma once

// The program's release history, compiled in: Markdown with a title line, then
// one "## <version>" section per release, newest first, each with "### "
// groups of "- " bullet lines.
namespace Changelog
{
extern const char* const text;
} // namespace Changelog
