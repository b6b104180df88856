// The geometry of sun shadows: stencil reference values, the planar shadow matrix, clipping to
// the ground, side planes and swept quads, the snapshot colours, and the plane every volume of
// a pass ends on, which Begin chooses from the model, the eye and the depth-fail switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/InstancePath.h"
#include "database/DefinitionList.h"
#include "database/Dib.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Texture.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/BehaviorRecord.h"
#include "tests/support/FaceBuilding.h"
#include "topology/SectionPlaneStack.h"
#include "topology/ShadowVolumeBuilder.h"
#include "view/ZphView.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// Multiplies p, taken as (x, y, z, 1), by m read in column-major order (element row r, column c is
// m[4 * c + r], so the translation is m[12..14]). It then divides by w, which a projective matrix
// such as the planar shadow one need not leave at 1.
CPoint3d Apply(const double m[16], const CPoint3d& p)
{
    double out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    return CPoint3d(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

// Compares coordinate by coordinate within 1e-9, loose enough for the divisions and square roots
// in the transforms under test.
void ExpectSamePoint(const CPoint3d& got, const CPoint3d& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.z, want.z, 1e-9);
}

// Restores the process-wide switches a test changes.
class SwitchesGuard {
public:
    // Writes the copy taken at construction back, so switches a test changes (carmackReverse,
    // singlePassVolumes and the like) do not leak into later tests.
    ~SwitchesGuard() { GetShadowSwitches() = m_saved; }

private:
    // Copied by the member initializer when the guard is constructed, that is, before any test
    // body changes the switches.
    CShadowSwitches m_saved = GetShadowSwitches();
};

}  // namespace

// An 8-bit buffer counts from 127 with mask 255; a 1-bit buffer starts at 0 with mask 1. An eye
// inside two volumes moves the reference from 127 to 125.
TEST(ShadowStencil, AnEightBitBufferCountsFromTheMiddleAndAnEyeInTwoVolumesLowersTheReference)
{
    EXPECT_EQ(CShadowVolumeBuilder::GetStencilMidValue(8), 127);
    EXPECT_EQ(CShadowVolumeBuilder::GetStencilMask(8), 255);
    EXPECT_EQ(CShadowVolumeBuilder::GetStencilMidValue(1), 0);
    EXPECT_EQ(CShadowVolumeBuilder::GetStencilMask(1), 1);
    CShadowVolumeBuilder builder;
    builder.eyeVolumeCount = 2;
    EXPECT_EQ(CShadowVolumeBuilder::GetStencilMidValue(8) - builder.eyeVolumeCount, 125);
}

