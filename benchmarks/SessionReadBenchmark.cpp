#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"
#include "model/ValueTreeJson.h"

#include <benchmark/benchmark.h>

// Reading a session's text into its tree, per megabyte of text: an ordinary
// session (objects of every kind with all their stored values) against
// hostile ones of the same size whose nodes carry many made-up members. The
// cost of a member grows with the members already in its node, so a reader
// without a bound on them is quadratic in a node's width.
//
// - ordinarySession: about 10 MB of default objects of the four kinds.
// - wideNodes/N: about 10 MB of objects with N members "k0" ... each, refused
//   or read as the reader decides (the counter "read" tells which).
// - distinctNames/N: about 10 MB of objects with 100 members each, named in
//   turn "k0" ... "kN": N different names in all.
namespace
{
juce::String ordinaryText (juce::int64 bytesWanted)
{
    auto composition = createDefaultComposition();
    auto objects = composition.getChildWithName (TreeKeys::kivren).getChild (0).getChildWithName (TreeKeys::objects);
    const int types[] = { (int) ObjectType::WaveLooper, (int) ObjectType::StepSequencer, (int) ObjectType::Granular,
                          (int) ObjectType::Path };
    const auto oneOfEach = [&]
    {
        juce::int64 size = 0;
        for (auto type : types)
            size += ValueTreeJson::toJsonString (createDefaultSpaceObject ("Object", type)).length();
        return size;
    }();

    for (juce::int64 i = 0; i < bytesWanted / oneOfEach; ++i)
        for (auto type : types)
            objects.appendChild (createDefaultSpaceObject ("Object " + juce::String (i), type), nullptr);

    return ValueTreeJson::toJsonString (composition);
}

juce::String wideText (int members, juce::int64 bytesWanted)
{
    juce::String node = R"({"_type": "spaceObject", "type": 3)";
    for (int k = 0; k < members; ++k)
        node << ", \"k" << k << "\": " << k;
    node << "}";

    juce::StringArray nodes;
    for (juce::int64 size = 0; size < bytesWanted; size += node.length())
        nodes.add (node);

    return R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": [{"_type": "space", "_children": [{"_type": "objects", "_children": [)"
           + nodes.joinIntoString (", ") + "]}]}]}]}";
}

void readText (benchmark::State& state, const juce::String& text)
{
    bool read = false;
    for (auto _ : state)
        read = ValueTreeJson::fromJsonString (text).isValid();

    const auto megabytes = (double) text.length() / (1024.0 * 1024.0);
    state.counters["MB"] = megabytes;
    state.counters["MB_per_s"] = benchmark::Counter (megabytes, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["read"] = read ? 1 : 0;
}

constexpr juce::int64 tenMegabytes = 10 * 1024 * 1024;

void ordinarySession (benchmark::State& state) { readText (state, ordinaryText (tenMegabytes)); }

void wideNodes (benchmark::State& state) { readText (state, wideText ((int) state.range (0), tenMegabytes)); }

// Nodes of 100 members each, their names taken in turn from "k0" ... "kN".
juce::String distinctNamesText (int names, juce::int64 bytesWanted)
{
    juce::StringArray nodes;
    juce::int64 size = 0;

    for (int next = 0; size < bytesWanted;)
    {
        juce::String node = R"({"_type": "spaceObject", "type": 3)";
        for (int k = 0; k < 100; ++k, next = (next + 1) % names)
            node << ", \"k" << next << "\": " << k;
        node << "}";
        size += node.length();
        nodes.add (node);
    }

    return R"({"_type": "composition", "_children": [{"_type": "kivren", "_children": [{"_type": "space", "_children": [{"_type": "objects", "_children": [)"
           + nodes.joinIntoString (", ") + "]}]}]}]}";
}

void distinctNames (benchmark::State& state) { readText (state, distinctNamesText ((int) state.range (0), tenMegabytes)); }
} // namespace

BENCHMARK (ordinarySession)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (wideNodes)
    ->ArgName ("members")
    ->Arg (64)
    ->Arg (256)
    ->Arg (1000)
    ->Arg (4000)
    ->Arg (16000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (distinctNames)
    ->ArgName ("names")
    ->Arg (1000)
    ->Arg (8000)
    ->Arg (100000)
    ->Arg (1000000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
