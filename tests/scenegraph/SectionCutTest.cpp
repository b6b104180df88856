// Active sections in the scene graph: the cut lines where a section plane meets its component's
// faces (through nested instances, other active sections, hidden and camera-facing geometry), the
// clip planes nested sections stack, the cut drawn in its colour and width on first draw, and a
// cube drawn through the scene with its section in a real offscreen GL context.

#include "scenegraph/SectionCutBuilder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/VersionMap.h"
#include "geometry/Plane3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "scenegraph/Scene.h"
#include "scenegraph/SectionShaders.h"
#include "scenegraph/ShaderFactory.h"
#include "scenegraph/VisualContextHolder.h"
#include "scenegraph/engine/Attrs.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "scenegraph/engine/Nodes.h"
#include "scenegraph/engine/Traversal.h"
#include "scenegraph/ext/ExtNodes.h"
#include "scenegraph/ext/Shading.h"
#include "settings/RenderingOptions.h"
#include "tests/scenegraph/ShaderRecordingTest.h"
#include "tests/support/BehaviorRecord.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/OffscreenGLTest.h"
#include "topology/SectionPlane.h"

namespace {

namespace Attrs = Gap::Attrs;
namespace Ext = Gap::zephyron;
namespace Sg = Gap::Sg;
using Gap::Core::igDynamicCast;
using Gap::Core::igObject;
using Gap::Core::igRef;
using Gap::Math::igVec3f;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using zephyron::graphics::ClipPlaneShader;
using zephyron::graphics::SceneAttributeFactory;
using zephyron::graphics::SectionClipper;
using zephyron::graphics::SectionCutBuilder;
using zephyron::graphics::ShaderContext;
using zephyron::graphics::ShaderFactory;
using zephyron::graphics::TessellatedFace;
using zephyron::graphics::TessellatedVertex;

// The six faces of an axis-aligned cube, each facing out.
void SectionCutAddCube(CComponent& component, const CPoint3d& c, double h)
{
    AddBoxFaces(component, CPoint3d(c.x - h, c.y - h, c.z - h), CPoint3d(c.x + h, c.y + h, c.z + h));
}

CSectionPlane* SectionCutAddActivePlane(CComponent& component, const CPlane3d& plane)
{
    auto* section = new CSectionPlane;
    section->SetPlane(plane);
    component.AddEntity(section);
    component.SetActiveSectionPlane(section);
    return section;
}

CComponentDefinition* SectionCutNewDefinition(CZephyronModel& model)
{
    auto* definition = new CComponentDefinition;
    model.GetRoot()->GetDefinitionList()->Add(definition);
    return definition;
}

CComponentInstance* SectionCutPlace(CComponent& component, CComponentDefinition& definition,
                                    const CTransform3d& transform)
{
    auto* instance = new CComponentInstance;
    definition.AddInstance(instance);
    instance->SetTransform(transform);
    component.AddEntity(instance);
    return instance;
}

CTransform3d SectionCutShift(double x, double y, double z)
{
    CTransform3d t;
    t.SetTranslation(CVector3d(x, y, z));
    return t;
}

// The behaviour as a file stores it, with the face-camera flag set.
void SectionCutMakeCameraFacing(CComponentDefinition& definition)
{
    ReadBehaviorFlags(*definition.GetBehavior(), 1);
}

// The end points of a node's cut lines, two a segment; empty when it holds no line attribute.
std::vector<igVec3f> SectionCutPointsOf(Ext::SectionCut* node)
{
    std::vector<igVec3f> points;
    if (!node || node->getChildCount() != 1)
        return points;
    auto* geometry = igDynamicCast<Sg::igGeometry>(node->getChild(0));
    if (!geometry || geometry->getAttrCount() == 0)
        return points;
    auto* lines = igDynamicCast<Attrs::igGeometryAttr>(geometry->getAttr(0));
    EXPECT_EQ(lines->getPrimitiveType(), Attrs::kPrimitiveLines);
    EXPECT_EQ(lines->getPrimitiveCount() * 2, lines->getVertexCount());
    for (int i = 0; i < lines->getVertexCount(); ++i)
        points.push_back(lines->getPosition(i));
    return points;
}

// The cut of the plane through its component, made as the section-cut shader makes it.
std::vector<igVec3f> SectionCutOf(CSectionPlane* plane, CRenderingOptions* settings)
{
    SectionCutBuilder builder(settings);
    igRef<Ext::SectionCut> node = builder.MakeSectionCutNode(plane);
    builder.BuildCutGeometry(node.get());
    EXPECT_TRUE(node->hasGeometry());
    return SectionCutPointsOf(node.get());
}

TessellatedVertex SectionCutVertex(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1)
{
    return TessellatedVertex{{x, y, z}, {nx, ny, nz}};
}

class SectionCutBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = igObject::getLiveObjectCount();
        settings = model->GetOptions();
    }
    void TearDown() override
    {
        model->Release();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    CComponent& Root() { return *model->GetRoot(); }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    CRenderingOptions* settings = nullptr;
};

}  // namespace

