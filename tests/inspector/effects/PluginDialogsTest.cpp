/*
 * Drives the plug-in browser and the parameter selector directly, without showing a window, and
 * checks what they list and what they hand to their callbacks. The browser tests fill a manager's
 * known list with made-up descriptions, then search, confirm, cancel or step through the scanning
 * state. The selector tests build a processor holding chosen parameters, tick rows and read the
 * confirmed indices. Dialogs get raw pointers to the manager or processor, so that object is
 * declared first and outlives them. Where a control reports through the message loop, messages
 * must be delivered before the result is checked.
 */
#include "inspector/effects/PluginBrowserDialog.h"
#include "inspector/effects/PluginParamSelector.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

// The plug-in browser's list and the parameter selector's rules, over known
// lists and parameter sets built for the purpose.
namespace
{
// The path and both ids derive from the name, so descriptions with different names count as
// different plug-ins. Two with the same name would be duplicates to the known list and end up as
// one entry.
juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, const juce::String& category,
                                bool instrument = false)
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.category = category;
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/plugins/" + name + ".vst3";
    d.uniqueId = d.deprecatedUid = name.hashCode();
    d.isInstrument = instrument;
    return d;
}

// Keeps the browser's own order, so comparing the joined names checks the sorting as well as the
// filtering.
juce::StringArray names (const PluginBrowserDialog& browser)
{
    juce::StringArray result;
    for (const auto& d : browser.getFilteredPlugins())
        result.add (d.name);
    return result;
}

TEST (PluginBrowser, ListsEffectsOnlySortedByNameAndSearchesNameMakerAndCategory)
{
    PluginManager manager;
    auto& known = manager.getKnownPluginList();
    // Added out of order and in mixed case on purpose: a case-sensitive sort would give Alpha,
    // Gamma, beta instead of Alpha, beta, Gamma.
    for (const auto& d : { plugin ("Gamma", "Zam", "Fx|Delay"), plugin ("beta", "Acme", "Fx|Reverb"),
                           plugin ("Alpha", "ZAMaudio", "Fx|EQ"), plugin ("Piano", "Zam", "Instrument|Synth", true) })
        known.addType (d);

    // Stays false to the end: typing in the search box must not report a choice.
    bool called = false;
    PluginBrowserDialog browser (&manager, [&] (const juce::PluginDescription*) { called = true; });
    EXPECT_EQ (browser.getWidth(), 500);
    EXPECT_EQ (browser.getHeight(), 450);

    struct Case
    {
        // The names are joined with "|" in list order; an empty string means no rows, and the hint
        // must then be visible.
        const char* search;
        const char* expected;
    };
    // Several rows also prove an exclusion. "zAm" fits the maker of Piano too, yet the instrument
    // stays out, and "vst3" occurs in both the format name and the file path of each plug-in but
    // finds nothing.
    const Case cases[] = {
        { "", "Alpha|beta|Gamma" }, // sorted without regard to case; the instrument is left out
        { "zAm", "Alpha|Gamma" },   // maker, any case
        { "REVERB", "beta" },       // category
        { "alp", "Alpha" },         // name
        { "vst3", "" },             // the format is not searched
        { "piano", "" },            // an instrument never shows
        { "synth", "" },
    };
    for (const auto& c : cases)
    {
        browser.getSearchBox().setText (c.search, true);
        deliverPendingMessages(); // the editor reports its change on the message loop
        EXPECT_EQ (names (browser).joinIntoString ("|"), juce::String (c.expected)) << "search \"" << c.search << "\"";
        // An empty result says so, rather than leaving a blank box.
        EXPECT_EQ (browser.getEmptyListHint().isVisible(), juce::String (c.expected).isEmpty()) << c.search;
    }
    // The hint quotes the search still in the box, which is the last one in the table, so adding a
    // case after "synth" changes this text.
    EXPECT_EQ (browser.getEmptyListHint().getText(), "No plug-in matches \"synth\".");
    EXPECT_FALSE (called);
}

