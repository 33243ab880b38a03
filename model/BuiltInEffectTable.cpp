#include "model/BuiltInEffectTable.h"

// What the engine relies on when it reads the rows: every row a distinct
// built-in type with keyed parameters that fit the row, and a key that
// several effects share meaning the same thing in each (the engine keeps one
// range and one gravity key per key).
struct BuiltInEffectTableCheck
{
    static constexpr bool holds() noexcept
    {
        for (int i = 0; i < BuiltInEffectTable::numRows(); ++i)
        {
            const auto& r = BuiltInEffectTable::row (i);

            if (r.type == EffectType::Plugin || BuiltInEffectTable::find ((int) r.type) != &r)
                return false;

            if (r.numParameters < 1 || r.numParameters > BuiltInEffectRow::maximumParameters)
                return false;

            for (const auto& p : r)
            {
                const auto* first = BuiltInEffectTable::firstWithKey (p.keyName);

                if (*p.keyName == 0 || !(p.minimum < p.maximum))
                    return false;

                if (p.defaultValue < p.minimum || p.defaultValue > p.maximum)
                    return false;

                if (first->minimum != p.minimum || first->maximum != p.maximum)
                    return false;
            }
        }

        return true;
    }
};

static_assert (BuiltInEffectTableCheck::holds(), "built-in effect rows are distinct, and a shared key means one thing");
