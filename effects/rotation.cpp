// Turning a point about the origin.
#include "effects/rotation.h"

#include <cmath>

RotatedPoint rotatePoint(float a, float b, float angle)
{
    return rotateBy(std::cos(static_cast<double>(angle)), std::sin(static_cast<double>(angle)), a, b);
}
