#include "model/ValueTreeJson.h"

#include "model/AtomicFileWriter.h"
#include "model/FileKind.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier& typeId()
{
    static const juce::Identifier id{ ValueTreeJson::typeMember };
    return id;
}

const juce::Identifier& childrenId()
{
    static const juce::Identifier id{ ValueTreeJson::childrenMember };
    return id;
}

bool isNonFiniteNumber (const juce::var& value) { return value.isDouble() && !std::isfinite ((double) value); }

bool isHighSurrogate (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; }

// The JSON writer stores a character beyond the first 65536 (an emoji, a
// musical symbol) as two escaped halves, and the parser reads each half back
// as a character of its own. Joins such halves into the one character again.
juce::String joinSurrogatePairs (const juce::String& text)
{
    auto hasHalves = false;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (isHighSurrogate (p.getAndAdvance()))
            hasHalves = true;

    if (!hasHalves)
        return text;

    juce::MemoryOutputStream joined;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (isHighSurrogate (c))
        {
            auto next = p;

            if (const auto low = next.getAndAdvance(); isLowSurrogate (low))
            {
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                p = next;
            }
        }

        joined.appendUTF8Char (c);
    }

    return joined.toUTF8();
}

// A parsed value as a save would read back: strings with their characters
// joined (see above), and whole numbers that fit 32 bits as ints (JUCE's
// parser gives a 64-bit int for some malformed numbers such as -"). Applies to
// the arrays and objects kept for members no reader knows as well.
juce::var normalised (const juce::var& value)
{
    if (value.isString())
        return joinSurrogatePairs (value.toString());

    if (value.isInt64())
    {
        const auto whole = (juce::int64) value;

        if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
            return (int) whole;
    }

    if (const auto* array = value.getArray())
    {
        juce::Array<juce::var> joined;

        for (const auto& element : *array)
            joined.add (normalised (element));

        return joined;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto* joined = new juce::DynamicObject();

        for (const auto& member : object->getProperties())
            joined->setProperty (member.name, normalised (member.value));

        return juce::var (joined);
    }

    return value;
}

// Skips a string that starts after its opening quote, the way JUCE's parser
// reads one: a backslash takes the next character with it.
void skipString (juce::String::CharPointerType& p, juce::juce_wchar quote)
{
    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
        {
            --p;
            return;
        }

        if (c == quote)
            return;

        if (c == '\\')
        {
            if (*p == 0)
                return;

            ++p;
        }
    }
}
} // namespace

juce::var ValueTreeJson::toVar (const juce::ValueTree& tree)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);

    object->setProperty (typeId(), tree.getType().toString());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        object->setProperty (name, tree.getProperty (name));
    }

    if (tree.getNumChildren() > 0)
    {
        juce::Array<juce::var> children;
        children.ensureStorageAllocated (tree.getNumChildren());

        for (const auto& child : tree)
            children.add (toVar (child));

        object->setProperty (childrenId(), children);
    }

    return result;
}

juce::String ValueTreeJson::toJsonString (const juce::ValueTree& tree) { return juce::JSON::toString (toVar (tree), true, 15); }

juce::ValueTree ValueTreeJson::fromVar (const juce::var& value)
{
    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return {};

    const auto& type = object->getProperty (typeId());

    if (!type.isString() || type.toString().isEmpty())
        return {};

    juce::ValueTree tree{ juce::Identifier (joinSurrogatePairs (type.toString())) };

    for (const auto& member : object->getProperties())
    {
        if (member.name == typeId() || member.name == childrenId() || isNonFiniteNumber (member.value))
            continue;

        tree.setProperty (member.name, normalised (member.value), nullptr);
    }

    if (const auto* children = object->getProperty (childrenId()).getArray())
    {
        for (const auto& element : *children)
        {
            auto child = fromVar (element);

            if (child.isValid())
                tree.appendChild (child, nullptr);
        }
    }

    return tree;
}

bool ValueTreeJson::isNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case 0:
                return true;
            case '"':
            case '\'':
                skipString (p, c);
                break;
            case '{':
            case '[':
                if (++depth > maxDepth)
                    return false;
                break;
            case '}':
            case ']':
                --depth;
                break;
            default:
                break;
        }
    }
}

juce::ValueTree ValueTreeJson::fromJsonString (const juce::String& text)
{
    if (text.isEmpty() || !isNestingWithin (text, maxNestingDepth))
        return {};

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed())
        return {};

    return fromVar (parsed);
}

bool ValueTreeJson::saveToFile (const juce::ValueTree& tree, const juce::File& file)
{
    return AtomicFileWriter::replaceWithText (file, toJsonString (tree)).wasOk();
}

bool ValueTreeJson::loadIntoTree (juce::ValueTree& tree, const juce::File& file)
{
    const auto loaded = fromJsonString (readLimitedFile (file));

    if (!loaded.isValid())
        return false;

    tree.copyPropertiesAndChildrenFrom (loaded, nullptr);
    return true;
}

juce::String ValueTreeJson::readLimitedFile (const juce::File& file)
{
    // A pipe or a device named like the file could block the reader or never end.
    if (!FileKind::isRegularFile (file) || file.getSize() > maxFileSize)
        return {};

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return {};

    // Read at most one byte more than allowed, so a file that grew after the
    // size check (or one whose size the system does not report) is still refused.
    juce::MemoryBlock content;
    in.readIntoMemoryBlock (content, (ssize_t) (maxFileSize + 1));

    if (in.getStatus().failed() || content.getSize() == 0 || (juce::int64) content.getSize() > maxFileSize)
        return {};

    // JUCE's decoder peeks one byte past the data when nothing follows a
    // byte-order mark; a terminating zero keeps that read inside the block.
    const auto size = (int) content.getSize();
    content.append ("", 1);
    return juce::String::createStringFromData (content.getData(), size);
}
