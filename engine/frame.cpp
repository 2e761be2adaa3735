#include "engine/frame.h"

void advanceFrame()
{
}
