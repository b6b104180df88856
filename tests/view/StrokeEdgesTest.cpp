// Stroke edges drawn whole: a model whose style "Pencils" carries a stroke set, read from a file
// the test writes, drawn on both frame roads with edges as strokes. An edge whose middle is
// hidden by a quad gives two strokes that stop short of the quad; the stroke set's width shows;
// short polylines drop out and short strokes fade; a text label shows over the stroke it crosses,
// whatever the road, the transparent pass and the shadows; an offscreen image drawn in tiles
// strokes exactly as one drawn in one piece.

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "components/Component.h"
#include "components/Text.h"
#include "components/ZpFont.h"
#include "database/Dib.h"
#include "database/FontManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MemFile.h"
#include "settings/Camera.h"
#include "settings/NPREdge.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TempFolder.h"
#include "view/StrokeWidth.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/NPREdgeSettings.h"
#include "view/MemoryGLContext.h"
#include "view/RenderBitmapView.h"
#include "view/ZphView.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

// The encoded file of a square picture of one grey: black strokes are fully opaque.
Bytes GreyPicture(uint8_t grey, int size)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), grey);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    CDibRef image(new CDib);
    EXPECT_TRUE(image->CreateFromPixels(size, size, 32, pixels.data(), 1.0));
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "stroke.png";
    EXPECT_TRUE(image->SaveFile(path.wstring()));
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A model file whose style "Pencils", the selected and the active one, draws edges as strokes of
// the set given, with the edges as strokes; its one edge runs from (-4, 0, 0) to (4, 0, 0) unless
// it is left out.
Bytes PencilModelFile(const StrokeSetFields& strokes, bool withEdge = true)
{
    WholeModel file;
    const CObject& black = file.Image(GreyPicture(0, 8));
    std::vector<const CObject*> images(strokes.lengths.size() * static_cast<size_t>(strokes.numProtos),
                                       &black);
    const CObject& pencils = file.Style("Pencils", &strokes, images);
    file.styles = {&pencils};
    file.selectedStyle = &pencils;
    // The working copy the views draw with.
    file.activeStyle = &file.Style("Pencils", &strokes, images);
    file.edgeKind = 1;
    auto& root = file.Components().Component();
    if (withEdge) {
        auto& start = file.Topology().Vertex(CPoint3d(-4, 0, 0));
        auto& end = file.Topology().Vertex(CPoint3d(4, 0, 0));
        root.entities = {&file.Topology().Edge(start, end)};
    }
    file.root = &root;
    return file.Write();
}

StrokeSetFields NarrowStrokes()
{
    StrokeSetFields strokes;
    strokes.width = 6;
    strokes.haloLength = 6;
    strokes.lengths = {40, 200};
    return strokes;
}

bool IsDark(const GLPixel& p)
{
    return p.r < 60 && p.g < 60 && p.b < 60;
}

// A model view in its own offscreen context, drawing the pencil model from the top.
class StrokeEdgesTest : public ::testing::Test {
protected:
    void Open(int size, const StrokeSetFields& strokes = NarrowStrokes(), bool withEdge = true)
    {
        m_size = size;
        auto context = CreateMemoryGLContext(size, size, 24, 8, 8, 32);
        ASSERT_TRUE(context);
        auto* model = new CZephyronModel();
        Bytes bytes = PencilModelFile(strokes, withEdge);
        CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        model->Serialize(ar);
        ASSERT_EQ(model->GetStatus(), kModelRead);
        view.SetGLContext(context.release());
        // The view's context starts with the view's GL set-up: the frames give it back.
        RecordGLStateBeforeDrawing();
        // Strokes are an effect that slow frames drop: these frames keep every feature.
        view.SetDetailControlEnabled(false);
        view.SetModel(model);
        model->Release();
        view.SetViewportRect(0, 0, size, size);
        CRenderingOptions& options = *model->GetOptions();
        options.SetAxesShown(false);
        options.SetDrawSky(false);
        options.SetDrawGround(false);
        options.SetBackgroundColor(CColor(255, 255, 255, 255));
        options.SetEdgeColor(CColor(0, 0, 0, 255));
        options.SetProfiles(false);
        options.SetExtension(false);
        options.SetDepthCue(false);
        CCamera camera;
        camera.SetEyeTargetUp(CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        view.SetCamera(camera, 0.0);
        // Every pixel of an edge is tested against the item buffer, so breaks are exact.
        view.SetStrokeQualityFlag(false);
    }
    ~StrokeEdgesTest() override { SetSceneGraphEnabled(m_sceneGraphBefore); }

    orbisk::NPREdge& Strokes()
    {
        return *view.GetModel()->GetStyleManager()->GetActiveStyle()->GetStyle().GetNPREdge();
    }

    // The quad at height z over the square of half size, its outline hidden.
    void AddHiddenOutlineQuad(double half, double z)
    {
        CFace* face =
            AddOutlineFace(*view.GetModel()->GetRoot(),
                           {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}});
        ASSERT_TRUE(face);
        for (CDrawingElement* entity : view.GetModel()->GetRoot()->GetEntityList())
            if (auto* edge = dynamic_cast<CEdge*>(entity); edge && edge->GetStart()->GetPosition().z == z)
                edge->SetHidden(true);
    }

