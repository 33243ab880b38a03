#pragma once

#include <limits>

// Values no setter may take as they stand. As float they widen exactly to
// double, so the same pair tries float and double setters alike.
inline constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
inline constexpr float infinity = std::numeric_limits<float>::infinity();
