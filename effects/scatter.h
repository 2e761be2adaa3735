// What the scatter effects share with their tests: the tangent scatter's
// source coordinate.
#pragma once

#include <cstdint>

// The tangent scatter's source coordinate: `position` rounded to a float and
// truncated toward zero. False (leaving `index` alone) unless that value is
// finite, fits a 32-bit integer and lies strictly between 0 and `limit`.
// Inline: the tangent scatter asks it twice per visited pixel.
inline bool scatterSourceIndex(double position, int32_t limit, int32_t& index)
{
    // Tested before each narrowing, so that neither conversion can be undefined
    // (NaN fails both comparisons).
    if (!(position > -2147483648.0 && position < 2147483648.0))
        return false;
    const float rounded = static_cast<float>(position);
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
        return false;
    const int32_t truncated = static_cast<int32_t>(rounded);
    if (truncated <= 0 || truncated >= limit)
        return false;
    index = truncated;
    return true;
}