TEST(SectionClipTest, AnEdgeOnThePlaneComesFromEachCrossedTriangleOrPolygon)
{
    // The plane z = 0 keeping z >= 0, across a triangle and a square standing in the x z plane.
    struct Case {
        const char* what;
        int mode;
        std::vector<TessellatedVertex> vertices;
        float halfLength;
    };
    const Case cases[] = {
        {"triangle",
         TessellatedFace::kTriangles,
         {SectionCutVertex(-1, 0, -1), SectionCutVertex(1, 0, -1), SectionCutVertex(0, 0, 1)},
         0.5f},
        {"polygon",
         TessellatedFace::kPolygon,
         {SectionCutVertex(-1, 0, -1), SectionCutVertex(1, 0, -1), SectionCutVertex(1, 0, 1),
          SectionCutVertex(-1, 0, 1)},
         1.0f},
    };
    SectionClipper clipper;
    clipper.Planes() = {{0, 0, 1, 0}};
    for (const Case& c : cases) {
        TessellatedFace face{c.vertices, c.mode};
        TessellatedFace clipped;
        clipper.ClipFace(face, clipped);
        EXPECT_EQ(clipped.mode, c.mode) << c.what;
        if (c.mode == TessellatedFace::kTriangles) {
            EXPECT_EQ(clipped.vertices.size() % 3, 0u) << c.what;
        }
        std::vector<igVec3f> segments;
        clipper.AppendSegments(clipped, segments);
        ASSERT_EQ(segments.size(), 2u) << c.what;
        EXPECT_FLOAT_EQ(std::fabs(segments[0][0]), c.halfLength) << c.what;
        EXPECT_FLOAT_EQ(segments[0][0], -segments[1][0]) << c.what;
        EXPECT_FLOAT_EQ(segments[0][2], 0.0f) << c.what;
        EXPECT_FLOAT_EQ(segments[1][2], 0.0f) << c.what;
    }
}

