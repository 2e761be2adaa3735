// One pass of a run: the same steps wherever the engine runs (full screen, the
// render tool, the tests), so that they all paint the same pictures.
#pragma once

// Resets the tick count, advances the frame (advanceFrame), presents the picture
// (presentedPicture) between acquire_screen and release_screen, and counts the
// pass in frameCount. Samples no input: the caller sets shiftHeld first. Call
// with the engine started; `screen` may be a memory bitmap or null.
void runPass();
