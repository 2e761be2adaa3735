// Stand-in until the palette animation lands: only what the views read.
#pragma once

// Rotation position of the colour cycle, 1.0..128.0; read by the streak view.
extern float cyclePos;