TEST(SectionClipTest, OutcodesKeepOrDropWholePolygonsAndClipOnlyWhereNeeded)
{
    SectionClipper clipper;
    // Keeps z >= 0 and x <= 1.
    clipper.Planes() = {{0, 0, 1, 0}, {-1, 0, 0, 1}};
    const TessellatedVertex above[] = {SectionCutVertex(0, 0, 1), SectionCutVertex(0.5f, 0, 1),
                                       SectionCutVertex(0, 0.5f, 2)};
    const TessellatedVertex below[] = {SectionCutVertex(0, 0, -1), SectionCutVertex(5, 0, -1),
                                       SectionCutVertex(0, 5, -2)};
    // One corner below the first plane, one beyond the second: neither rejects it whole.
    const TessellatedVertex across[] = {SectionCutVertex(0, 0, -1, 1, 0, 0),
                                        SectionCutVertex(2, 0, 1, 0, 1, 0),
                                        SectionCutVertex(0, 0, 1, 0, 1, 0)};
    std::vector<TessellatedVertex> out;
    EXPECT_EQ(clipper.ClipPolygon(above, 3, out), SectionClipper::kKeptWhole);
    EXPECT_EQ(out.size(), 3u);
    out.clear();
    EXPECT_EQ(clipper.ClipPolygon(below, 3, out), SectionClipper::kNothingKept);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(clipper.ClipPolygon(across, 3, out), SectionClipper::kClipped);
    // The crossings of z = 0 (halfway along both edges of the low corner, normals halfway too), the
    // crossing of x = 1 and the corner kept; the crossing at (1, 0, 0) lies on x = 1 already and
    // is not repeated.
    const float expected[4][6] = {
        {0, 0, 0, 0.5f, 0.5f, 0}, {1, 0, 0, 0.5f, 0.5f, 0}, {1, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0}};
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[i].position[k], expected[i][k], 1e-6f) << i;
            EXPECT_NEAR(out[i].normal[k], expected[i][k + 3], 1e-6f) << i;
        }
    }
    // What touches a plane at a point has no area to keep.
    const TessellatedVertex touching[] = {SectionCutVertex(0, 0, 0), SectionCutVertex(1, 0, -1),
                                          SectionCutVertex(0, 1, -1)};
    out.clear();
    EXPECT_EQ(clipper.ClipPolygon(touching, 3, out), SectionClipper::kNothingKept);
    EXPECT_EQ(clipper.ClipPolygon(nullptr, 3, out), SectionClipper::kNothingKept);
}

TEST_F(SectionCutBuildTest, ACubeCutAtMidHeightGivesFourSegmentsJustInsideThePlane)
{
    SectionCutAddCube(Root(), {0, 0, 0}, 1);
    CSectionPlane* plane = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, 0));

    SectionCutBuilder builder(settings);
    igRef<Ext::SectionCut> node = builder.MakeSectionCutNode(plane);
    builder.BuildCutGeometry(node.get());
    ASSERT_EQ(node->getChildCount(), 1);
    auto* geometry = igDynamicCast<Ext::GeometryShader>(node->getChild(0));
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(geometry->getBound(), nullptr);
    EXPECT_NEAR(geometry->getBound()->getMin()[2], 0.001f, 1e-5f);

    const std::vector<igVec3f> points = SectionCutPointsOf(node.get());
    ASSERT_EQ(points.size(), 8u);
    for (const igVec3f& p : points) {
        EXPECT_NEAR(p[2], 0.001f, 1e-5f);
        // On one of the four sides.
        EXPECT_NEAR(std::max(std::fabs(p[0]), std::fabs(p[1])), 1.0f, 1e-5f);
    }
}

