/*
 * Checks what buildPalette writes for each palette number. Entries 1..128 of the painted palette
 * and sourceCycle1 take the scheme colours, inverted as 63 minus each channel when invertPalette
 * is set. sourceCycle2 and sourceCycle4 repeat that cycle at twice and four times its frequency.
 * Fixed entries 0, 130 and 240..243 are set, the other entries checked are cleared, entry 255 is
 * left alone and the pulse flags go to zero. Palette 0 keeps the image's own colours instead, and
 * the pixel table changes only on the next animatePalette.
 */
#include "engine/present.h"
#include "palettes/pixel_table.h"
#include "palettes/schemes.h"
#include "tests/palettes/palette_fixture.h"

#include <climits>
#include <cstring>

namespace {

using BuildTest = PaletteTest;

// The filler is zero too, because the fixture's operator== also compares filler.
const RGB black{0, 0, 0, 0};

TEST_F(BuildTest, SchemeSitsOnTheBaseEntries)
{
    for (int number : {1, 9, 16, 20}) {
        // Entry 200 is made non-black before each build, so the later check proves that the build
        // clears it.
        paintPalette[200] = RGB{5, 6, 7, 0};
        // The flags start at 1 so that the check at the end proves the build resets them.
        std::fill(pulseDirection, pulseDirection + 4, 1);
        paletteNumber = number;
        buildPalette();
        const RGB* colours = schemeColours(number);
        // Scheme entry k - 1 lands on cycle entry k, because the cycle fills entries 1..128 and
        // entry 0 is kept black.
        for (int k = 1; k <= 128; k++)
            ASSERT_EQ(sourceCycle1[k], colours[k - 1]) << "palette " << number << " entry " << k;
        EXPECT_EQ(paintPalette[0], black);
        EXPECT_EQ(paintPalette[130], (RGB{63, 63, 63, 0}));
        // Channels run 0..63, so 63 is full white at entry 130 and 21 is a third. Entries 240..243
        // hold that third as grey, red, green and blue.
        EXPECT_EQ(paintPalette[240], (RGB{21, 21, 21, 0}));
        EXPECT_EQ(paintPalette[241], (RGB{21, 0, 0, 0}));
        EXPECT_EQ(paintPalette[242], (RGB{0, 21, 0, 0}));
        EXPECT_EQ(paintPalette[243], (RGB{0, 0, 21, 0}));
        for (int i : {129, 131, 200, 239, 244, 254})
            EXPECT_EQ(paintPalette[i], black) << "entry " << i;
        for (int flag : pulseDirection)
            EXPECT_EQ(flag, 0);
    }
}

TEST_F(BuildTest, SourceCyclesRepeatTheCycleAtTwoAndFourTimesItsFrequency)
{
    paletteNumber = 9;
    buildPalette();
    for (int k = 1; k <= 64; k++) {
        // The half-frequency cycle takes every second colour, twice over. For example, entries 3
        // and 67 both hold sourceCycle1[6].
        EXPECT_EQ(sourceCycle2[k], sourceCycle1[2 * k]) << k;
        EXPECT_EQ(sourceCycle2[64 + k], sourceCycle1[2 * k]) << k;
    }
    // The quarter-frequency cycle takes every fourth colour in four copies of 32. For example,
    // entry 101 (copy 3, k = 5) holds sourceCycle1[20].
    for (int k = 1; k <= 32; k++)
        for (int copy = 0; copy < 4; copy++)
            EXPECT_EQ(sourceCycle4[32 * copy + k], sourceCycle1[4 * k]) << k;
}

TEST_F(BuildTest, PairedNumbersBuildIdenticalPalettes)
{
    const int pairs[7][2] = {{1, 8}, {2, 11}, {3, 13}, {4, 14}, {5, 15}, {6, 17}, {7, 18}};
    for (const auto& pair : pairs) {
        for (int invert : {0, 1}) {
            invertPalette = invert;
            paletteNumber = pair[0];
            // Both builds start from the same cycle position, so any difference in the painted
            // palette can only come from the number.
            cyclePos = 40.0f;
            buildPalette();
            PALETTE first;
            // A full copy is needed because the second build overwrites paintPalette in place.
            std::memcpy(first, paintPalette, sizeof first);
            paletteNumber = pair[1];
            cyclePos = 40.0f;  // each build turns the cycle one step on
            buildPalette();
            EXPECT_EQ(std::memcmp(first, paintPalette, sizeof first), 0) << pair[0] << " and " << pair[1];
        }
    }
}

TEST_F(BuildTest, InversionActsOnTheFreshSchemeEachTime)
{
    paletteNumber = 12;
    invertPalette = 1;
    const RGB* colours = schemeColours(12);
    // Building twice proves that inversion starts from the scheme each time and not from the
    // previous result. Palette 12 opens with red 10, so entry 1 reads 53 after both builds, not 10
    // after the second.
    for (int build = 0; build < 2; build++) {
        buildPalette();
        for (int k = 1; k <= 128; k++) {
            const RGB& c = colours[k - 1];
            ASSERT_EQ(sourceCycle1[k], (RGB{uint8_t(63 - c.r), uint8_t(63 - c.g), uint8_t(63 - c.b), 0}))
                << "build " << build << " entry " << k;
        }
        // The white entry is not inverted.
        EXPECT_EQ(paintPalette[130], (RGB{63, 63, 63, 0}));
    }
}

TEST_F(BuildTest, NumberOutsideTheTableLeavesTheCycleBlack)
{
    // Palette 1 is built first, so a black cycle afterwards proves that the out-of-table build
    // cleared the old colours. The extremes of int are included.
    for (int number : {-1, 21, 1000, INT_MIN, INT_MAX}) {
        paletteNumber = 1;
        buildPalette();
        paletteNumber = number;
        buildPalette();
        for (int k = 1; k <= 128; k++) {
            ASSERT_EQ(paintPalette[k], black) << number << " entry " << k;
            ASSERT_EQ(sourceCycle1[k], black) << number;
            ASSERT_EQ(sourceCycle2[k], black) << number;
            ASSERT_EQ(sourceCycle4[k], black) << number;
        }
        EXPECT_EQ(paintPalette[240], (RGB{21, 21, 21, 0}));
    }
}

TEST_F(BuildTest, EntryTwoFiftyFiveIsNeverWritten)
{
    // The marker has a non-zero filler, so any write to entry 255 would show. Number 0 (image
    // colours) and 21 (outside the table) take the other build paths.
    const RGB marker{7, 8, 9, 10};
    for (int number : {0, 1, 20, 21})
        for (int invert : {0, 1}) {
            paintPalette[255] = marker;
            paletteNumber = number;
            invertPalette = invert;
            buildPalette();
            EXPECT_EQ(paintPalette[255], marker) << number << " " << invert;
        }
}

TEST_F(BuildTest, PaletteZeroKeepsTheImagesColours)
{
    for (int invert : {0, 1}) {
        PALETTE image;
        // Every channel stays within 0..63. For example, entry 100 is (36, 44, 60), from 100, 300
        // and 700 each mod 64.
        for (int i = 0; i < 256; i++)
            image[i] = RGB{uint8_t(i % 64), uint8_t(i * 3 % 64), uint8_t(i * 7 % 64), 0};
        std::memcpy(paintPalette, image, sizeof image);
        std::fill(pulseDirection, pulseDirection + 4, 1);
        paletteNumber = 0;
        invertPalette = invert;
        buildPalette();

        EXPECT_EQ(paintPalette[0], black);
        for (int i = 129; i < 256; i++)
            ASSERT_EQ(paintPalette[i], image[i]) << "entry " << i;
        for (int k = 1; k <= 128; k++) {
            const RGB& c = image[k];
            // Only cycle entries are inverted. Entries 129..255 must equal the image unchanged,
            // whatever invertPalette holds.
            const RGB expected = invert ? RGB{uint8_t(63 - c.r), uint8_t(63 - c.g), uint8_t(63 - c.b), 0} : c;
            ASSERT_EQ(sourceCycle1[k], expected) << "invert " << invert << " entry " << k;
        }
        for (int flag : pulseDirection)
            EXPECT_EQ(flag, 0);
    }
}

TEST_F(BuildTest, BuildLeavesThePixelTableToTheNextFrame)
{
    // This first frame puts the pixel table into a settled state, so the comparison after the
    // build sees any write the build makes.
    animatePalette();
    uint32_t before[256];
    std::memcpy(before, pixelTable, sizeof before);
    paletteNumber = 20;
    buildPalette();
    EXPECT_EQ(std::memcmp(before, pixelTable, sizeof before), 0);
    animatePalette();
    EXPECT_EQ(paletteSnapshot.paletteNumber, 20);
    // The next frame records the new number in the snapshot and refreshes each of the 256 pixel
    // table entries. Each one is computed from the painted palette with channels scaled by 4, so
    // 63 becomes 252.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(pixelTable[i], uint32_t(makecol32(paintPalette[i].r * 4, paintPalette[i].g * 4,
                                                     paintPalette[i].b * 4)))
            << i;
}

}  // namespace