    void Frame(bool sceneGraph)
    {
        SetSceneGraphEnabled(sceneGraph);
        view.PrepareFrame(false, 0);
        // The scene graph draws from the scene the first frame made.
        if (sceneGraph)
            view.PrepareFrame(false, 0);
        glFinish();
    }

    CPoint3d Window(const CPoint3d& model)
    {
        CPoint3d window;
        EXPECT_TRUE(view.ModelToScreen(model, window));
        return window;
    }

    // x to the right, y down from the top, as window pixels are.
    GLPixel At(int x, int y) const { return ReadGLPixel(x, m_size - 1 - y); }

    // The dark runs of the row between the two columns.
    int DarkRuns(int y, int fromX, int toX) const
    {
        int runs = 0;
        bool dark = false;
        for (int x = fromX; x <= toX; ++x) {
            const bool here = IsDark(At(x, y));
            runs += here && !dark ? 1 : 0;
            dark = here;
        }
        return runs;
    }

    const bool m_sceneGraphBefore = IsSceneGraphEnabled();
    CZphView view;
    int m_size = 0;
};

}  // namespace

TEST_F(StrokeEdgesTest, ThePencilStyleOfTheFileCarriesItsStrokeSet)
{
    Open(64);
    CZphStyle* active = view.GetModel()->GetStyleManager()->GetActiveStyle();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetName(), L"Pencils");
    ASSERT_NE(active->GetStyle().GetNPREdge(), nullptr);
    EXPECT_EQ(Strokes().GetWidth(), 6);
    EXPECT_TRUE(Strokes().HasUsableStrokes());
    EXPECT_EQ(view.GetModel()->GetOptions()->GetEdgeKind(), 1);
}

TEST_F(StrokeEdgesTest, AnEdgeHalfHiddenByAQuadGivesTwoStrokesWithHaloGapsOnBothRoads)
{
    Open(200);
    AddHiddenOutlineQuad(1.0, 1.0);
    const CPoint3d left = Window(CPoint3d(-4, 0, 0));
    const CPoint3d right = Window(CPoint3d(4, 0, 0));
    const CPoint3d quadLeft = Window(CPoint3d(-1, 0, 1));
    const CPoint3d quadRight = Window(CPoint3d(1, 0, 1));
    const int row = static_cast<int>(left.y);
    const int gapLeft = static_cast<int>(std::floor(quadLeft.x));
    const int gapRight = static_cast<int>(std::ceil(quadRight.x));

    for (const bool sceneGraph : {false, true}) {
        SCOPED_TRACE(sceneGraph ? "scene graph" : "immediate");
        Strokes().SetUseHalo(true);
        Frame(sceneGraph);
        EXPECT_EQ(DarkRuns(row, static_cast<int>(left.x), static_cast<int>(right.x)), 2);
        EXPECT_FALSE(IsDark(At(100, row))) << "hidden by the quad";
        // Strokes, not lines: the set's width of 6 pixels.
        EXPECT_TRUE(IsDark(At(static_cast<int>(left.x) + 20, row + 2)));
        EXPECT_TRUE(IsDark(At(static_cast<int>(left.x) + 20, row - 2)));
        for (int d : {1, 2}) {
            EXPECT_FALSE(IsDark(At(gapLeft - d, row))) << "halo gap left of the quad, " << d;
            EXPECT_FALSE(IsDark(At(gapRight + d, row))) << "halo gap right of the quad, " << d;
        }

        Strokes().SetUseHalo(false);
        Frame(sceneGraph);
        for (int d : {1, 2}) {
            EXPECT_TRUE(IsDark(At(gapLeft - d, row))) << "without the halo, " << d;
            EXPECT_TRUE(IsDark(At(gapRight + d, row))) << "without the halo, " << d;
        }
    }
    EXPECT_TRUE(GLStateIsClean());
}

