// Whole frames of the model view drawn offscreen and read back: a real model with its backdrop,
// the immediate routine against the chain of draw stages, the horizon, the camera bars, saved
// images and thumbnails, and the GL state a frame leaves behind.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "components/Component.h"
#include "components/TextRasterizer.h"
#include "database/Dib.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Scene.h"
#include "settings/BackgroundImage.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Face.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"
#include "view/MemoryGLContext.h"
#include "view/RenderPipeline.h"
#include "view/ZphView.h"

using orbisk::geometry::CBoundingBox2d;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;
using orbisk::imageutils::ImageRep;
using orbisk::utils::CColor;

namespace {

const CColor kSky(60, 120, 230, 255);
const CColor kGround(90, 160, 60, 255);
const CColor kFrameWhite(255, 255, 255, 255);

// A model view drawing into its own offscreen context of the given size.
class FrameTest : public ::testing::Test {
protected:
    SectionCutsInstalled cuts;

    // False when no context can be made or the model cannot be read.
    bool Open(int width, int height, CZephyronModel* model)
    {
        m_width = width;
        m_height = height;
        auto context = CreateMemoryGLContext(width, height, 24, 8, 8, 32);
        if (!context || !model)
            return false;
        view.SetGLContext(context.release());
        // The view's context starts with the view's GL set-up: the frames give it back.
        RecordGLStateBeforeDrawing();
        view.SetModel(model);
        model->Release();
        view.SetViewportRect(0, 0, width, height);
        return true;
    }

    static CZephyronModel* ReadHouse()
    {
        const char* source = std::getenv("ZPH_SOURCE_DIR");
        if (!source)
            return nullptr;
        auto* model = new CZephyronModel();
        const std::string path = std::string(source) + "/examples/house.zph";
        if (!model->LoadFromFile(CString(path.c_str()))) {
            model->Release();
            return nullptr;
        }
        return model;
    }

    CRenderingOptions& Options() { return *view.GetModel()->GetOptions(); }

    // Sky and ground in known colours, on a white background, without the drawing axes.
    void ShowBackdrop(bool sky, bool ground)
    {
        Options().SetAxesShown(false);
        Options().SetBackgroundColor(kFrameWhite);
        Options().SetSkyColor(kSky);
        Options().SetGroundColor(kGround);
        Options().SetDrawSky(sky);
        Options().SetDrawGround(ground);
    }

    void LookAt(const CPoint3d& eye, const CPoint3d& target, bool perspective, double imageAspect = 0.0)
    {
        CCamera camera;
        camera.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
        camera.SetPerspective(perspective);
        camera.SetImageAspect(imageAspect);
        view.SetCamera(camera, 0.0);
    }

    void Frame()
    {
        view.PrepareFrame(false, 0);
        glFinish();
    }

    // x to the right, y down from the top, as window pixels are.
    GLPixel At(int x, int y) const { return ReadGLPixel(x, m_height - 1 - y); }

    GLPixel Under(const CPoint3d& point)
    {
        CPoint3d window;
        EXPECT_TRUE(view.ModelToScreen(point, window));
        return At(static_cast<int>(window.x), static_cast<int>(window.y));
    }

    std::vector<uint8_t> ReadAll() const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * m_height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // One frame with the scene-graph switch off, read back.
    std::vector<uint8_t> DrawImmediately()
    {
        SetSceneGraphEnabled(false);
        Frame();
        return ReadAll();
    }

    // Two frames with the switch on, the second through the scene the first made, as an orbit
    // draws it; the second read back.
    std::vector<uint8_t> DrawThroughTheSceneGraph()
    {
        SetSceneGraphEnabled(true);
        Frame();
        Frame();
        return ReadAll();
    }

    // The switch is process-wide: each test leaves it as it found it.
    const bool m_sceneGraphBefore = IsSceneGraphEnabled();
    ~FrameTest() override { SetSceneGraphEnabled(m_sceneGraphBefore); }

    CZphView view;
    int m_width = 0;
    int m_height = 0;
};

bool IsSky(const GLPixel& p)
{
    return p.b > p.g + 40 && p.b > p.r + 40;
}

bool IsGround(const GLPixel& p)
{
    return p.g > p.r + 20 && p.g > p.b + 20;
}

TEST_F(FrameTest, TheHouseDrawsWithSkyGroundFacesAndEdges)
{
    ASSERT_TRUE(Open(320, 240, ReadHouse()));
    ShowBackdrop(true, true);
    view.SetCamera(view.GetModel()->GetCamera(), 0.0);
    Frame();

    EXPECT_TRUE(IsSky(At(160, 3))) << At(160, 3);
    EXPECT_TRUE(IsGround(At(3, 236))) << At(3, 236);
    // The front wall, brick red under the light from the eye.
    const GLPixel wall = Under(CPoint3d(120, 0, 40));
    EXPECT_TRUE(wall.r > wall.g + 40 && wall.r > wall.b + 40) << wall;
    // The wall's vertical corner edge, a dark line a pixel wide.
    CPoint3d corner;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(480, 0, 60), corner));
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const GLPixel p = At(static_cast<int>(corner.x) + dx, static_cast<int>(corner.y) + dy);
            dark = dark || (p.r < 70 && p.g < 70 && p.b < 70);
        }
    EXPECT_TRUE(dark);
}