// The table expects: a value equal to the reference gives green 127; one above gives red 127 and
// one below blue 127. Two above (12 against 10) gives 119, and ten below (0 against 10) gives 55.
// Seventeen or thirty above goes black. With reference 0, the values 6, 7 and 8 land in red, green
// and blue in turn.
TEST(ShadowStencil, SnapshotShowsTheReferenceGreenCountsAboveRedAndBelowBlue)
{
    struct Case {
        int value;
        int reference;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {10, 10, 0, 127, 0}, {11, 10, 127, 0, 0}, {9, 10, 0, 0, 127},  {27, 10, 0, 0, 0},
        {40, 10, 0, 0, 0},   {0, 10, 0, 0, 55},   {6, 0, 6, 0, 0},     {7, 0, 0, 7, 0},
        {8, 0, 0, 0, 8},     {12, 10, 119, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t rgb[3];
        CShadowVolumeBuilder::GetStencilSnapshotColor(c.value, c.reference, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.value << " against " << c.reference;
        EXPECT_EQ(rgb[1], c.g) << c.value << " against " << c.reference;
        EXPECT_EQ(rgb[2], c.b) << c.value << " against " << c.reference;
    }
}

// The plane (0, 0, 1, 0) is the ground z = 0, and (0, 0, 1) points straight up at the sun, so (3,
// 4, 5) moves along z only and lands at (3, 4, 0).
TEST(PlanarShadowMatrix, ASunOverheadDropsPointsStraightOntoTheGround)
{
    double m[16];
    CShadowVolumeBuilder::MakePlanarShadowMatrix(CPlane3d(0, 0, 1, 0), CVector3d(0, 0, 1), false, m);
    ExpectSamePoint(Apply(m, CPoint3d(3, 4, 5)), CPoint3d(3, 4, 0));
}

// Two cases: the first checks a slanted ray; the second shows that for a vertical ray it does not
// matter whether the vector points up or down.
TEST(PlanarShadowMatrix, ALowSunThrowsPointsAlongItsRays)
{
    // Towards the sun along (1, 0, 1): a point 2 up lands 2 the other way.
    double m[16];
    // Ground z = 0 with the sun along (1, 0, 1): from (0, 0, 2) the point moves by -(2, 0, 2)
    // against the sun direction and reaches z = 0 at (-2, 0, 0).
    CShadowVolumeBuilder::MakePlanarShadowMatrix(CPlane3d(0, 0, 1, 0), CVector3d(1, 0, 1), false, m);
    ExpectSamePoint(Apply(m, CPoint3d(0, 0, 2)), CPoint3d(-2, 0, 0));
    // Onto a plane one below the ground.
    CShadowVolumeBuilder::MakePlanarShadowMatrix(CPlane3d(0, 0, 1, 1), CVector3d(0, 0, -1), false, m);
    // Plane (0, 0, 1, 1) is z + 1 = 0, so (5, 6, 7) drops 8 along the vertical and lands at z =
    // -1.
    ExpectSamePoint(Apply(m, CPoint3d(5, 6, 7)), CPoint3d(5, 6, -1));
}

// Three cases: a segment crossing the ground, one lying just above it, and one wholly above.
TEST(ClipSegmentAbovePlane, KeepsOnlyWhatLiesAboveTheGround)
{
    const CPlane3d ground(0, 0, 1, 0);
    CPoint3d a(0, 0, -1);
    CPoint3d b(2, 0, 1);
    // a is 1 below and b 1 above, so the crossing is halfway along, at (1, 0, 0). The lower end is
    // moved there and the upper end is kept.
    EXPECT_TRUE(CShadowVolumeBuilder::ClipSegmentAbovePlane(a, b, ground));
    ExpectSamePoint(a, CPoint3d(1, 0, 0));
    ExpectSamePoint(b, CPoint3d(2, 0, 1));

    CPoint3d c(0, 0, 0.0005);
    CPoint3d d(1, 0, 0.0005);
    // Both ends are only 0.0005 above the ground, yet the segment is rejected. Points this close
    // count as on the ground.
    EXPECT_FALSE(CShadowVolumeBuilder::ClipSegmentAbovePlane(c, d, ground));

    CPoint3d e(0, 0, 3);
    CPoint3d f(1, 0, 4);
    // A segment wholly above the plane is accepted, and its ends are left as they were.
    EXPECT_TRUE(CShadowVolumeBuilder::ClipSegmentAbovePlane(e, f, ground));
    ExpectSamePoint(e, CPoint3d(0, 0, 3));
}

// The plane is z = -1 and the sweep is straight down.
TEST(ShadowQuad, AnEdgeSweptDownGivesAQuadAndAnEndOnThePlaneATriangle)
{
    const CPlane3d plane(0, 0, 1, 1);  // z = -1
    const CUnitVector3d down(0, 0, -1);
    CShadowQuad quad;
    // The points come in the order start, start swept onto the plane, end swept onto the plane,
    // end. The edge at z = 2 drops 3 to z = -1.
    ASSERT_TRUE(CShadowVolumeBuilder::MakeShadowQuad(CPoint3d(0, 0, 2), CPoint3d(1, 0, 2), down, plane, quad));
    ASSERT_EQ(quad.GetCount(), 4);
    ExpectSamePoint(quad.GetPoint(0), CPoint3d(0, 0, 2));
    ExpectSamePoint(quad.GetPoint(1), CPoint3d(0, 0, -1));
    ExpectSamePoint(quad.GetPoint(2), CPoint3d(1, 0, -1));
    ExpectSamePoint(quad.GetPoint(3), CPoint3d(1, 0, 2));

    CShadowQuad triangle;
    ASSERT_TRUE(
        CShadowVolumeBuilder::MakeShadowQuad(CPoint3d(0, 0, 2), CPoint3d(1, 0, -1), down, plane, triangle));
    EXPECT_EQ(triangle.GetCount(), 3);

    CShadowQuad untouched;
    // A sweep along x runs parallel to the plane and never meets it: the call fails and leaves the
    // quad empty.
    EXPECT_FALSE(CShadowVolumeBuilder::MakeShadowQuad(CPoint3d(0, 0, 2), CPoint3d(1, 0, 2), CUnitVector3d(1, 0, 0),
                                                      plane, untouched));
    EXPECT_EQ(untouched.GetCount(), 0);
}

// The light points straight down.
TEST(ShadowSidePlane, AnEdgeAlongTheLightHasNoSidePlane)
{
    CShadowVolumeBuilder builder;
    builder.lightDirection = CUnitVector3d(0, 0, -1);
    builder.eyeRay.origin = CPoint3d(10, -10, 10);
    CPlane3d plane;
    CVector3d view;
    // The edge leans only 0.0005 in y over 3 in z, so it runs almost along the light. The plane
    // through the edge and the light is undefined within tolerance, and the call fails.
    EXPECT_FALSE(
        CShadowVolumeBuilder::ComputeShadowSidePlane(CPoint3d(0, 0, 0), CPoint3d(0, 0.0005, 3), builder, plane, view));
}

// The eye is set by eyeRay; the loop checks perspective and parallel views and both edge
// directions.
TEST(ShadowSidePlane, TheEyeEndsOnTheNegativeSideInBothProjections)
{
    CShadowVolumeBuilder builder;
    builder.lightDirection = CUnitVector3d(0, 0, -1);
    builder.eyeRay = orbisk::geometry::CRay3d(CPoint3d(0, -10, 5), CUnitVector3d(0, 1, -0.5));
    for (bool perspective : {true, false}) {
        builder.perspective = perspective;
        // Both orders of the same edge are tried, so the side the eye falls on depends on the
        // normal the call chooses, not on the order of the edge's ends.
        for (const auto& [a, b] : {std::pair{CPoint3d(0, 0, 2), CPoint3d(1, 0, 2)},
                                   std::pair{CPoint3d(1, 0, 2), CPoint3d(0, 0, 2)}}) {
            CPlane3d plane;
            CVector3d view;
            ASSERT_TRUE(CShadowVolumeBuilder::ComputeShadowSidePlane(a, b, builder, plane, view));
            EXPECT_NEAR(plane.SignedDistance(a), 0.0, 1e-9);
            // The plane holds the edge and is vertical: its normal is perpendicular to the
            // downward light.
            EXPECT_NEAR(plane.GetNormal().Dot(CVector3d(0, 0, 1)), 0.0, 1e-9);
            if (perspective)
                EXPECT_LT(plane.SignedDistance(builder.eyeRay.origin), 0.0);
            else
                EXPECT_GT(plane.GetNormal().Dot(view), 0.0);
        }
    }
    // An eye in the plane of the edge and the light sees the side edge-on.
    builder.perspective = true;
    // The eye lies in y = 0, the plane that holds the edge along x and the vertical light, so it
    // sees the side edge-on and no plane is given.
    builder.eyeRay.origin = CPoint3d(5, 0, 9);
    CPlane3d plane;
    CVector3d view;
    EXPECT_FALSE(
        CShadowVolumeBuilder::ComputeShadowSidePlane(CPoint3d(0, 0, 2), CPoint3d(1, 0, 2), builder, plane, view));
}

// Transform carries the working fields by the transform it is given; here that is the inverse of
// an instance placement.
TEST(ShadowVolumeBuilder, TransformCarriesTheLightPlanesAndEyeIntoAnInstance)
{
    CShadowVolumeBuilder builder;
    builder.lightDirection = CUnitVector3d(1, 0, -1);
    builder.extrusionPlane = CPlane3d(0, 0, 1, 1);
    builder.eyeRay.origin = CPoint3d(0, 0, 10);
    // Into an instance moved 5 up: the inverse moves everything 5 down.
    orbisk::geometry::CTransform3d down;
    down.SetTranslation(CVector3d(0, 0, -5));
    builder.Transform(down);
    // The extrusion plane z = -1 moved 5 down becomes z = -6, and the eye at z = 10 becomes z = 5.
    EXPECT_NEAR(builder.extrusionPlane.SignedDistance(CPoint3d(0, 0, -6)), 0.0, 1e-9);
    ExpectSamePoint(builder.eyeRay.origin, CPoint3d(0, 0, 5));
    // A translation must leave the light's length at 1.
    EXPECT_NEAR(CVector3d(builder.lightDirection).Length(), 1.0, 1e-12);
    // The world fields stay in model coordinates.
    EXPECT_NEAR(builder.worldExtrusionPlane.d, 0.0, 1e-12);
}

// ----------------------------------------------------------------------------------------------
// Begin: the plane every volume ends on, and the depth-fail choice.

class ShadowBeginTest : public ::testing::Test {
protected:
    // Switches shadows on, for faces included, so that Begin in each test enters volume mode.
    void SetUp() override
    {
        model = new CZephyronModel();
        view.SetModel(model);
        // After Release the fixture keeps only a raw pointer, and uses it while view lives.
        model->Release();
        shadows = model->GetShadowInfo();
        shadows->SetShadowsShown(true);
        shadows->SetOnFaces(true);
    }
    void Look(const CPoint3d& eye, const CPoint3d& target)
    {
        CCamera camera;
        camera.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
        view.SetCamera(camera, 0.0);
    }
    // The eye's side of the ground is passed as eyeAbove. Every test calls End on the builder this
    // returns.
    CShadowVolumeBuilder Begin(bool eyeAbove = true)
    {
        CShadowVolumeBuilder builder;
        builder.Begin(&view, shadows, true, false, eyeAbove);
        return builder;
    }

    // guard is declared first, so it is built before the view and destroyed after it, and restores
    // the switches last.
    SwitchesGuard guard;
    CZphView view;
    CZephyronModel* model = nullptr;
    CShadowInfo* shadows = nullptr;
};

// Three cases: an empty model, a model reaching down to z = -30, and an eye at z = -50.
TEST_F(ShadowBeginTest, VolumesEndOneBelowTheGroundTheModelOrAnEyeUnderTheGround)
{
    Look(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0));
    CShadowVolumeBuilder empty = Begin();
    ASSERT_TRUE(empty.volumeMode);
    // With nothing in the model the plane is z = -1, one below the ground, and it faces up (c >
    // 0).
    EXPECT_NEAR(empty.extrusionPlane.SignedDistance(CPoint3d(0, 0, -1)), 0.0, 1e-9);
    EXPECT_GT(empty.extrusionPlane.c, 0.0);
    empty.End();

    AddSquareFace(*model->GetRoot(), 0, 0, 1);
    AddOutlineFace(*model->GetRoot(), {{0, 0, -30}, {1, 0, -30}, {1, 1, -30}});
    CShadowVolumeBuilder deep = Begin();
    // The lowest point of the model is at z = -30, so both the working and the world plane drop to
    // one below it, z = -31.
    EXPECT_NEAR(deep.extrusionPlane.SignedDistance(CPoint3d(0, 0, -31)), 0.0, 1e-9);
    EXPECT_NEAR(deep.worldExtrusionPlane.SignedDistance(CPoint3d(0, 0, -31)), 0.0, 1e-9);
    deep.End();

    Look(CPoint3d(0, -20, -50), CPoint3d(0, 0, 0));
    CShadowVolumeBuilder under = Begin(false);
    // An eye at z = -50 under the ground pushes the plane to one below the eye, z = -51.
    EXPECT_NEAR(under.extrusionPlane.SignedDistance(CPoint3d(0, 0, -51)), 0.0, 1e-9);
    under.End();
}

TEST_F(ShadowBeginTest, CarmackReverseChoosesDepthFailAndEyeCounting)
{
    AddSquareFace(*model->GetRoot(), 0, 0, 2);
    struct Case {
        int32_t mode;
        bool rayHits;
        bool depthFail;
        bool counting;
    };
    // The cases: WhenInside with a clear ray stays depth-pass without counting. Never with a
    // blocked ray stays depth-pass but counts the volumes around the eye. Always uses depth-fail
    // whatever the ray. WhenInside with a blocked ray uses depth-fail.
    const Case cases[] = {
        {CShadowSwitches::kWhenInside, false, false, false},
        {CShadowSwitches::kNever, true, false, true},
        {CShadowSwitches::kAlways, false, true, false},
        {CShadowSwitches::kWhenInside, true, true, false},
    };
    const CVector3d sun = shadows->GetSunDirection();
    // The sun must stand above the horizon, so that the eye below the square has it overhead.
    ASSERT_GT(sun.z, 0.001);
    for (const Case& c : cases) {
        GetShadowSwitches().carmackReverse = c.mode;
        // An eye below the square looks towards the sun through it; one far off sees past it.
        const CPoint3d eye = c.rayHits ? CPoint3d(0, 0, -0.5) : CPoint3d(500, 500, 10);
        Look(eye, CPoint3d(0, 0, 0.5) + CVector3d(0.1, 0, 0));
        // Clears the process-wide flag before each Begin, so each case starts from the same state.
        CSectionPlaneStack::SetClipPlanesSuppressed(false);
        CShadowVolumeBuilder builder = Begin(eye.z > 0);
        EXPECT_EQ(builder.depthFail, c.depthFail) << c.mode << " " << c.rayHits;
        EXPECT_EQ(builder.countEyeVolumes, c.counting) << c.mode << " " << c.rayHits;
        // Clip planes are suppressed exactly while depth-fail is on, and End lifts the
        // suppression.
        EXPECT_EQ(CSectionPlaneStack::GetClipPlanesSuppressed(), c.depthFail);
        builder.End();
        EXPECT_FALSE(CSectionPlaneStack::GetClipPlanesSuppressed());
    }
}

// ----------------------------------------------------------------------------------------------
// Which faces cast, and what the edges beside them count.

TEST_F(ShadowBeginTest, ShadowClassesFollowTransparencyXRayAndCasting)
{
    Look(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0));
    CFace* face = AddSquareFace(*model->GetRoot(), 0, 0, 1);
    CShadowVolumeBuilder builder = Begin();
    CRenderingOptions& options = *model->GetOptions();
    EXPECT_EQ(face->GetShadowClass(&view, &builder), 2) << "no material: an opaque caster";

    auto* material = new CMaterial();
    material->SetColor(CColor(200, 10, 10, 255));
    model->GetRoot()->GetMaterialManager()->AddMaterial(material);
    face->SetMaterial(material);
    face->SetBackMaterial(material);
    material->SetUseTransparency(true);
    options.SetTransparencyEnabled(true);
    struct Case {
        double transparency;
        bool transparentCanCast;
        int shadowClass;
    };
    // At 0.25 transparency the face casts as 3 only if transparentCanCast is set, else 0. At 0.5
    // it is 0 even when allowed.
    for (const Case& c : {Case{0.25, true, 3}, Case{0.25, false, 0}, Case{0.5, true, 0}}) {
        material->SetTransparency(c.transparency);
        builder.transparentCanCast = c.transparentCanCast;
        EXPECT_EQ(face->GetShadowClass(&view, &builder), c.shadowClass)
            << c.transparency << (c.transparentCanCast ? " may cast" : " may not cast");
    }
    builder.transparentCanCast = true;
    options.SetXRay(true);
    EXPECT_EQ(face->GetShadowClass(&view, &builder), 1) << "X-ray: takes part without volumes";
    options.SetXRay(false);
    options.SetTransparencyEnabled(false);
    material->SetUseTransparency(false);
    // With transparency and X-ray back off, the casting flag alone still removes the face.
    face->SetCastsShadows(false);
    EXPECT_EQ(face->GetShadowClass(&view, &builder), 0);
    builder.End();
}

