// Sun shadows drawn in whole frames into an offscreen context with a stencil buffer, read back:
// a slab held above a ground face with the sun overhead darkens the ground under it to the
// ambient colour and leaves the ground around it lit, counting volumes either way round
// (depth-pass and depth-fail), on the immediate road and through the draw stages. The volumes
// and the ground shadows are compiled once and kept while nothing changes.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/UndoManager.h"
#include "database/UndoOperation.h"
#include "database/VersionMap.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowGeometryArrays.h"
#include "settings/ShadowInfo.h"
#include "tests/support/BehaviorRecord.h"
#include "tests/support/FaceBuilding.h"
#include "tests/view/ShadowFrameFixture.h"
#include "topology/SectionPlane.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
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

        SetTropicSunAt(12);
        LookFrom(CPoint3d(0, -30, 8), CPoint3d(0, 0, 0));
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

    // Shadows on the ground backdrop, (64, 148, 64), alone, which receives them instead of the
    // ground face, on the immediate road.
    void ShowGroundShadowsOnly()
    {
        SetSceneGraphEnabled(false);
        CRenderingOptions& options = *model->GetOptions();
        options.SetDrawGround(true);
        options.SetGroundColor(CColor(64, 148, 64, 255));
        options.SetGroundTransparency(0);
        groundFace->SetHidden(true);
        shadows->SetOnFaces(false);
        shadows->SetOnGround(true);
    }

    // Frames over a section plane far under the ground, which cuts nothing: with shadows the
    // plane does not cut (a face the ground does not cut is drawn as it stands), with shadows it
    // cuts (every face's shadow is its polygon clipped to the ground and the plane), and without
    // ground shadows. The kept ground shadows do not follow the switch: each frame records its own.
    struct GroundFrames {
        std::vector<GLubyte> uncut;
        std::vector<GLubyte> clipped;
        std::vector<GLubyte> unshadowed;
    };
    GroundFrames FramesOverAFarSectionPlane()
    {
        CComponent& root = *model->GetRoot();
        auto* section = new CSectionPlane;
        section->SetPlane(CPlane3d(0, 0, 1, 50));
        root.AddEntity(section);
        root.SetActiveSectionPlane(section);
        model->GetOptions()->SetSectionDisplay(CRenderingOptions::kSectionCutsShown);
        auto frame = [&] {
            shadows->DeleteGroundShadowList();
            Frame();
            std::vector<GLubyte> pixels(static_cast<size_t>(width) * height * 4);
            ReadTightlyPackedPixels(0, 0, width, height, GL_RGBA, pixels.data());
            return pixels;
        };
        GroundFrames frames;
        GetShadowSwitches().useClipPlanes = false;
        frames.uncut = frame();
        GetShadowSwitches().useClipPlanes = true;
        frames.clipped = frame();
        shadows->SetOnGround(false);
        frames.unshadowed = frame();
        shadows->SetOnGround(true);
        return frames;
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
    ShowGroundShadowsOnly();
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
    const int first = view.GetFrameState().shadowListBuilds;
    EXPECT_EQ(first, 2);
    // A new camera keeps the lists.
    LookFrom(CPoint3d(3, -28, 9), CPoint3d(0, 0, 0));
    Frame();
    Frame();
    EXPECT_EQ(view.GetFrameState().shadowListBuilds, first);
    ExpectShadowUnderTheSlabOnly();
    // Another hour moves the sun: both lists are compiled again.
    const int before = view.GetFrameState().shadowListBuilds;
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 13, 0, 0));
    Frame();
    EXPECT_EQ(view.GetFrameState().shadowListBuilds, before + 2);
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
    LookFrom(CPoint3d(0, 0, 1), CPoint3d(8, 0, 0));
    for (const ShadowCountingMode& mode :
         {kShadowCountingModes[0], kShadowCountingModes[1], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        const Look sunny = Sample(CPoint3d(6, 0, 0));
        EXPECT_TRUE(PixelNear(sunny.shadowed, sunny.lit, 4)) << sunny.shadowed << " vs " << sunny.lit;
        EXPECT_GT(sunny.lit.g, sunny.ambient.g + 30);
        const Look shaded = Sample(CPoint3d(1.5, 0, 0));
        EXPECT_TRUE(PixelNear(shaded.shadowed, shaded.ambient, 4))
            << shaded.shadowed << " vs " << shaded.ambient;
    }
}

