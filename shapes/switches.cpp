// The shape switches and their start values.
#include "shapes/switches.h"

int32_t shapeKind;
int32_t shapeSize;
float shapeColour;
float shapeColourStep;
int32_t shapeJitter;
int32_t shapeOrbit;
float shapeOrbitAngle;
int32_t shapeGrid;
int32_t shapeMirror;
int32_t shapeInner;
int32_t shapeStyleA;
int32_t shapeStyleB;
float chordSpin;

void resetShapes()
{
    shapeKind = shapeDiscs;
    shapeSize = 32;
    // The first paintShape call adds the 0.7 step before reading it, giving 1.7 and colour 1; the
    // second gives 2.4 and colour 2.
    shapeColour = 1.0f;
    shapeColourStep = 0.7f;
    shapeJitter = 0;
    shapeOrbit = 0;
    shapeOrbitAngle = 1.0f;
    shapeGrid = 0;
    shapeMirror = 0;
    shapeInner = 0;
    shapeStyleA = 0;
    shapeStyleB = 0;
    chordSpin = 0.0f;
}

bool drawsFourFold()
{
    // Any other value, 0 included, gives a single shape.
    return shapeMirror == 1 || shapeMirror == 2;
}