// Checks that the averaged-normals flag survives storing classes 3 and 0.
TEST_F(ShadowBeginTest, StoringAClassKeepsTheSmoothFaceBitAndClearsTheTerminatorBits)
{
    CFace* face = AddSquareFace(*model->GetRoot(), 0, 0, 1);
    face->SetHasAveragedNormals(true);
    face->StoreShadowClass(3);
    EXPECT_EQ(face->GetStoredShadowClass(), 3);
    EXPECT_TRUE(face->HasAveragedNormals());
    face->StoreShadowClass(0);
    EXPECT_EQ(face->GetStoredShadowClass(), 0);
    EXPECT_TRUE(face->HasAveragedNormals());
}

TEST_F(ShadowBeginTest, EdgesOfALitFaceCountOneEachAndAnEdgeAlongTheLightKeepsItsCount)
{
    Look(CPoint3d(0, -20, 10), CPoint3d(0, 0, 0));
    AddOutlineFace(*model->GetRoot(), {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}});
    CShadowVolumeBuilder builder = Begin();
    // Set after Begin, so the light points straight down whatever the sun is.
    builder.lightDirection = CUnitVector3d(0, 0, -1);
    std::vector<CEdge*> edges;
    for (CDrawingElement* entity : model->GetRoot()->GetEntityList()) {
        if (auto* face = dynamic_cast<CFace*>(entity))
            face->StoreShadowClass(2);
        if (auto* edge = dynamic_cast<CEdge*>(entity))
            edges.push_back(edge);
    }
    ASSERT_EQ(edges.size(), 4u);
    for (CEdge* edge : edges) {
        // Preset to 7, so a result of magnitude 1 shows the count is replaced, not added to. The
        // sign follows the edge's direction and is not checked.
        edge->SetSilhouetteCount(7);
        edge->DrawShadowVolume(&view, &builder);
        EXPECT_EQ(std::abs(edge->GetSilhouetteCount()), 1);
    }
    // A vertical edge runs along the light: it casts nothing and keeps what it had.
    auto* post = new CEdge(new CVertex(CPoint3d(5, 5, 0)), new CVertex(CPoint3d(5, 5, 3)), false);
    model->GetRoot()->AddEntity(post);
    post->SetSilhouetteCount(7);
    post->DrawShadowVolume(&view, &builder);
    // The vertical post runs along the downward light and casts nothing, so its 7 is untouched.
    EXPECT_EQ(post->GetSilhouetteCount(), 7);
    builder.End();
}

