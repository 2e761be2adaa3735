// Turning a point about the origin, as the ray push and the whirl do.
#pragma once

// A point turned about the origin, each coordinate rounded to a float.
struct RotatedPoint {
    float x, y;
};

// Turns (a, b) by `angle` radians: (c*a - s*b, c*b + s*a) with c = cos(angle),
// s = sin(angle), each rounded to a float. Pure.
RotatedPoint rotatePoint(float a, float b, float angle);

// rotatePoint with its cosine c and sine s already taken, so that a caller
// turning many points by one angle computes them once.
inline RotatedPoint rotateBy(double c, double s, float a, float b)
{
    return {static_cast<float>(c * a - s * b), static_cast<float>(c * b + s * a)};
}
