// Materials in a real offscreen GL context: a material's colour and transparency set through
// the model view, its texture bound within the texture size limit, and textured faces showing
// their texture, read back as pixels.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "components/Component.h"
#include "database/Dib.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Texture.h"
#include "database/TextureSizeLimit.h"
#include "geometry/Plane3d.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MemFile.h"
#include "settings/RenderingOptions.h"
#include "tests/support/FaceBuilding.h"
#include "tests/support/GLPixelCheck.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TopViewSetup.h"
#include "tests/support/TriangleMesh.h"
#include "tests/view/ViewTestSupport.h"
#include "topology/Edge.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Vertex.h"
#include "view/ZphView.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform2d;
using orbisk::utils::CColor;

namespace {

constexpr int kMaterialViewSize = 64;

// An image of rows of colours, the first row at the top; 32 bits a pixel with alpha, or 24 as
// most picture files hold them.
CDib* MakePicture(const std::vector<std::vector<CColor>>& rows, int bitsPerPixel = 32)
{
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows.front().size());
    std::vector<uint8_t> pixels;
    for (const auto& row : rows) {
        for (const CColor& c : row) {
            pixels.insert(pixels.end(), {c.blue, c.green, c.red});
            if (bitsPerPixel == 32)
                pixels.push_back(c.alpha);
        }
    }
    auto* image = new CDib;
    image->CreateFromPixels(width, height, bitsPerPixel, pixels.data(), 1.0);
    return image;
}

const CColor kMaterialRed(255, 0, 0, 255);
const CColor kMaterialGreen(0, 255, 0, 255);
const CColor kMaterialBlue(0, 0, 255, 255);
const CColor kMaterialYellow(255, 255, 0, 255);

// Which channels are lit: the texel colours of the checker are pure, whatever light scales them.
::testing::AssertionResult ShowsColour(const GLPixel& pixel, const CColor& colour)
{
    const uint8_t channels[3] = {pixel.r, pixel.g, pixel.b};
    const uint8_t wanted[3] = {colour.red, colour.green, colour.blue};
    for (int i = 0; i < 3; ++i) {
        const bool on = channels[i] > 120;
        const bool off = channels[i] < 40;
        if ((wanted[i] != 0 && !on) || (wanted[i] == 0 && !off))
            return ::testing::AssertionFailure() << pixel << " does not show " << int(colour.red) << ","
                                                 << int(colour.green) << "," << int(colour.blue);
    }
    return ::testing::AssertionSuccess();
}

GLint BoundTexture2D()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

class MaterialDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpTopView(view, kMaterialViewSize));
        model = view.GetModel();
        Options().SetAxesShown(false);
        Options().SetRenderingMode(FaceStyle::kLegacyShadedWithTextures);
        Options().SetTexturesShown(true);
        Options().SetBackgroundColor(CColor(255, 255, 255, 255));
    }

    void TearDown() override
    {
        SetMaxTextureSizeOverride(-1);
        view.ResetDrawState();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_EQ(BoundTexture2D(), 0);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_TRUE(GLStateIsClean());
    }

    CRenderingOptions& Options() { return *view.GetRenderingOptions(); }

    // A material listed by the model, which owns it.
    CMaterial* AddMaterial(CColor colour)
    {
        auto* material = new CMaterial();
        material->SetColor(colour);
        model->GetRoot()->GetMaterialManager()->AddMaterial(material);
        return material;
    }
    // A texture material; one copy of the image covers size x size model units.
    CMaterial* AddTextured(CDib* image, double size)
    {
        CMaterial* material = AddMaterial(CColor(90, 90, 90, 255));
        auto* texture = new CTexture();
        texture->SetImage(image);
        texture->SetXScale(size);
        texture->SetYScale(size);
        material->SetTexture(texture);
        material->SetType(CMaterial::kTextured);
        return material;
    }

    // The square 0 ... side in x and y at z = 0, facing the viewer.
    CFace* AddSquare(double x0, double y0, double side)
    {
        return AddOutlineFace(
            *model->GetRoot(),
            {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}});
    }

    GLPixel At(double x, double y) { return PixelUnder(view, CPoint3d(x, y, 0), kMaterialViewSize); }

    ManualClock clock;
    CZphView view{clock, clock};
    CZephyronModel* model = nullptr;
};