TEST_F(FrameTest, WithTheSceneGraphSwitchOnAFrameMakesTheViewsSceneWhichGoesWithItsModel)
{
    ASSERT_TRUE(Open(200, 150, ReadHouse()));
    SetSceneGraphEnabled(false);
    Frame();
    EXPECT_EQ(view.GetScene(), nullptr) << "the switch is off";
    SetSceneGraphEnabled(true);
    Frame();
    zephyron::graphics::Scene* scene = view.GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetState().model, view.GetModel());
    // The matrices the frame loaded into GL.
    float projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(scene->GetProjectionMatrix()(0, 0), projection[0]);
    EXPECT_FLOAT_EQ(scene->GetProjectionMatrix()(3, 2), projection[14]);

    view.SetModel(new CZephyronModel());
    view.GetModel()->Release();
    EXPECT_EQ(view.GetScene(), nullptr) << "a scene mirrors one model";
    Frame();
    EXPECT_NE(view.GetScene(), nullptr);
    view.ReleaseGraphics();
    EXPECT_EQ(view.GetScene(), nullptr);
}

// How far apart the two roads' pictures are: the pixels each covers (not the white background)
// and the pixels whose colours differ by more than 8 in a channel, counting only the pixels
// the mask keeps (all without a mask).
struct RoadsCompared {
    size_t coveredImmediate = 0;
    size_t coveredGraph = 0;
    size_t farApart = 0;
    size_t pixels = 0;
};

RoadsCompared CompareRoads(const std::vector<uint8_t>& immediate, const std::vector<uint8_t>& graph,
                           const std::vector<bool>& kept = {})
{
    RoadsCompared result;
    for (size_t i = 0; i + 3 < immediate.size() && i + 3 < graph.size(); i += 4) {
        if (!kept.empty() && !kept[i / 4])
            continue;
        const GLPixel a{immediate[i], immediate[i + 1], immediate[i + 2], immediate[i + 3]};
        const GLPixel b{graph[i], graph[i + 1], graph[i + 2], graph[i + 3]};
        ++result.pixels;
        result.coveredImmediate += !(a == kWhitePixel);
        result.coveredGraph += !(b == kWhitePixel);
        result.farApart += !PixelNear(a, b, 8);
    }
    return result;
}

// How many pixels of the picture show a colour of which every channel lies in its range (low
// and high, inclusive).
int CountPixelsInRanges(const std::vector<uint8_t>& pixels, const int (&ranges)[3][2])
{
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        bool inside = true;
        for (int c = 0; c < 3; ++c)
            inside = inside && pixels[i + c] >= ranges[c][0] && pixels[i + c] <= ranges[c][1];
        count += inside ? 1 : 0;
    }
    return count;
}

// Both roads cover about the same pixels in about the same colours: within 2% of the pixels.
void ExpectRoadsAlike(const RoadsCompared& compared)
{
    const double pixels = static_cast<double>(compared.pixels);
    EXPECT_NEAR(static_cast<double>(compared.coveredGraph), static_cast<double>(compared.coveredImmediate),
                0.02 * pixels);
    EXPECT_LT(static_cast<double>(compared.farApart), 0.02 * pixels);
}

TEST_F(FrameTest, TheImmediateRoutineAndTheSceneGraphDrawTheHouseAlike)
{
    ASSERT_TRUE(Open(200, 150, ReadHouse()));
    ShowBackdrop(false, false);
    view.SetCamera(view.GetModel()->GetCamera(), 0.0);
    const std::vector<uint8_t> immediate = DrawImmediately();
    const std::vector<uint8_t> graph = DrawThroughTheSceneGraph();
    ASSERT_NE(view.GetScene(), nullptr);

    const RoadsCompared compared = CompareRoads(immediate, graph);
    ASSERT_GT(compared.coveredImmediate, 1000u) << "the house covers part of the view";
    ExpectRoadsAlike(compared);
}

// The face of the root component that holds the point, null when none does.
CFace* FrameFaceAt(CZephyronModel& model, const CPoint3d& point)
{
    auto* root = dynamic_cast<CComponent*>(model.GetRootComponent());
    for (int i = 0; root && i < root->GetCount(); ++i) {
        auto* face = dynamic_cast<CFace*>(root->GetAt(i));
        if (face && face->GetPlane().DistanceTo(point) < 1e-6 &&
            face->ClassifyPoint(point, 1e-6, false) == CFace::kInside)
            return face;
    }
    return nullptr;
}

