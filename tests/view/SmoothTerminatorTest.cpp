// The light terminator of smooth surfaces: a coarse cylinder with smooth sides lit from the
// side. Its shadow volume follows the flat faces, so the face beyond the silhouette edge is
// shadowed from that edge on although its smooth normals still catch the light there, and a
// lit face whose smooth normals turn away before the edge stays lit to the edge. With "Fix
// Smooth Edge Popping" the faces at the silhouette find the terminator, the line across them
// where the smooth normals turn from the sun, and the shadow follows it (stencil counts and
// colours read back from whole frames).

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "components/Component.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/view/ShadowFrameFixture.h"
#include "topology/AverageNormalCache.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/ShadowVolumeBuilder.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

// Named, as the test files of a suite are compiled together.
namespace smooth_terminator {

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr double kRadius = 3.0;
constexpr double kHeightOfSides = 6.0;
constexpr int kSides = 8;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Eight side faces between two rings of vertices, the first vertex at the given angle; the
// side edges are smooth, the rims hard. With caps it is a closed solid.
struct Cylinder {
    std::vector<CVertex*> bottom;
    std::vector<CVertex*> top;
    std::vector<CEdge*> sideEdges;
    std::vector<CFace*> sides;
    double firstAngle = 0.0;

    CPoint3d At(double degrees, double z) const
    {
        return CPoint3d(kRadius * std::cos(Radians(degrees)), kRadius * std::sin(Radians(degrees)), z);
    }
    double Angle(int k) const { return firstAngle + 360.0 / kSides * k; }

    // The point a fraction of the way across side k (from vertex k to vertex k + 1), at z.
    CPoint3d Across(int k, double fraction, double z) const
    {
        const CPoint3d a = At(Angle(k), z);
        return a + (At(Angle(k + 1), z) - a) * fraction;
    }
};

CEdge* AddEdge(CComponent& component, CVertex* a, CVertex* b, bool smooth)
{
    auto* edge = new CEdge(a, b, false);
    edge->SetSoftAndSmooth(smooth, smooth);
    component.AddEntity(edge);
    return edge;
}

CFace* AddFace(CComponent& component, std::vector<CEdge*> edges, const std::vector<CVertex*>& corners)
{
    const CPlane3d plane(corners[0]->GetPosition(), corners[1]->GetPosition(), corners[2]->GetPosition());
    auto* face = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
    component.AddEntity(face);
    return face;
}

Cylinder AddCylinder(CComponent& component, double firstAngle, bool caps)
{
    Cylinder c;
    c.firstAngle = firstAngle;
    for (int k = 0; k < kSides; ++k) {
        c.bottom.push_back(new CVertex(c.At(c.Angle(k), 0.0)));
        c.top.push_back(new CVertex(c.At(c.Angle(k), kHeightOfSides)));
    }
    std::vector<CEdge*> bottomRim;
    std::vector<CEdge*> topRim;
    for (int k = 0; k < kSides; ++k) {
        const int next = (k + 1) % kSides;
        c.sideEdges.push_back(AddEdge(component, c.bottom[k], c.top[k], true));
        bottomRim.push_back(AddEdge(component, c.bottom[k], c.bottom[next], false));
        topRim.push_back(AddEdge(component, c.top[k], c.top[next], false));
    }
    for (int k = 0; k < kSides; ++k) {
        const int next = (k + 1) % kSides;
        // Counter-clockwise seen from outside: along the bottom rim, up, back along the top.
        c.sides.push_back(AddFace(component, {bottomRim[k], c.sideEdges[next], topRim[k], c.sideEdges[k]},
                                  {c.bottom[k], c.bottom[next], c.top[next]}));
    }
    if (caps) {
        AddFace(component, topRim, {c.top[0], c.top[1], c.top[2]});
        std::vector<CEdge*> reversedRim(bottomRim.rbegin(), bottomRim.rend());
        AddFace(component, reversedRim, {c.bottom[2], c.bottom[1], c.bottom[0]});
    }
    // As the document does after an operation, so that the next frame smooths the new faces.
    component.GetAverageNormalCache()->Invalidate();
    return c;
}

// Where the smooth normals of side k turn from the light, as a fraction of the way across it:
// the vertex normals are the mean of their two faces, that is the radial direction.
double TerminatorFraction(const Cylinder& c, int k, const CVector3d& light)
{
    const double ds = (c.At(c.Angle(k), 0.0) - CPoint3d()).Dot(light);
    const double de = (c.At(c.Angle(k + 1), 0.0) - CPoint3d()).Dot(light);
    return ds / (ds - de);
}

class SmoothTerminatorTest : public ShadowFrameFixture {
protected:
    SmoothTerminatorTest() : ShadowFrameFixture(kWidth, kHeight) {}

