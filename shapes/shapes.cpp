#include "shapes/shapes.h"

int32_t shapeKind = 11;
int32_t shapeSize = 32;
int32_t shapeJitter = 0;
int32_t shapeOrbit = 0;
int32_t shapeGrid = 0;
int32_t shapeMirror = 0;
int32_t shapeInner = 0;
int32_t shapeStyleA = 0;
int32_t shapeStyleB = 0;
