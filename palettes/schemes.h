// The built-in colour schemes behind the twenty palette numbers.
#pragma once

#include <allegro.h>

#include <cstdint>

// Entries in one scheme: the colour cycle's length.
constexpr int schemeLength = 128;

// The 128 colours (6-bit components, filler 0) of built-in palette `number`
// 1..20, table index 0 first; the seven pairs 1/8, 2/11, 3/13, 4/14, 5/15,
// 6/17 and 7/18 share one table. Null for any other number. Pure lookup of
// constant tables; callable at any time.
const RGB* schemeColours(int32_t number);