// A 2 x 2 checker laid once over a square face: each quarter of the face shows its texel, the
// image upright (its first row at the top of the face).
TEST_F(MaterialDrawingTest, TexturedFaceShowsItsTextureUpright)
{
    CMaterial* material =
        AddTextured(MakePicture({{kMaterialRed, kMaterialGreen}, {kMaterialBlue, kMaterialYellow}}), 4.0);
    CFace* face = AddSquare(0, 0, 4);
    face->SetMaterial(material);

    face->Draw(&view);

    EXPECT_TRUE(ShowsColour(At(1, 3), kMaterialRed)) << "top left";
    EXPECT_TRUE(ShowsColour(At(3, 3), kMaterialGreen)) << "top right";
    EXPECT_TRUE(ShowsColour(At(1, 1), kMaterialBlue)) << "bottom left";
    EXPECT_TRUE(ShowsColour(At(3, 1), kMaterialYellow)) << "bottom right";
    EXPECT_EQ(At(-2, -2), (GLPixel{255, 255, 255, 255})) << "outside the face";
}

// The texture repeats at its scale; a stored side mapping moves it on the face.
TEST_F(MaterialDrawingTest, TextureRepeatsAtItsScaleAndFollowsTheSideMapping)
{
    CMaterial* material =
        AddTextured(MakePicture({{kMaterialRed, kMaterialGreen}, {kMaterialBlue, kMaterialYellow}}), 2.0);
    CFace* face = AddSquare(0, 0, 4);
    face->SetMaterial(material);
    face->Draw(&view);
    // Two copies across and down: the quarter at (0.5, 3.5) and the one at (2.5, 3.5) match.
    EXPECT_TRUE(ShowsColour(At(0.5, 3.5), kMaterialRed));
    EXPECT_TRUE(ShowsColour(At(2.5, 3.5), kMaterialRed));
    EXPECT_TRUE(ShowsColour(At(3.5, 0.5), kMaterialYellow));

    // A mapping that shifts texture space by one texel (1 unit) to the right.
    CTransform2d shift;
    shift.m[6] = 1.0;
    auto* coords = new CFaceTextureCoords;
    coords->SetFrontMapping(shift);
    face->AddAttributeDictionary(coords);
    glClear(GL_COLOR_BUFFER_BIT);
    face->Draw(&view);
    EXPECT_TRUE(ShowsColour(At(1.5, 3.5), kMaterialRed));
    EXPECT_TRUE(ShowsColour(At(0.5, 3.5), kMaterialGreen));
}

// Whole frames on both roads, in the shaded mode with textures shown that the display settings
// choose: the scene graph lays a texture made from pixels as the immediate routine does, upright,
// whether the image has alpha or not, and a single row too.
TEST_F(MaterialDrawingTest, FramesShowTheTextureUprightOnBothRoads)
{
    Options().SetRenderingMode(FaceStyle::kShaded);
    struct Case {
        const char* name;
        std::vector<std::vector<CColor>> rows;
        int bitsPerPixel;
    };
    const std::vector<Case> cases = {
        {"checker with alpha", {{kMaterialRed, kMaterialGreen}, {kMaterialBlue, kMaterialYellow}}, 32},
        {"checker without alpha", {{kMaterialRed, kMaterialGreen}, {kMaterialBlue, kMaterialYellow}}, 24},
        {"one row", {{kMaterialRed, kMaterialGreen}}, 32},
    };
    const bool sceneGraphBefore = IsSceneGraphEnabled();
    // Apart, on whole copies of the texture (which starts at the origin).
    const CPoint3d corners[] = {{-4, 0, 0}, {0, 0, 0}, {-4, -4, 0}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const double x0 = corners[i].x;
        const double y0 = corners[i].y;
        CFace* face = AddSquare(x0, y0, 2);
        face->SetMaterial(AddTextured(MakePicture(c.rows, c.bitsPerPixel), 2.0));
        const bool oneRow = c.rows.size() == 1;
        for (const bool sceneGraph : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (sceneGraph ? ", scene graph" : ", immediate"));
            SetSceneGraphEnabled(sceneGraph);
            // The second frame draws through the scene the first one made.
            view.PrepareFrame(false, 0);
            view.PrepareFrame(false, 0);
            EXPECT_TRUE(ShowsColour(At(x0 + 0.5, y0 + 1.5), kMaterialRed)) << "top left";
            EXPECT_TRUE(ShowsColour(At(x0 + 1.5, y0 + 1.5), kMaterialGreen)) << "top right";
            EXPECT_TRUE(ShowsColour(At(x0 + 0.5, y0 + 0.5), oneRow ? kMaterialRed : kMaterialBlue))
                << "bottom left";
            EXPECT_TRUE(ShowsColour(At(x0 + 1.5, y0 + 0.5), oneRow ? kMaterialGreen : kMaterialYellow))
                << "bottom right";
        }
    }
    SetSceneGraphEnabled(sceneGraphBefore);
}