// ----------------------------------------------------------------------------------------------
// The single pass's volumes, kept for every eye.

namespace {

// The end points of the slab's edges, which lie 2 above the ground.
std::set<CVertex*> SlabVertices(CComponent& root)
{
    std::set<CVertex*> vertices;
    for (CDrawingElement* entity : root.GetEntityList()) {
        auto* edge = dynamic_cast<CEdge*>(entity);
        if (!edge)
            continue;
        for (CVertex* v : {edge->GetStart(), edge->GetEnd()})
            if (std::abs(v->GetPosition().z - 2.0) < 1e-9)
                vertices.insert(v);
    }
    return vertices;
}

// What the last frame's volumes left counted in the stencil buffer, where its lit pass drew.
std::vector<GLubyte> ReadStencilCounts(int width, int height)
{
    std::vector<GLubyte> stencil(static_cast<size_t>(width) * height);
    ReadTightlyPackedPixels(0, 0, width, height, GL_STENCIL_INDEX, stencil.data());
    return stencil;
}

size_t CountDifferences(const std::vector<GLubyte>& a, const std::vector<GLubyte>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

// The definition's instances cut openings into the faces they are glued to, as a behaviour
// read from a file says (nothing else sets it).
void MakeCutting(CComponentDefinition& definition)
{
    auto* schemas = new CVersionMap;
    schemas->Set("CEntity", 3);
    schemas->Set("CComponentBehavior", 2);
    SetCurrentVersionMap(schemas);
    uint8_t record[] = {0, 0, 1, 0, 0, 0, 0};
    CMemFile file(record, sizeof record);
    CArchive ar(&file, CArchive::load);
    definition.GetBehavior()->Serialize(ar);
    SetCurrentVersionMap(nullptr);
}

// A roof of 3 x 3 faces of 2 x 2, 2 above the ground over (-3, -3) to (3, 3), sharing their
// edges: the middle face's edges all lie inside the lit roof and owe it no side. Returns the
// middle face.
CFace* AddRoof(CComponent& root)
{
    CVertex* corners[4][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            corners[j][i] = new CVertex(CPoint3d(-3 + 2 * i, -3 + 2 * j, 2));
    CEdge* across[4][3];
    CEdge* up[3][4];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
            root.AddEntity(across[j][i] = new CEdge(corners[j][i], corners[j][i + 1], false));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            root.AddEntity(up[j][i] = new CEdge(corners[j][i], corners[j + 1][i], false));
    CFace* middle = nullptr;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            CEdge* edges[4] = {across[j][i], up[j][i + 1], across[j + 1][i], up[j][i]};
            auto* face = new CFace(4, edges,
                                   CPlane3d(corners[j][i]->GetPosition(), corners[j][i + 1]->GetPosition(),
                                            corners[j + 1][i + 1]->GetPosition()));
            root.AddEntity(face);
            middle = i == 1 && j == 1 ? face : middle;
        }
    return middle;
}

}  // namespace

TEST_F(ShadowFrameTest, AnEyeUnderAFaceInsideARoofCountsThatFacesVolume)
{
    // The eye stands under the roof's middle face and looks out at the ground in the sun: the
    // middle face's volume holds the eye though none of its edges owes it a side.
    slab->SetHidden(true);
    AddRoof(*model->GetRoot());
    LookFrom(CPoint3d(0, 0, 1), CPoint3d(8, 0, 0));
    for (const ShadowCountingMode& mode : {kShadowCountingModes[0], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        const Look sunny = Sample(CPoint3d(6, 0, 0));
        EXPECT_TRUE(PixelNear(sunny.shadowed, sunny.lit, 4)) << sunny.shadowed << " vs " << sunny.lit;
        EXPECT_GT(sunny.lit.g, sunny.ambient.g + 30);
        const Look shaded = Sample(CPoint3d(2, 0, 0));
        EXPECT_TRUE(PixelNear(shaded.shadowed, shaded.ambient, 4))
            << shaded.shadowed << " vs " << shaded.ambient;
    }
}

TEST_F(ShadowFrameTest, AWindowGluedIntoAFaceInsideASurfaceLetsTheSunThroughItsOpening)
{
    // A window glued into the roof's middle face cuts a hole of 1 x 1.
    slab->SetHidden(true);
    CComponent& root = *model->GetRoot();
    CFace* middle = AddRoof(root);
    auto* window = new CComponentDefinition;
    root.GetDefinitionList()->Add(window);
    MakeCutting(*window);
    // The window's own pane casts nothing: the sun shines through the hole.
    AddOutlineFace(*window, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})->SetCastsShadows(false);
    auto* glued = new CComponentInstance;
    CTransform3d placement;
    placement.SetTranslation(CVector3d(-0.5, -0.5, 2));
    glued->SetTransform(placement);
    window->AddInstance(glued);
    root.AddEntity(glued);
    root.GetRelationshipMap().AddRelationship(new CRelationship(middle, glued));

    for (const ShadowCountingMode& mode : {kShadowCountingModes[0], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        const Look hole = Sample(CPoint3d(0, 0, 0));
        EXPECT_TRUE(PixelNear(hole.shadowed, hole.lit, 4)) << hole.shadowed << " vs " << hole.lit;
        const Look roof = Sample(CPoint3d(0.8, 0.8, 0));
        EXPECT_TRUE(PixelNear(roof.shadowed, roof.ambient, 4)) << roof.shadowed << " vs " << roof.ambient;
    }
    root.GetRelationshipMap().EraseRelationships(true);
}

TEST_F(ShadowFrameTest, TheSinglePassKeepsItsVolumesWhileTheEyeMovesAndRemakesThemWhenWhatCastsChanges)
{
    const CUtcTime noon = CUtcTime::FromFields(2026, 6, 21, 12, 0, 0);
    for (const ShadowCountingMode& mode : {kShadowCountingModes[0], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        LookFrom(CPoint3d(0, -30, 8), CPoint3d(0, 0, 0));
        const Look under = Sample(kUnderSlab);
        ASSERT_TRUE(PixelNear(under.shadowed, under.ambient, 4)) << under.shadowed << " vs " << under.ambient;
        auto inShadow = [&](const CPoint3d& p) { return PixelNear(Under(p), under.ambient, 4); };
        auto inSun = [&](const CPoint3d& p) { return Under(p).g > under.ambient.g + 30; };
        Frame();
        const int builds = view.GetFrameState().shadowListBuilds;

        // The eye goes round: the volumes stay as they were compiled, and so does the shadow.
        for (const CPoint3d& eye : {CPoint3d(3, -28, 9), CPoint3d(-12, -25, 10), CPoint3d(20, -20, 14)}) {
            LookFrom(eye, CPoint3d(0, 0, 0));
            Frame();
            EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds) << eye.x << ", " << eye.y;
            EXPECT_TRUE(inShadow(kUnderSlab)) << eye.x << ", " << eye.y << ": " << Under(kUnderSlab);
            EXPECT_TRUE(inSun(kInFront)) << eye.x << ", " << eye.y << ": " << Under(kInFront);
        }
        LookFrom(CPoint3d(0, -30, 8), CPoint3d(0, 0, 0));

        // Hidden, the slab casts nothing; shown again, its shadow is back.
        slab->SetHidden(true);
        Frame();
        EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds + 1);
        EXPECT_TRUE(inSun(kUnderSlab)) << Under(kUnderSlab);
        slab->SetHidden(false);
        Frame();
        EXPECT_TRUE(inShadow(kUnderSlab)) << Under(kUnderSlab);

        // Moved 5 along x, it shades the ground it now stands over.
        const std::set<CVertex*> corners = SlabVertices(*model->GetRoot());
        ASSERT_EQ(corners.size(), 4u);
        for (CVertex* v : corners)
            v->SetPosition(v->GetPosition() + CVector3d(5, 0, 0));
        Frame();
        EXPECT_TRUE(inSun(kUnderSlab)) << Under(kUnderSlab);
        EXPECT_TRUE(inShadow(kUnderSlab + CVector3d(5, 0, 0))) << Under(kUnderSlab + CVector3d(5, 0, 0));
        for (CVertex* v : corners)
            v->SetPosition(v->GetPosition() - CVector3d(5, 0, 0));

        // In the afternoon the sun stands in the west and the shadow falls east of the slab.
        shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 16, 0, 0));
        Frame();
        const CVector3d sun = shadows->GetSunDirection();
        const CPoint3d cast(-2.0 * sun.x / sun.z, -2.0 * sun.y / sun.z, 0.0);
        ASSERT_GT(cast.x, 2.0);
        EXPECT_TRUE(inShadow(cast)) << Under(cast);
        EXPECT_TRUE(inSun(CPoint3d(-cast.x, -cast.y, 0.0))) << Under(CPoint3d(-cast.x, -cast.y, 0.0));
        shadows->SetShadowTime(noon);
    }
}

