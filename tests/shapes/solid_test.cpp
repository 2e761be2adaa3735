/*
 * Calls the solid shape routines directly and compares the whole canvas, or one probe pixel,
 * against pictures drawn with the library's primitives into the fixture's reference bitmap. The
 * tests cover outer and inner colours under shapeStyleB, the four-fold copies of shapeMirror 1,
 * and the vertices of polygon kinds 14 to 17. Each test sets only the switches it needs over the
 * fixture's all-off state.
 */
#include "shapes/kinds.h"
#include "tests/shapes/shape_fixture.h"

#include <vector>

namespace {

using SolidTest = ShapeTest;

TEST_F(SolidTest, OuterColourRunsBackwardsUnderStyleB)
{
    // Under styleB the outer colour is 129 - colour: 1 gives 128, 64 gives 65 and 128 gives 1.
    const std::pair<int, int> cases[] = {{1, 128}, {64, 65}, {128, 1}};
    for (auto [colour, styleB] : cases) {
        shapeStyleB = 0;
        paintDiscs(200, 200, 20, colour);
        EXPECT_EQ(at(canvas, 200, 200), colour);
        shapeStyleB = 1;
        paintDiscs(200, 200, 20, colour);
        EXPECT_EQ(at(canvas, 200, 200), styleB) << colour;
    }
}

TEST_F(SolidTest, InnerColourFollowsShapeColourUnderStyleB)
{
    struct Case {
        int styleB;
        float colour;
        int inner;
    };
    // With styleB 0 the inner colour is 1 whatever shapeColour holds; with styleB 1 it comes from
    // shapeColour, as 10.9 giving 18 shows.
    const Case cases[] = {{0, 125.3f, 1}, {0, 10.9f, 1}, {1, 125.3f, 128}, {1, 10.9f, 18}, {1, 1.0f, 9}};
    shapeInner = 1;
    for (const Case& c : cases) {
        shapeStyleB = c.styleB;
        shapeColour = c.colour;
        for (int kind : {11, 15}) {  // not the diamond, whose inner kite leaves the centre
            clear_bitmap(canvas);
            if (kind == 11)
                paintDiscs(200, 200, 40, 50);
            else
                paintPolygonShape(200, 200, 40, 50, kind);
            EXPECT_EQ(at(canvas, 200, 200), c.inner) << "kind " << kind << " B " << c.styleB << " " << c.colour;
        }
    }
}

TEST_F(SolidTest, DiscsFourFoldWithInnerDiscs)
{
    shapeInner = 1;
    shapeMirror = 1;
    paintDiscs(100, 80, 40, 50);
    // Mirror 1 reflects the centre about both canvas midlines: 640 - 100 = 540 and 480 - 80 = 400.
    // Size 40 gives radius 20, and all the inner discs, radius 16 in colour 1, go on top.
    for (auto [x, y] : {std::pair{100, 80}, {540, 80}, {100, 400}, {540, 400}})
        fastCircleFill(reference, x, y, 20, 50);
    for (auto [x, y] : {std::pair{100, 80}, {540, 80}, {100, 400}, {540, 400}})
        fastCircleFill(reference, x, y, 16, 1);
    EXPECT_EQ(pixels(canvas), pixels(reference));
}

TEST_F(SolidTest, SquaresInsetAndMirrorTheirCorners)
{
    shapeInner = 1;
    shapeMirror = 1;
    paintSquares(100, 50, 20, 50);
    // Corner (100, 50) and size 20 span (100, 50)-(120, 70); flipping moves x 100 to 540 and y 50
    // to 430, so each copy extends back toward the centre. The inner squares are inset 4.
    const int outer[4][4] = {{100, 50, 120, 70}, {540, 50, 520, 70}, {100, 430, 120, 410}, {540, 430, 520, 410}};
    const int inner[4][4] = {{104, 54, 116, 66}, {536, 54, 524, 66}, {104, 426, 116, 414}, {536, 426, 524, 414}};
    for (auto& r : outer)
        rectfill(reference, r[0], r[1], r[2], r[3], 50);
    for (auto& r : inner)
        rectfill(reference, r[0], r[1], r[2], r[3], 1);
    EXPECT_EQ(pixels(canvas), pixels(reference));
}

TEST_F(SolidTest, TrianglesPointUpAndTheirMirrorImagesBelowPointDown)
{
    shapeInner = 1;
    shapeMirror = 1;
    // From the corner (100, 100) and size 30, the apex is mid-top at (115, 100) and the base lies
    // on y 130; the inner triangle sits 5 pixels in.
    paintTriangles(100, 100, 30, 50);
    // y mirrored: the apex (115, 100) becomes (115, 380), below the base.
    const int outer[4][6] = {{100, 130, 115, 100, 130, 130},
                             {540, 130, 525, 100, 510, 130},
                             {100, 350, 115, 380, 130, 350},
                             {540, 350, 525, 380, 510, 350}};
    const int inner[4][6] = {{105, 125, 115, 105, 125, 125},
                             {535, 125, 525, 105, 515, 125},
                             {105, 355, 115, 375, 125, 355},
                             {535, 355, 525, 375, 515, 355}};
    for (auto& t : outer)
        triangle(reference, t[0], t[1], t[2], t[3], t[4], t[5], 50);
    for (auto& t : inner)
        triangle(reference, t[0], t[1], t[2], t[3], t[4], t[5], 1);
    EXPECT_EQ(pixels(canvas), pixels(reference));
}

TEST_F(SolidTest, DiamondSetsItsBottomCornerAndBecomesAKiteUnderStyleB)
{
    shapeInner = 1;
    shapeStyleB = 1;
    shapeColour = 10.9f;  // inner colour 18
    paintPolygonShape(22, 22, 24, 50, 14);  // corner (10, 10)
    const int outer[] = {22, 10, 34, 22, 22, 34, 10, 22};
    const int inner[] = {320, 240, 30, 22, 22, 30, 14, 22};
    // The outer colour 79 is 129 - 50 under styleB. Each figure's bottom corner is set on its own,
    // so the reference adds it with putpixel.
    polygon(reference, 4, outer, 79);
    putpixel(reference, 22, 34, 79);
    polygon(reference, 4, inner, 18);
    putpixel(reference, 22, 30, 18);
    EXPECT_EQ(pixels(canvas), pixels(reference));
    EXPECT_EQ(at(canvas, 22, 30), 18);
}

TEST_F(SolidTest, PolygonFiguresHaveTheirVertices)
{
    struct Case {
        int kind, size;
        std::vector<int> outer, inner;  // relative to the corner (100, 100)
    };
    const Case cases[] = {
        {14, 24, {12, 0, 24, 12, 12, 24, 0, 12}, {12, 4, 20, 12, 12, 20, 4, 12}},
        {15, 33, {8, 0, 25, 0, 33, 16, 25, 33, 8, 33, 0, 16}, {11, 3, 22, 3, 30, 16, 22, 30, 11, 30, 3, 16}},
        {16, 27,
         {13, 0, 21, 6, 27, 6, 21, 13, 27, 27, 13, 21, 0, 27, 6, 13, 0, 6, 6, 6},
         {13, 2, 19, 8, 23, 8, 19, 13, 23, 23, 13, 19, 4, 23, 8, 13, 4, 8, 8, 8}},
        {17, 27,
         {13, 0, 21, 6, 27, 6, 21, 13, 27, 21, 21, 21, 13, 27, 6, 21, 0, 21, 6, 13, 0, 6, 6, 6},
         {13, 2, 19, 8, 23, 8, 19, 13, 23, 19, 19, 19, 13, 25, 8, 19, 4, 19, 8, 13, 4, 8, 8, 8}},
    };
    shapeInner = 1;
    for (const Case& c : cases) {
        clear_bitmap(canvas);
        clear_bitmap(reference);
        // The centre 100 + size / 2 must lead back to the corner (100, 100): size 33 gives 116,
        // less 16.
        paintPolygonShape(100 + c.size / 2, 100 + c.size / 2, c.size, 50, c.kind);
        // Each pair holds copies of the vertex lists, shifted here into canvas coordinates; the
        // outer figure is drawn first so the inner one covers it.
        for (auto [points, colour] : {std::pair{c.outer, 50}, {c.inner, 1}}) {
            for (size_t k = 0; k < points.size(); k++)
                points[k] += 100;
            polygon(reference, static_cast<int>(points.size() / 2), points.data(), colour);
            // For the diamond, the third vertex, at indices 4 and 5, is its bottom corner.
            if (c.kind == 14)
                putpixel(reference, points[4], points[5], colour);
        }
        EXPECT_EQ(pixels(canvas), pixels(reference)) << "kind " << c.kind;
    }
}

// Four-fold polygon figures are moved, not flipped: every copy is upright.
TEST_F(SolidTest, PolygonCopiesAreUpright)
{
    shapeInner = 1;
    for (int kind = 14; kind <= 17; kind++) {
        clear_bitmap(canvas);
        shapeMirror = 0;
        paintPolygonShape(100, 80, 41, 50, kind);  // corner (80, 60)
        const auto single = pixels(canvas);
        clear_bitmap(canvas);
        shapeMirror = 1;
        // Each copy's 42 by 42 box must equal the single figure's box pixel for pixel; ASSERT
        // stops at the first mismatch.
        paintPolygonShape(100, 80, 41, 50, kind);
        // The other corners: (640 - 80 - 41, 60), (80, 480 - 60 - 41) and both.
        for (auto [cx, cy] : {std::pair{519, 60}, {80, 379}, {519, 379}})
            for (int dy = 0; dy <= 41; dy++)
                for (int dx = 0; dx <= 41; dx++)
                    ASSERT_EQ(at(canvas, cx + dx, cy + dy), single[(60 + dy) * canvasWidth + 80 + dx])
                        << "kind " << kind << " copy at " << cx << "," << cy;
        EXPECT_EQ(at(canvas, 80 + 20, 60), 50) << "kind " << kind;  // the top point of the first copy
    }
}

}  // namespace