// How many pixels of the square of side 2r + 1 around the point are of the colour.
int FramePixelsOfColour(const std::vector<uint8_t>& pixels, int width, int height, int x, int y, int r,
                        const CColor& colour)
{
    int count = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const size_t i = (static_cast<size_t>(height - 1 - (y + dy)) * width + (x + dx)) * 4;
            const GLPixel p{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
            count += PixelNear(p, GLPixel{colour.red, colour.green, colour.blue, 255}, 8) ? 1 : 0;
        }
    return count;
}

TEST_F(FrameTest, ASelectedFaceIsStippledInTheSelectionColourOnBothRoads)
{
    ASSERT_TRUE(Open(320, 240, ReadHouse()));
    ShowBackdrop(false, false);
    view.SetCamera(view.GetModel()->GetCamera(), 0.0);
    const CPoint3d onWall(120, 0, 40);
    CFace* wall = FrameFaceAt(*view.GetModel(), onWall);
    ASSERT_NE(wall, nullptr);
    const CColor selected(0, 0, 255, 255);
    Options().SetSelectedColor(selected);
    view.GetModel()->GetSelection().Insert(wall);
    view.GetModel()->GetSelection().MarkSelected(true);
    CPoint3d window;
    ASSERT_TRUE(view.ModelToScreen(onWall, window));
    const int x = static_cast<int>(window.x);
    const int y = static_cast<int>(window.y);

    int stippled[2] = {};
    for (const bool sceneGraph : {false, true}) {
        SetSceneGraphEnabled(sceneGraph);
        Frame();
        // An 11 x 11 square: the stipple's dots paint a few of its pixels, the wall the rest.
        stippled[sceneGraph] = FramePixelsOfColour(ReadAll(), m_width, m_height, x, y, 5, selected);
    }
    EXPECT_GE(stippled[0], 4) << "immediate";
    EXPECT_LT(stippled[0], 121 / 2) << "immediate";
    EXPECT_NEAR(stippled[1], stippled[0], 3) << "the scene graph stipples alike";
}

// The closed box from the origin to (10, 10, 10), cut open by its component's active section
// plane (-1, 0, 0, 5), which keeps x <= 5: seen from the +x side the cut opens the box and the
// insides of its walls show.
CSectionPlane* AddCutBox(CComponent& component)
{
    AddBoxFaces(component, CPoint3d(0, 0, 0), CPoint3d(10, 10, 10));
    auto* section = new CSectionPlane;
    section->SetPlane(CPlane3d(-1, 0, 0, 5));
    component.AddEntity(section);
    component.SetActiveSectionPlane(section);
    return section;
}

const CPoint3d kCutBoxEye(30, -18, 22);
const CPoint3d kCutBoxTarget(5, 5, 5);

TEST_F(FrameTest, TheInsideOfABoxCutOpenShowsTheBackFaceColourOnBothRoads)
{
    ASSERT_TRUE(Open(200, 150, new CZephyronModel()));
    ShowBackdrop(false, false);
    AddCutBox(*view.GetModel()->GetRoot());
    // The cut without the plane's symbol, whose translucent fill would veil the inside.
    Options().SetSectionDisplay(CRenderingOptions::kSectionCutsShown);
    LookAt(kCutBoxEye, kCutBoxTarget, true);

    struct Case {
        const char* what;
        CPoint3d point;
    };
    const Case cases[] = {
        {"the inside of the far side wall", CPoint3d(2, 10, 4)},
        {"the inside of the end wall", CPoint3d(0, 5, 5)},
        {"the inside of the floor", CPoint3d(2, 6, 0)},
    };
    GLPixel seen[2][3];
    for (const bool sceneGraph : {false, true}) {
        if (sceneGraph)
            DrawThroughTheSceneGraph();
        else
            DrawImmediately();
        for (size_t i = 0; i < std::size(cases); ++i)
            seen[sceneGraph][i] = Under(cases[i].point);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The back-face colour (128, 128, 200) under the light: red and green alike, blue above.
        const GLPixel immediate = seen[0][i];
        EXPECT_NEAR(immediate.g, immediate.r, 8) << immediate;
        EXPECT_GT(immediate.b, immediate.r + 30) << immediate;
        EXPECT_TRUE(PixelNear(seen[1][i], immediate, 8)) << "the scene graph draws " << seen[1][i];
    }
}

