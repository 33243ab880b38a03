// Feeds arbitrary bytes to the session loader as "session.json" and checks
// what a user relies on: a load that fails leaves the document exactly as it
// was, and a load that succeeds gives a document the rest of the program can
// trust (Spaces with object lists, unique object identities, finite numbers)
// and that saves as text that reads back as the same document.

#include "model/Composition.h"
#include "model/SessionAudioEngine.h"
#include "model/SessionDialogs.h"
#include "model/SessionManager.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
struct SilentEngine final : SessionAudioEngine
{
    void captureAudioPluginStates() override {}
    void setCurrentSpace (const juce::ValueTree&) override {}
    void removeAllObjects() override {}
};

// Loading shows no dialog; any request would be a fault here.
struct NoDialogs final : SessionDialogs
{
    void askToSaveChanges (std::function<void (SaveChoice)>) override { std::abort(); }
    void chooseSessionToOpen (const juce::File&, std::function<void (const juce::File&)>) override { std::abort(); }
    void chooseSessionToSave (const juce::File&, std::function<void (const juce::File&)>) override { std::abort(); }
    void showWarning (const juce::String&, const juce::String&) override { std::abort(); }
};

void check (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "session fuzz: %s\n", what);
        std::abort();
    }
}

bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isDouble() && b.isDouble())
    {
        // The text form keeps about 15 significant digits.
        const auto x = (double) a, y = (double) b;
        return std::abs (x - y) <= 1.0e-12 * std::max (std::abs (x), std::abs (y)) || std::abs (x - y) < 1.0e-300;
    }

    if (a.isArray() || a.isObject() || b.isArray() || b.isObject())
        return juce::JSON::toString (a, true) == juce::JSON::toString (b, true);

    return a.hasSameTypeAs (b) && a == b;
}

// Same node types, property names in the same order, values of the same kind
// and (for doubles, up to the precision of the text) the same value.
bool sameDocument (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);

        if (name != b.getPropertyName (i) || !sameValue (a[name], b[name]))
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (!sameDocument (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}

void checkNumbersAreFinite (const juce::ValueTree& node)
{
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto& value = node[node.getPropertyName (i)];
        check (!value.isDouble() || std::isfinite ((double) value), "a number that is not finite was loaded");
    }

    for (const auto& child : node)
        checkNumbersAreFinite (child);
}

void checkTrustworthy (Composition& composition)
{
    const auto spaces = composition.getSpaceList();
    check (spaces.getNumChildren() > 0, "a loaded document has no Space");

    std::set<juce::String> identities;

    for (const auto& space : spaces)
    {
        check (space.hasType (TreeKeys::space), "the Space list holds something else");
        const auto objects = space.getChildWithName (TreeKeys::objects);
        check (objects.isValid(), "a Space has no object list");

        for (const auto& object : objects)
        {
            if (!object.hasType (TreeKeys::spaceObject))
                continue;

            const auto identity = object[TreeKeys::uuid].toString();
            check (identity.isNotEmpty(), "an object has no identity");
            check (identities.insert (identity).second, "two objects share an identity");
        }
    }

    check (composition.getCurrentSpaceIndex() == 0 && composition.getCurrentSpace().isValid(), "the first Space is not current");
    checkNumbersAreFinite (composition.getTree());

    const auto text = ValueTreeJson::toJsonString (composition.getTree());
    const auto readBack = ValueTreeJson::fromJsonString (text);
    check (readBack.isValid(), "a loaded document saves as text that does not read back");
    check (sameDocument (readBack, composition.getTree()), "a loaded document reads back different after saving");
}

struct Harness
{
    Harness() { folder.createDirectory(); }

    ~Harness() { folder.getParentDirectory().deleteRecursively(); }

    juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("oskra-session-fuzz-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
            .getChildFile ("Fuzz.kivren");
    juce::UndoManager undoManager;
    Composition composition{ &undoManager };
    SilentEngine engine;
    SessionManager sessions{ composition, engine, nullptr, std::make_unique<NoDialogs>() };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;

    const auto sessionFile = harness.folder.getChildFile (SessionManager::sessionFileName);
    check (sessionFile.replaceWithData (data, size), "cannot write the input");

    // Some unsaved work that a failed load must not touch.
    harness.undoManager.beginNewTransaction();
    harness.composition.setName ("unsaved work");
    const auto before = ValueTreeJson::toJsonString (harness.composition.getTree());

    if (harness.sessions.loadSessionFrom (harness.folder))
    {
        check (!harness.sessions.isDirty() && !harness.undoManager.canUndo(), "a loaded session is not clean");
        checkTrustworthy (harness.composition);
        harness.sessions.resetToNewSession();
    }
    else
    {
        check (ValueTreeJson::toJsonString (harness.composition.getTree()) == before, "a failed load changed the document");
        check (harness.undoManager.canUndo() && harness.sessions.isDirty(), "a failed load changed the undo history or state");
    }

    return 0;
}