// A component large enough to be classed and counted on several threads: every face keeps the
// class and every edge the count that asking one at a time gives, textured faces (whose image is
// read on one thread) included, and the free edges hand over their segments in the entities'
// order.
TEST_F(ShadowBeginTest, ALargeComponentIsClassedAndCountedAsWhenAskedOneAtATime)
{
    // The eye is placed so that the bumpy grid at z = 3 to 5 is in view.
    Look(CPoint3d(-30, -60, 40), CPoint3d(40, 40, 0));
    CComponent& root = *model->GetRoot();
    // Free edges before the grid and after it, so that the first and the last thread find some.
    std::vector<CEdge*> freeEdges;
    // x continues from the count already added, so the two batches start at x = 0..19 and 20..39.
    // The order check on the segments relies on these distinct values.
    auto addFreeEdges = [&] {
        for (int k = 0; k < 20; ++k) {
            const double x = static_cast<double>(freeEdges.size());
            auto* edge =
                new CEdge(new CVertex(CPoint3d(x, -3, 1)), new CVertex(CPoint3d(x + 0.5, -4, 2)), false);
            root.AddEntity(edge);
            freeEdges.push_back(edge);
        }
    };
    addFreeEdges();
    // The height 4 + sin(0.4 i) * cos(0.3 j) stays between 3 and 5, giving many ridges that turn
    // away from the sun.
    const std::vector<CFace*> faces = AddTriangleGrid(
        root, 90, [](int i, int j) { return 4.0 + std::sin(0.4 * i) * std::cos(0.3 * j); }, false);
    addFreeEdges();
    // 4 by 4 pixels at 4 bytes each is 64 bytes, all 255, so the image is opaque white.
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    auto* image = new CDib;
    ASSERT_TRUE(image->CreateFromPixels(4, 4, 32, white.data(), 1.0));
    auto* texture = new CTexture;
    texture->SetImage(image);
    auto* textured = new CMaterial;
    textured->SetTexture(texture);
    textured->SetType(CMaterial::kTextured);
    root.GetMaterialManager()->AddMaterial(textured);
    // Starts at 0, so faces[0] is textured, which the check that an opaque texture casts depends
    // on.
    for (size_t i = 0; i < faces.size(); i += 7) {
        faces[i]->SetMaterial(textured);
        faces[i]->SetBackMaterial(textured);
    }

    shadows->SetFromEdges(true);
    GetShadowSwitches().singlePassVolumes = true;
    // Nothing selected: the faces draw no sides, which would spend the counts.
    GetShadowSwitches().drawVolumesSelectedFaces = true;
    CShadowVolumeBuilder builder = Begin();
    ASSERT_TRUE(builder.volumeMode);
    std::vector<CShadowVolumeBuilder::Segment> segments;
    // segments is a local that must outlive the draw that fills it.
    builder.forEveryEye = true;
    builder.freeEdgeSegments = &segments;
    root.DrawShadowVolume(&view, &builder);

    size_t faceCount = 0;
    std::vector<CEdge*> edges;
    for (CDrawingElement* entity : root.GetEntityList()) {
        if (auto* face = dynamic_cast<CFace*>(entity)) {
            // Compares the class stored during the draw with a fresh query for the same face.
            ASSERT_EQ(face->GetStoredShadowClass(), face->GetShadowClass(&view, &builder))
                << "face " << faceCount;
            ++faceCount;
        } else if (auto* edge = dynamic_cast<CEdge*>(entity)) {
            edges.push_back(edge);
        }
    }
    ASSERT_EQ(faceCount, faces.size());
    EXPECT_EQ(faces[0]->GetStoredShadowClass(), 2) << "an opaque texture casts";
    int silhouettes = 0;
    for (size_t k = 0; k < edges.size(); ++k) {
        // Read before CountSilhouette recomputes the count, so a mismatch shows the draw's count
        // differs from the one-at-a-time count.
        const int16_t counted = edges[k]->GetSilhouetteCount();
        edges[k]->CountSilhouette(builder);
        ASSERT_EQ(counted, edges[k]->GetSilhouetteCount()) << "edge " << k;
        silhouettes += counted != 0 ? 1 : 0;
    }
    // Guards against passing because no edge counted anything.
    EXPECT_GT(silhouettes, 100) << "the bumps turn from the light along many edges";
    ASSERT_EQ(segments.size(), freeEdges.size());
    for (size_t k = 0; k < freeEdges.size(); ++k)
        EXPECT_EQ(segments[k].first.x, freeEdges[k]->GetStart()->GetPosition().x) << "segment " << k;
    builder.End();
}