TEST_F(ShadowFrameTest, TheKeptVolumesCountWhatTheWalkCountsForEveryEyeAndChange)
{
    // Besides the slab: a fin of three faces on one edge, a box placed as it is and mirrored, a
    // glass pane that casts through its cap, and a free edge; an afternoon sun, and the root's
    // section plane cutting off the west end.
    CComponent& root = *model->GetRoot();
    {
        const CPoint3d a(3, -5, 1);
        const CPoint3d b(5, -5, 1);
        auto* va = new CVertex(a);
        auto* vb = new CVertex(b);
        auto* shared = new CEdge(va, vb, false);
        root.AddEntity(shared);
        for (const auto& [c, d] : {std::pair{CPoint3d(5, -3, 1), CPoint3d(3, -3, 1)},
                                   std::pair{CPoint3d(5, -5, 2.5), CPoint3d(3, -5, 2.5)},
                                   std::pair{CPoint3d(5, -6.5, 0.3), CPoint3d(3, -6.5, 0.3)}}) {
            auto* vc = new CVertex(c);
            auto* vd = new CVertex(d);
            CEdge* edges[4] = {shared, new CEdge(vb, vc, false), new CEdge(vc, vd, false),
                               new CEdge(vd, va, false)};
            for (int i = 1; i < 4; ++i)
                root.AddEntity(edges[i]);
            root.AddEntity(new CFace(4, edges, CPlane3d(a, b, c)));
        }
    }
    auto* definition = new CComponentDefinition;
    root.GetDefinitionList()->Add(definition);
    AddBoxFaces(*definition, CPoint3d(0, 0, 0.5), CPoint3d(1, 1.5, 2));
    CComponentInstance* placed = nullptr;
    for (const CTransform3d& t :
         {CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), CPoint3d(4, 3, 0)),
          CTransform3d(CVector3d(-1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), CPoint3d(-4, 3, 0))}) {
        auto* instance = new CComponentInstance;
        instance->SetTransform(t);
        definition->AddInstance(instance);
        root.AddEntity(instance);
        placed = placed ? placed : instance;
    }
    // The pane faces down, away from the sun, and its loop runs each of its edges backwards.
    const CPoint3d outline[4] = {{-6, 5, 1.2}, {-6, 7, 1.2}, {-3, 7, 1.2}, {-3, 5, 1.2}};
    CVertex* corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = new CVertex(outline[i]);
    CEdge* backwards[4];
    for (int i = 0; i < 4; ++i) {
        backwards[i] = new CEdge(corners[(i + 1) % 4], corners[i], false);
        root.AddEntity(backwards[i]);
    }
    auto* pane = new CFace(4, backwards, CPlane3d(outline[0], outline[1], outline[2]));
    root.AddEntity(pane);
    auto* glass = new CMaterial();
    glass->SetColor(CColor(120, 160, 220, 255));
    root.GetMaterialManager()->AddMaterial(glass);
    pane->SetMaterial(glass);
    pane->SetBackMaterial(glass);
    glass->SetUseTransparency(true);
    glass->SetTransparency(0.2);
    model->GetOptions()->SetTransparencyEnabled(true);
    root.AddEntity(new CEdge(new CVertex(CPoint3d(-7, -5, 0.5)), new CVertex(CPoint3d(-3, -6, 3)), false));
    auto* section = new CSectionPlane;
    section->SetPlane(CPlane3d(1, 0, 0, 5.5));
    root.AddEntity(section);
    root.SetActiveSectionPlane(section);
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool remakes;
    };
    const Step steps[] = {
        {"first frame", [] {}, true},
        {"eye to the right", [&] { LookFrom(CPoint3d(14, -24, 9), CPoint3d(0, 0, 0)); }, false},
        {"eye to the left, higher", [&] { LookFrom(CPoint3d(-18, -18, 16), CPoint3d(0, 0, 0)); }, false},
        {"eye behind, low", [&] { LookFrom(CPoint3d(6, 26, 3), CPoint3d(0, 0, 0)); }, false},
        {"the slab hidden", [&] { slab->SetHidden(true); }, true},
        {"the sun later", [&] { shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 16, 45, 0)); },
         true},
        {"section cuts hidden",
         [&] { model->GetOptions()->SetSectionDisplay(CRenderingOptions::kSectionPlanesShown); }, true},
        {"free edges cast", [&] { shadows->SetFromEdges(true); }, true},
        {"eye ahead with free edges", [&] { LookFrom(CPoint3d(-2, -30, 7), CPoint3d(0, 0, 0)); }, false},
        {"the box moved",
         [&] {
             placed->SetTransform(
                 CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), CPoint3d(5, 1, 0)));
         },
         true},
    };
    const CTransform3d first = placed->GetTransform();
    const int32_t display = model->GetOptions()->GetSectionDisplay();
    for (const ShadowCountingMode& mode : {kShadowCountingModes[0], kShadowCountingModes[4]}) {
        SCOPED_TRACE(mode.name);
        Use(mode);
        LookFrom(CPoint3d(0, -30, 8), CPoint3d(0, 0, 0));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int builds = view.GetFrameState().shadowListBuilds;
            step.change();
            Frame();
            EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds + (step.remakes ? 1 : 0));
            const std::vector<GLubyte> kept = ReadStencilCounts(width, height);
            // Without display lists the volumes are walked afresh, every side choosing its count.
            view.SetUsesDisplayLists(false);
            Frame();
            const std::vector<GLubyte> walked = ReadStencilCounts(width, height);
            view.SetUsesDisplayLists(true);
            EXPECT_EQ(CountDifferences(kept, walked), 0u);
            // Lit and shaded pixels both.
            EXPECT_GT(std::count(kept.begin(), kept.end(), GLubyte{127}), 0);
            EXPECT_GT(std::count_if(kept.begin(), kept.end(), [](GLubyte v) { return v != 127; }), width);
        }
        // Put back for the next road.
        slab->SetHidden(false);
        shadows->SetFromEdges(false);
        model->GetOptions()->SetSectionDisplay(display);
        shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0));
        placed->SetTransform(first);
    }
}