// A model file whose square face, 0 ... 4 in x and y, wears the 2 x 2 checker once, and whose
// stored settings draw in the rendering mode given.
Bytes CheckerSquareModelFile(int32_t renderingMode)
{
    WholeModel file;
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    const CObject& picture = file.Image(BitmapFile(2, 2, {red, green, blue, yellow}));
    const CObject& material = file.Material({.name = L"Checker",
                                             .color = {90, 90, 90, 255},
                                             .texture = TextureFields{.image = &picture,
                                                                      .xScale = 4.0,
                                                                      .yScale = 4.0,
                                                                      .fileName = L"checker.bmp",
                                                                      .averageColor = {90, 90, 90, 255}}});
    file.materials = {&material};
    file.renderingMode = renderingMode;
    TopologyRecords& topology = file.Topology();
    const std::vector<CPoint3d> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    std::vector<const TopologyRecords::VertexRecord*> corners;
    for (const CPoint3d& point : points)
        corners.push_back(&topology.Vertex(point));
    auto& loop = topology.Loop();
    std::vector<const CObject*> entities;
    for (size_t i = 0; i < corners.size(); ++i) {
        auto& edge = topology.Edge(*corners[i], *corners[(i + 1) % corners.size()]);
        loop.uses.push_back(&topology.EdgeUse(edge, false, loop));
        entities.push_back(&edge);
    }
    auto& face = file.Faces().Face(PlaneThrough(points[0], points[1], points[2]), {&loop});
    face.frontMaterial = &material;
    entities.push_back(&face);
    auto& root = file.Components().Component();
    root.entities = std::move(entities);
    file.root = &root;
    return file.Write();
}

// The rendering mode "shaded with textures" (4) as a model's stored settings may still hold it:
// both roads lay the texture on the face, not the default face colour.
TEST_F(MaterialDrawingTest, StoredShadedWithTexturesShowsTheTextureOnBothRoads)
{
    auto* read = new CZephyronModel();
    Bytes bytes = CheckerSquareModelFile(FaceStyle::kLegacyShadedWithTextures);
    CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read->Serialize(ar);
    ASSERT_EQ(read->GetStatus(), kModelRead);
    view.SetModel(read);
    read->Release();
    CRenderingOptions& options = *read->GetOptions();
    ASSERT_EQ(options.GetRenderingMode(), FaceStyle::kLegacyShadedWithTextures);
    options.SetAxesShown(false);
    options.SetDrawSky(false);
    options.SetDrawGround(false);
    options.SetBackgroundColor(CColor(255, 255, 255, 255));
    CCamera camera;
    camera.SetEyeTargetUp(CPoint3d(2, 2, 10), CPoint3d(2, 2, 0), orbisk::geometry::CVector3d(0, 1, 0));
    camera.SetPerspective(false);
    camera.SetParallelHeight(10.0);
    view.SetCamera(camera, 0.0);
    const bool sceneGraphBefore = IsSceneGraphEnabled();
    for (const bool sceneGraph : {false, true}) {
        SCOPED_TRACE(sceneGraph ? "scene graph" : "immediate");
        SetSceneGraphEnabled(sceneGraph);
        // The second frame draws through the scene the first one made.
        view.PrepareFrame(false, 0);
        view.PrepareFrame(false, 0);
        EXPECT_TRUE(ShowsColour(At(1, 3), kMaterialRed)) << "top left";
        EXPECT_TRUE(ShowsColour(At(3, 3), kMaterialGreen)) << "top right";
        EXPECT_TRUE(ShowsColour(At(1, 1), kMaterialBlue)) << "bottom left";
        EXPECT_TRUE(ShowsColour(At(3, 1), kMaterialYellow)) << "bottom right";
    }
    SetSceneGraphEnabled(sceneGraphBefore);
}

