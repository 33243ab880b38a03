#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Tells when something may have left a document: a node taken away anywhere
// below its root, or the root itself pointed at another document (a session
// load). It only tells; the owner checks what it holds when it can.
class DocumentRemovalWatcher : private juce::ValueTree::Listener
{
public:
    // Listens on the document's own handle, which must outlive the watcher, so
    // that its being pointed elsewhere is heard; redirected: the whole
    // document was replaced.
    DocumentRemovalWatcher (juce::ValueTree& root, std::function<void (bool redirected)> onRemoval);
    ~DocumentRemovalWatcher() override;

private:
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { onRemoval (false); }
    void valueTreeRedirected (juce::ValueTree&) override { onRemoval (true); }

    juce::ValueTree& root;
    std::function<void (bool)> onRemoval;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DocumentRemovalWatcher)
};