namespace {

// What casts ground shadows in every way the walk draws them: a triangle, a tilted quad, a
// pentagon, a quad the ground cuts, one with an edge on the ground, one under the ground up to an
// edge on it, a concave face with a hole, a free edge, a quad in a component placed twice above
// the ground and once cut by it, and a component holding a placement of that one, itself placed
// twice, once turned.
void AddGroundShadowCasters(CComponent& root)
{
    AddOutlineFace(root, {{-7, -6, 1}, {-5, -6, 1.5}, {-6, -4, 2}});
    AddOutlineFace(root, {{-3, -6, 1}, {0, -6, 1}, {0, -4, 2.5}, {-3, -4, 2.5}});
    AddOutlineFace(root, {{2, -6, 1}, {4, -6, 1}, {5, -4.5, 1}, {3, -3, 1}, {1, -4.5, 1}});
    AddOutlineFace(root, {{-7, 3, -1}, {-4, 3, -1}, {-4, 5, 2}, {-7, 5, 2}});
    AddOutlineFace(root, {{-2, 3, 0}, {1, 3, 0}, {1, 5, 2}, {-2, 5, 2}});
    AddOutlineFace(root, {{-2, 6, -2}, {1, 6, 0}, {1, 8, 0}, {-2, 8, -2}});
    CFace* concave = AddOutlineFace(root, {{3, 2, 3}, {8, 2, 3}, {8, 4, 3}, {5, 4, 3}, {5, 7, 3}, {3, 7, 3}});
    CFace* cutOut = AddOutlineFace(root, {{3.5, 2.5, 3}, {3.5, 3.5, 3}, {4.5, 3.5, 3}, {4.5, 2.5, 3}});
    ASSERT_TRUE(concave->AddLoop(cutOut->GetOuterLoop()));
    cutOut->SetHidden(true);
    root.AddEntity(new CEdge(new CVertex(CPoint3d(-7, 0, 0.5)), new CVertex(CPoint3d(-3, 1, 3)), false));
    auto place = [&root](CComponentDefinition& definition, CComponent& in, const CTransform3d& t) {
        auto* instance = new CComponentInstance;
        instance->SetTransform(t);
        definition.AddInstance(instance);
        in.AddEntity(instance);
    };
    auto* definition = new CComponentDefinition;
    root.GetDefinitionList()->Add(definition);
    AddOutlineFace(*definition, {{0, 0, 1}, {1.5, 0, 1.2}, {1.5, 1, 1.6}, {0, 1, 1.4}});
    for (const CPoint3d& at : {CPoint3d(-9, -9, 0), CPoint3d(7, -9, 0.5), CPoint3d(0, -11, -1.3)})
        place(*definition, root,
              CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), at));
    auto* holder = new CComponentDefinition;
    root.GetDefinitionList()->Add(holder);
    AddOutlineFace(*holder, {{0, 0, 2}, {1, 0, 2}, {0.5, 1, 2.5}});
    place(*definition, *holder,
          CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), {1, 1, 0}));
    place(*holder, root,
          CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), {-9, 8, 0}));
    place(*holder, root,
          CTransform3d(CVector3d(0, 1, 0), CVector3d(-1, 0, 0), CVector3d(0, 0, 1), {9, 9, 0.5}));
}

}  // namespace

