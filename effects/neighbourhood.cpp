// Effects 5 and 6, which change a pixel from its eight neighbours: life and soften.
#include "effects/effect_kinds.h"
#include "state/canvas.h"
#include "vector/vector.h"

#include <allegro.h>

#include <cstdint>

namespace {

// The three pixels of each column in the rows above, at and below the row
// being visited: how many are painted, and the sum of their indices. Taken
// once per row (a loop the compiler vectorises); a visit then adds three
// columns instead of eight pixels, and a write into the row corrects its own
// column, so that later visits see the canvas as it stands, as they would
// reading the pixels.
struct ColumnTotals {
    uint16_t sum[canvasWidth];
    uint8_t count[canvasWidth];
};

void takeColumns(ColumnTotals& t, const uint8_t* above, const uint8_t* row, const uint8_t* below)
{
    for (int x = 0; x < canvasWidth; x++) {
        t.sum[x] = static_cast<uint16_t>(above[x] + row[x] + below[x]);
        t.count[x] = static_cast<uint8_t>((above[x] != 0) + (row[x] != 0) + (below[x] != 0));
    }
}

// The eight neighbours and the pixel itself, as (count, sum).
struct Block {
    int count;
    int sum;
};

[[gnu::always_inline]] inline Block blockAt(const ColumnTotals& t, int x)
{
    return {t.count[x - 1] + t.count[x] + t.count[x + 1], t.sum[x - 1] + t.sum[x] + t.sum[x + 1]};
}

// Writes v into the row at x, keeping the column totals true.
[[gnu::always_inline]] inline void setPixel(ColumnTotals& t, uint8_t* row, int x, int v)
{
    t.sum[x] = static_cast<uint16_t>(t.sum[x] - row[x] + v);
    t.count[x] = static_cast<uint8_t>(t.count[x] - (row[x] != 0) + (v != 0));
    row[x] = static_cast<uint8_t>(v);
}

// Division of a soften total (at most nine indices, 9 x 255) by its count
// (1..9) as a multiply and a shift: with m = ceil(2^16 / d), n * m / 2^16
// exceeds n / d by less than n * d / 2^16 / d, below 1 / d while n * d < 2^16,
// so it truncates to the same quotient. The table and the claim are checked
// below for every total and count.
constexpr int softenMostTotal = 9 * 255;

struct SoftenReciprocals {
    uint32_t of[10] = {};
    constexpr SoftenReciprocals()
    {
        for (int d = 1; d <= 9; d++)
            of[d] = (65536 + d - 1) / d;
    }
};
constexpr SoftenReciprocals softenReciprocals;

constexpr bool softenDivisionIsExact()
{
    for (int d = 1; d <= 9; d++)
        for (int n = 0; n <= softenMostTotal; n++)
            if ((n * softenReciprocals.of[d]) >> 16 != static_cast<uint32_t>(n / d))
                return false;
    return true;
}
static_assert(softenDivisionIsExact(), "the soften reciprocals divide every total exactly");

// The block totals of one row, every column at once (vector code), before its
// visits; a visit then corrects only for its left neighbour, the one pixel of
// its block an earlier visit of the same row can have changed.
struct RowBlocks {
    int16_t sum[canvasWidth];
    int16_t count[canvasWidth];
    uint8_t softened[canvasWidth];
    uint8_t lived[canvasWidth];
};

void lifeEffectVector()
{
    RowBlocks blocks;
    for (int y = 4; y < canvasHeight - 4;) {
        uint8_t* row = canvas->line[y];
        neighbourhoodTotals(canvas->line[y - 1], row, canvas->line[y + 1], canvasWidth, blocks.sum, blocks.count,
                            nullptr, blocks.lived);
        int changedAt = -1, sumChange = 0, countChange = 0;  // the last change in the row
        for (int x = 4; x < canvasWidth - 4;) {
            const int v = row[x];
            int next = blocks.lived[x];
            if (changedAt == x - 1) {
                // The rule again, with the left neighbour as it now stands.
                const int sum = blocks.sum[x] + sumChange;
                const int count = blocks.count[x] + countChange - (v != 0);
                next = v == 0 ? (count == 3 ? sum / 3 : 0) : (count == 2 || count == 3 ? v : 0);
            }
            if (next != v) {
                row[x] = static_cast<uint8_t>(next);
                changedAt = x;
                sumChange = next - v;
                countChange = (next != 0) - (v != 0);
            }
            x += drawBelow(2) + 1;
        }
        y += drawBelow(2) + 1;
    }
}

void softenEffectVector()
{
    RowBlocks blocks;
    for (int y = 2; y < canvasHeight - 2;) {
        uint8_t* row = canvas->line[y];
        neighbourhoodTotals(canvas->line[y - 1], row, canvas->line[y + 1], canvasWidth, blocks.sum, blocks.count,
                            blocks.softened, nullptr);
        int visitedAt = -1, change = 0;  // the last painted pixel visited, and by how much it moved
        for (int x = 2; x < canvasWidth - 2;) {
            const int v = row[x];
            if (v != 0) {
                int next = blocks.softened[x];
                // Soften keeps a painted pixel painted, so only the sum moves.
                if (visitedAt == x - 1 && change != 0)
                    next = static_cast<int>(((blocks.sum[x] + change) * softenReciprocals.of[blocks.count[x]]) >> 16);
                row[x] = static_cast<uint8_t>(next);
                visitedAt = x;
                change = next - v;
            }
            x += drawBelow(4) + 1;
        }
        y += drawBelow(4) + 1;
    }
}

}  // namespace

void lifeEffect()
{
    if (vectorPathOn()) {
        lifeEffectVector();
        return;
    }
    ColumnTotals totals;
    for (int y = 4; y < canvasHeight - 4;) {
        uint8_t* row = canvas->line[y];
        takeColumns(totals, canvas->line[y - 1], row, canvas->line[y + 1]);
        for (int x = 4; x < canvasWidth - 4;) {
            const int v = row[x];
            const Block b = blockAt(totals, x);
            // The neighbours alone: the block less the pixel itself.
            const int count = b.count - (v != 0);
            if (v == 0) {
                // Each parent is at least 1, so a newborn is never empty.
                if (count == 3)
                    setPixel(totals, row, x, b.sum / 3);
            } else if (count != 2 && count != 3) {
                setPixel(totals, row, x, 0);
            }
            x += drawBelow(2) + 1;
        }
        y += drawBelow(2) + 1;
    }
}

void softenEffect()
{
    if (vectorPathOn()) {
        softenEffectVector();
        return;
    }
    ColumnTotals totals;
    for (int y = 2; y < canvasHeight - 2;) {
        uint8_t* row = canvas->line[y];
        takeColumns(totals, canvas->line[y - 1], row, canvas->line[y + 1]);
        for (int x = 2; x < canvasWidth - 2;) {
            if (row[x] != 0) {
                // The pixel and its painted neighbours: (v + sum) / (1 + count).
                const Block b = blockAt(totals, x);
                setPixel(totals, row, x, static_cast<int>((b.sum * softenReciprocals.of[b.count]) >> 16));
            }
            x += drawBelow(4) + 1;
        }
        y += drawBelow(4) + 1;
    }
}