TEST_F(FrameTest, GuidesPolylinesAndAnActiveSectionDrawAlikeOnBothRoads)
{
    ASSERT_TRUE(Open(200, 150, new CZephyronModel()));
    ShowBackdrop(false, false);
    CComponent& root = *view.GetModel()->GetRoot();
    CSectionPlane* section = AddCutBox(root);
    // Magenta guides and an orange polyline, colours nothing else in the picture has.
    Options().SetGuideColor(CColor(255, 0, 255, 255));
    root.AddEntity(new CConstructionLine(CLine3d(CPoint3d(-5, -4, 0), CPoint3d(15, -4, 0))));
    root.AddEntity(new CConstructionPoint(CPoint3d(3, -3, 10), CPoint3d(0, 0, 0), false));
    auto* polyline = new CPolyline3d({CPoint3d(0, -8, 0), CPoint3d(4, -8, 6), CPoint3d(8, -12, 6)});
    root.AddEntity(polyline);
    auto* orange = new CMaterial();
    orange->SetColor(CColor(255, 128, 0, 255));
    root.GetMaterialManager()->AddMaterial(orange);
    polyline->SetMaterial(orange);
    LookAt(kCutBoxEye, kCutBoxTarget, true);

    const std::vector<uint8_t> immediate = DrawImmediately();
    const std::vector<uint8_t> graph = DrawThroughTheSceneGraph();
    ASSERT_NE(view.GetScene(), nullptr);

    // The arrows at the plane symbol's corners are sized differently on the two roads (a share
    // of the symbol's diagonal against at most 30 pixels), so the pixels near the corners are
    // left out: every arrow stays within 2 model units of its corner here.
    section->UpdateRect();
    const CTransform3d frame = section->GetPlaneFrame();
    const CBoundingBox2d rect = CSectionPlane::GrowRect(section->GetRect(), &view, frame);
    std::vector<bool> kept(static_cast<size_t>(m_width) * m_height, true);
    for (const double x : {rect.x.min, rect.x.max})
        for (const double y : {rect.y.min, rect.y.max}) {
            const CPoint3d corner = frame.MultiplyPoint(CPoint3d(x, y, 0));
            CBoundingBox3d near;
            for (int i = 0; i < 8; ++i) {
                const CPoint3d offset((i & 1) ? 2 : -2, (i & 2) ? 2 : -2, (i & 4) ? 2 : -2);
                CPoint3d window;
                ASSERT_TRUE(view.ModelToScreen(corner + CVector3d(offset.x, offset.y, offset.z), window));
                near.Add(window);
            }
            for (int wy = static_cast<int>(near.y.min) - 3; wy <= static_cast<int>(near.y.max) + 3; ++wy)
                for (int wx = static_cast<int>(near.x.min) - 3; wx <= static_cast<int>(near.x.max) + 3; ++wx)
                    if (wx >= 0 && wx < m_width && wy >= 0 && wy < m_height)
                        kept[static_cast<size_t>(m_height - 1 - wy) * m_width + wx] = false;
        }

    const RoadsCompared compared = CompareRoads(immediate, graph, kept);
    ASSERT_GT(compared.coveredImmediate, 1000u) << "the cut box covers part of the view";
    ExpectRoadsAlike(compared);
    // Lines are too thin to weigh in the counts above: the pixels of each colour are counted,
    // plain or veiled by the plane's translucent grey.
    struct Line {
        const char* what;
        int ranges[3][2];
    };
    const Line lines[] = {
        {"guide line and point", {{200, 255}, {0, 100}, {200, 255}}},
        {"polyline", {{200, 255}, {100, 180}, {0, 80}}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        const int drawn = CountPixelsInRanges(immediate, line.ranges);
        EXPECT_GT(drawn, 20);
        EXPECT_NEAR(CountPixelsInRanges(graph, line.ranges), drawn, drawn / 4);
    }
}

// Faces of one material share one group and its arrays on the scene-graph road, another
// material's face keeps its own colour, and a face hidden or given another material between
// frames draws as it now is: all as the immediate road draws them.
TEST_F(FrameTest, FacesChangedBetweenFramesDrawAlikeOnBothRoads)
{
    ASSERT_TRUE(Open(120, 90, new CZephyronModel()));
    ShowBackdrop(false, false);
    CComponent& root = *view.GetModel()->GetRoot();
    auto material = [&](const CColor& colour) {
        auto* made = new CMaterial();
        made->SetColor(colour);
        root.GetMaterialManager()->AddMaterial(made);
        return made;
    };
    CMaterial* red = material(CColor(255, 0, 0, 255));
    CMaterial* green = material(CColor(0, 255, 0, 255));
    const CPoint3d corners[3] = {{-2, -2, 0}, {0, -2, 0}, {-2, 0, 0}};
    std::vector<CFace*> squares;
    for (const CPoint3d& c : corners)
        squares.push_back(AddOutlineFace(
            root, {c, c + CVector3d(2, 0, 0), c + CVector3d(2, 2, 0), c + CVector3d(0, 2, 0)}));
    squares[0]->SetMaterial(red);
    squares[1]->SetMaterial(red);
    squares[2]->SetMaterial(green);
    LookAt(CPoint3d(0, -4, 9), CPoint3d(0, 0, 0), true);

    // The middle of each square, as the last frame drew it.
    auto samples = [&] {
        std::vector<GLPixel> pixels;
        for (const CPoint3d& c : corners)
            pixels.push_back(Under(c + CVector3d(1, 1, 0)));
        return pixels;
    };
    auto expectAlike = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<uint8_t> immediate = DrawImmediately();
        const std::vector<GLPixel> immediateSamples = samples();
        const std::vector<uint8_t> graph = DrawThroughTheSceneGraph();
        const std::vector<GLPixel> graphSamples = samples();
        const RoadsCompared compared = CompareRoads(immediate, graph);
        EXPECT_GT(compared.coveredImmediate, 500u);
        ExpectRoadsAlike(compared);
        for (size_t i = 0; i < immediateSamples.size(); ++i)
            EXPECT_TRUE(PixelNear(graphSamples[i], immediateSamples[i], 8)) << "square " << i;
        return immediateSamples;
    };
    auto reddish = [](const GLPixel& p) { return p.r > p.g + 60 && p.r > p.b + 60; };
    auto greenish = [](const GLPixel& p) { return p.g > p.r + 60 && p.g > p.b + 60; };

    const std::vector<GLPixel> first = expectAlike("first");
    EXPECT_TRUE(reddish(first[0])) << first[0];
    EXPECT_TRUE(reddish(first[1])) << first[1];
    EXPECT_TRUE(greenish(first[2])) << first[2];

    squares[0]->SetHidden(true);
    squares[2]->SetMaterial(red);
    const std::vector<GLPixel> changed = expectAlike("changed");
    EXPECT_EQ(changed[0], kWhitePixel) << "the hidden square is gone";
    EXPECT_TRUE(reddish(changed[1])) << changed[1];
    EXPECT_TRUE(reddish(changed[2])) << "the top square in its new material: " << changed[2];
}