TEST_F(ShadowFrameTest, GroundShadowsAreThoseOfTheClippedPolygonsWhenASectionPlaneCutsNothing)
{
    // While section planes cut shadows every face's ground shadow is its polygon clipped to the
    // ground and to the planes; while they do not, a face the ground does not cut is drawn as it
    // stands. A plane far under the ground cuts nothing, so both must colour the same pixels.
    ShowGroundShadowsOnly();
    shadows->SetFromEdges(true);
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0));
    CComponent& root = *model->GetRoot();
    AddGroundShadowCasters(root);
    LookFrom(CPoint3d(0, -24, 20), CPoint3d(0, 0, 0));
    const GroundFrames frames = FramesOverAFarSectionPlane();
    EXPECT_EQ(CountDifferences(frames.uncut, frames.clipped), 0u);
    // And there are shadows to compare: every caster darkens a patch of the ground.
    EXPECT_GT(CountDifferences(frames.uncut, frames.unshadowed), 4u * 9 * 40);
}

TEST_F(ShadowFrameTest, ALargeSurfaceCastsTheGroundShadowItsClippedPolygonsCast)
{
    // A surface among enough entities for the ground pass to find its faces' corners on several
    // threads casts the shadow that a section plane cutting nothing gives when it cuts shadows,
    // which sends every face through its clipped polygon on one thread.
    ShowGroundShadowsOnly();
    slab->SetHidden(true);
    CComponent& root = *model->GetRoot();
    // Lines far from the view, before the surface and after it, put a thread's first entity
    // within the surface.
    auto addFarLines = [&root] {
        for (int k = 0; k < 8000; ++k)
            root.AddEntity(new CEdge(new CVertex(CPoint3d(500 + k, 500, 1)),
                                     new CVertex(CPoint3d(501 + k, 501, 2)), false));
    };
    addFarLines();
    // High up, so that the afternoon sun throws its shadow clear of it.
    AddTriangleGrid(
        root, 24, [](int i, int j) { return 20 + 0.6 * std::sin(0.7 * i) * std::cos(0.5 * j); }, false);
    addFarLines();
    SetTropicSunAt(15);
    LookFrom(CPoint3d(32, 0, 60), CPoint3d(32, 12, 0));
    const GroundFrames frames = FramesOverAFarSectionPlane();
    EXPECT_EQ(CountDifferences(frames.uncut, frames.clipped), 0u);
    EXPECT_GT(CountDifferences(frames.uncut, frames.unshadowed), 4u * 2000)
        << "the surface shades much of the ground";
}

