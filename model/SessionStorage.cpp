#include "model/SessionStorage.h"

#include "model/AtomicFileWriter.h"
#include "model/FileKind.h"
#include "model/MediaProbe.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <functional>
#include <set>

namespace
{
// How many numbered names ("take_1.wav"...) a copy may try before giving up.
constexpr int maxCopyNameAttempts = 100000;

// The extension of a file name, with its dot: empty for a name without one
// and for a hidden name whose only dot is the leading one.
juce::String extensionOf (const juce::String& fileName)
{
    const auto lastDot = fileName.lastIndexOfChar ('.');
    return lastDot > 0 ? fileName.substring (lastDot) : juce::String();
}

// The extensions a save gives the copies in the audio folder: a copy keeps its
// source's name, so those of the sounds and pictures the program reads, and
// those of the files this document refers to (a sound is judged by what it
// holds, so it may have any extension or none).
juce::StringArray extensionsOfCopies (const juce::ValueTree& document)
{
    static const auto readable = []
    {
        juce::StringArray extensions{ ".png", ".jpg", ".jpeg", ".gif" };
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        for (auto* format : formats)
            extensions.addArray (format->getFileExtensions());

        return extensions;
    }();

    auto extensions = readable;
    juce::Array<SessionStorage::FileReference> references;
    SessionStorage::collectFileReferences (document, references);

    for (const auto& reference : references)
        extensions.addIfNotAlreadyThere (
            extensionOf (juce::File::createFileWithoutCheckingPath (reference.node[reference.key].toString()).getFileName()));

    return extensions;
}

// Resolves a reference stored relative to the session folder. The result lies
// inside the folder, or is an empty File when the path climbs out of it.
juce::File resolveInside (const juce::File& folder, const juce::String& relativePath, bool backslashSeparates)
{
    auto path = relativePath;

    if (backslashSeparates)
        path = path.replaceCharacter ('\\', '/');

    juce::StringArray kept;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
        {
            if (kept.isEmpty())
                return {};

            kept.remove (kept.size() - 1);
            continue;
        }

        kept.add (part);
    }

    if (kept.isEmpty())
        return {};

    const auto resolved = folder.getChildFile (kept.joinIntoString ("/"));
    return resolved.isAChildOf (folder) ? resolved : juce::File();
}

// References in a stored session are relative to its folder; a path written on
// another system may use "\" between its parts. A relative path that climbs out
// of the folder is left as it is: it names no file, so nothing reads it and a
// save does not copy it.
void makeReferencesAbsolute (const juce::ValueTree& document, const juce::File& folder)
{
    juce::Array<SessionStorage::FileReference> references;
    SessionStorage::collectFileReferences (document, references);

    for (auto& reference : references)
    {
        const auto text = reference.node[reference.key].toString();

        if (juce::File::isAbsolutePath (text))
            continue;

        auto resolved = resolveInside (folder, text, false);

        if (text.containsChar ('\\') && !resolved.exists())
            if (const auto withSeparators = resolveInside (folder, text, true); withSeparators != juce::File())
                resolved = withSeparators;

        if (resolved != juce::File())
            reference.node.setProperty (reference.key, resolved.getFullPathName(), nullptr);
    }
}

// The reference part of a text that names an object or effect slot: the
// whole text of `linkedPathUUID`, the part before ":" of a parameter target
// ("<slot>:<parameter>"); empty when the text names none.
juce::String referencedIdentity (const juce::Identifier& key, const juce::String& text)
{
    if (key == TreeKeys::linkedPathUUID)
        return text;

    const auto colon = text.indexOfChar (':');
    return colon > 0 ? text.substring (0, colon) : juce::String();
}

// Points the references inside a subtree at the identities their targets
// were given in its place.
void remapReferences (juce::ValueTree node, const std::map<juce::String, juce::String>& renamed)
{
    for (const auto* key : { &TreeKeys::linkedPathUUID, &TreeKeys::lfoTarget, &TreeKeys::bindParam })
    {
        if (!node.hasProperty (*key))
            continue;

        const auto text = node[*key].toString();
        const auto identity = referencedIdentity (*key, text);
        const auto found = renamed.find (identity);

        if (identity.isNotEmpty() && found != renamed.end())
            node.setProperty (*key, found->second + text.substring (identity.length()), nullptr);
    }

    for (auto child : node)
        remapReferences (child, renamed);
}

