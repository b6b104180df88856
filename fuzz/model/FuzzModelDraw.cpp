// Reads the fuzzer's bytes as a whole model file and, when they read as a model, draws it
// offscreen as the file stands and zoomed to its extents, immediately and through the scene graph
// (whose tree, tessellation and face geometry are built from the model's values), then in a face
// style, edge style, section display and shadow setting chosen by the input's last bytes, and
// with each of its scenes activated in turn. A damaged model that reads must draw without a
// crash, a sanitizer report or a hang, whatever values its records hold.

#include <cstdint>
#include <memory>

#include "components/TextRasterizer.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/ArchiveException.h"
#include "platform/mfc/FileException.h"
#include "platform/mfc/MemFile.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ZephyronPage.h"
#include "view/MemoryGLContext.h"
#include "view/SectionSlice.h"
#include "view/ZphView.h"

namespace {

constexpr int kSide = 64;

// One context and view for the whole run: making an EGL context costs far more than a frame.
CZphView* SharedView()
{
    static CZphView* view = [] {
        // What the application installs for drawing: text images and section cuts.
        static CTextRasterizer rasterizer;
        SetTextRasterizer(&rasterizer);
        SetSectionPlaneSliceFactory(&CSectionPlaneSlice::Create);
        auto* made = new CZphView();
        auto context = CreateMemoryGLContext(kSide, kSide, 24, 8, 8, 32);
        if (!context)
            return static_cast<CZphView*>(nullptr);
        made->SetGLContext(context.release());
        made->SetViewportRect(0, 0, kSide, kSide);
        return made;
    }();
    return view;
}

// The display settings a frame is drawn with, from two bytes of the input, so that the fuzzer
// reaches every face style with and without profiles, cuts and shadows.
void ChooseStyle(CZephyronModel& model, uint8_t style, uint8_t switches)
{
    static constexpr int32_t kModes[] = {FaceStyle::kWireframe, FaceStyle::kHiddenLine,
                                         FaceStyle::kShaded, FaceStyle::kLegacyShadedWithTextures,
                                         FaceStyle::kMonochrome};
    if (CRenderingOptions* options = model.GetOptions()) {
        options->SetRenderingMode(kModes[style % 5]);
        options->SetXRay(style & 0x08);
        options->SetProfiles(switches & 0x01);
        options->SetBackEdges(switches & 0x02);
        options->SetExtension(switches & 0x04);
        options->SetJitter(switches & 0x08);
        options->SetSectionDisplay(switches >> 4 & 0x03);
    }
    if (CShadowInfo* shadows = model.GetShadowInfo())
        shadows->SetShadowsShown(switches & 0x40);
}

void DrawBothRoads(CZphView* view)
{
    SetSceneGraphEnabled(false);
    view->PrepareFrame(false, 0);
    SetSceneGraphEnabled(true);
    view->PrepareFrame(false, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZphView* view = SharedView();
    if (!view)
        return 0;
    auto* model = new CZephyronModel();
    bool read = false;
    {
        CMemFile file(const_cast<uint8_t*>(data), static_cast<unsigned>(size));
        CArchive ar(&file, CArchive::load);
        try {
            model->Serialize(ar);
            read = model->GetStatus() == kModelRead;
        } catch (const CArchiveException&) {
        } catch (const CFileException&) {}
    }
    if (read) {
        // Both roads: the immediate routines, then the scene graph.
        view->SetModel(model);
        SetSceneGraphEnabled(false);
        view->PrepareFrame(false, 0);
        view->ZoomExtents(nullptr);
        view->PrepareFrame(false, 0);
        SetSceneGraphEnabled(true);
        view->PrepareFrame(false, 0);
        if (size >= 2) {
            ChooseStyle(*model, data[size - 1], data[size - 2]);
            DrawBothRoads(view);
        }
        if (CPageList* pages = model->GetPageList()) {
            // A scene stores its own camera and settings: each is drawn as it sets them.
            for (int i = 0; i < pages->GetCount() && i < 8; ++i) {
                if (CZephyronPage* page = pages->GetPageAt(i)) {
                    page->Activate(view);
                    DrawBothRoads(view);
                }
            }
        }
        view->SetModel(nullptr);
    }
    model->Clear();
    model->Release();
    return 0;
}
