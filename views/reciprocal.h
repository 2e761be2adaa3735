// Exact truncating division by the zoom view's divisors through a multiply and
// a shift, so that its per-pixel division costs a multiplication.
#pragma once

#include <cstdint>

// The divisors served: 1..512.
constexpr int32_t reciprocalDivisorLimit = 512;
// The numerators served exactly: -81920..81920, a half picture width times 256.
constexpr int32_t reciprocalNumeratorLimit = 81920;

// ceil(2^32 / divisor) for a divisor of 1..reciprocalDivisorLimit.
constexpr uint64_t reciprocalOf(int32_t divisor)
{
    return ((uint64_t(1) << 32) + uint64_t(divisor) - 1) / uint64_t(divisor);
}

// numerator / divisor truncated towards zero, given reciprocalOf(divisor).
// Writing n = a * divisor + b, the product n * reciprocal / 2^32 exceeds n / divisor
// by less than n / 2^32, which is below 1 / divisor while n < 2^32 / 512, so the
// shift still floors to a; the numerator limit above lies well inside that.
// For a numerator known not to be negative, without the sign test, and kept
// unsigned and 64 bits wide, for loops that compare the quotient and index
// with it as it is.
inline uint64_t quotientNonNegative(uint64_t numerator, uint64_t reciprocal)
{
    return (numerator * reciprocal) >> 32;
}

// The same as a signed 32-bit quotient.
inline int32_t divideNonNegative(int32_t numerator, uint64_t reciprocal)
{
    return static_cast<int32_t>(quotientNonNegative(uint64_t(numerator), reciprocal));
}

inline int32_t divideByReciprocal(int32_t numerator, uint64_t reciprocal)
{
    return numerator >= 0 ? divideNonNegative(numerator, reciprocal) : -divideNonNegative(-numerator, reciprocal);
}
