/*
 * Checks the settings file in stages, so that each test protects the next. prepare looks at the
 * file's kind and size, reads its bytes within a limit, and has isPlainShallowXml scan the text
 * before juce::parseXML may recurse into it. The scan keeps only a position and a depth count; its
 * helpers take the position by reference and leave it after what they accepted. A non-empty whyNot
 * means refusal, and prepare then renames the file.
 */
#include "model/SettingsFileCheck.h"

#include "model/FileKind.h"

namespace
{
using Pointer = juce::String::CharPointerType;

bool isNameCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Pointer p, const char* text)
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (text), (int) strlen (text)) == 0;
}

// Moves past the end marker; false when the text ends first.
bool skipPast (Pointer& p, const char* endMarker)
{
    // indexOf counts characters from p, and += steps by characters; strlen fits that count because
    // the markers are ASCII.
    const auto found = p.indexOf (juce::CharPointer_ASCII (endMarker));

    if (found < 0)
        return false;

    p += found + (int) strlen (endMarker);
    return true;
}

void skipNames (Pointer& p)
{
    while (isNameCharacter (*p))
        ++p;
}

// An element's opening tag, after its "<": its name, attributes written as
// name="value" or name='value', then ">" or "/>". Anything else in a tag
// (a comment, a stray quote) is not what the program writes.
bool readOpeningTag (Pointer& p, bool& closesItself)
{
    if (!isNameCharacter (*p))
        return false;

    skipNames (p);

    for (;;)
    {
        // Noted before the whitespace is skipped, because an attribute needs some in front of it:
        // a="1"b="2" is refused, while "<a>" and "<a >" both pass.
        const bool spaced = p.isWhitespace();
        p.incrementToEndOfWhitespace();

        if (*p == '>')
        {
            ++p;
            closesItself = false;
            return true;
        }

        if (*p == '/' && p[1] == '>')
        {
            p += 2;
            closesItself = true;
            return true;
        }

        if (!spaced || !isNameCharacter (*p))
            return false;

        skipNames (p);
        p.incrementToEndOfWhitespace();

        if (*p != '=')
            return false;

        ++p;
        p.incrementToEndOfWhitespace();
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        ++p;

        // Whatever stands before the matching quote belongs to the value, so a ">" or "/>" in it
        // neither ends the tag nor changes the depth.
        while (*p != quote)
        {
            if (*p == 0)
                return false;
            ++p;
        }

        ++p;
    }
}

juce::String describeFile (const juce::File& file) { return "\n" + file.getFullPathName() + "\n"; }
} // namespace

bool SettingsFileCheck::isPlainShallowXml (const juce::String& text, juce::String& whyNot)
{
    auto p = text.getCharPointer();
    int depth = 0;
    bool rootSeen = false;

    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            // Text between the elements, or after the one the file holds.
            ++p;
            continue;
        }

        if (rootSeen && depth == 0)
            break; // JUCE's reader stops after the outermost element too

        if (startsWith (p, "<!--"))
        {
            // Here either no element has been seen or depth is above 0, so leaving the loop on an
            // unfinished comment ends in the "cut short" answer. The next two cases rely on the
            // same.
            if (!skipPast (p, "-->"))
                break;
            continue;
        }

        if (startsWith (p, "<?"))
        {
            if (!skipPast (p, "?>"))
                break;
            continue;
        }

        if (startsWith (p, "<![CDATA["))
        {
            if (!skipPast (p, "]]>"))
                break;
            continue;
        }

        // Must come after the tests for comments and CDATA, which begin with the same two
        // characters.
        if (startsWith (p, "<!"))
        {
            whyNot = "it declares a document type, which the program never writes";
            return false;
        }

        if (p[1] == '/')
        {
            // Only a closing tag ahead of the first element can get here with depth 0, since the
            // loop stops once the outermost element is closed. Names are not compared.
            if (--depth < 0)
            {
                whyNot = "it closes an element it never opened";
                return false;
            }

            p += 2;
            if (!skipPast (p, ">"))
                break;
            continue;
        }

        ++p;
        bool closesItself = false;

        if (!readOpeningTag (p, closesItself))
        {
            whyNot = "it is not XML that the program writes";
            return false;
        }

        rootSeen = true;

        // A self-closing element leaves depth alone: in <a><b/></a> it goes 0, 1, 1, 0. The 64th
        // open level passes and the 65th is refused.
        if (!closesItself && ++depth > maxNestingDepth)
        {
            whyNot = "it is nested more than " + juce::String (maxNestingDepth) + " levels deep";
            return false;
        }
    }

    if (!rootSeen || depth != 0)
    {
        whyNot = "it is cut short or is not XML";
        return false;
    }

    return true;
}

