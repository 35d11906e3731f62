/*
 * Checks how ApplyShapeTransform turns the common parameters into the form each object type
 * expects, and that DispatchObject copies the input for types it does not know.
 */
#include <gtest/gtest.h>

#include <vector>

#include "driver_test_support.h"
#include "pipeline/render_dispatch.h"

TEST(ApplyShapeTransform, EachShapeReceivesItsOwnForm) {
    TObjectParams o;
    o.RotationX = 300;
    o.VertexCount = 2.5;
    o.Aberration = 51;
    o.Curvature = -7;
    // Types 4 and 6 gain 90 degrees and type 5 gets 90 - 300 = -210, while 7 and 22 receive
    // radians and rescaled values.
    struct Case {
        int Type;
        double RotationX, VertexCount, Aberration, Curvature;
    } cases[] = {
        {0, 300, 2.5, 51, -7},
        {3, 300, 2.5, 51, -7},
        {4, 390, 2.5, 51, -7},
        {5, -210, 4, 51, -7},
        {6, 390, 2.5, 51, -7},
        {7, 300 * 0.017453292519943295, 3, 0.2, -7 * 0.1},
        {22, 300 * 0.017453292519943295, 3, 0.2, -7 * 0.1},
    };
    for (const Case& c : cases) {
        o.ObjectType = c.Type;
        const TObjectParams r = ApplyShapeTransform(o);
        EXPECT_EQ(r.RotationX, c.RotationX) << c.Type;
        EXPECT_EQ(r.VertexCount, c.VertexCount) << c.Type;
        EXPECT_EQ(r.Aberration, c.Aberration) << c.Type;
        EXPECT_EQ(r.Curvature, c.Curvature) << c.Type;
    }
}

// Rounding comes before the limits: 2.5 becomes 2 and is raised to 4 for type 5 and to 3 for the
// others, whose counts also stop at 25, so 31.7 gives 25 there.
TEST(ApplyShapeTransform, WholeVertexCountsAreRoundedWithHalvesTowardZero) {
    struct Case {
        double Given, Clam, Crystal;
    } cases[] = {
        {2.5, 4, 3},   {4.5, 4, 4},    {4.51, 5, 5},   {9.49, 9, 9}, {9.5, 9, 9},
        {9.9, 10, 10}, {24.6, 25, 25}, {25.5, 25, 25}, {31.7, 32, 25},
    };
    TObjectParams o;
    for (const Case& c : cases) {
        o.VertexCount = c.Given;
        o.ObjectType = 5;
        EXPECT_EQ(ApplyShapeTransform(o).VertexCount, c.Clam) << c.Given;
        for (int type : {7, 12, 22}) {
            o.ObjectType = type;
            EXPECT_EQ(ApplyShapeTransform(o).VertexCount, c.Crystal) << c.Given << " type " << type;
        }
    }
}

TEST(DispatchObject, UnknownTypesCopyTheInput) {
    TLensRenderState state;
    std::vector<std::uint8_t> input = PatternFrame(4, 3), destination(48, 0);
    TFrameBuffers frame;
    frame.Destination = destination.data();
    frame.Input = input.data();
    frame.Width = 4, frame.Height = 3, frame.Stride = 16;
    for (int type : {-1, 23, 1000}) {
        // Cleared for each type, or the copy made for the previous one would satisfy the check.
        destination.assign(48, 0);
        TObjectParams o;
        o.ObjectType = type;
        DispatchObject(state, frame, o);
        EXPECT_EQ(destination, input) << type;
    }
}
