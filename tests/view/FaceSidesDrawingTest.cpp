// Both sides of faces on the scene-graph road, in whole frames read back: a group whose sides
// differ only in colour is drawn in one pass with two-sided lighting, and shows exactly the
// pixels of the back side drawn first and the front after, each culled to its own faces. The
// model shows fronts and backs at once: an open box seen from above and outside, in different
// front and back materials, faces in the default colours or with a front material alone, a
// hidden face shown stippled, and a face whose back is textured (which keeps the two passes).

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "components/Component.h"
#include "database/Dib.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Texture.h"
#include "model/ZephyronModel.h"
#include "scenegraph/Scene.h"
#include "settings/Camera.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "tests/support/FaceBuilding.h"
#include "tests/view/ShadowFrameFixture.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;
using orbisk::utils::CColor;

namespace {

constexpr int kSidesWidth = 160;
constexpr int kSidesHeight = 120;

class FaceSidesDrawingTest : public ShadowFrameFixture {
protected:
    FaceSidesDrawingTest() : ShadowFrameFixture(kSidesWidth, kSidesHeight) {}

    void SetUp() override
    {
        ShadowFrameFixture::SetUp();
        SetSceneGraphEnabled(true);
        shadows->SetShadowsShown(false);
        // An afternoon sun: the walls throw their shadows into the box.
        SetTropicSunAt(15);
        LookFrom(CPoint3d(5, -9, 8), CPoint3d(0, 0, 0.5));
        AddModel();
    }

    CMaterial* AddMaterial(CColor colour)
    {
        auto* material = new CMaterial();
        material->SetColor(colour);
        model->GetRoot()->GetMaterialManager()->AddMaterial(material);
        return material;
    }

    // A 2 x 2 checker, one copy a model unit wide.
    CMaterial* AddChecker()
    {
        const CColor cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
        std::vector<uint8_t> pixels;
        for (const CColor& c : cells)
            pixels.insert(pixels.end(), {c.blue, c.green, c.red, c.alpha});
        auto* image = new CDib;
        image->CreateFromPixels(2, 2, 32, pixels.data(), 1.0);
        CMaterial* material = AddMaterial(CColor(90, 90, 90, 255));
        auto* texture = new CTexture();
        texture->SetImage(image);
        texture->SetXScale(1.0);
        texture->SetYScale(1.0);
        material->SetTexture(texture);
        material->SetType(CMaterial::kTextured);
        return material;
    }

    void AddModel()
    {
        CComponent& root = *model->GetRoot();
        CMaterial* front = AddMaterial(CColor(220, 60, 40, 255));
        CMaterial* back = AddMaterial(CColor(40, 80, 230, 255));
        // An open box, its faces facing out: from above, the far walls and the floor show their
        // backs, the near walls their fronts.
        const double x0 = -2, y0 = -2, z0 = 0, x1 = 2, y1 = 2, z1 = 2;
        const std::vector<std::vector<CPoint3d>> box = {
            {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
            {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
            {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
            {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},
            {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        };
        for (const auto& outline : box) {
            CFace* face = AddOutlineFace(root, outline);
            face->SetMaterial(front);
            face->SetBackMaterial(back);
        }
        // In the default colours, turned away from the eye; and one with a front material alone,
        // turned away too, and one seen from the front.
        AddOutlineFace(root, {{-4, -1, 0}, {-4, -1, 2}, {-4, 1, 2}, {-4, 1, 0}});
        AddOutlineFace(root, {{-4, 2, 0}, {-4, 2, 2}, {-4, 4, 2}, {-4, 4, 0}})->SetMaterial(front);
        AddOutlineFace(root, {{2.5, -3, 0}, {4.5, -3, 0}, {4.5, -3, 2}, {2.5, -3, 2}})->SetMaterial(back);
        // Hidden, shown stippled over the floor beside the box.
        CFace* hidden = AddOutlineFace(root, {{3, -1, 0.5}, {5, -1, 0.5}, {5, 1, 0.5}, {3, 1, 0.5}});
        hidden->SetMaterial(front);
        hidden->SetHidden(true);
        // A textured back, seen from behind.
        CFace* textured = AddOutlineFace(root, {{-1, -4, 0}, {-1, -4, 2}, {1, -4, 2}, {1, -4, 0}});
        textured->SetMaterial(front);
        textured->SetBackMaterial(AddChecker());
        model->GetOptions()->SetShowHiddenGeometry(true);
    }

    // The frame's pixels, drawn with both sides together or a side at a time.
    std::vector<uint8_t> Drawn(bool together)
    {
        Frame();
        zephyron::graphics::Scene* scene = view.GetScene();
        EXPECT_NE(scene, nullptr);
        if (scene)
            scene->GetState().shaderContext.sidesTogether = together;
        Frame();
        std::vector<uint8_t> pixels(static_cast<size_t>(4 * width * height));
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

int CountDifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return count;
}

// Pixels whose blue clearly leads red and green (the back material), and the reverse for red.
int CountLeading(const std::vector<uint8_t>& pixels, int channel)
{
    int count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int c = pixels[i + static_cast<size_t>(channel)];
        const int others = std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) == c
                               ? pixels[i] + pixels[i + 1] + pixels[i + 2] - c
                               : 1000;
        count += c > 60 && 2 * c > others + 80;
    }
    return count;
}

}  // namespace

TEST_F(FaceSidesDrawingTest, BothSidesInOnePassShowTheSamePixelsAsOneSideAtATime)
{
    struct Case {
        const char* name;
        int renderingMode;
        bool shadowsShown;
        int transparencySort;
    };
    const Case cases[] = {
        {"shaded", FaceStyle::kShaded, false, 0},
        {"shaded, sun shadows on faces", FaceStyle::kShaded, true, 0},
        {"shaded, sorted transparency (clusters)", FaceStyle::kShaded, false, 1},
        {"monochrome", FaceStyle::kMonochrome, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRenderingOptions& options = *model->GetOptions();
        options.SetRenderingMode(c.renderingMode);
        options.SetTransparencySort(c.transparencySort);
        shadows->SetShadowsShown(c.shadowsShown);
        const std::vector<uint8_t> together = Drawn(true);
        const std::vector<uint8_t> apart = Drawn(false);
        // Once more together, now that the back sides drawn apart have been made.
        const std::vector<uint8_t> again = Drawn(true);
        EXPECT_EQ(CountDifferentPixels(together, apart), 0);
        EXPECT_EQ(CountDifferentPixels(together, again), 0);
        if (c.renderingMode == FaceStyle::kShaded) {
            EXPECT_GT(CountLeading(together, 2), 400) << "the backs of the box show";
            EXPECT_GT(CountLeading(together, 0), 400) << "the fronts of the box show";
        }
    }
}
