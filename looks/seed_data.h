#pragma once

#include <cstdint>

// The eleven built-in seed pictures, drawn at build time by tools/make_seed_pictures.cpp.
constexpr int seedPictureWidth = 320, seedPictureHeight = 240, seedPictureCount = 11;

// Picture n (1..11), row r, column j is at (n-1)*76800 + r*320 + j; 0 is empty, 1..128 paint.
extern const uint8_t seedPictureData[seedPictureCount * seedPictureWidth * seedPictureHeight];