// ----------------------------------------------------------------------------------------------
// The ground shadows, kept as arrays.

namespace {

std::vector<GLubyte> ReadColours(int width, int height)
{
    std::vector<GLubyte> pixels(static_cast<size_t>(width) * height * 4);
    ReadTightlyPackedPixels(0, 0, width, height, GL_RGBA, pixels.data());
    return pixels;
}

}  // namespace

TEST_F(ShadowFrameTest, GroundShadowsDrawnFromTheKeptArraysAreThePixelsTheWalkDraws)
{
    ShowGroundShadowsOnly();
    shadows->SetFromEdges(true);
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0));
    AddGroundShadowCasters(*model->GetRoot());
    LookFrom(CPoint3d(0, -24, 20), CPoint3d(0, 0, 0));
    for (const bool sceneGraph : {false, true}) {
        SCOPED_TRACE(sceneGraph ? "draw stages" : "immediate");
        SetSceneGraphEnabled(sceneGraph);
        // The road's first frame makes its scene.
        Frame();
        shadows->DeleteGroundShadowList();
        const int builds = view.GetFrameState().shadowListBuilds;
        Frame();
        const std::vector<GLubyte> recorded = ReadColours(width, height);
        const CShadowGeometryArrays* arrays = shadows->GetGroundShadowList();
        ASSERT_NE(arrays, nullptr);
        EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds + 1);
        EXPECT_TRUE(arrays->IsBuffered());
        // Each placement records its corners in its own coordinates, and the ground, under all of
        // them, cuts none: the quad's second placement in the root, the holders' placements of
        // it and the turned holder with its own repeat the first ones and keep no vertices.
        EXPECT_EQ(arrays->GetRepeatedPlacements(), 4);
        Frame();
        EXPECT_EQ(shadows->GetGroundShadowList(), arrays);
        const std::vector<GLubyte> replayed = ReadColours(width, height);
        // Without display lists nothing is kept and the walk draws straight to GL.
        view.SetUsesDisplayLists(false);
        Frame();
        EXPECT_EQ(shadows->GetGroundShadowList(), nullptr);
        const std::vector<GLubyte> walked = ReadColours(width, height);
        view.SetUsesDisplayLists(true);
        EXPECT_EQ(CountDifferences(recorded, walked), 0u);
        EXPECT_EQ(CountDifferences(replayed, walked), 0u);
        shadows->SetOnGround(false);
        Frame();
        EXPECT_GT(CountDifferences(ReadColours(width, height), walked), 4u * 9 * 40);
        shadows->SetOnGround(true);
    }
}

