/*
 * Wraps text greedily by measured width: fit fills a line word by word and calls breakWord when
 * the next word does not fit after it. The last piece of a broken word stays open as the current
 * line, so the following words continue on it. Line breaks in the message are kept, empty lines
 * included. The line limit comes last and counts wrapped lines, not those of the message.
 */
#include "app/AlertText.h"

namespace
{
// Characters after which a long word breaks best: path and name separators.
const juce::String breakAfterCharacters{ "/\\_-.,:;" };

// The word in pieces that each fit, one per line.
juce::String breakWord (const juce::String& word, const juce::Font& font, float maxWidth)
{
    juce::StringArray pieces;
    juce::String current;
    int breakAfter = 0;

    for (auto character = word.getCharPointer(); !character.isEmpty(); ++character)
    {
        current += juce::String::charToString (*character);

        // A single character stays on its line even when it is wider than maxWidth; so every pass
        // shortens current and the loop ends.
        while (current.length() > 1 && font.getStringWidthFloat (current) > maxWidth)
        {
            // At the last separator, unless that would leave only a scrap on this line.
            const auto cut =
                breakAfter > current.length() / 3 && breakAfter < current.length() ? breakAfter : current.length() - 1;
            // With 30 characters, a separator after the 12th is used, as 12 is more than 10; one
            // after the 9th is passed over and the cut comes after 29.
            pieces.add (current.substring (0, cut));
            current = current.substring (cut);
            breakAfter = 0;
        }

        if (breakAfterCharacters.containsChar (*character))
            breakAfter = current.length();
    }

    pieces.add (current);
    return pieces.joinIntoString ("\n");
}
} // namespace

juce::String AlertText::fit (const juce::String& message, const juce::Font& font, float maxWidth, int maxLineCount)
{
    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (message))
    {
        juce::String line;

        for (const auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            const auto longer = line.isEmpty() ? word : line + " " + word;

            if (font.getStringWidthFloat (longer) <= maxWidth)
            {
                line = longer;
                continue;
            }

            if (line.isNotEmpty())
                lines.add (line);

            // A word that fits on a line of its own comes back as one piece and simply starts the
            // new line.
            auto pieces = juce::StringArray::fromLines (breakWord (word, font, maxWidth));
            line = pieces[pieces.size() - 1];
            pieces.remove (pieces.size() - 1);
            lines.addArray (pieces);
        }

        lines.add (line);
    }

    if (maxLineCount > 1 && lines.size() > maxLineCount)
    {
        // The closing line takes one of the places: 25 lines with a limit of 20 keep 19 and report
        // 6 hidden. The count is at least 2 here, so the plural holds.
        const auto hidden = lines.size() - (maxLineCount - 1);
        lines.removeRange (maxLineCount - 1, hidden);
        lines.add ("... and " + juce::String (hidden) + " more lines");
    }

    return lines.joinIntoString ("\n");
}