TEST_F(SectionCutBuildTest, OnlyFacesThatTheMovedPlaneCrossesContribute)
{
    struct Case {
        const char* what;
        std::vector<CPoint3d> outline;
        CPlane3d plane;
        size_t points;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {"standing across the plane", {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 0, 1, 0}, 2},
        {"lying on the kept side", {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {0, 0, 1, 0}, 0},
        {"lying on the cut side", {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, {0, 0, 1, 0}, 0},
        {"lying in the plane", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {0, 0, 1, 0}, 0},
        // Its box crosses the diagonal plane, the triangle itself stays on the kept side.
        {"kept, its box crossed", {{0.1, 0.1, 0}, {2, 0, 0}, {0, 2, 0}}, {r, r, 0, 0}, 0},
        {"an edge at the plane", {{0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, {-1, 0, 0, 0.001}, 0},
    };
    for (const Case& c : cases) {
        auto* m = new CZephyronModel;
        AddOutlineFace(*m->GetRoot(), c.outline);
        CSectionPlane* plane = SectionCutAddActivePlane(*m->GetRoot(), c.plane);
        EXPECT_EQ(SectionCutOf(plane, m->GetOptions()).size(), c.points) << c.what;
        m->Release();
    }
}

TEST_F(SectionCutBuildTest, NestedInstancesContributeTheirSegmentsInTheCutComponentsCoordinates)
{
    // A cube at the origin of the inner definition, moved 3 along x inside the outer definition,
    // which is turned a quarter about z and moved 10 along x and 2 up: the cube's centre lands at
    // (10, 3, 2).
    CComponentDefinition* inner = SectionCutNewDefinition(*model);
    SectionCutAddCube(*inner, {0, 0, 0}, 1);
    CComponentDefinition* outer = SectionCutNewDefinition(*model);
    SectionCutPlace(*outer, *inner, SectionCutShift(3, 0, 0));
    CTransform3d turn(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1), M_PI / 2);
    turn = SectionCutShift(10, 0, 2) * turn;
    SectionCutPlace(Root(), *outer, turn);
    CSectionPlane* plane = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, -2));

    const std::vector<igVec3f> points = SectionCutOf(plane, settings);
    ASSERT_EQ(points.size(), 8u);
    for (const igVec3f& p : points) {
        EXPECT_NEAR(p[2], 2.001f, 1e-4f);
        EXPECT_NEAR(std::max(std::fabs(p[0] - 10.0f), std::fabs(p[1] - 3.0f)), 1.0f, 1e-4f);
    }
}

TEST_F(SectionCutBuildTest, ANestedActiveSectionClipsTheCutOfTheOuterOne)
{
    // The definition keeps x <= 0 of its cube; the root's plane cuts it at mid-height.
    CComponentDefinition* definition = SectionCutNewDefinition(*model);
    SectionCutAddCube(*definition, {0, 0, 0}, 1);
    SectionCutAddActivePlane(*definition, CPlane3d(-1, 0, 0, 0));
    SectionCutPlace(Root(), *definition, SectionCutShift(5, 0, 0));
    CSectionPlane* plane = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, 0));

    const std::vector<igVec3f> points = SectionCutOf(plane, settings);
    // The side at x = 1 is gone; the sides along x stop at the inner plane.
    ASSERT_EQ(points.size(), 6u);
    float maxX = -100.0f;
    for (const igVec3f& p : points)
        maxX = std::max(maxX, p[0]);
    EXPECT_NEAR(maxX, 4.999f, 1e-4f);
}

TEST_F(SectionCutBuildTest, CameraFacingHiddenAndWireframeGeometryIsCutOnlyAsTheSettingsSay)
{
    SectionCutAddCube(Root(), {0, 0, 0}, 1);
    CComponentDefinition* facing = SectionCutNewDefinition(*model);
    SectionCutAddCube(*facing, {0, 0, 0}, 1);
    SectionCutMakeCameraFacing(*facing);
    SectionCutPlace(Root(), *facing, SectionCutShift(5, 0, 0));
    CFace* side = AddOutlineFace(Root(), {{-3, 3, -1}, {3, 3, -1}, {3, 3, 1}, {-3, 3, 1}});
    side->SetHidden(true);
    CSectionPlane* plane = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, 0));

    struct Case {
        const char* what;
        int mode;
        bool hiddenShown;
        size_t points;
    };
    // The camera-facing cube never adds its four segments.
    const Case cases[] = {
        {"shaded", FaceStyle::kShaded, false, 8},
        {"shaded, hidden geometry shown", FaceStyle::kShaded, true, 10},
        {"hidden line", FaceStyle::kHiddenLine, false, 8},
        {"wireframe", FaceStyle::kWireframe, true, 0},
    };
    for (const Case& c : cases) {
        settings->SetRenderingMode(c.mode);
        settings->SetShowHiddenGeometry(c.hiddenShown);
        EXPECT_EQ(SectionCutOf(plane, settings).size(), c.points) << c.what;
    }
    EXPECT_TRUE(SectionCutOf(plane, nullptr).empty()) << "no display settings";
}

