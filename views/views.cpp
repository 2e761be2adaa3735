#include "views/views.h"

int32_t viewNumber = 0;
int32_t viewBackground = 0;