// Textures are off in other modes and in the faded draw modes: the face takes the material's
// display colour instead (the average of the texture).
TEST_F(MaterialDrawingTest, FacesDrawNoTextureWhenTexturesAreOff)
{
    CMaterial* material =
        AddTextured(MakePicture({{kMaterialRed, kMaterialRed}, {kMaterialRed, kMaterialRed}}), 4.0);
    CFace* face = AddSquare(0, 0, 4);
    face->SetMaterial(material);
    Options().SetTexturesShown(false);
    material->SetColor(CColor(0, 0, 255, 255));
    material->SetType(CMaterial::kColorizedTexture);
    face->Draw(&view);
    EXPECT_TRUE(ShowsColour(At(1, 1), kMaterialBlue))
        << "colourised texture's average colour, not the texels";
}

// A material's transparency: its colour reaches the view with alpha 1 - transparency, and a
// face blends with what lies behind it, textured or not.
TEST_F(MaterialDrawingTest, TransparentMaterialsBlendWithTheBackground)
{
    CMaterial* plain = AddMaterial(CColor(10, 20, 30, 255));
    plain->SetUseTransparency(true);
    plain->SetTransparency(0.25);
    view.BindMaterial(plain, 0, 0);
    CColor colour;
    EXPECT_EQ(view.GetColor(colour), CColor(10, 20, 30, 191));

    Options().SetTransparencyEnabled(true);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    struct Case {
        const char* name;
        bool textured;
    };
    for (const Case& c : {Case{"plain", false}, Case{"textured", true}}) {
        SCOPED_TRACE(c.name);
        CMaterial* material =
            c.textured
                ? AddTextured(MakePicture({{kMaterialBlue, kMaterialBlue}, {kMaterialBlue, kMaterialBlue}}),
                              4.0)
                : AddMaterial(CColor(0, 0, 255, 255));
        CFace* face = AddSquare(c.textured ? 0 : -4, 0, 4);
        face->SetMaterial(material);
        face->Draw(&view);
        const GLPixel opaque = At(c.textured ? 2 : -2, 2);
        material->SetUseTransparency(true);
        material->SetTransparency(0.5);
        glClear(GL_COLOR_BUFFER_BIT);
        face->Draw(&view);
        const GLPixel blended = At(c.textured ? 2 : -2, 2);
        EXPECT_LT(opaque.r, 40);
        EXPECT_NEAR(blended.r, (opaque.r + 255) / 2, 6) << blended;
        EXPECT_NEAR(blended.b, (opaque.b + 255) / 2, 6) << blended;
    }
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
}

// The model view binds a texture material's texture (made within the texture size limit) and
// sets a plain material's colour; a faded view gets the colour only. The call answers its
// first number.
TEST_F(MaterialDrawingTest, BindMaterialBindsTexturesWithinTheSizeLimit)
{
    struct Case {
        int32_t override;
        int width, height;
        GLenum target;  // an image fitted to one row is a one-dimensional texture
        int expectedWidth;
    };
    const Case cases[] = {
        {-1, 2048, 4, GL_TEXTURE_2D, 1024},
        {256, 2048, 16, GL_TEXTURE_2D, 256},
        {0, 64, 4, GL_TEXTURE_2D, 64},
        {-1, 2048, 2, GL_TEXTURE_1D, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override);
        SetMaxTextureSizeOverride(c.override);
        std::vector<std::vector<CColor>> rows(
            static_cast<size_t>(c.height), std::vector<CColor>(static_cast<size_t>(c.width), kMaterialRed));
        CMaterial* material = AddTextured(MakePicture(rows), 4.0);

        EXPECT_EQ(view.BindMaterial(material, 7, 0), 7);
        EXPECT_TRUE(glIsEnabled(c.target));
        GLint bound = 0;
        glGetIntegerv(c.target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_NE(bound, 0);
        EXPECT_EQ(bound, static_cast<GLint>(material->GetTexture()->GetGLTexture()));
        GLint width = 0;
        glGetTexLevelParameteriv(c.target, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        material->ApplyTexturePlanes(CPlane3d(1, 0, 0, 0), CPlane3d(0, 1, 0, 0));
        material->EndTexture();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
        material->GetTexture()->DeleteGLTexture();
    }

    CMaterial* material =
        AddTextured(MakePicture({{kMaterialRed, kMaterialRed}, {kMaterialRed, kMaterialRed}}), 4.0);
    view.PushDrawMode(2);
    view.BindMaterial(material, 0, 0);
    view.PopDrawMode();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "faded";
    EXPECT_EQ(material->GetTexture()->GetGLTexture(), 0u);
}

}  // namespace
