// Seed pictures: the built-in 320 x 240 pictures a preset starts from.
#pragma once

// Paints seed picture `number` (1..11) into the whole canvas at double size,
// each value covering a 2 x 2 block, after clearing the canvas's clip
// rectangle; any other number leaves it cleared. With buildFirst 1 the paint
// palette is first built from paletteNumber; otherwise it is left alone.
void paintSeedPicture(int number, int buildFirst);