// A label across a stroked edge is drawn over the stroke, on both roads, with and without the
// transparent pass and stencil shadows: the labels come after the transparent faces and the edges,
// stroked ones too.
TEST_F(StrokeEdgesTest, ATextLabelAcrossAStrokedEdgeShowsItsColourWhereTheyCross)
{
    TextImagesInstalled textImages;
    Open(200);
    CComponent& root = *view.GetModel()->GetRoot();
    auto* blue = new CMaterial();
    blue->SetColor(CColor(0, 0, 255, 255));
    root.GetMaterialManager()->AddMaterial(blue);
    auto* text = new CText();
    root.AddEntity(text);
    text->SetFont(dynamic_cast<CZpFont*>(
                      view.GetModel()->GetFontManager()->GetFont(L"Arial", 0, 0, 28, nullptr, 0, 1.0)),
                  false);
    text->SetText(L"HHHHHH");
    text->SetMaterial(blue);
    // A screen text whose first line's middle is the window's middle, on the edge, reaching right.
    text->SetOffsets(0.5, 0.5);
    // A pane of glass up to the left, away from the text and from the shadows' way to it.
    auto* glass = new CMaterial();
    glass->SetColor(CColor(220, 160, 120, 255));
    glass->SetUseTransparency(true);
    glass->SetTransparency(0.5);
    root.GetMaterialManager()->AddMaterial(glass);
    CFace* pane = AddOutlineFace(root, {{-4, 2, 1}, {-2, 2, 1}, {-2, 4, 1}, {-4, 4, 1}});
    ASSERT_TRUE(pane);
    pane->SetMaterial(glass);
    CShadowInfo& shadows = *view.GetModel()->GetShadowInfo();
    shadows.SetOnFaces(true);
    shadows.SetOnGround(false);
    // Midsummer noon on the tropic: the sun overhead.
    shadows.SetLocation(CString(L"Nowhere"), CString(L"Tropic"), 0.0, 23.44);
    shadows.SetTimeZone(0.0);
    shadows.SetShadowTime(CUtcTime::FromFields(2026, 6, 21, 12, 0, 0));
    const CPoint3d left = Window(CPoint3d(-4, 0, 0));
    const CPoint3d right = Window(CPoint3d(4, 0, 0));
    const int row = static_cast<int>(left.y);
    ASSERT_GT(right.x, m_size / 2 + 30);
    const auto blueIn = [&](int fromY, int toY) {
        int count = 0;
        for (int y = fromY; y <= toY; ++y)
            for (int x = m_size / 2 + 4; x < static_cast<int>(right.x) - 4; ++x) {
                const GLPixel p = At(x, y);
                count += p.b > p.r + 100 && p.b > p.g + 100 ? 1 : 0;
            }
        return count;
    };

    struct Case {
        const char* name;
        bool sceneGraph;
        bool transparency;
        bool stencilShadows;
    };
    const Case cases[] = {
        {"scene graph", true, false, false},
        {"scene graph, transparent pass", true, true, false},
        {"scene graph, transparent pass, stencil shadows", true, true, true},
        {"immediate", false, false, false},
        {"immediate, stencil shadows", false, false, true},
        {"immediate, transparent pass", false, true, false},
        {"immediate, transparent pass, stencil shadows", false, true, true},
    };
    CRenderingOptions& options = *view.GetModel()->GetOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.SetTransparencyEnabled(c.transparency);
        shadows.SetShadowsShown(c.stencilShadows);
        Frame(c.sceneGraph);
        ASSERT_TRUE(IsDark(At(static_cast<int>(left.x) + 10, row))) << "the stroke is drawn";
        ASSERT_GT(blueIn(row - 30, row + 30), 20) << "the text is drawn";
        EXPECT_GT(blueIn(row - 2, row + 2), 3) << "the text's strokes cross the edge in the text's colour";
    }
    EXPECT_TRUE(GLStateIsClean());
}