TEST_F(ShadowFrameTest, WhatTheKeptGroundShadowsCannotFollowDropsThem)
{
    ShowGroundShadowsOnly();
    shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0));
    CComponent& root = *model->GetRoot();
    AddGroundShadowCasters(root);
    LookFrom(CPoint3d(0, -24, 20), CPoint3d(0, 0, 0));
    auto* faceMe = new CComponentDefinition;
    root.GetDefinitionList()->Add(faceMe);
    AddOutlineFace(*faceMe, {{0, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}});
    auto* turning = new CComponentInstance;
    turning->SetTransform(
        CTransform3d(CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1), {6, -8, 0}));
    faceMe->AddInstance(turning);
    root.AddEntity(turning);
    CUndoManager& undo = *model->GetUndoManager();
    CShadowInfo sceneShadows(*shadows);
    sceneShadows.SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 10, 0, 0));

    // kept: the next frame draws the arrays it had; remade: they were dropped at once and the
    // next frame records new ones; walked: frames walk the model and keep nothing until the
    // change is put back.
    enum class After { kKept, kRemade, kWalked };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<void()> putBack;
        After after;
    };
    const Step steps[] = {
        {"the eye moves", [&] { LookFrom(CPoint3d(4, -22, 18), CPoint3d(0, 0, 0)); },
         [&] { LookFrom(CPoint3d(0, -24, 20), CPoint3d(0, 0, 0)); }, After::kKept},
        {"the sun moves", [&] { shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 16, 30, 0)); },
         [&] { shadows->SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 15, 30, 0)); }, After::kRemade},
        {"free edges cast", [&] { shadows->SetFromEdges(true); }, [&] { shadows->SetFromEdges(false); },
         After::kRemade},
        {"the model takes a scene's shadows", [&] { model->SetShadowInfo(sceneShadows); }, [] {},
         After::kRemade},
        {"the model lets its GL resources go", [&] { model->ReleaseGLResources(); }, [] {}, After::kRemade},
        {"an operation is open",
         [&] {
             undo.StartOperation(0, L"Open", false, false);
             slab->SetHidden(true);
         },
         [&] { undo.CommitOperation(0, 0, true); }, After::kWalked},
        {"the last operation is of type 92",
         [&] {
             undo.StartOperation(92, L"Untrusted", false, false);
             slab->SetHidden(false);
             undo.CommitOperation(0, 0, true);
             ASSERT_EQ(undo.GetLastOperation()->GetTypeCode(), 92);
         },
         [&] {
             undo.StartOperation(0, L"Trusted", false, false);
             slab->SetHidden(true);
             slab->SetHidden(false);
             undo.CommitOperation(0, 0, true);
         },
         After::kWalked},
        {"a placed definition faces the camera", [&] { ReadBehaviorFlags(*faceMe->GetBehavior(), 1); },
         [&] { ReadBehaviorFlags(*faceMe->GetBehavior(), 0); }, After::kWalked},
    };
    Frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_NE(shadows->GetGroundShadowList(), nullptr);
        const CShadowGeometryArrays* before = shadows->GetGroundShadowList();
        const int builds = view.GetFrameState().shadowListBuilds;
        step.change();
        if (step.after == After::kRemade) {
            EXPECT_EQ(shadows->GetGroundShadowList(), nullptr);
        }
        Frame();
        const std::vector<GLubyte> drawn = ReadColours(width, height);
        switch (step.after) {
            case After::kKept:
                EXPECT_EQ(shadows->GetGroundShadowList(), before);
                EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds);
                break;
            case After::kRemade:
                EXPECT_NE(shadows->GetGroundShadowList(), nullptr);
                EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds + 1);
                break;
            case After::kWalked:
                EXPECT_EQ(shadows->GetGroundShadowList(), nullptr);
                EXPECT_EQ(view.GetFrameState().shadowListBuilds, builds);
                break;
        }
        // Whatever was drawn is what the walk draws now.
        view.SetUsesDisplayLists(false);
        Frame();
        view.SetUsesDisplayLists(true);
        EXPECT_EQ(CountDifferences(drawn, ReadColours(width, height)), 0u);
        step.putBack();
        Frame();
        EXPECT_NE(shadows->GetGroundShadowList(), nullptr);
    }
}
