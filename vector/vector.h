// Vector code for the engine's widest loops, written once for every processor
// and chosen at run time: plain functions here, the target code behind them.
// Each routine has a scalar twin in the painter that calls it, which gives the
// same bytes; the painters take the twin while vectorPathOn() is false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- choosing the target ----

// The instruction sets compiled in, best first, by the names chooseVectorTarget
// takes ("avx3", "avx2", "sse4", "ssse3", "neon", ..., ending with "portable",
// Highway's emulation that needs none), then "scalar" (the painters' own loops).
std::vector<std::string> compiledVectorTargets();

// The targets of compiledVectorTargets this processor can run ("scalar" always).
std::vector<std::string> runnableVectorTargets();

// Forces one target by its name for the rest of the process: "scalar" turns the
// vector paths off, "best" is the processor's best (the start-up choice), or
// "scalar" where that would be "portable", which is slower than the painters'
// own loops (it stays for the tests to compare). False, changing nothing, for a name that is not compiled in
// or that this processor cannot run.
bool chooseVectorTarget(const std::string& name);

// The target in force, by its name.
std::string vectorTargetName();

// False while "scalar" is in force: the painters then run their scalar twins.
bool vectorPathOn();

// ---- the routines ----

// out[i] = table[in[i]] for i < count: indices mapped through a 256-entry table.
void mapThroughTable(const uint8_t* in, uint32_t* out, int count, const uint32_t* table);

// The first `width` bytes of each row (width even) mirrored: byte width - 1 - x
// takes byte x for every x < width / 2.
void mirrorRowHalves(uint8_t* const* rows, int rowCount, int width);

// One frame's turn of the relief's point cloud: cosines and sines of the turns
// about x, y and z, with the depth added to every point and the divisor that
// turns depth into an angle.
struct ReliefTurn {
    float cosX, sinX, cosY, sinY, cosZ, sinZ;
    float depth;
    float scale;
};

// The samples of one row of the relief, in the order they are drawn: colour
// i is colour[i * stride]; a sample of colour 0 is not drawn. Off the cylinder
// (ringCosine null) sample i lies in column firstColumn + stride * i; on it the
// ring cosine and sine of each sample are given instead.
struct ReliefRow {
    int count;
    float y;  // the row less the centre row
    const uint8_t* colour;
    int stride;  // 1 or 2
    int firstColumn;
    const float* ringCosine;
    const double* ringSine;
};

// Turns the samples of `row` by `turn`, projects them onto the width x height
// picture whose rows `lines` gives under `projection` (0 perspective, 1
// cosine-sine, 2 tangent, 3 square-root fold, anything else inverse
// perspective) and plots each that lands there with its colour, in order, so
// that a later one overwrites an earlier one (the fold plots four mirrored
// copies). Every value is the single-precision result the relief's scalar
// loop computes, operation for operation.
void projectReliefRow(const ReliefTurn& turn, int projection, const ReliefRow& row, uint8_t* const* lines, int width,
                      int height);

// The 3 x 3 blocks about every column of a row (width at most
// mostNeighbourhoodWidth): for x in 1..width - 2, sum[x] is the sum of the nine
// pixels of rows above, row and below at columns x - 1..x + 1, and count[x] how
// many of them are painted (not 0). Where given, softened[x] = sum[x] /
// count[x] (0 where none is painted), and lived[x] is the Life rule's outcome
// for the pixel row[x]: with n = count[x] less the pixel itself, an empty
// pixel with n = 3 becomes sum[x] / 3, a painted one with n other than 2 or 3
// becomes 0, any other keeps its value. Entries 0 and width - 1 are left alone.
constexpr int mostNeighbourhoodWidth = 2048;
void neighbourhoodTotals(const uint8_t* above, const uint8_t* row, const uint8_t* below, int width, int16_t* sum,
                         int16_t* count, uint8_t* softened, uint8_t* lived);