// Every object gets its own non-empty identity. An object that repeats one
// from an earlier Space (a Space copied by hand) gets a fresh one, and what
// refers to it within its own Space (a linked path, modulation targets)
// follows it there.
void giveObjectsOwnIdentities (juce::ValueTree& document)
{
    std::set<juce::String> seen;

    std::function<void (juce::ValueTree, const std::set<juce::String>&, std::map<juce::String, juce::String>&)> renew =
        [&] (juce::ValueTree node, const std::set<juce::String>& seenBefore, std::map<juce::String, juce::String>& renamed)
    {
        if (node.hasType (TreeKeys::spaceObject))
        {
            const auto identity = node[TreeKeys::uuid].toString();

            if (identity.isEmpty() || seen.count (identity) > 0)
            {
                const auto fresh = juce::Uuid().toString();
                node.setProperty (TreeKeys::uuid, fresh, nullptr);

                // A repeat within one Space is ambiguous: its references stay with the first.
                if (seenBefore.count (identity) > 0)
                    renamed.emplace (identity, fresh);
            }

            seen.insert (node[TreeKeys::uuid].toString());
        }

        for (auto child : node)
            renew (child, seenBefore, renamed);
    };

    std::function<void (juce::ValueTree)> visit = [&] (juce::ValueTree node)
    {
        if (node.hasType (TreeKeys::space))
        {
            const auto seenBefore = seen;
            std::map<juce::String, juce::String> renamed;
            renew (node, seenBefore, renamed);
            remapReferences (node, renamed);
            return;
        }

        std::map<juce::String, juce::String> unused;
        const std::set<juce::String> none;

        if (node.hasType (TreeKeys::spaceObject))
        {
            renew (node, none, unused);
            return;
        }

        for (auto child : node)
            visit (child);
    };

    visit (document);
}

// Mends what a hand-made or damaged file may lack, so the rest of the program
// can rely on it: the Space list holds only Spaces, every Space has its object
// list, and every object has its own non-empty identity. Nodes of unknown
// kinds in the Space list are taken out into `setAside`, with their places,
// for the next save to write back.
void repairDocument (juce::ValueTree& document, juce::Array<SessionStorage::SetAsideNode>& setAside)
{
    auto spaces = document.getChildWithName (TreeKeys::kivren);

    for (int i = 0; i < spaces.getNumChildren(); ++i)
        if (!spaces.getChild (i).hasType (TreeKeys::space))
            setAside.add ({ i, spaces.getChild (i) });

    for (int i = setAside.size(); --i >= 0;)
        spaces.removeChild (setAside.getReference (i).index, nullptr);

    for (auto space : spaces)
        if (!space.getChildWithName (TreeKeys::objects).isValid())
            space.appendChild (juce::ValueTree (TreeKeys::objects), nullptr);

    giveObjectsOwnIdentities (document);
}

// Puts the Space list's unknown nodes back where the loaded file had them.
void writeBackSetAsideNodes (juce::ValueTree& document, const juce::Array<SessionStorage::SetAsideNode>& setAside)
{
    auto spaces = document.getChildWithName (TreeKeys::kivren);

    if (!spaces.isValid())
        return;

    for (const auto& entry : setAside)
        spaces.addChild (entry.node.createCopy(), juce::jmin (entry.index, spaces.getNumChildren()), nullptr);
}
} // namespace

void SessionStorage::collectFileReferences (const juce::ValueTree& tree, juce::Array<FileReference>& references)
{
    for (const auto* key : { &TreeKeys::audioFile, &TreeKeys::backgroundImage })
        if (tree.hasProperty (*key) && tree[*key].toString().isNotEmpty())
            references.add ({ tree, *key });

    for (const auto& child : tree)
        collectFileReferences (child, references);
}

bool SessionStorage::isCopyableReference (const juce::Identifier& key, const juce::File& file)
{
    if (key == TreeKeys::audioFile)
        return MediaProbe::isReadableAudio (file);

    if (key == TreeKeys::backgroundImage)
        return MediaProbe::isReadableImage (file);

    return false;
}

juce::File SessionStorage::copyIntoAudioFolder (const juce::File& source, const juce::File& audioFolder, juce::String& whyNot)
{
    const auto name = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();

    for (int n = 0; n < maxCopyNameAttempts; ++n)
    {
        const auto candidate =
            audioFolder.getChildFile (n == 0 ? source.getFileName() : name + "_" + juce::String (n) + extension);

        if (candidate == source)
            return candidate;

        // Any existing entry counts as taken, a folder of that name included.
        if (!candidate.exists())
        {
            const auto copied = AtomicFileWriter::copyFile (source, candidate);
            whyNot = copied.getErrorMessage();
            return copied.wasOk() ? candidate : juce::File();
        }

        // A copy left by an earlier save of this session. Only the bytes
        // decide: a take rewritten within the same second keeps its size and
        // time stamp.
        if (FileKind::isRegularFile (candidate) && candidate.hasIdenticalContentTo (source))
            return candidate;
    }

    whyNot = "No free name for a copy in " + audioFolder.getFullPathName();
    return {};
}

