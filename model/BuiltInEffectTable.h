#pragma once

#include "model/ModelTypes.h"
#include "model/TreeKeys.h"

#include <array>
#include <iterator>

// One parameter of a built-in effect: the effect node's property that stores
// it, the property that says whether it receives gravity, the range the engine
// keeps it in, the value a new effect gets (and the slider shows while the
// node lacks it), and how the effects tab labels and shows it.
struct BuiltInEffectParameter
{
    const juce::Identifier* key = nullptr;
    // The key's own text: the rows compare keys by it while the program is
    // compiled, as the addresses of the keys are not known then in every build.
    const char* keyName = "";
    const juce::Identifier* receiveKey = nullptr;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    const char* label = "";
    const char* suffix = "";
    // Decimals shown in the value box; -1 keeps the slider's own (three).
    int decimalsShown = -1;
};

// A built-in effect, described once: its stored type, the name its slot and
// the Add menu show, and its parameters in slot order. The engine, the
// effects tab and the Add menu all read these rows, so a new effect is its
// processing class and its row.
struct BuiltInEffectRow
{
    static constexpr int maximumParameters = 4;

    EffectType type = EffectType::Plugin;
    const char* name = "";
    int numParameters = 0;
    std::array<BuiltInEffectParameter, maximumParameters> parameters{};

    constexpr const BuiltInEffectParameter* begin() const noexcept { return parameters.data(); }
    constexpr const BuiltInEffectParameter* end() const noexcept { return parameters.data() + numParameters; }

    // The parameter stored under that key, or null.
    const BuiltInEffectParameter* find (const juce::Identifier& key) const noexcept
    {
        for (const auto& p : *this)
            if (*p.key == key)
                return &p;

        return nullptr;
    }
};

class BuiltInEffectTable
{
public:
    static constexpr int numRows() noexcept { return (int) std::size (rows); }
    static constexpr const BuiltInEffectRow& row (int index) noexcept { return rows[index]; }
    // Every row, in the order the Add menu lists them.
    static constexpr const auto& all() noexcept { return rows; }

    // The row of a stored effect type, or null (a plug-in, an unknown number).
    static constexpr const BuiltInEffectRow* find (int effectType) noexcept
    {
        for (const auto& r : rows)
            if ((int) r.type == effectType)
                return &r;

        return nullptr;
    }

    // A new effect's value of a parameter (0 for a type or key it lacks): an
    // effect processor's first values.
    static float defaultOf (EffectType type, const juce::Identifier& key) noexcept
    {
        if (const auto* r = find ((int) type))
            if (const auto* p = r->find (key))
                return p->defaultValue;

        return 0.0f;
    }

    // The parameter keys of all rows, each once, in the order in which the
    // rows first name them: the engine numbers an effect slot's built-in
    // parameters this way when it modulates them. Effects that share a key
    // (the mix) share its range and its gravity key.
    static constexpr int numKeys() noexcept { return countKeys(); }
    static constexpr const BuiltInEffectParameter& keyParameter (int index) noexcept { return *nthKeyParameter (index); }

private:
    // clang-format off
    static constexpr BuiltInEffectRow rows[] = {
        { EffectType::Delay, "Delay", 3, {{
            // key                      key name      gravity key                     min   max      default label         suffix decimals
            { &TreeKeys::delayTime,     "delayTime",   &TreeKeys::gravRecvDelayTime,   1.0f, 2000.0f, 300.0f, "Delay Time", " ms", 0 },
            { &TreeKeys::feedback,      "feedback",    &TreeKeys::gravRecvFeedback,    0.0f, 0.95f,   0.4f,   "Feedback",   "",    -1 },
            { &TreeKeys::mix,           "mix",         &TreeKeys::gravRecvMix,         0.0f, 1.0f,    0.3f,   "Mix",        "",    -1 } }} },
        { EffectType::Reverb, "Reverb", 3, {{
            { &TreeKeys::roomSize,      "roomSize",    &TreeKeys::gravRecvRoomSize,    0.0f, 1.0f,    0.6f,   "Room Size",  "",    -1 },
            { &TreeKeys::damping,       "damping",     &TreeKeys::gravRecvDamping,     0.0f, 1.0f,    0.5f,   "Damping",    "",    -1 },
            { &TreeKeys::mix,           "mix",         &TreeKeys::gravRecvMix,         0.0f, 1.0f,    0.3f,   "Mix",        "",    -1 } }} },
        { EffectType::Chorus, "Chorus", 3, {{
            { &TreeKeys::chorusRate,    "chorusRate",  &TreeKeys::gravRecvChorusRate,  0.1f, 20.0f,   1.0f,   "Rate",       " Hz", 1 },
            { &TreeKeys::chorusDepth,   "chorusDepth", &TreeKeys::gravRecvChorusDepth, 0.0f, 1.0f,    0.25f,  "Depth",      "",    -1 },
            { &TreeKeys::mix,           "mix",         &TreeKeys::gravRecvMix,         0.0f, 1.0f,    0.5f,   "Mix",        "",    -1 } }} },
        { EffectType::Distortion, "Distortion", 2, {{
            { &TreeKeys::drive,         "drive",       &TreeKeys::gravRecvDrive,       0.0f, 1.0f,    0.5f,   "Drive",      "",    -1 },
            { &TreeKeys::mix,           "mix",         &TreeKeys::gravRecvMix,         0.0f, 1.0f,    0.5f,   "Mix",        "",    -1 } }} },
    };
    // clang-format on

    static constexpr bool sameText (const char* a, const char* b) noexcept
    {
        for (; *a != 0 && *a == *b; ++a, ++b)
        {
        }

        return *a == *b;
    }

    // The first parameter, in row order, stored under that key.
    static constexpr const BuiltInEffectParameter* firstWithKey (const char* keyName) noexcept
    {
        for (const auto& r : rows)
            for (const auto& p : r)
                if (sameText (p.keyName, keyName))
                    return &p;

        return nullptr;
    }

    static constexpr int countKeys() noexcept
    {
        int count = 0;

        for (const auto& r : rows)
            for (const auto& p : r)
                if (firstWithKey (p.keyName) == &p)
                    ++count;

        return count;
    }

    static constexpr const BuiltInEffectParameter* nthKeyParameter (int index) noexcept
    {
        for (const auto& r : rows)
            for (const auto& p : r)
                if (firstWithKey (p.keyName) == &p && index-- == 0)
                    return &p;

        return nullptr;
    }

    friend struct BuiltInEffectTableCheck;
};