TEST_F(SectionCutBuildTest, LayersDecideAsTheyDoWhereTheElementSits)
{
    CLayer* shown = model->GetLayerManager()->AddLayer(CString(L"Shown"));
    CLayer* hidden = model->GetLayerManager()->AddLayer(CString(L"Hidden"));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    hidden->SetHidden(true);
    CLayer* defaultLayer = model->GetLayerManager()->GetDefaultLayer();
    ASSERT_NE(defaultLayer, nullptr);

    // Three standing faces across z = 0: in the root on the hidden layer, in the root on the default
    // layer, and in a definition on the default layer, placed by an instance on a shown layer.
    CFace* onHidden = AddOutlineFace(Root(), {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    onHidden->SetLayer(hidden);
    AddOutlineFace(Root(), {{-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}});
    CComponentDefinition* definition = SectionCutNewDefinition(*model);
    AddOutlineFace(*definition, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    SectionCutPlace(Root(), *definition, SectionCutShift(0, 4, 0))->SetLayer(shown);
    CSectionPlane* plane = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, 0));

    EXPECT_EQ(SectionCutOf(plane, settings).size(), 4u) << "the root's default-layer face and the nested one";
    defaultLayer->SetHidden(true);
    const std::vector<igVec3f> points = SectionCutOf(plane, settings);
    ASSERT_EQ(points.size(), 2u) << "only the nested face follows its instance's layer";
    EXPECT_NEAR(points[0][1], 4.0f, 1e-5f);
}

TEST_F(SectionCutBuildTest, NothingToCutLeavesAnEmptyGeometryAndADefinitionInsideItselfEndsTheDescent)
{
    // A plane beside the cube: a geometry node without lines, so the cut is not looked for again.
    SectionCutAddCube(Root(), {0, 0, 0}, 1);
    CSectionPlane* beside = SectionCutAddActivePlane(Root(), CPlane3d(0, 0, 1, -5));
    EXPECT_TRUE(SectionCutOf(beside, settings).empty());

    // A definition that places itself: its cube is cut once.
    CComponentDefinition* looping = SectionCutNewDefinition(*model);
    SectionCutAddCube(*looping, {0, 0, 0}, 1);
    CComponentInstance* itself = SectionCutPlace(*looping, *looping, SectionCutShift(0, 0, 0.5));
    CSectionPlane* plane = SectionCutAddActivePlane(*looping, CPlane3d(0, 0, 1, 0));
    EXPECT_EQ(SectionCutOf(plane, settings).size(), 8u);
    // The model cannot free a definition that holds itself.
    ASSERT_TRUE(looping->EraseEntity(itself));

    SectionCutBuilder builder(settings);
    builder.BuildCutGeometry(nullptr);
    EXPECT_FALSE(builder.MakeSectionCutNode(nullptr));
}

// Shaders -------------------------------------------------------------------------------------------

namespace {

template <class T>
int SectionShadersSlot(int subSlot = 0)
{
    return T::_Meta.getTypeIndex() * Attrs::igAttr::kMaxStackSubSlots + subSlot;
}

igRef<Sg::igGeometry> SectionShadersPoint()
{
    igRef<Attrs::igGeometryAttr> attr = Attrs::igGeometryAttr::_instantiate();
    attr->configure(Gap::Gfx::igVertexFormat::positions(), 2);
    attr->setPrimitives(Attrs::kPrimitiveLines, 1);
    igRef<Sg::igGeometry> geometry = Sg::igGeometry::_instantiate();
    geometry->addAttr(attr.get());
    return geometry;
}

// The clip-plane count is GL's answer, so these run in a real context.
class SectionShadersTest : public ShaderRecordingOver<OffscreenGLTest> {};

}  // namespace

TEST_F(SectionShadersTest, ASeventhNestedActiveSectionIsIgnoredWithSixClipPlanes)
{
    ASSERT_EQ(ClipPlaneShader::GetClipPlaneCount(traversal->getAttrStackManager()), 6);
    // Seven clip planes one inside the other, each with a line of its own beside the next.
    igRef<Ext::ClipPlane> top;
    Ext::ClipPlane* parent = nullptr;
    for (int level = 0; level < 7; ++level) {
        igRef<Ext::ClipPlane> clip = Ext::ClipPlane::_instantiate();
        clip->setPlane({0, 0, 1, static_cast<float>(-level)});
        clip->appendChild(SectionShadersPoint().get());
        if (parent)
            parent->appendChild(clip.get());
        else
            top = clip;
        parent = clip.get();
    }
    // Viewed from 10 above the model.
    igRef<Sg::igTransform> eye = Sg::igTransform::_instantiate();
    Gap::Math::igMatrix44f lift;
    lift.makeTranslation({0, 0, -10});
    eye->setMatrix(lift);
    eye->appendChild(top.get());

    Record(eye.get(), Ext::kClipPlaneSlot, "ClipPlaneShader");
    ASSERT_EQ(RecordedCount(), 7);
    for (int level = 0; level < 7; ++level) {
        const Attrs::igStateSet* state = Recorded(level).state;
        for (int index = 0; index < 6; ++index)
            EXPECT_EQ(state->find(SectionShadersSlot<Attrs::igClipPlaneStateAttr>(index)) != nullptr,
                      index <= level)
                << "level " << level << ", plane " << index;
    }
    EXPECT_EQ(Recorded(6).state, Recorded(5).state) << "the seventh adds nothing";
    // Each plane carried into eye space and moved back by the tolerance: z = level becomes
    // z = level - 10 in the eye, kept at and above it.
    for (int index : {0, 5}) {
        auto* clip = static_cast<const Attrs::igClipPlaneAttr*>(
            Recorded(6).state->find(SectionShadersSlot<Attrs::igClipPlaneAttr>(index)));
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->getPlane()[2], 1.0f, 1e-6f);
        EXPECT_NEAR(clip->getPlane()[3], 10.0f - index - 0.001f, 1e-4f);
        EXPECT_TRUE(clip->getModelViewMatrix().isIdentity());
    }
    EXPECT_EQ(top->getAttrList()->getCount(), 0);

    // Without section cuts shown nothing is clipped, and everything is still drawn.
    settings->SetSectionDisplay(CRenderingOptions::kSectionPlanesShown);
    Record(eye.get(), Ext::kClipPlaneSlot, "ClipPlaneShader");
    ASSERT_EQ(RecordedCount(), 7);
    EXPECT_EQ(Recorded(6).state->find(SectionShadersSlot<Attrs::igClipPlaneStateAttr>(0)), nullptr);
}

