// The thirteen colour schemes as knot tables, expanded at compile time.
#include "palettes/schemes.h"

#include <array>
#include <cstddef>
#include <stdexcept>

namespace {

// Table index `index` holds `value`; between two knots a channel runs in a
// straight line.
struct Knot {
    int index;
    int value;
};

using Channel = std::array<unsigned char, schemeLength>;
using Scheme = std::array<RGB, schemeLength>;

// Expands a knot list into its 128 values, each ramp value rounded to the
// nearest step with halves going up. The knots must run from index 0 to 127 in
// rising order and hold 0..63; anything else stops the compilation.
template <std::size_t N>
constexpr Channel ramp(const Knot (&knots)[N])
{
    if (knots[0].index != 0 || knots[N - 1].index != schemeLength - 1)
        throw std::logic_error("a channel's knots must span indices 0..127");
    Channel out{};
    for (std::size_t k = 0; k < N; k++) {
        if (knots[k].value < 0 || knots[k].value > 63)
            throw std::logic_error("a knot value lies outside 0..63");
        if (k > 0 && knots[k].index <= knots[k - 1].index)
            throw std::logic_error("knot indices must rise");
    }
    out[0] = static_cast<unsigned char>(knots[0].value);
    for (std::size_t k = 1; k < N; k++) {
        const Knot a = knots[k - 1], b = knots[k];
        const int span = b.index - a.index;
        for (int i = a.index + 1; i <= b.index; i++) {
            // Both weights are non-negative, so the division rounds down and
            // (2 x sum + span) / (2 x span) rounds to nearest, halves up.
            const int sum = a.value * (b.index - i) + b.value * (i - a.index);
            out[i] = static_cast<unsigned char>((2 * sum + span) / (2 * span));
        }
    }
    return out;
}

constexpr Channel flat(int value)
{
    return ramp({{0, value}, {schemeLength - 1, value}});
}

constexpr Scheme scheme(const Channel& red, const Channel& green, const Channel& blue)
{
    Scheme out{};
    for (int i = 0; i < schemeLength; i++)
        out[i] = RGB{red[i], green[i], blue[i], 0};
    return out;
}

// The thirteen schemes as knot lists. Where a straight ramp would round
// differently from a scheme's colour at table index 64, an extra knot there
// keeps that colour (palettes 1, 2, 5, 7, 12, 16 and 19).
constexpr std::array<Scheme, 13> schemes = {
    // 1: the full-saturation hue circle.
    scheme(ramp({{0, 63}, {20, 62}, {42, 1}, {64, 0}, {87, 1}, {108, 62}, {127, 63}}),
           ramp({{0, 0}, {43, 1}, {63, 63}, {108, 63}, {127, 6}}),
           ramp({{0, 0}, {19, 62}, {63, 63}, {64, 61}, {75, 31}, {86, 1}, {127, 0}})),
    // 2: dark blue to magenta over a constant blue.
    scheme(ramp({{0, 13}, {14, 0}, {64, 50}, {78, 63}, {127, 15}}), flat(0), flat(38)),
    // 3: light greys with faint tints.
    scheme(ramp({{0, 40}, {19, 55}, {52, 29}, {86, 25}, {116, 30}, {127, 39}}),
           ramp({{0, 40}, {19, 55}, {51, 29}, {84, 38}, {115, 29}, {127, 39}}),
           ramp({{0, 40}, {19, 55}, {51, 29}, {83, 51}, {115, 29}, {127, 39}})),
    // 4: dark violet.
    scheme(ramp({{0, 14}, {7, 15}, {20, 23}, {52, 2}, {78, 0}, {103, 1}, {111, 4}, {127, 14}}), flat(0),
           ramp({{0, 40}, {12, 39}, {22, 37}, {51, 44}, {73, 2}, {87, 2}, {108, 44}, {127, 40}})),
    // 5: red to orange. The knot at 63 keeps the red within a step of its ramp
    // around the one at 64.
    scheme(ramp({{0, 55}, {19, 56}, {63, 62}, {64, 63}, {70, 63}, {127, 56}}),
           ramp({{0, 2}, {6, 0}, {70, 43}, {126, 4}, {127, 4}}),
           ramp({{0, 1}, {60, 1}, {61, 0}, {79, 0}, {80, 1}, {127, 1}})),
    // 6: between red and violet.
    scheme(ramp({{0, 38}, {31, 41}, {67, 38}, {95, 41}, {127, 38}}), flat(0),
           ramp({{0, 51}, {2, 51}, {3, 46}, {30, 4}, {33, 7}, {61, 51}, {91, 1}, {94, 2}, {124, 49}, {127, 49}})),
    // 7: teal and bright green to black and back.
    scheme(ramp({{0, 0}, {23, 1}, {31, 23}, {33, 21}, {42, 0}, {127, 0}}),
           ramp({{0, 33}, {10, 34}, {15, 42}, {22, 62}, {42, 63}, {53, 38}, {64, 22}, {80, 0}, {102, 1}, {126, 33},
                 {127, 33}}),
           ramp({{0, 18}, {10, 19}, {17, 26}, {25, 38}, {31, 46}, {43, 34}, {53, 21}, {80, 0}, {103, 1}, {126, 18},
                 {127, 18}})),
    // 9: brown to pale cream.
    scheme(ramp({{0, 32}, {1, 38}, {39, 62}, {108, 27}, {120, 41}, {127, 53}}),
           ramp({{0, 18}, {38, 54}, {107, 11}, {121, 34}, {127, 49}}),
           ramp({{0, 7}, {38, 49}, {107, 5}, {120, 28}, {124, 37}, {127, 45}})),
    // 10: violet to lavender.
    scheme(ramp({{0, 35}, {22, 28}, {26, 30}, {36, 42}, {51, 52}, {65, 55}, {78, 51}, {94, 39}, {102, 29}, {108, 29},
                 {127, 35}}),
           ramp({{0, 0}, {35, 1}, {50, 30}, {64, 39}, {77, 30}, {93, 0}, {127, 0}}),
           ramp({{0, 55}, {22, 44}, {27, 49}, {34, 63}, {93, 63}, {102, 46}, {105, 44}, {127, 55}})),
    // 12: one way from green through black to violet.
    scheme(ramp({{0, 10}, {65, 0}, {93, 24}, {127, 52}}), ramp({{0, 63}, {64, 0}, {65, 0}, {127, 0}}),
           ramp({{0, 0}, {64, 0}, {65, 1}, {127, 62}})),
    // 16: muted greys, blue-greys and olive, black last.
    scheme(ramp({{0, 43}, {16, 15}, {44, 13}, {56, 13}, {65, 30}, {72, 18}, {74, 13}, {104, 14}, {111, 15}, {126, 41},
                 {127, 0}}),
           ramp({{0, 46}, {19, 27}, {34, 17}, {56, 17}, {60, 29}, {65, 47}, {73, 19}, {75, 17}, {96, 18}, {111, 29},
                 {126, 45}, {127, 0}}),
           ramp({{0, 50}, {16, 47}, {33, 22}, {56, 22}, {57, 13}, {64, 15}, {67, 15}, {73, 13}, {74, 22}, {95, 23},
                 {111, 47}, {126, 49}, {127, 0}})),
    // 19: dark reds through black.
    scheme(ramp({{0, 32}, {10, 33}, {31, 59}, {53, 37}, {80, 0}, {102, 1}, {126, 32}, {127, 32}}),
           ramp({{0, 1}, {14, 1}, {31, 28}, {35, 24}, {52, 1}, {64, 0}, {127, 1}}), flat(0)),
    // 20: blue to white, a sharp drop to dark amber, and up to white again.
    scheme(ramp({{0, 10}, {63, 62}, {64, 58}, {65, 44}, {67, 36}, {83, 54}, {97, 58}, {106, 58}, {117, 62}, {127, 62}}),
           ramp({{0, 34}, {63, 62}, {64, 56}, {65, 38}, {67, 26}, {84, 40}, {127, 62}}),
           ramp({{0, 50}, {12, 54}, {21, 54}, {32, 58}, {41, 58}, {52, 62}, {63, 62}, {64, 52}, {65, 20}, {67, 0},
                 {84, 2}, {127, 62}})),
};

// Scheme of each palette number 1..20 (slot 0 unused).
constexpr int schemeOfNumber[21] = {-1, 0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 1, 9, 2, 3, 4, 10, 5, 6, 11, 12};

}  // namespace

const RGB* schemeColours(int32_t number)
{
    if (number < 1 || number > 20)
        return nullptr;
    return schemes[schemeOfNumber[number]].data();
}
