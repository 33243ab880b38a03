#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>

// The session folder on disk: "Name.kivren" holding "session.json" (the
// document, its file references relative to the folder) and an "audio" folder
// with copies of the outside files it uses. Writes a document into such a
// folder and reads one back; SessionManager runs the commands around it.
//
// A write never destroys the previous session: "session.json" is replaced only
// after the new text and every needed copy are safely on disk. A read of a
// folder whose file is missing or not a document gives an invalid tree.
class SessionStorage final
{
public:
    // One file-path property found in a tree.
    struct FileReference
    {
        juce::ValueTree node;
        juce::Identifier key;
    };

    // A node of a kind this program does not know, found in a loaded Space
    // list at the given child index; it is kept out of the live document and
    // written back in its place by every save of that session.
    struct SetAsideNode
    {
        int index = 0;
        juce::ValueTree node;
    };

    static constexpr const char* sessionFileName = "session.json";
    static constexpr const char* audioFolderName = "audio";

    // Writes the document into the folder (created when needed), copying the
    // outside files it refers to into the audio folder; on failure the previous
    // "session.json" is left as it was. The message says what could not be written.
    juce::Result write (const juce::ValueTree& root, const juce::File& folder);

    // The document stored in the folder, mended where it would mislead the
    // program, with its references made absolute; nodes of unknown kinds in its
    // Space list go to setAside. Invalid when its "session.json" is missing,
    // empty, too large, nested too deep, too wide, not a document, or has no
    // Space; whyNot (when given) then says which.
    static juce::ValueTree read (const juce::File& folder, juce::Array<SetAsideNode>& setAside, juce::String* whyNot = nullptr);

    // A document was loaded or made: forgets the copies of the previous one
    // and keeps the nodes set aside from this one for every save.
    void startSession (const juce::Array<SetAsideNode>& setAside);

    // The hidden temporary files of an earlier save of this folder that was
    // killed: those of "session.json" in the folder, and those of copies in
    // its audio folder unless that is a link to a folder elsewhere. A copy's
    // leftover counts only with an extension a save gives copies: that of a
    // sound or picture the program reads, or of a file the document refers to.
    static void removeLeftoversOfKilledSaves (const juce::File& folder, const juce::ValueTree& document);

    // Appends every non-empty `audioFile` and `backgroundImage` of the tree,
    // depth first, each node before its children.
    static void collectFileReferences (const juce::ValueTree& tree, juce::Array<FileReference>& references);

    // Brings an outside file into the audio folder: reuses a copy already there
    // whose bytes equal the source's, else copies it under its own name or the
    // first free name "name_1.ext", "name_2.ext"... An empty File when the
    // copy failed, and then whyNot says what could not be written and why.
    static juce::File copyIntoAudioFolder (const juce::File& source, const juce::File& audioFolder, juce::String& whyNot);

    // Whether a save may copy this file for this key, judged by its content:
    // an ordinary file that the engine decodes as audio (audioFile) or that
    // decodes as an image (backgroundImage), whatever its name.
    static bool isCopyableReference (const juce::Identifier& key, const juce::File& file);

private:
    // Which copy stands for which outside file in this session, by the outside
    // file's full path. The live document keeps the outside path, and a later
    // save still refers to the copy when that file is gone.
    std::map<juce::String, juce::File> copiesOfOutsideFiles;
    juce::Array<SetAsideNode> setAsideSpaceListNodes;
};