    void SetUp() override
    {
        ShadowFrameFixture::SetUp();
        CRenderingOptions& options = *model->GetOptions();
        options.SetAverageNormals(true);
        options.SetRenderingMode(FaceStyle::kShaded);

        // An equinox morning on the equator: the sun stands low in the east (+x).
        shadows->SetLocation(CString(L"Nowhere"), CString(L"Equator"), 0.0, 0.0);
        shadows->SetTimeZone(0.0);
        shadows->SetShadowTime(CUtcTime::FromFields(2026, 3, 20, 7, 0, 0));
        light = -CVector3d(shadows->GetSunDirection());

        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(4, -30, 6), CPoint3d(0, 0, 3), CVector3d(0, 0, 1));
        view.SetCamera(camera, 0.0);
        SetSceneGraphEnabled(false);
    }

    // Whether the stencil count of the last frame puts the point in shadow.
    bool InShadow(const CPoint3d& point)
    {
        int x = 0;
        int y = 0;
        Window(point, x, y);
        GLubyte value = 0;
        glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        return value != CShadowVolumeBuilder::GetStencilMidValue(8);
    }
    // Whether a pixel within two of the point's has the colour.
    bool ColourNear(const CPoint3d& point, const GLPixel& colour)
    {
        int x = 0;
        int y = 0;
        Window(point, x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (PixelNear(ReadGLPixel(x + dx, y + dy), colour, 8))
                    return true;
        return false;
    }

    CVector3d light;
};


TEST_F(SmoothTerminatorTest, TheSunStandsLowInTheEast)
{
    EXPECT_LT(light.x, -0.9);
    EXPECT_LT(std::abs(light.y), 0.05);
    EXPECT_LT(light.z, -0.05);
}

// Two cylinders whose side 4 is the face at the front silhouette. Starting at -295 degrees,
// side 4 runs from -115 to -70: it faces away from the eastern sun (its middle is at -92.5),
// while its vertex at -70 still faces it; the silhouette edge is the one at vertex 5. Starting
// at -282.5, side 4 runs from -102.5 to -57.5 and is lit (middle -80), while its vertex at
// -102.5 faces away already; the silhouette edge is the one at vertex 4.
constexpr double kTurnedAway = -295.0;
constexpr double kLit = -282.5;

TEST_F(SmoothTerminatorTest, TheTerminatorLiesWhereTheSmoothNormalsTurnFromTheSun)
{
    struct Case {
        double firstAngle;
        int expected;
    };
    for (const Case& c : {Case{kTurnedAway, CShadowVolumeBuilder::kTerminatorCrosses},
                          Case{kLit, CShadowVolumeBuilder::kTerminatorCrosses}}) {
        SCOPED_TRACE(c.firstAngle);
        CComponent& root = *model->GetRoot();
        root.EraseContents();
        const Cylinder cylinder = AddCylinder(root, c.firstAngle, true);
        CAverageNormalCache* cache = root.GetAverageNormalCache();
        cache->Compute(root);
        CFace* face = cylinder.sides[4];
        CPoint3d start;
        CPoint3d end;
        CVector3d dir;
        ASSERT_EQ(CShadowVolumeBuilder::ComputeTerminatorSegment(face, face->GetPlane(), light, cache, start, end,
                                                                 dir),
                  c.expected);
        const double f = TerminatorFraction(cylinder, 4, light);
        ASSERT_GT(f, 0.0);
        ASSERT_LT(f, 1.0);
        // Up the face from rim to rim, at that fraction.
        for (const CPoint3d& p : {start, end}) {
            const CPoint3d want = cylinder.Across(4, f, p.z < 1.0 ? 0.0 : kHeightOfSides);
            EXPECT_NEAR(p.x, want.x, 1e-9);
            EXPECT_NEAR(p.y, want.y, 1e-9);
        }
        EXPECT_NEAR(std::abs(start.z - end.z), kHeightOfSides, 1e-9);
        // Across the face, towards its vertex whose normal faces away from the sun.
        const CVector3d across = cylinder.At(cylinder.Angle(5), 0.0) - cylinder.At(cylinder.Angle(4), 0.0);
        const bool darkAtEnd = (cylinder.At(cylinder.Angle(5), 0.0) - CPoint3d()).Dot(light) > 0.0;
        EXPECT_EQ(dir.Dot(across) > 0.0, darkAtEnd);
        EXPECT_NEAR(dir.Dot(face->GetPlane().GetNormal()), 0.0, 1e-9);

        // Far from the silhouette the smooth normals all face the sun, or all turn away.
        CPoint3d unused;
        EXPECT_EQ(CShadowVolumeBuilder::ComputeTerminatorSegment(cylinder.sides[6], cylinder.sides[6]->GetPlane(),
                                                                 light, cache, unused, unused, dir),
                  CShadowVolumeBuilder::kAllNormalsAgainst);
        EXPECT_EQ(CShadowVolumeBuilder::ComputeTerminatorSegment(cylinder.sides[2], cylinder.sides[2]->GetPlane(),
                                                                 light, cache, unused, unused, dir),
                  CShadowVolumeBuilder::kAllNormalsAlong);
    }
}

// The silhouette edge, counted 2 for the pass as the edges count a profile edge seen from the
// front.
TEST_F(SmoothTerminatorTest, TheFacesAtASilhouetteAreClassedByWhichOfThemTheSmoothNormalsBetray)
{
    struct Case {
        double firstAngle;
        bool closedSolid;
        int side4;
    };
    const Case cases[] = {
        {kTurnedAway, true, CShadowVolumeBuilder::kTerminatorInSolid},
        {kTurnedAway, false, CShadowVolumeBuilder::kTerminatorTurnedAway},
        {kLit, false, CShadowVolumeBuilder::kTerminatorLit},
        {kLit, true, CShadowVolumeBuilder::kTerminatorLit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstAngle);
        SCOPED_TRACE(c.closedSolid);
        CComponent& root = *model->GetRoot();
        root.EraseContents();
        const Cylinder cylinder = AddCylinder(root, c.firstAngle, true);
        CAverageNormalCache* cache = root.GetAverageNormalCache();
        cache->Compute(root);
        cylinder.sideEdges[c.firstAngle == kTurnedAway ? 5 : 4]->SetSilhouetteCount(2);
        for (CFace* face : cylinder.sides)
            CShadowVolumeBuilder::ClassifyTerminatorFace(face, light, nullptr, cache, c.closedSolid);
        EXPECT_EQ(cylinder.sides[4]->GetTerminatorClass(), c.side4);
        // Its neighbours across the silhouette shade as their volumes shadow them.
        for (int k : {0, 1, 2, 3, 5, 6, 7})
            EXPECT_EQ(cylinder.sides[k]->GetTerminatorClass(), CShadowVolumeBuilder::kNoTerminator) << k;
        // Storing the shadow class of the next pass clears the terminator class.
        cylinder.sides[4]->StoreShadowClass(2);
        EXPECT_EQ(cylinder.sides[4]->GetTerminatorClass(), CShadowVolumeBuilder::kNoTerminator);
    }
}

TEST_F(SmoothTerminatorTest, AClassSpreadsOverCoplanarFacesJoinedBySmoothEdges)
{
    // Two coplanar halves of one side, one above the other, joined by a smooth edge of count
    // 0; a third face beside them on another plane keeps no class.
    CComponent& root = *model->GetRoot();
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(1, 0, 1));
    auto* d = new CVertex(CPoint3d(0, 0, 1));
    auto* e = new CVertex(CPoint3d(1, 0, 2));
    auto* f = new CVertex(CPoint3d(0, 0, 2));
    auto* g = new CVertex(CPoint3d(2, 1, 0));
    auto* h = new CVertex(CPoint3d(2, 1, 1));
    CEdge* middle = AddEdge(root, c, d, true);
    CEdge* right = AddEdge(root, b, c, true);
    CFace* lower = AddFace(root, {AddEdge(root, a, b, false), right, middle, AddEdge(root, d, a, false)}, {a, b, c});
    CFace* upper = AddFace(root, {middle, AddEdge(root, c, e, false), AddEdge(root, e, f, false),
                                  AddEdge(root, f, d, false)},
                           {d, c, e});
    CFace* beside = AddFace(root, {AddEdge(root, b, g, false), AddEdge(root, g, h, true),
                                   AddEdge(root, h, c, false), right},
                            {b, g, h});
    middle->SetSilhouetteCount(0);
    right->SetSilhouetteCount(0);
    CShadowVolumeBuilder::PropagateTerminatorClass(lower, CShadowVolumeBuilder::kTerminatorLit);
    EXPECT_EQ(upper->GetTerminatorClass(), CShadowVolumeBuilder::kTerminatorLit);
    EXPECT_EQ(beside->GetTerminatorClass(), CShadowVolumeBuilder::kNoTerminator);
    // A profile edge between them stops the spread.
    upper->SetTerminatorClass(CShadowVolumeBuilder::kNoTerminator);
    middle->SetSilhouetteCount(2);
    CShadowVolumeBuilder::PropagateTerminatorClass(lower, CShadowVolumeBuilder::kTerminatorLit);
    EXPECT_EQ(upper->GetTerminatorClass(), CShadowVolumeBuilder::kNoTerminator);
}