TEST_F(FrameTest, BulkAndClusteredFaceGeometryDrawTheSamePicture)
{
    ASSERT_TRUE(Open(200, 150, ReadHouse()));
    ShowBackdrop(false, false);
    view.SetCamera(view.GetModel()->GetCamera(), 0.0);
    SetSceneGraphEnabled(true);
    Options().SetTransparencySort(0);
    Frame();
    const std::vector<uint8_t> bulk = ReadAll();
    Options().SetTransparencySort(1);
    Frame();
    const std::vector<uint8_t> clustered = ReadAll();

    size_t farApart = 0;
    for (size_t i = 0; i < bulk.size(); i += 4)
        farApart += !PixelNear(GLPixel{bulk[i], bulk[i + 1], bulk[i + 2], 255},
                               GLPixel{clustered[i], clustered[i + 1], clustered[i + 2], 255}, 8);
    EXPECT_LT(static_cast<double>(farApart), 0.005 * static_cast<double>(bulk.size() / 4));
}

TEST_F(FrameTest, ALevelHorizonHasTheSkyAboveAndTheGroundBelow)
{
    ASSERT_TRUE(Open(160, 120, new CZephyronModel()));
    ShowBackdrop(true, true);
    LookAt(CPoint3d(0, -100, 10), CPoint3d(0, 0, 10), true);
    Frame();

    // The horizon is where the ground meets the backdrop at the far distance, a little below
    // the middle; level, so the same at both sides.
    for (int x : {3, 80, 156}) {
        for (int y : {2, 30, 50})
            EXPECT_TRUE(IsSky(At(x, y))) << x << ", " << y << ": " << At(x, y);
        for (int y : {100, 117})
            EXPECT_TRUE(IsGround(At(x, y))) << x << ", " << y << ": " << At(x, y);
    }
    // Towards the top the sky takes its own colour.
    EXPECT_TRUE(PixelNear(At(80, 0), GLPixel{60, 120, 230, 255}, 30)) << At(80, 0);
}

TEST_F(FrameTest, LookingStraightDownTheGroundFillsTheViewInItsPlainColour)
{
    for (bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "parallel");
        ASSERT_TRUE(Open(160, 120, new CZephyronModel()));
        ShowBackdrop(true, true);
        Options().SetGroundTransparency(0);
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        camera.SetPerspective(perspective);
        view.SetCamera(camera, 0.0);
        Frame();
        // No horizon in sight: nothing paled towards it, nothing graded by depth.
        for (const auto& [x, y] : {std::pair{2, 2}, {80, 60}, {157, 117}, {2, 117}})
            EXPECT_TRUE(PixelNear(At(x, y), GLPixel{90, 160, 60, At(x, y).a}))
                << x << ", " << y << ": " << At(x, y);
    }
}