// A face-me component whose shadows face the sun, its axes placed off the definition's origin,
// and one instance of it moved along x. The sun shines across its y axis, so its shadow turns.
class FaceMeShadowTest : public ShadowBeginTest {
protected:
    void SetUp() override
    {
        ShadowBeginTest::SetUp();
        Look(CPoint3d(0, -30, 10), CPoint3d(0, 0, 0));
        definition = new CComponentDefinition;
        model->GetRoot()->GetDefinitionList()->Add(definition);
        // The definition's behavior is read from the flags 3; the description above the fixture
        // calls it face-me.
        ReadBehaviorFlags(*definition->GetBehavior(), 3);
        AddSquareFace(*definition, 0, 0, 1);
        CTransform3d axes;
        // The axes sit at (4, 0, 0) in the definition, off its origin.
        axes.SetTranslation(CVector3d(4, 0, 0));
        definition->SetAxesPlacement(axes);
        instance = new CComponentInstance;
        definition->AddInstance(instance);
        model->GetRoot()->AddEntity(instance);
        CTransform3d placed;
        placed.SetTranslation(CVector3d(10, 0, 0));
        instance->SetTransform(placed);
        // Normalised from (1, 1, -1), so the light crosses the y axis at 45 degrees seen from
        // above.
        builder.lightDirection = CUnitVector3d(CVector3d(1, 1, -1));
    }
    // Leaves no instance on the model's active path once a test ends.
    void TearDown() override { model->GetActivePath().Clear(); }