// Whole frames: with the switch off the shadow's edge on the surface is the silhouette edge;
// with it on, the terminator.
TEST_F(SmoothTerminatorTest, WithTheFixTheShadowOnTheSurfaceFollowsTheTerminator)
{
    struct Case {
        const char* name;
        double firstAngle;
        bool caps;
        // On side 4: between its silhouette edge and the terminator, in shadow without the fix.
        bool betweenShadowedWithout;
    };
    const Case cases[] = {
        {"turned-away face, closed solid", kTurnedAway, true, true},
        {"turned-away face, open tube", kTurnedAway, false, true},
        {"lit face, closed solid", kLit, true, false},
        {"lit face, open tube", kLit, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponent& root = *model->GetRoot();
        root.EraseContents();
        const Cylinder cylinder = AddCylinder(root, c.firstAngle, c.caps);
        const double f = TerminatorFraction(cylinder, 4, light);
        // On side 4, the part between the silhouette edge and the terminator, and the part
        // on the other side of the terminator: the dark part of the turned-away face, the lit
        // part of the lit one.
        const bool turnedAway = c.firstAngle == kTurnedAway;
        const double between = turnedAway ? f + (1.0 - f) * 0.6 : f * 0.4;
        const double past = turnedAway ? f * 0.4 : f + (1.0 - f) * 0.6;
        const CPoint3d betweenPoint = cylinder.Across(4, between, 3.0);
        const CPoint3d pastPoint = cylinder.Across(4, past, 3.0);
        // Well into the lit side and well into the dark side.
        const CPoint3d litPoint = cylinder.Across(5, 0.5, 3.0);
        const CPoint3d darkPoint = cylinder.Across(3, 0.5, 3.0);
        for (const ShadowCountingMode& mode : kShadowCountingModes) {
            SCOPED_TRACE(mode.name);
            Use(mode);
            for (bool fix : {false, true}) {
                SCOPED_TRACE(fix ? "fixed" : "not fixed");
                GetShadowSwitches().fixSmoothEdgePopping = fix;
                Frame();
                EXPECT_EQ(InShadow(betweenPoint), fix ? !c.betweenShadowedWithout : c.betweenShadowedWithout);
                EXPECT_EQ(InShadow(pastPoint), turnedAway);
                EXPECT_FALSE(InShadow(litPoint));
                EXPECT_TRUE(InShadow(darkPoint));
            }
        }
    }
}

TEST_F(SmoothTerminatorTest, TheFaceBeyondTheSilhouetteShowsItsSmoothLightUpToTheTerminator)
{
    const Cylinder cylinder = AddCylinder(*model->GetRoot(), kTurnedAway, true);
    const double f = TerminatorFraction(cylinder, 4, light);
    const CPoint3d point = cylinder.Across(4, f + (1.0 - f) * 0.7, 3.0);
    shadows->SetOnFaces(false);
    Frame();
    const GLPixel lit = Under(point);
    shadows->SetOnFaces(true);
    Frame();
    const GLPixel popped = Under(point);
    GetShadowSwitches().fixSmoothEdgePopping = true;
    Frame();
    const GLPixel fixed = Under(point);
    EXPECT_GT(lit.r, popped.r + 20) << lit << " vs " << popped;
    EXPECT_TRUE(PixelNear(fixed, lit, 4)) << fixed << " vs " << lit;
}

// The volume outlines show the front silhouette edge in magenta (count 2) and, with the fix,
// the terminator the turned-away face found, in black, instead of the volumes.
TEST_F(SmoothTerminatorTest, TheVolumeOutlinesShowTheSilhouetteCountAndTheTerminator)
{
    const Cylinder cylinder = AddCylinder(*model->GetRoot(), kTurnedAway, true);
    const double f = TerminatorFraction(cylinder, 4, light);
    const CPoint3d terminator = cylinder.Across(4, f, 0.7);
    const CPoint3d silhouette = cylinder.At(cylinder.Angle(5), 1.5);
    GetShadowSwitches().drawVolumeOutlines = true;
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix ? "fixed" : "not fixed");
        GetShadowSwitches().fixSmoothEdgePopping = fix;
        Frame();
        EXPECT_TRUE(ColourNear(silhouette, GLPixel{255, 0, 255, 255}));
        EXPECT_EQ(ColourNear(terminator, kBlackPixel), fix);
    }
    // Without outlines the volumes are counted: nothing is drawn over the model.
    GetShadowSwitches().drawVolumeOutlines = false;
    Frame();
    EXPECT_FALSE(ColourNear(silhouette, GLPixel{255, 0, 255, 255}));
    EXPECT_FALSE(ColourNear(terminator, kBlackPixel));
}

}  // namespace smooth_terminator