SettingsFileCheck::Outcome SettingsFileCheck::prepare (const juce::File& settingsFile)
{
    Outcome outcome;

    if (settingsFile.isDirectory())
    {
        outcome.message = "Oskra keeps its settings in" + describeFile (settingsFile)
                          + "but a folder is in that place, so no setting will be saved. Move that folder away "
                            "and start Oskra again to keep your settings.";
        return outcome;
    }

    // exists() can follow a link, so a link whose target is gone would otherwise count as no file
    // at all.
    const bool present = settingsFile.exists() || settingsFile.isSymbolicLink();
    juce::String whyNot;

    if (present)
    {
        // A file of 0 bytes gets no reason against it and stays in place, as a missing one would.
        const auto size = settingsFile.getSize();

        if (!FileKind::isRegularFile (settingsFile))
            whyNot = "it is not an ordinary file";
        else if (size > maxFileBytes)
            whyNot = "it is larger than " + juce::String (maxFileBytes / (1024 * 1024)) + " MB";
        else if (size > 0)
        {
            juce::FileInputStream in (settingsFile);
            juce::MemoryBlock bytes;

            // Asking for one byte past the limit bounds the memory used, and a file whose length
            // changed since getSize gives a different count and is refused.
            if (!in.openedOk() || (juce::int64) in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1) != size)
                whyNot = "it could not be read";
            else
            {
                const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());

                // A false result has already filled whyNot, so no else branch is needed.
                if (isPlainShallowXml (text, whyNot))
                {
                    const auto xml = juce::parseXML (text);
                    if (xml == nullptr || !xml->hasTagName (rootTag))
                        whyNot = "it is not a settings file";
                }
            }
        }
    }

    if (whyNot.isNotEmpty())
    {
        // The suffix goes after the whole name, and a number is added if that name is taken, so a
        // file kept earlier is not overwritten.
        const auto aside = juce::File (settingsFile.getFullPathName() + setAsideSuffix).getNonexistentSibling (false);

        if (settingsFile.moveFileTo (aside))
        {
            outcome.setAside = aside;
            outcome.message = "Your settings file could not be read (" + whyNot
                              + "). Oskra starts with its default "
                                "settings; the file was kept as"
                              + describeFile (aside);
            return outcome;
        }

        // The only path that clears the flag: the unreadable file is still in its place.
        outcome.fileIsUsable = false;
        outcome.message = "Your settings file" + describeFile (settingsFile) + "could not be read (" + whyNot
                          + ") nor moved aside. Oskra runs with its default settings and will not save them.";
        return outcome;
    }

    // Nothing would ever be saved where the folder cannot be made or the
    // file cannot be written.
    const auto folder = settingsFile.getParentDirectory();

    // whyNot is empty again by now, as both outcomes above return. The reasons set from here on
    // only add a message; fileIsUsable stays true, so existing settings can still be read.
    if (!folder.isDirectory() && !folder.createDirectory())
        whyNot = "its folder cannot be created";
    else if (present ? !settingsFile.hasWriteAccess() : !folder.hasWriteAccess())
        whyNot = present ? "the file cannot be written" : "its folder cannot be written";

    if (whyNot.isNotEmpty())
        outcome.message = "Oskra keeps its settings in" + describeFile (settingsFile) + "but " + whyNot
                          + ", so no setting will be saved in this run.";

    return outcome;
}
