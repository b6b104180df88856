// The model's double-precision values in the engine's single-precision types: a transformation
// becomes a matrix that moves points to the same places, and back; colours are bytes over 255;
// boxes keep their corners, and an empty box stays empty.

#include "scenegraph/Conversions.h"

#include <gtest/gtest.h>

#include <string>

using Gap::Math::igAABox;
using Gap::Math::igMatrix44f;
using Gap::Math::igVec3f;
using Gap::Math::igVec4f;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;
using namespace zephyron::graphics;

namespace {

// A quarter turn about z (x goes to y), then the translation (1, 2, 3), all scaled by 2.
CTransform3d ConvTurnedMovedAndScaled()
{
    // The three vectors are where x, y and z go, and the point is the translation; the next test
    // expects them as the matrix's first three rows and its fourth.
    CTransform3d transform(CVector3d(0, 1, 0), CVector3d(-1, 0, 0), CVector3d(0, 0, 1), CPoint3d(1, 2, 3));
    // The scale shows up in the matrix's corner as its reciprocal: 2 gives 0.5 there, next to the
    // translation (1, 2, 3).
    transform.scale = 2.0;
    return transform;
}

const CPoint3d kConvPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3.5, 7.25, 100}};

}  // namespace

TEST(ConversionsTest, AMatrixHoldsTheAxesAsRowsTheTranslationBelowAndTheReciprocalScaleInTheCorner)
{
    igMatrix44f matrix;
    MakeMatrix44f(ConvTurnedMovedAndScaled(), matrix);

    // Compared with EXPECT_EQ, not a tolerance: every expected entry (0, ±1, 1, 2, 3, 0.5) is
    // exact in float.
    const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 0.5f}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(matrix(row, column), expected[row][column]) << row << ", " << column;
    }
}

TEST(ConversionsTest, AMatrixMovesPointsWhereItsTransformationDoes)
{
    const CTransform3d transform = ConvTurnedMovedAndScaled();
    igMatrix44f matrix;
    MakeMatrix44f(transform, matrix);
    for (const CPoint3d& p : kConvPoints) {
        // Labels each failure with the point being moved, since the loop runs five times.
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z));
        const CPoint3d moved = transform.MultiplyPoint(p);
        const igVec3f engine = matrix.transformPoint(MakeVec3f(p.x, p.y, p.z));
        // The engine works in float; at magnitudes near 100 a float's step is under 1e-5, so 1e-4
        // covers the rounding.
        EXPECT_NEAR(engine.x(), moved.x, 1e-4);
        EXPECT_NEAR(engine.y(), moved.y, 1e-4);
        EXPECT_NEAR(engine.z(), moved.z, 1e-4);
    }
}

TEST(ConversionsTest, AMatrixConvertsBackToTheTransformationWithoutItsShortcutFlags)
{
    // Both a turned, moved and scaled transform and the default one must survive the trip through
    // float.
    for (const CTransform3d& original : {ConvTurnedMovedAndScaled(), CTransform3d()}) {
        igMatrix44f matrix;
        MakeMatrix44f(original, matrix);

        const CTransform3d back = MakeTransform3d(matrix);

        EXPECT_TRUE(back.IsEqual(original));
        // Both flags stay false even for the default transform's matrix, while IsEqual and the
        // moved points still match.
        EXPECT_FALSE(back.identity);
        EXPECT_FALSE(back.orthonormal);
        for (const CPoint3d& p : kConvPoints) {
            const CPoint3d expected = original.MultiplyPoint(p);
            const CPoint3d actual = back.MultiplyPoint(p);
            // A tolerance of 1e-9 holds because every entry passed through float exactly, so
            // nothing is lost on the way back.
            EXPECT_NEAR(actual.x, expected.x, 1e-9);
            EXPECT_NEAR(actual.y, expected.y, 1e-9);
            EXPECT_NEAR(actual.z, expected.z, 1e-9);
        }
    }
}

TEST(ConversionsTest, ColourChannelsAreTheirBytesOver255)
{
    // Checked exactly: each channel must be the same float as byte / 255.0f. For example, 51 gives
    // 0.2 and 128 gives about 0.502.
    const igVec4f colour = MakeColor4f(CColor(255, 128, 0, 51));
    EXPECT_EQ(colour, igVec4f(1.0f, 128 / 255.0f, 0.0f, 51 / 255.0f));
}

TEST(ConversionsTest, VectorsNarrowEachComponent)
{
    // 0.1 and 1e10 are not exact in float, so each component must equal the nearest float, as the
    // literal gives.
    EXPECT_EQ(MakeVec3f(0.1, -2.5, 1e10), igVec3f(0.1f, -2.5f, 1e10f));
    EXPECT_EQ(MakeVec4f(0.1, 0.2, 0.3, -4.0), igVec4f(0.1f, 0.2f, 0.3f, -4.0f));
}

TEST(ConversionsTest, ABoxKeepsItsCornersAndAnEmptyBoxStaysEmpty)
{
    // The box starts out non-empty, so the next check shows that an empty input overwrites it
    // rather than leaving it as it was.
    igAABox engineBox({-5, -5, -5}, {5, 5, 5});
    MakeAABox(CBoundingBox3d(), engineBox);
    EXPECT_TRUE(engineBox.isEmpty());

    CBoundingBox3d box;
    // The corners are mixed per axis: min is (-1 from the first, 0.5 from the second, 3 from the
    // first) and max is (4, 2, 6).
    box.Add({-1, 2, 3});
    box.Add({4, 0.5, 6});
    MakeAABox(box, engineBox);
    EXPECT_FALSE(engineBox.isEmpty());
    EXPECT_EQ(engineBox.getMin(), igVec3f(-1, 0.5f, 3));
    EXPECT_EQ(engineBox.getMax(), igVec3f(4, 2, 6));
}