TEST_F(FrameTest, ACameraAspectOtherThanTheViewportsIsMaskedByGreyBars)
{
    struct Case {
        double aspect;
        std::vector<std::pair<int, int>> grey;
        std::vector<std::pair<int, int>> clear;
    };
    // 400 x 300: aspect 2 leaves 200 rows for the picture, bars of 50 at the top and bottom;
    // aspect 1 leaves 300 columns, bars of 50 at the left and right.
    const Case cases[] = {
        {2.0, {{200, 2}, {200, 48}, {5, 297}, {200, 252}}, {{200, 53}, {200, 150}, {200, 246}}},
        {1.0, {{2, 150}, {48, 150}, {352, 10}, {397, 290}}, {{53, 150}, {200, 150}, {346, 150}}},
        {4.0 / 3.0 + 0.0003, {}, {{2, 2}, {200, 150}, {397, 297}}},
    };
    ASSERT_TRUE(Open(400, 300, new CZephyronModel()));
    ShowBackdrop(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        LookAt(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), false, c.aspect);
        Frame();
        // Black at alpha 127 over white (the buffer's alpha is blended too).
        for (auto [x, y] : c.grey) {
            GLPixel p = At(x, y);
            p.a = 255;
            EXPECT_TRUE(PixelNear(p, GLPixel{128, 128, 128, 255}, 3)) << x << ", " << y << ": " << At(x, y);
        }
        for (auto [x, y] : c.clear)
            EXPECT_TRUE(PixelNear(At(x, y), GLPixel{255, 255, 255, 255}))
                << x << ", " << y << ": " << At(x, y);
    }
}

TEST_F(FrameTest, TheSingleDrawingStepsDrawThroughTheView)
{
    ASSERT_TRUE(Open(400, 300, new CZephyronModel()));
    ShowBackdrop(false, false);
    auto isWhite = [](const GLPixel& p) { return PixelNear(p, GLPixel{255, 255, 255, 255}); };
    auto isOrange = [](const GLPixel& p) { return p.r > 200 && p.g > 90 && p.g < 170 && p.b < 60; };
    CCamera down;
    down.SetEyeTargetUp(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    down.SetPerspective(false);
    view.SetCamera(down, 0.0);
    Frame();

    // The camera's aspect 2 in a 4:3 viewport: bars of 50 rows at the top and the bottom.
    CCamera wide(down);
    wide.SetImageAspect(2.0);
    view.SetCamera(wide, 0.0);
    view.DrawCameraBars();
    view.EndPrimitive();
    glFinish();
    GLPixel bar = At(200, 2);
    bar.a = 255;
    EXPECT_TRUE(PixelNear(bar, GLPixel{128, 128, 128, 255}, 3)) << At(200, 2);
    EXPECT_TRUE(isWhite(At(200, 150))) << At(200, 150);

    // North along +x: an orange ray from the drawing axes' origin to the right edge only.
    view.SetCamera(down, 0.0);
    Frame();
    view.DrawNorth(CVector3d(1, 0, 0));
    view.EndPrimitive();
    glFinish();
    auto orangeNearRow = [&](int x) {
        bool orange = false;
        for (int y = 146; y <= 153; ++y)
            orange = orange || isOrange(At(x, y));
        return orange;
    };
    EXPECT_TRUE(orangeNearRow(300));
    EXPECT_TRUE(orangeNearRow(395));
    EXPECT_FALSE(orangeNearRow(100));
    // The decorations stay out of the item buffer.
    view.GetFrameState().drawingMode = DrawingMode::kItemBuffer;
    view.DrawNorth(CVector3d(-1, 0, 0));
    view.DrawSkyOrGround(true);
    view.GetFrameState().drawingMode = DrawingMode::kNormal;
    view.EndPrimitive();
    glFinish();
    EXPECT_FALSE(orangeNearRow(100));
    EXPECT_TRUE(isWhite(At(200, 2))) << At(200, 2);

    // Sky above and ground below a level horizon, each by its own pass.
    LookAt(CPoint3d(0, -100, 10), CPoint3d(0, 0, 10), true);
    Frame();
    ShowBackdrop(true, true);
    view.DrawSkyOrGround(true);
    glFinish();
    EXPECT_TRUE(IsSky(At(200, 5))) << At(200, 5);
    EXPECT_TRUE(isWhite(At(200, 290))) << At(200, 290);
    view.DrawSkyOrGround(false);
    glFinish();
    EXPECT_TRUE(IsGround(At(200, 290))) << At(200, 290);

    // Without a photo, an edited component or a visible ground plane, the rest draw nothing.
    ShowBackdrop(false, false);
    Frame();
    const std::vector<uint8_t> before = ReadAll();
    view.DrawBackgroundImage(true, false);
    view.DrawBackgroundImage(false, true);
    view.DrawActivePath();
    view.DrawGroundPlane(false);
    view.EndPrimitive();
    glFinish();
    EXPECT_TRUE(ReadAll() == before);
    EXPECT_TRUE(GLStateIsClean());
}

TEST_F(FrameTest, TheViewNameIsWrittenAtTheTopLeft)
{
    TextImagesInstalled textImages;
    ASSERT_TRUE(Open(200, 100, new CZephyronModel()));
    ShowBackdrop(false, false);
    Options().SetShowViewName(true);
    LookAt(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), false);
    Frame();

    auto darkIn = [this](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const GLPixel p = At(x, y);
                dark += p.r < 128 && p.g < 128 && p.b < 128;
            }
        return dark;
    };
    // "Top" in the edge colour in the corner, nothing further down.
    EXPECT_GT(darkIn(0, 0, 80, 25), 5);
    EXPECT_EQ(darkIn(0, 40, 200, 100), 0);
    EXPECT_TRUE(GLStateIsClean());
}

