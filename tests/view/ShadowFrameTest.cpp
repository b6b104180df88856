// Sun shadows drawn in whole frames into an offscreen context with a stencil buffer, read back:
// a slab held above a ground face with the sun overhead darkens the ground under it to the
// ambient colour and leaves the ground around it lit, counting volumes either way round
// (depth-pass and depth-fail), on the immediate road and through the draw stages. The volumes
// and the ground shadows are compiled once and kept while nothing changes.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "components/Component.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/ZphViewProbe.h"
#include "tests/view/ShadowFrameFixture.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

// Under the slab, seen past its near edge.
const CPoint3d kUnderSlab(0.5, -1.2, 0.0);
// Out in the sun, in front of the shadow and beside it.
const CPoint3d kInFront(0.0, -5.0, 0.0);
const CPoint3d kBeside(5.0, 0.0, 0.0);
// Just in front of the shadow's near edge, where a volume's part under the ground lies behind
// the ground: counted wrongly, it would darken a band here in depth-fail mode.
const CPoint3d kNearEdge(0.0, -2.4, 0.0);

class ShadowFrameTest : public ShadowFrameFixture {
protected:
    ShadowFrameTest() : ShadowFrameFixture(kWidth, kHeight) {}

    void SetUp() override
    {
        ShadowFrameFixture::SetUp();
        CComponent& root = *model->GetRoot();
        groundFace = AddSquareFace(root, 0, 0, 10);
        slab = AddOutlineFace(root, {{-2, -2, 2}, {2, -2, 2}, {2, 2, 2}, {-2, 2, 2}});

        // Noon on the tropic at midsummer: the sun stands overhead.
        shadows->SetLocation(CString(L"Nowhere"), CString(L"Tropic"), 0.0, 23.44);
        shadows->SetTimeZone(0.0);
        shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 12, 0, 0));

        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, -30, 8), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
        view.SetCamera(camera, 0.0);
    }

    // The colour of each point with shadows on, then as the lit and as the ambient pass alone
    // show it.
    struct Look {
        GLPixel shadowed;
        GLPixel lit;
        GLPixel ambient;
    };
    Look Sample(const CPoint3d& point)
    {
        Look look;
        Frame();
        look.shadowed = Under(point);
        shadows->SetOnFaces(false);
        Frame();
        look.lit = Under(point);
        shadows->SetOnFaces(true);
        // Without light from the sun, the lit pass shows what the ambient pass shows.
        const int32_t light = shadows->GetLightIntensity();
        shadows->SetLightIntensity(0);
        Frame();
        look.ambient = Under(point);
        shadows->SetLightIntensity(light);
        return look;
    }

    void ExpectShadowUnderTheSlabOnly()
    {
        const Look under = Sample(kUnderSlab);
        EXPECT_TRUE(PixelNear(under.shadowed, under.ambient, 4)) << under.shadowed << " vs " << under.ambient;
        EXPECT_GT(under.lit.g, under.ambient.g + 30) << under.lit << " vs " << under.ambient;
        for (const CPoint3d& p : {kInFront, kBeside, kNearEdge}) {
            const Look out = Sample(p);
            EXPECT_TRUE(PixelNear(out.shadowed, out.lit, 4))
                << p.x << ", " << p.y << ": " << out.shadowed << " vs " << out.lit;
        }
    }

    CFace* groundFace = nullptr;
    CFace* slab = nullptr;
};


}  // namespace

TEST_F(ShadowFrameTest, TheSunOverheadPutsTheGroundUnderASlabInAmbientLight)
{
    const CVector3d sun = shadows->GetSunDirection();
    ASSERT_GT(sun.z, 0.999) << sun.x << ", " << sun.y << ", " << sun.z;
    for (const ShadowCountingMode& mode : kShadowCountingModes) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        ExpectShadowUnderTheSlabOnly();
    }
}

TEST_F(ShadowFrameTest, ASlabWhoseLoopRunsAgainstItsEdgesCastsTheSameShadow)
{
    // The same slab, its edges made from each corner back to the one before: its loop runs
    // every edge reversed, and every side of its volume must still be drawn.
    slab->SetHidden(true);
    CComponent& root = *model->GetRoot();
    const CPoint3d corners[4] = {{-2, -2, 2}, {2, -2, 2}, {2, 2, 2}, {-2, 2, 2}};
    CVertex* vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = new CVertex(corners[i]);
    CEdge* edges[4];
    for (int i = 0; i < 4; ++i) {
        edges[i] = new CEdge(vertices[(i + 1) % 4], vertices[i], false);
        root.AddEntity(edges[i]);
    }
    root.AddEntity(new CFace(4, edges, CPlane3d(corners[0], corners[1], corners[2])));
    for (const ShadowCountingMode& mode : kShadowCountingModes) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        ExpectShadowUnderTheSlabOnly();
    }
}