TEST_F(SectionShadersTest, TheCutIsMadeOnFirstDrawAndDrawnInItsColourAndWidth)
{
    SectionCutAddCube(*model->GetRoot(), {0, 0, 0}, 4);
    CSectionPlane* plane = SectionCutAddActivePlane(*model->GetRoot(), CPlane3d(0, 0, 1, 0));
    settings->SetSectionCutWidth(3);
    igRef<Ext::SectionCut> node = SectionCutBuilder(settings).MakeSectionCutNode(plane);

    struct Case {
        const char* what;
        int mode;
        int display;
        bool drawn;
    };
    const Case cases[] = {
        {"cuts hidden", FaceStyle::kShaded, CRenderingOptions::kSectionPlanesShown, false},
        {"wireframe", FaceStyle::kWireframe, CRenderingOptions::kSectionCutsShown, false},
        {"shown", FaceStyle::kShaded, CRenderingOptions::kSectionCutsShown, true},
        {"shown again", FaceStyle::kHiddenLine, CRenderingOptions::kSectionCutsShown, true},
    };
    Sg::igNode* lines = nullptr;
    for (const Case& c : cases) {
        settings->SetRenderingMode(c.mode);
        settings->SetSectionDisplay(c.display);
        Record(node.get(), Ext::kSectionCutSlot, "SectionCutShader");
        ASSERT_EQ(RecordedCount(), c.drawn ? 1 : 0) << c.what;
        EXPECT_EQ(node->hasGeometry(), lines != nullptr || c.drawn) << c.what;
        if (!c.drawn)
            continue;
        ASSERT_EQ(node->getChildCount(), 1) << c.what << ": made once";
        if (!lines)
            lines = node->getChild(0);
        EXPECT_EQ(Recorded(0).geometry, lines) << c.what;
        const Attrs::igStateSet* state = Recorded(0).state;
        EXPECT_EQ(state->find(SectionShadersSlot<Attrs::igColorAttr>()),
                  attributes.GetColor(SceneAttributeFactory::kSectionCutColor));
        EXPECT_EQ(state->find(SectionShadersSlot<Attrs::igLineWidthAttr>()), attributes.GetLineWidth(3));
    }
    EXPECT_EQ(SectionCutPointsOf(node.get()).size(), 8u);
    EXPECT_EQ(node->getAttrList()->getCount(), 0);
}

