// The view tables: the lookup tables the views read and the state that is
// re-seeded at random with every view change.
#pragma once

#include <cstdint>

// Streak length by cycle position plus colour: a triangle wave of period 128
// running 1, 1, 2, 2, ..., 33, 33, ..., 1, 1; entries 385..399 hold 2.
// Written only by buildViewTables.
extern int32_t streakTable[400];
// Zoom depth by colour index: 0 for colour 0, else 4c - 256 (-252..764).
// Written only by buildViewTables.
extern int32_t depthTable[256];

// A ripple blob: position and velocity in 1/256 pixel.
struct ViewBlob {
    int32_t x, y, vx, vy;
};
constexpr int blobCount = 64;
// The ripple view's blobs; buildViewTables re-seeds the positions, the ripple
// view moves them.
extern ViewBlob blobs[blobCount];

// Offset in pixels of the streak view's sampling grid, and its velocity.
// buildViewTables re-seeds the offsets; the streak view moves all four.
extern float wobbleX, wobbleY;
extern float wobbleVX, wobbleVY;

// The relief view's projections, as reliefProjection holds them; any value
// past the last projects as the last.
enum ReliefProjection : int32_t {
    projectionPerspective = 0,  // x and y divided by the distance
    projectionCosineSine,       // depth turned into an angle: x cos, y sin
    projectionTangent,          // depth turned into an angle: x and y times its tangent
    projectionSquareRoot,       // square roots of x and y times depth, four-fold
    projectionInverse,          // x and y times the distance
};
constexpr int32_t reliefProjectionCount = 5;

// Projection of the relief view (a ReliefProjection). buildViewTables draws the
// first or second; presets set it.
extern int32_t reliefProjection;
// 1: the relief view wraps each canvas row round a cylinder. buildViewTables
// sets 0; presets set it.
extern int32_t reliefCylinder;
// Divisor turning depth into an angle in relief projections 1 and 2.
// buildViewTables doubles it for projection 1 without a preset; presets set it.
extern float reliefScale;

// The start value of reliefScale, close to 128 / pi, and its double.
constexpr float reliefScaleStart = 40.74367141723633f;
constexpr float reliefScaleDouble = 81.48734283447266f;

// The start of a run: blobs and wobble at rest at 0, projection 0, no cylinder,
// reliefScale at its start value. The tables themselves are buildViewTables'.
// Called by startEngine.
void resetViewTables();

// Fills streakTable and depthTable, sets reliefCylinder 0, draws
// reliefProjection (doubling reliefScale for projection 1 unless a preset is
// running), then draws the 64 blob positions and the two wobble offsets, in
// that order of draws. Called at start-up and with every view change.
void buildViewTables(bool presetRunning);