TEST_F(FrameTest, SaveViewImageWritesThePictureAsPng)
{
    ASSERT_TRUE(Open(120, 90, new CZephyronModel()));
    ShowBackdrop(false, false);
    Options().SetBackgroundColor(CColor(200, 100, 50, 255));
    Options().SetShowViewName(false);  // the picture is the background alone
    LookAt(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), false);
    TempFolder folder;
    struct Case {
        const char* name;
        bool supersample;
    };
    for (const Case& c : {Case{"plain.png", false}, Case{"smooth.png", true}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder.Path() / c.name;
        ASSERT_TRUE(view.SaveViewImage(path.wstring().c_str(), 64, 48, 0, 0, true, c.supersample));
        ImageRep image;
        ASSERT_TRUE(image.LoadFile(path.wstring()));
        EXPECT_EQ(image.GetWidth(), 64);
        EXPECT_EQ(image.GetHeight(), 48);
        const CColor average = image.GetAverageColor();
        EXPECT_NEAR(average.red, 200, 2);
        EXPECT_NEAR(average.green, 100, 2);
        EXPECT_NEAR(average.blue, 50, 2);
    }
    // The view's own context is current again and still draws.
    Frame();
    EXPECT_TRUE(PixelNear(At(60, 45), GLPixel{200, 100, 50, 255}));
}

TEST_F(FrameTest, ThumbnailsFollowTheViewportsShape)
{
    ASSERT_TRUE(Open(400, 200, new CZephyronModel()));
    LookAt(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), false);
    view.RenderModelThumbnails(256, 0);
    CZephyronModel& model = *view.GetModel();
    ASSERT_NE(model.GetThumbnail(), nullptr);
    ASSERT_NE(model.GetSecondImage(), nullptr);
    EXPECT_EQ(model.GetThumbnail()->GetWidth(), 256);
    EXPECT_EQ(model.GetThumbnail()->GetHeight(), 128);
    EXPECT_EQ(model.GetSecondImage()->GetWidth(), 256);
    EXPECT_EQ(model.GetSecondImage()->GetHeight(), 128);
}

TEST_F(FrameTest, TheFirstThumbnailIsPlainOnWhiteAndTheSecondKeepsTheBackground)
{
    ASSERT_TRUE(Open(160, 120, new CZephyronModel()));
    ShowBackdrop(false, false);
    Options().SetBackgroundColor(CColor(200, 100, 50, 255));
    Options().SetShowViewName(false);
    LookAt(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), false);
    view.RenderModelThumbnails(64, 0);
    CZephyronModel& model = *view.GetModel();
    ASSERT_NE(model.GetThumbnail(), nullptr);
    ASSERT_NE(model.GetSecondImage(), nullptr);
    const CColor plain = model.GetThumbnail()->GetAverageColor();
    EXPECT_NEAR(plain.red, 255, 2);
    EXPECT_NEAR(plain.green, 255, 2);
    EXPECT_NEAR(plain.blue, 255, 2);
    const CColor kept = model.GetSecondImage()->GetAverageColor();
    EXPECT_NEAR(kept.red, 200, 2);
    EXPECT_NEAR(kept.green, 100, 2);
    EXPECT_NEAR(kept.blue, 50, 2);
    // The view's own context is current again and still draws.
    Frame();
    EXPECT_TRUE(PixelNear(At(80, 60), GLPixel{200, 100, 50, 255}));
}

TEST_F(FrameTest, AFrameLeavesTheGLStateAndTheViewAsItFoundThem)
{
    ASSERT_TRUE(Open(160, 120, ReadHouse()));
    ShowBackdrop(true, true);
    Options().SetTransparencyEnabled(true);
    view.SetCamera(view.GetModel()->GetCamera(), 0.0);
    for (bool stages : {false, true}) {
        SCOPED_TRACE(stages);
        SetSceneGraphEnabled(stages);
        Frame();
        EXPECT_TRUE(GLStateIsClean());
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        EXPECT_EQ(Options().GetDrawPass(), 0);
        EXPECT_EQ(Options().GetShadowPass(), 0);
        EXPECT_EQ(view.GetTransparencyMode(), 0);
        EXPECT_EQ(view.GetLayer(), nullptr);
        EXPECT_EQ(view.GetDrawMode(), 0);
    }
}

