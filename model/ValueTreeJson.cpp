#include "model/ValueTreeJson.h"

#include "model/AtomicFileWriter.h"
#include "model/FileKind.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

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

// The text of a string that starts after its opening quote, as it is written
// (escapes not undone), and the pointer moved past its closing quote.
std::string takeRawString (juce::String::CharPointerType& p, juce::juce_wchar quote)
{
    const auto* start = p.getAddress();
    skipString (p, quote);
    const auto* end = p.getAddress();

    if (end > start && *(end - 1) == (char) quote)
        --end;

    return { start, (size_t) (end - start) };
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

juce::String ValueTreeJson::findShapeProblem (const juce::String& text)
{
    struct Level
    {
        bool isObject = false;
        bool expectsName = false;
        bool nextValueIsType = false;
        int members = 0;
    };

    std::vector<Level> levels;
    levels.reserve ((size_t) maxNestingDepth + 1);
    std::unordered_set<std::string> names;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case 0:
                return {};

            case '"':
            case '\'':
            {
                auto* level = levels.empty() ? nullptr : &levels.back();

                if (level != nullptr && level->isObject && level->expectsName)
                {
                    auto name = takeRawString (p, c);
                    level->expectsName = false;
                    level->nextValueIsType = name == typeMember;

                    if (++level->members > maxMembersPerNode)
                        return "it has a node of more than " + juce::String (maxMembersPerNode) + " members";

                    names.insert (std::move (name));
                }
                else if (level != nullptr && level->isObject && level->nextValueIsType)
                {
                    level->nextValueIsType = false;
                    names.insert (takeRawString (p, c));
                }
                else
                {
                    skipString (p, c);
                }

                if (names.size() > (size_t) maxDistinctNames)
                    return "it uses more than " + juce::String (maxDistinctNames) + " different names";

                break;
            }

            case ',':
                if (!levels.empty() && levels.back().isObject)
                {
                    levels.back().expectsName = true;
                    levels.back().nextValueIsType = false;
                }
                break;

            case '{':
            case '[':
                if ((int) levels.size() >= maxNestingDepth)
                    return "it is nested more than " + juce::String (maxNestingDepth) + " levels deep";

                levels.push_back ({ c == '{', c == '{', false, 0 });
                break;

            case '}':
            case ']':
                if (!levels.empty())
                    levels.pop_back();
                break;

            default:
                break;
        }
    }
}

juce::ValueTree ValueTreeJson::fromJsonString (const juce::String& text)
{
    juce::String whyNot;
    return fromJsonString (text, whyNot);
}

juce::ValueTree ValueTreeJson::fromJsonString (const juce::String& text, juce::String& whyNot)
{
    if (text.isEmpty())
    {
        whyNot = "it is empty, too large or cannot be read";
        return {};
    }

    // Bounded before JUCE's parser sees it: the parser recurses once per
    // level, and it and the tree add each member of a node by searching the
    // members before it.
    whyNot = findShapeProblem (text);

    if (whyNot.isNotEmpty())
        return {};

    juce::var parsed;

    if (const auto parsing = juce::JSON::parse (text, parsed); parsing.failed())
    {
        whyNot = "it is not valid JSON (" + parsing.getErrorMessage() + ")";
        return {};
    }

    auto tree = fromVar (parsed);

    if (!tree.isValid())
        whyNot = "it is not a document";

    return tree;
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