TEST (PluginBrowser, DoubleClickConfirmsTheRowAndSelectWithoutARowReportsNothingChosen)
{
    PluginManager manager;
    manager.getKnownPluginList().addType (plugin ("Alpha", "Zam", "Fx"));
    manager.getKnownPluginList().addType (plugin ("Beta", "Zam", "Fx"));

    juce::StringArray chosen;
    // Null is the callback's way of saying nothing was chosen. Recording it as a word keeps such
    // reports visible in the joined result.
    auto record = [&] (const juce::PluginDescription* d) { chosen.add (d != nullptr ? d->name : "null"); };

    {
        PluginBrowserDialog browser (&manager, record);
        EXPECT_TRUE (browser.getSelectButton().isEnabled());
        // No row has been selected at this point, so the callback receives null.
        browser.confirmSelection();
    }
    {
        PluginBrowserDialog browser (&manager, record);
        // The list is sorted, so row 1 is Beta. The handler is called directly with an event
        // carrying a click count of 2.
        browser.listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f,
                                                               0.0f, 0.0f, 0.0f, 0.0f, &browser, &browser, {}, {}, {}, 2, false));
        browser.getListBox().deselectAllRows();
        EXPECT_FALSE (browser.getSelectButton().isEnabled()) << "Select follows the selection";
    }
    {
        PluginBrowserDialog browser (&manager, record);
        // triggerClick only posts the click, so messages are delivered while the browser is still
        // in scope.
        browser.getCancelButton().triggerClick();
        deliverPendingMessages();
    }
    // One entry for each of the three blocks: closing a browser after it has reported adds no
    // second report.
    EXPECT_EQ (chosen.joinIntoString ("|"), "null|Beta|null");
}

TEST (PluginBrowser, ShowsTheScanningStateUntilTheScanReportsItsEnd)
{
    PluginManager manager;
    PluginBrowserDialog browser (&manager, {});
    EXPECT_FALSE (browser.getStopButton().isVisible());
    // Nothing known yet: the empty list tells how to fill it, and says nothing while the scan runs.
    EXPECT_TRUE (browser.getEmptyListHint().isVisible());
    EXPECT_TRUE (browser.getEmptyListHint().getText().contains ("\"Scan for Plugins\""));

    // The test plays the part of the scan, calling the state, progress and finish methods in the
    // order a scan would.
    browser.setScanning (true);
    EXPECT_EQ (browser.getScanButton().getButtonText(), "Scanning...");
    EXPECT_FALSE (browser.getScanButton().isEnabled());
    EXPECT_TRUE (browser.getStopButton().isVisible());
    EXPECT_TRUE (browser.getProgressBar().isVisible());
    EXPECT_TRUE (browser.getStatusLabel().isVisible());
    EXPECT_FALSE (browser.getEmptyListHint().isVisible());
    browser.scanProgressChanged ("ZamDelay.vst3", 0.5f);
    EXPECT_EQ (browser.getStatusLabel().getText(), "ZamDelay.vst3");

    manager.getKnownPluginList().addType (plugin ("Found", "Zam", "Fx"));
    EXPECT_TRUE (browser.getFilteredPlugins().isEmpty()) << "the list waits for the end of the scan";
    // No messages are delivered in this test, so the new entry must appear through this call
    // itself and not through a change message from the known list.
    browser.scanFinished();
    EXPECT_EQ (browser.getScanButton().getButtonText(), "Scan for Plugins");
    EXPECT_TRUE (browser.getScanButton().isEnabled());
    EXPECT_FALSE (browser.getStopButton().isVisible());
    EXPECT_EQ (names (browser).joinIntoString ("|"), "Found");
    EXPECT_FALSE (browser.getEmptyListHint().isVisible());
}

