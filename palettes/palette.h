// The paint palette and the choice of palette it is built from.
#pragma once

#include <allegro.h>

#include <cstdint>

// The paint palette: 256 entries of 6-bit red, green and blue (0..63). Entry 0
// is black, 1..128 the colour cycle. Written by palette building, palette
// animation, the palette fade and image loading; reaches the screen only
// through rebuildPixelTable.
extern PALETTE paintPalette;

// paletteNumber 0 keeps the colours the image brought; 1..builtInPaletteCount
// pick a built-in palette.
constexpr int32_t imagePaletteNumber = 0;
constexpr int32_t builtInPaletteCount = 20;

// The palette in force. Written by start-up, presets, the frame controller and
// image loading.
extern int32_t paletteNumber;
// 1: the colour cycle is inverted before the source cycles are taken. Written
// by presets, the frame controller and view-effect images.
extern int32_t invertPalette;
// Copied under every built-in scheme: black except 130 (white) and the pulsing
// entries 240..243, which buildPalette sets each time.
extern PALETTE basePalette;
// The colour cycle as built, at one, two and four times its frequency; entries
// 1..128 are used. Written only by buildPalette; read by rebuildPalette.
extern RGB sourceCycle1[129];
extern RGB sourceCycle2[129];
extern RGB sourceCycle4[129];

// The palette a run starts from and an ordinary image returns to: palette 1,
// not inverted. Called by resetPalette and the image start.
void resetPaletteChoice();

// The start of a run: resetPaletteChoice, every palette table cleared. Called
// by startEngine.
void resetPalette();
