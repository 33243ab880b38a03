/*
 * Times the inspector's effects tab under Google Benchmark in two ways: handing it a target tree
 * again and again, and polling modulation on a tab that is already filled. Both feed it an object
 * tree built here, which stays outside the composition's Space. The tree is made before the timed
 * loop, so the figures hold the tab's work and not the building of the data.
 */
#include "inspector/effects/EffectsTabContent.h"
#include "inspector/effects/ScriptedEffectsDialogs.h"
#include "model/Composition.h"
#include "model/DefaultNodes.h"
#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <benchmark/benchmark.h>

// What one rebuild of the effects tab costs: an empty chain against a chain
// of 8 plug-in effects with 24 exposed parameters each (192 sliders). A
// rebuild must fit well inside one 60 Hz frame (16.7 ms).
namespace
{
// Builds the tree from the inside out, parameters into effects and effects into the chain, with no
// undo manager, so nothing is recorded. With 0 effects the chain node is still attached, only
// empty.
juce::ValueTree objectWithPluginChain (int effects, int parametersEach)
{
    auto object = createDefaultSpaceObject ("Bench", 0);
    juce::ValueTree chain (TreeKeys::fxChain);
    for (int e = 0; e < effects; ++e)
    {
        juce::ValueTree effect (TreeKeys::effect);
        effect.setProperty (TreeKeys::fxSlotUuid, juce::Uuid().toString(), nullptr);
        effect.setProperty (TreeKeys::effectType, (int) EffectType::Plugin, nullptr);
        effect.setProperty (TreeKeys::pluginName, "Bench " + juce::String (e), nullptr);
        juce::ValueTree params (TreeKeys::exposedParams);
        for (int p = 0; p < parametersEach; ++p)
        {
            juce::ValueTree param (TreeKeys::exposedParam);
            param.setProperty (TreeKeys::paramIndex, p, nullptr);
            param.setProperty (TreeKeys::paramName, "Parameter " + juce::String (p), nullptr);
            param.setProperty (TreeKeys::paramMin, 0.0, nullptr);
            param.setProperty (TreeKeys::paramMax, 1.0, nullptr);
            param.setProperty (TreeKeys::paramDefault, 0.5, nullptr);
            params.appendChild (param, nullptr);
        }
        effect.appendChild (params, nullptr);
        chain.appendChild (effect, nullptr);
    }
    object.appendChild (chain, nullptr);
    return object;
}

void BM_EffectsTabRebuild (benchmark::State& state)
{
    juce::UndoManager undo;
    Composition composition (&undo);
    ScriptedEffectsDialogs dialogs;
    // The tab is declared after the composition and the dialogs it is given, so it is destroyed
    // before them.
    EffectsTabContent tab (EffectsTabServices{ composition, dialogs, nullptr, nullptr, {}, {} });
    tab.setSize (320, 100);
    const auto object = objectWithPluginChain ((int) state.range (0), 24);

    for (auto _ : state)
        tab.setTargetTree (object);

    // Worked out from the argument, not counted in the tab: 8 effects give 8 * 24 = 192, and 0
    // gives 0.
    state.counters["sliders"] = (double) (state.range (0) * 24);
}
BENCHMARK (BM_EffectsTabRebuild)->Arg (0)->Arg (8)->Unit (benchmark::kMillisecond);

// One round of the 30 Hz modulation poll over the same 192 sliders.
void BM_EffectsTabPoll (benchmark::State& state)
{
    juce::UndoManager undo;
    Composition composition (&undo);
    ScriptedEffectsDialogs dialogs;
    EffectsTabContent tab (EffectsTabServices{ composition, dialogs, nullptr, nullptr, {}, {} });
    tab.setSize (320, 100);
    // Filled once, outside the loop, so that no rebuild is counted in the poll.
    tab.setTargetTree (objectWithPluginChain (8, 24));

    for (auto _ : state)
        tab.pollModulation();
}
BENCHMARK (BM_EffectsTabPoll)->Unit (benchmark::kMicrosecond);
} // namespace