// A processor with the parameters a test asks for: ranged ones with a name,
// and plain hosted-style ones (0..1, possibly nameless).
class ParameterHolder final : public juce::AudioProcessor
{
public:
    // Derives from the basic parameter class and so carries no range of its own; the selector has
    // to fall back to 0 to 1.
    struct Plain final : public juce::AudioProcessorParameter
    {
        explicit Plain (juce::String n, float d = 0.25f)
            : name (std::move (n))
            , defaultValue (d)
        {
        }
        float getValue() const override { return value; }
        void setValue (float v) override { value = v; }
        float getDefaultValue() const override { return defaultValue; }
        juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
        juce::String getLabel() const override { return {}; }
        float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }
        juce::String name;
        float defaultValue;
        // Differs from the default of 0.25, so a selector that read the current value in place of
        // the default would be caught.
        float value = 0.0f;
    };

    // The processor takes ownership of the added parameter and deletes it.
    void addPlain (const juce::String& name) { addParameter (new Plain (name)); }
    // The name doubles as the parameter ID, with "p" for an empty one, so ranged parameters in one
    // holder need different names. The default is given in the units of the range.
    void addRanged (const juce::String& name, float min, float max, float def)
    {
        addParameter (new juce::AudioParameterFloat (juce::ParameterID (name.isEmpty() ? "p" : name, 1), name,
                                                     juce::NormalisableRange<float> (min, max), def));
    }

    // From here on the overrides merely satisfy the base class; no audio is processed and no state
    // is kept.
    const juce::String getName() const override { return "Holder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

TEST (PluginParamSelector, ListsEveryParameterWithNamesAndRanges)
{
    ParameterHolder holder;
    holder.addRanged ("Cutoff", 20.0f, 20000.0f, 1000.0f);
    // Second to be added, so its index is 1, which is where the expected "Parameter 1" comes from.
    holder.addPlain ("");
    holder.addPlain ("Mix");

    PluginParamSelector selector (&holder, {}, {});
    EXPECT_EQ (selector.getWidth(), 500);
    EXPECT_EQ (selector.getHeight(), 500);
    EXPECT_EQ (selector.getHeaderText(), "Optionally select up to 24 parameters to expose as sliders:");

    const auto& rows = selector.getRows();
    ASSERT_EQ (rows.size(), 3);
    EXPECT_EQ (rows[0].name, "Cutoff");
    EXPECT_FLOAT_EQ (rows[0].min, 20.0f);
    EXPECT_FLOAT_EQ (rows[0].max, 20000.0f);
    // The processor stores this default normalised, about 0.049 for 1000 in 20 to 20000.
    // Converting it back in float may be slightly off, hence the tolerance.
    EXPECT_NEAR (rows[0].defaultValue, 1000.0f, 0.01f) << "a ranged default is given in its own units";
    EXPECT_EQ (PluginParamSelector::rangeText (rows[0]), "20.00 .. 20000.00");
    EXPECT_EQ (rows[1].name, "Parameter 1") << "a nameless parameter is named by its index";
    EXPECT_EQ (PluginParamSelector::rangeText (rows[1]), "0.00 .. 1.00");
    EXPECT_FLOAT_EQ (rows[1].defaultValue, 0.25f);

    // No instance: an empty list, and Confirm reports an empty array.
    int calls = 0;
    PluginParamSelector empty (nullptr,
                               [&] (const juce::Array<ExposedParamInfo>& ticked)
                               {
                                   // Counted so that a callback that never ran cannot pass
                                   // unnoticed, since the expectation below sits inside it.
                                   ++calls;
                                   EXPECT_TRUE (ticked.isEmpty());
                               },
                               {});
    EXPECT_EQ (empty.getNumRows(), 0);
    empty.confirm();
    EXPECT_EQ (calls, 1);
}

TEST (PluginParamSelector, TicksAtMost24AndConfirmsInParameterOrder)
{
    ParameterHolder holder;
    // Thirty parameters, six more than can be ticked.
    for (int i = 0; i < 30; ++i)
        holder.addPlain ("P" + juce::String (i));

    juce::Array<int> confirmed;
    PluginParamSelector selector (&holder,
                                  [&] (const juce::Array<ExposedParamInfo>& ticked)
                                  {
                                      // Both selectors in this test write to the same array, so it
                                      // is emptied first and holds just the latest confirmation.
                                      confirmed.clear();
                                      for (const auto& p : ticked)
                                          confirmed.add (p.paramIndex);
                                  },
                                  {});

    for (int row : { 7, 2, 5 })
        selector.toggleRow (row);
    selector.confirm();
    EXPECT_EQ (confirmed, juce::Array<int> ({ 2, 5, 7 })) << "the order of the parameters, not of the ticks";

    // Rows 2, 5 and 7 are still ticked, and toggling them would untick them, so they are skipped.
    // Going upwards, the limit is reached at row 23, and rows 24 to 29 are refused.
    for (int row = 0; row < 30; ++row)
        if (!selector.getRows()[row].selected)
            selector.toggleRow (row);
    int ticked = 0;
    for (const auto& r : selector.getRows())
        ticked += r.selected ? 1 : 0;
    EXPECT_EQ (ticked, 24) << "the 25th tick is refused";
    EXPECT_FALSE (selector.getRows()[29].selected);

    // Goes from 24 to 23 ticks, which leaves room for row 29.
    selector.toggleRow (0);
    selector.toggleRow (29);
    EXPECT_TRUE (selector.getRows()[29].selected) << "unticking one allows one more";
    // Valid rows are 0 to 29; an index just outside either end must be tolerated.
    selector.toggleRow (-1);
    selector.toggleRow (30);

    // Already exposed parameters start ticked; unknown indices tick nothing and are dropped.
    PluginParamSelector editing (
        &holder,
        [&] (const juce::Array<ExposedParamInfo>& t)
        {
            confirmed.clear();
            for (const auto& p : t)
                confirmed.add (p.paramIndex);
        },
        juce::Array<ExposedParamInfo> (
            { ExposedParamInfo{ 4, "P4", 0.0f, 1.0f, 0.0f }, ExposedParamInfo{ 99, "Gone", 0.0f, 1.0f, 0.0f } }));
    // Confirmed without touching a row, so the result comes from the initial ticks alone: index 4
    // exists among the thirty, 99 does not.
    editing.confirm();
    EXPECT_EQ (confirmed, juce::Array<int> ({ 4 }));
}
} // namespace