void SessionStorage::removeLeftoversOfKilledSaves (const juce::File& folder, const juce::ValueTree& document)
{
    // A save writes "session.json" in the folder and copies into "audio".
    AtomicFileWriter::removeLeftovers (folder, [] (const juce::String& target) { return target == sessionFileName; });

    // A linked audio folder lies outside the session, whatever it holds.
    const auto audioFolder = folder.getChildFile (audioFolderName);

    if (audioFolder.isSymbolicLink())
        return;

    const auto extensions = extensionsOfCopies (document);
    AtomicFileWriter::removeLeftovers (audioFolder, [&extensions] (const juce::String& target)
                                       { return extensions.contains (extensionOf (target), true); });
}

juce::Result SessionStorage::write (const juce::ValueTree& root, const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("No folder to save into");

    const auto audioFolder = folder.getChildFile (audioFolderName);

    for (const auto& needed : { folder, audioFolder })
    {
        const auto created = needed.createDirectory();

        if (created.failed() || !needed.isDirectory())
            return juce::Result::fail ("Cannot create the folder " + needed.getFullPathName()
                                       + (created.failed() ? " (" + created.getErrorMessage() + ")" : juce::String()));
    }

    removeLeftoversOfKilledSaves (folder, root);

    // The saved document refers to the folder's own copies; the live one keeps its paths.
    auto document = root.createCopy();
    juce::Array<FileReference> references;
    collectFileReferences (document, references);

    std::map<juce::String, juce::File> copiedInThisSave;

    for (auto& reference : references)
    {
        const auto text = reference.node[reference.key].toString();

        // A relative leftover names no file (see loading).
        if (!juce::File::isAbsolutePath (text))
            continue;

        // An outside file that is gone is still heard through the copy an
        // earlier save made of it; without one the path is kept.
        auto file = juce::File (text);

        if (!file.existsAsFile())
        {
            const auto known = copiesOfOutsideFiles.find (text);

            if (known == copiesOfOutsideFiles.end() || !known->second.existsAsFile())
                continue;

            file = known->second;
        }

        if (file.isAChildOf (folder))
        {
            reference.node.setProperty (reference.key, file.getRelativePathFrom (folder), nullptr);

            if (file != juce::File (text))
                copiedInThisSave[text] = file;

            continue;
        }

        if (!isCopyableReference (reference.key, file))
            continue;

        auto& copy = copiedInThisSave[text];
        juce::String whyNot;

        if (copy == juce::File())
            copy = copyIntoAudioFolder (file, audioFolder, whyNot);

        if (copy == juce::File())
            return juce::Result::fail ("Cannot copy " + file.getFullPathName() + " into " + audioFolder.getFullPathName()
                                       + (whyNot.isNotEmpty() ? "\n" + whyNot : juce::String()));

        reference.node.setProperty (reference.key, copy.getRelativePathFrom (folder), nullptr);
    }

    writeBackSetAsideNodes (document, setAsideSpaceListNodes);

    const auto written =
        AtomicFileWriter::replaceWithText (folder.getChildFile (sessionFileName), ValueTreeJson::toJsonString (document));

    if (written.wasOk())
        for (const auto& [outsidePath, copy] : copiedInThisSave)
            copiesOfOutsideFiles[outsidePath] = copy;

    return written;
}

juce::ValueTree SessionStorage::read (const juce::File& folder, juce::Array<SetAsideNode>& setAside, juce::String* whyNot)
{
    juce::String reason;
    const auto refuse = [&] (const juce::String& why)
    {
        if (whyNot != nullptr)
            *whyNot = "its " + juce::String (sessionFileName) + " " + why.fromFirstOccurrenceOf ("it ", false, false) + ".";
        return juce::ValueTree();
    };

    const auto file = folder.getChildFile (sessionFileName);

    if (folder == juce::File() || (!file.exists() && !file.isSymbolicLink()))
        return refuse ("it is missing");

    auto document = ValueTreeJson::fromJsonString (ValueTreeJson::readLimitedFile (file), reason);

    if (!document.isValid())
        return refuse (reason);

    if (!document.getChildWithName (TreeKeys::kivren).getChildWithName (TreeKeys::space).isValid())
        return refuse ("it holds no Space");

    repairDocument (document, setAside);
    makeReferencesAbsolute (document, folder);
    return document;
}

void SessionStorage::startSession (const juce::Array<SetAsideNode>& setAside)
{
    copiesOfOutsideFiles.clear();
    setAsideSpaceListNodes = setAside;
}