TEST_F(ShadowFrameTest, GroundShadowsDarkenTheGroundColourByTheDarkIntensity)
{
    // Dark intensity 20 keeps 0.36 of the ground colour: (64, 148, 64) becomes (23, 53, 23).
    SetSceneGraphEnabled(false);
    CRenderingOptions& options = *model->GetOptions();
    options.SetDrawGround(true);
    options.SetGroundColor(CColor(64, 148, 64, 255));
    options.SetGroundTransparency(0);
    // The ground backdrop receives the shadow instead of the ground face.
    groundFace->SetHidden(true);
    shadows->SetOnFaces(false);
    shadows->SetOnGround(true);
    shadows->SetDarkIntensity(20);
    Frame();
    EXPECT_TRUE(PixelNear(Under(kUnderSlab), GLPixel{23, 53, 23, 255}, 3)) << Under(kUnderSlab);
    // Out of the shadow the ground keeps its colour (paled towards the horizon).
    EXPECT_GT(Under(kInFront).g, 150) << Under(kInFront);
}

TEST_F(ShadowFrameTest, VolumesAndGroundShadowsAreCompiledOnceWhileNothingChanges)
{
    SetSceneGraphEnabled(false);
    GetShadowSwitches().singlePassVolumes = false;
    shadows->SetOnGround(true);
    Frame();
    const int first = ZphViewProbe(view).GetShadowListBuilds();
    EXPECT_EQ(first, 2);
    // A new camera keeps the lists.
    CCamera camera;
    camera.SetEyeTargetUp(CPoint3d(3, -28, 9), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    view.SetCamera(camera, 0.0);
    Frame();
    Frame();
    EXPECT_EQ(ZphViewProbe(view).GetShadowListBuilds(), first);
    ExpectShadowUnderTheSlabOnly();
    // Another hour moves the sun: both lists are compiled again.
    const int before = ZphViewProbe(view).GetShadowListBuilds();
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 13, 0, 0));
    Frame();
    EXPECT_EQ(ZphViewProbe(view).GetShadowListBuilds(), before + 2);
}

TEST_F(ShadowFrameTest, AStencilSnapshotIsNumberedFromTheCounterAndClearsItsRequest)
{
    SetSceneGraphEnabled(false);
    GetShadowSwitches().doStencilSnapshot = true;
    const uint32_t counter = GetShadowSwitches().snapshotCounter;
    Frame();
    EXPECT_FALSE(GetShadowSwitches().doStencilSnapshot);
    EXPECT_EQ(GetShadowSwitches().snapshotCounter, counter + 1);
}

TEST_F(ShadowFrameTest, AnEyeInsideTwoVolumesSeesTheSunlitGroundAgainstAReferenceTwoBelowTheMiddle)
{
    // A second slab over the first; the eye stands under both and looks out at the ground in
    // the sun. Counting from 127, every ray leaves both volumes on its way out: 125 is lit.
    AddOutlineFace(*model->GetRoot(), {{-2, -2, 3}, {2, -2, 3}, {2, 2, 3}, {-2, 2, 3}});
    CCamera camera;
    camera.SetEyeTargetUp(CPoint3d(0, 0, 1), CPoint3d(8, 0, 0), CVector3d(0, 0, 1));
    view.SetCamera(camera, 0.0);
    for (const ShadowCountingMode& mode : {kShadowCountingModes[0], kShadowCountingModes[1], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        const Look sunny = Sample(CPoint3d(6, 0, 0));
        EXPECT_TRUE(PixelNear(sunny.shadowed, sunny.lit, 4)) << sunny.shadowed << " vs " << sunny.lit;
        EXPECT_GT(sunny.lit.g, sunny.ambient.g + 30);
        const Look shaded = Sample(CPoint3d(1.5, 0, 0));
        EXPECT_TRUE(PixelNear(shaded.shadowed, shaded.ambient, 4)) << shaded.shadowed << " vs " << shaded.ambient;
    }
}