// Drawing -------------------------------------------------------------------------------------------

namespace {

// A 64-pixel square view of the model from above, 32 units across.
class SectionCutDrawTest : public OffscreenGLTest {
protected:
    void SetUp() override
    {
        liveBefore = igObject::getLiveObjectCount();
        OffscreenGLTest::SetUp();
        scene = std::make_unique<zephyron::graphics::Scene>(model);
    }
    void TearDown() override
    {
        scene.reset();
        holder.reset();
        model->Release();
        Gap::Attrs::igDeletePendingTextureNames();
        OffscreenGLTest::TearDown();
        EXPECT_EQ(igObject::getLiveObjectCount(), liveBefore);
    }

    bool Draw()
    {
        zephyron::graphics::VisualContextDesc desc;
        desc.width = Width();
        desc.height = Height();
        if (!holder->Realize(desc))
            return false;
        Gap::Math::igMatrix44f projection;
        projection.makeOrthographicProjection(-16, 16, -16, 16, -32, 32);
        double view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        double project[16];
        for (int i = 0; i < 16; ++i)
            project[i] = projection(i / 4, i % 4);
        scene->SetViewMatrix(view);
        scene->SetProjectionMatrix(project);
        scene->SetFrameState(-1, 0.0f);
        ClearGLBuffers(kWhitePixel);
        scene->Render(holder.get(), zephyron::graphics::ViewRecord{});
        glFinish();
        return true;
    }
    // The pixel under the model point (x, y).
    static GLPixel Under(double x, double y)
    {
        return ReadGLPixel(static_cast<int>(std::floor(2 * x + 32)),
                           static_cast<int>(std::floor(2 * y + 32)));
    }

    int64_t liveBefore = 0;
    CZephyronModel* model = new CZephyronModel;
    std::unique_ptr<zephyron::graphics::Scene> scene;
    std::unique_ptr<zephyron::graphics::CVisualContextHolder> holder =
        std::make_unique<zephyron::graphics::CVisualContextHolder>();
};

}  // namespace

TEST_F(SectionCutDrawTest, ACubeWithAnActiveSectionShowsItsCutAndNothingBeyondThePlane)
{
    // Keeps x <= 0 of a cube 16 across.
    SectionCutAddCube(*model->GetRoot(), {0, 0, 0}, 8);
    SectionCutAddActivePlane(*model->GetRoot(), CPlane3d(-1, 0, 0, 0));
    CRenderingOptions& settings = *model->GetOptions();
    settings.SetSectionCutColor(orbisk::utils::CColor(255, 0, 255, 255));
    settings.SetSectionCutWidth(3);
    settings.SetAxesShown(false);
    ASSERT_TRUE(Draw());

    const GLPixel cut{255, 0, 255, 255};
    for (double y : {-6.0, 0.0, 6.0}) {
        const GLPixel kept = Under(-4, y);
        EXPECT_FALSE(kept == kWhitePixel || PixelNear(kept, cut, 40))
            << "the kept half at y " << y << ": " << kept;
        EXPECT_TRUE(PixelNear(Under(4, y), kWhitePixel))
            << "beyond the plane at y " << y << ": " << Under(4, y);
        bool onCut = false;
        for (double x = -1.5; x <= 1.0; x += 0.5)
            onCut = onCut || PixelNear(Under(x, y), cut);
        EXPECT_TRUE(onCut) << "the cut at y " << y;
    }
    EXPECT_TRUE(PixelNear(Under(-12, 0), kWhitePixel)) << "outside the cube";
    // The frame leaves GL's clip planes as it found them.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0 + i)) << "clip plane " << i;
}