TEST_F(StrokeEdgesTest, WithExtensionsAStrokeRunsPastTheRealEndsOfItsEdge)
{
    Open(200);
    CRenderingOptions& options = *view.GetModel()->GetOptions();
    options.SetExtensionLength(10);
    const CPoint3d left = Window(CPoint3d(-4, 0, 0));
    const CPoint3d right = Window(CPoint3d(4, 0, 0));
    const int row = static_cast<int>(left.y);
    for (const bool extension : {false, true}) {
        options.SetExtension(extension);
        Frame(false);
        EXPECT_EQ(IsDark(At(static_cast<int>(left.x) - 5, row)), extension) << extension;
        EXPECT_EQ(IsDark(At(static_cast<int>(right.x) + 5, row)), extension) << extension;
        EXPECT_FALSE(IsDark(At(static_cast<int>(left.x) - 14, row))) << "10 pixels at most";
    }
}

TEST_F(StrokeEdgesTest, WithoutTheStrokeKindEdgesAreLinesAgain)
{
    Open(200);
    view.GetModel()->GetOptions()->SetEdgeKind(0);
    const CPoint3d left = Window(CPoint3d(-4, 0, 0));
    Frame(false);
    EXPECT_FALSE(IsDark(At(static_cast<int>(left.x) + 20, static_cast<int>(left.y) + 2)));
    EXPECT_FALSE(IsDark(At(static_cast<int>(left.x) + 20, static_cast<int>(left.y) - 2)));
}

TEST_F(StrokeEdgesTest, AStrokeSetThatCannotDrawStrokesLeavesTheEdgesUnstroked)
{
    StrokeSetFields broken = NarrowStrokes();
    broken.width = 0;
    Open(200, broken);
    const CPoint3d left = Window(CPoint3d(-4, 0, 0));
    Frame(false);
    EXPECT_FALSE(IsDark(At(static_cast<int>(left.x) + 20, static_cast<int>(left.y) + 2)));
    EXPECT_FALSE(Strokes().HasTextures());
}

// Polylines stroked directly inside the bracket, with no item buffer: every sample counts.
class StrokePolylineTest : public StrokeEdgesTest {
protected:
    static constexpr int kSize = 1000;

