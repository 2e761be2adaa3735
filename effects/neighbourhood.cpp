// Effects 5 and 6, which change a pixel from its eight neighbours: life and soften.
#include "effects/effect_kinds.h"
#include "effects/effects.h"
#include "state/canvas.h"

#include <allegro.h>

#include <cstdint>

namespace {

// How many of the eight neighbours of column x are painted, and the sum of their indices.
struct Neighbourhood {
    int count;
    int sum;
};

Neighbourhood neighboursOf(const uint8_t* above, const uint8_t* row, const uint8_t* below, int x)
{
    const uint8_t values[8] = {above[x - 1], above[x], above[x + 1], row[x - 1],
                               row[x + 1],   below[x - 1], below[x], below[x + 1]};
    Neighbourhood n{0, 0};
    for (uint8_t v : values) {
        n.count += v != 0;
        n.sum += v;
    }
    return n;
}

}  // namespace

void lifeEffect()
{
    for (int y = 4; y < canvasHeight - 4;) {
        const uint8_t* above = canvas->line[y - 1];
        uint8_t* row = canvas->line[y];
        const uint8_t* below = canvas->line[y + 1];
        for (int x = 4; x < canvasWidth - 4;) {
            const Neighbourhood n = neighboursOf(above, row, below, x);
            if (row[x] == 0) {
                // Each parent is at least 1, so a newborn is never empty.
                if (n.count == 3)
                    row[x] = static_cast<uint8_t>(n.sum / 3);
            } else if (n.count != 2 && n.count != 3) {
                row[x] = 0;
            }
            x += drawBelow(2) + 1;
        }
        y += drawBelow(2) + 1;
    }
}

void softenEffect()
{
    for (int y = 2; y < canvasHeight - 2;) {
        const uint8_t* above = canvas->line[y - 1];
        uint8_t* row = canvas->line[y];
        const uint8_t* below = canvas->line[y + 1];
        for (int x = 2; x < canvasWidth - 2;) {
            const int v = row[x];
            if (v != 0) {
                const Neighbourhood n = neighboursOf(above, row, below, x);
                row[x] = static_cast<uint8_t>((v + n.sum) / (1 + n.count));
            }
            x += drawBelow(4) + 1;
        }
        y += drawBelow(4) + 1;
    }
}