// A stage that records its runs and may switch another stage off while it prepares.
class RecordingStage : public zephyron::graphics::RenderStage {
public:
    RecordingStage(std::vector<int>& log, int id, RenderStage* disables = nullptr)
        : m_log(log), m_id(id), m_disables(disables)
    {}
    void Prepare(zephyron::graphics::RenderStageContext&) override
    {
        if (m_disables)
            m_disables->SetEnabled(false);
    }
    void Render(zephyron::graphics::RenderStageContext&) override { m_log.push_back(m_id); }

private:
    std::vector<int>& m_log;
    int m_id;
    RenderStage* m_disables;
};

TEST(RenderStages, AGroupRunsItsEnabledChildrenInOrderReadingEachFlagWhenItsTurnComes)
{
    std::vector<int> log;
    RecordingStage third(log, 3);
    RecordingStage second(log, 2);
    RecordingStage first(log, 1, &third);
    RecordingStage off(log, 4);
    off.SetEnabled(false);
    zephyron::graphics::GroupRenderStage group;
    EXPECT_EQ(group.AddStage(&first), 0);
    EXPECT_EQ(group.AddStage(nullptr), -1);
    EXPECT_EQ(group.AddStage(&off), 1);
    EXPECT_EQ(group.AddStage(&second), 2);
    EXPECT_EQ(group.AddStage(&third), 3);
    zephyron::graphics::RenderStageContext context(nullptr, nullptr);
    group.Run(context);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    group.SetEnabled(false);
    group.Run(context);
    EXPECT_EQ(log.size(), 2u);
}

TEST(RenderStages, ThePipelineDrawsTheBackdropThenTheModelThenThePhotosText)
{
    CZphView view;
    zephyron::graphics::RenderPipeline& pipeline = view.GetRenderPipeline();
    // Horizon, background watermarks, ground, photo, drawing axes, the model group, photo text.
    ASSERT_EQ(pipeline.GetRoot().GetStages().size(), 7u);
    auto* model = dynamic_cast<const zephyron::graphics::RenderModel*>(pipeline.GetRoot().GetStages()[5]);
    ASSERT_NE(model, nullptr);
    // North, ground shadows, opaque, ground plane, active path, transparent, strokes, annotations
    // (over every edge), end of drawing, edited axes, selection, camera bars.
    EXPECT_EQ(model->GetStages().size(), 12u);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::LegacyDrawGroundShadows*>(model->GetStages()[1]),
              nullptr);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::RenderOpaqueStage*>(model->GetStages()[2]), nullptr);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::RenderTransparent*>(model->GetStages()[5]), nullptr);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::LegacyDrawNPREdges*>(model->GetStages()[6]), nullptr);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::LegacyDrawAnnotations*>(model->GetStages()[7]),
              nullptr);
    EXPECT_NE(dynamic_cast<const zephyron::graphics::LegacyDrawCameraBounds*>(model->GetStages()[11]),
              nullptr);
}

TEST(ViewName, TheViewNameIsTheNameOfTheGivenDirection)
{
    struct Case {
        CVector3d direction;
        const wchar_t* name;
    };
    const Case cases[] = {
        {{0, 0, -1}, L"Top"},  {{0, 0, 1}, L"Bottom"}, {{1, 0, 0}, L"Left"}, {{-1, 0, 0}, L"Right"},
        {{0, 1, 0}, L"Front"}, {{0, -1, 0}, L"Back"},  {{0.5, 0.5, 0}, L""}, {{0.6, 0, -0.8}, L""},
    };
    CZphView view;
    auto* model = new CZephyronModel();
    view.SetModel(model);
    model->Release();
    // The camera looks elsewhere: the name is the direction's, not the camera's.
    CCamera camera;
    camera.SetEyeTargetUp(CPoint3d(-30, -40, 20), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    view.SetCamera(camera, 0.0);
    for (const Case& c : cases) {
        CString name(L"stale");
        view.GetViewName(name, c.direction);
        EXPECT_EQ(std::wstring(name), std::wstring(c.name))
            << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
    }

    // A view matched to a background photo has that name whatever the direction.
    model->SetBackgroundImage(new CBackgroundImage());
    for (const CVector3d& direction : {CVector3d(0, 0, -1), CVector3d(0.5, 0.5, 0)}) {
        CString name;
        view.GetViewName(name, direction);
        EXPECT_EQ(std::wstring(name), L"Match Photo");
    }
    model->SetBackgroundImage(nullptr);
}

}  // namespace