    void SetUp() override
    {
        Open(kSize, NarrowStrokes(), false);
        // The viewport's diagonal is 1414 pixels: strokes under 14.1 pixels drop out, and those
        // under 21.2 fade.
        depth = Window(CPoint3d(0, 0, 0)).z;
        // No frame: the view has made no item buffer.
        ASSERT_EQ(view.GetItemBuffer(), nullptr);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    CPoint3d ModelAt(double x, double y)
    {
        CPoint3d model;
        EXPECT_TRUE(view.ScreenToModel(CPoint3d(x, y, depth), model));
        return model;
    }

    // A stroke from (x, y) to (x + length, y) in window pixels, in black.
    void Stroke(double x, double y, double length)
    {
        CVertex* a = new CVertex(ModelAt(x, y));
        CVertex* b = new CVertex(ModelAt(x + length, y));
        m_vertices.insert(m_vertices.end(), {a, b});
        orbisk::NPREdgeSettings& bracket = *view.GetStrokeEdgeSettings();
        bracket.Init(&view);
        bracket.BeginDraw();
        view.SetColor(CColor(0, 0, 0, 255));
        view.GetFrameState().itemColorCounter = 129;
        view.DrawStrokePolyline({a, b}, false);
        bracket.Detach();
        glFinish();
    }

    void TearDown() override
    {
        for (CVertex* vertex : m_vertices)
            delete vertex;
        EXPECT_TRUE(GLStateIsClean());
    }

    double depth = 0.0;
    std::vector<CVertex*> m_vertices;
};

TEST_F(StrokePolylineTest, AFivePixelEdgeIsDroppedAndALongerOneDrawn)
{
    Stroke(100, 100, 5);
    Stroke(100, 300, 40);
    for (int x = 95; x <= 110; ++x)
        EXPECT_FALSE(IsDark(At(x, 100))) << x;
    EXPECT_TRUE(IsDark(At(120, 300)));
}

TEST_F(StrokePolylineTest, AStrokeHalfwayBetweenTheDropoutAndTheFadeLengthIsHalfTransparent)
{
    const double diagonal = std::hypot(kSize, kSize);
    const double minLength = diagonal * 0.01;
    const double fadeLength = diagonal * 0.015;
    Stroke(200, 200, 0.5 * (minLength + fadeLength));
    const GLPixel middle = At(208, 200);
    EXPECT_NEAR(middle.r, 128, 10) << middle;
    Stroke(200, 400, 60);
    EXPECT_TRUE(IsDark(At(230, 400))) << "long strokes are opaque";
}

TEST(StrokeWidth, DepthCueWidensNearStrokesAndThinsFarOnes)
{
    struct Case {
        double distance;
        bool depthCue;
        bool widthFloor;
        double factor;
    };
    const double nearDistance = 2.0;
    const double farDistance = 12.0;
    const Case cases[] = {
        {2.0, true, false, 1.25}, {12.0, true, false, 0.1},  {7.0, true, false, 0.675},
        {12.0, true, true, 1.25}, {12.0, false, false, 1.0}, {2.0, false, true, 1.25},
    };
    for (const Case& c : cases) {
        const double depthFactor = StrokeDepthFactor(c.distance, nearDistance, farDistance);
        EXPECT_NEAR(StrokeWidthFactor(depthFactor, c.depthCue, c.widthFloor), c.factor, 1e-12)
            << c.distance << " " << c.depthCue << " " << c.widthFloor;
    }
}

TEST_F(StrokeEdgesTest, AnImageDrawnInTilesStrokesAsTheImageDrawnInOnePiece)
{
    Open(200);
    AddHiddenOutlineQuad(1.0, 1.0);
    Strokes().SetUseHalo(true);
    view.GetModel()->GetOptions()->SetShowViewName(false);
    constexpr int kImage = 240;
    // Tiles of 64 pixels cut the strokes and the quad's gap several times.
    auto render = [&](int maxTile) {
        std::vector<uint8_t> pixels(size_t(kImage) * kImage * 4, 7);
        CRenderBitmapView bitmap(&view, 24, 8);
        if (maxTile)
            bitmap.SetMaxTileSize(maxTile, maxTile);
        EXPECT_EQ(bitmap.RenderWithTileRetry(kImage, kImage, 4, 0, CRenderBitmapView::kModeNormal, GL_BGRA_EXT,
                                             GL_UNSIGNED_BYTE, false, 72.0f, 1.0f, pixels.data(), 0),
                  0);
        return pixels;
    };
    const bool offscreenBefore = IsOffscreenSceneGraphEnabled();
    for (const bool sceneGraph : {false, true}) {
        SCOPED_TRACE(sceneGraph ? "scene graph" : "immediate");
        SetOffscreenSceneGraphEnabled(sceneGraph);
        const std::vector<uint8_t> whole = render(0);
        const std::vector<uint8_t> tiled = render(64);
        int dark = 0;
        for (size_t i = 0; i < whole.size(); i += 4)
            dark += whole[i] < 60 && whole[i + 1] < 60 && whole[i + 2] < 60;
        EXPECT_GT(dark, 6 * 100) << "two strokes of the set's width";
        EXPECT_EQ(CountUnmatchedPixels(whole, tiled, kImage, kImage), 0);
    }
    SetOffscreenSceneGraphEnabled(offscreenBefore);
}
