// The program icon: its PNG files, one per size, compiled into the program.
#pragma once

#include <cstddef>

// The bytes of one PNG file.
struct EmbeddedImage {
    const unsigned char* data;
    size_t size;
};

// The icon at each size it is drawn in (shell/icons/, drawn by
// tools/make-icons.sh); constant, written by the build.
extern const EmbeddedImage programIcons[];
extern const int programIconCount;