    // p is taken by value and transformed in place, so the caller's point is unchanged.
    static CPoint3d Placed(const CTransform3d& t, CPoint3d p)
    {
        t.TransformPoint(p);
        return p;
    }
    // The angle from the turned y axis to the light, about the turned z axis.
    static double AngleToLight(const CTransform3d& t, const CVector3d& light)
    {
        const double a = CVector3d(t.GetZAxis()).AngleAbout(t.GetYAxis(), light);
        // Folds a turn of a and one of 2π - a to the same value, so 6.28 radians reads as about 0.
        return std::min(a, 2 * std::numbers::pi - a);
    }

    CComponentDefinition* definition = nullptr;
    CComponentInstance* instance = nullptr;
    CShadowVolumeBuilder builder;
};

TEST_F(FaceMeShadowTest, WhileItsDefinitionIsEditedTheShadowTurnsAboutTheComponentsAxes)
{
    model->GetActivePath().PushBack(instance);
    const CTransform3d drawn = instance->GetDrawTransform(&view);
    const CTransform3d turned = instance->GetShadowTransform(&view, builder);
    const CPoint3d axesOrigin(4, 0, 0);
    // Being edited, it turns about its axes, so the axes' point (4, 0, 0) stays where the draw
    // transform puts it.
    ExpectSamePoint(Placed(turned, axesOrigin), Placed(drawn, axesOrigin));
    // The definition's origin lies 4 from the pivot, so a real turn moves it by more than 1.
    EXPECT_GT((Placed(turned, CPoint3d()) - Placed(drawn, CPoint3d())).Length(), 1.0);
    // After the turn, the y axis lines up with the light about the z axis.
    EXPECT_NEAR(AngleToLight(turned, CVector3d(builder.lightDirection)), 0.0, 1e-9);

    // Not being edited, it turns about the definition's origin.
    model->GetActivePath().Clear();
    const CTransform3d free = instance->GetShadowTransform(&view, builder);
    // Not being edited, the pivot is the definition's origin, so that point lands where the draw
    // transform puts it.
    ExpectSamePoint(Placed(free, CPoint3d()), Placed(instance->GetDrawTransform(&view), CPoint3d()));
}

TEST_F(FaceMeShadowTest, AnEditedInstanceWhoseYAxisPointsAtTheLightKeepsItsDrawTransform)
{
    model->GetActivePath().PushBack(instance);
    // The light (0, 1, -1) seen from above runs along +y, the instance's own y axis, so no turn is
    // needed.
    builder.lightDirection = CUnitVector3d(CVector3d(0, 1, -1));
    const CTransform3d drawn = instance->GetDrawTransform(&view);
    const CTransform3d kept = instance->GetShadowTransform(&view, builder);
    for (const CPoint3d& p : {CPoint3d(), CPoint3d(4, 0, 0), CPoint3d(1, 2, 3)})
        ExpectSamePoint(Placed(kept, p), Placed(drawn, p));
}
