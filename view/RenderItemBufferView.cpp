/*
 * Renders the owner view's model into a caller-supplied RGBA buffer as an item buffer, using an
 * offscreen memory GL context that this view owns. The constructor and RenderInto both capture the
 * GL binding that is current on entry and restore it afterwards, then make the owner's context
 * current. Each render first pulls the owner's model and camera across, so a render always
 * reflects the owner's state at that moment.
 */
#include "view/RenderItemBufferView.h"

#include <GL/gl.h>

#include <memory>

#include "database/UndoManager.h"
#include "model/ZephyronModel.h"
#include "platform/wgl/GLCurrentBinding.h"
#include "platform/wgl/GLStateScope.h"
#include "settings/Camera.h"
#include "view/MemoryGLContext.h"

namespace {

// The context starts at this size and is resized to each buffer.
constexpr int kInitialSize = 1024;
// Drawing mode 1: every element in its item colour.

}  // namespace

CRenderItemBufferView::CRenderItemBufferView(IModelView* owner, bool hardwareAccelerated)
    : m_owner(owner), m_hardwareAccelerated(hardwareAccelerated)
{
    SetDetailControlEnabled(false);
    // Creating the memory context can change the current binding, so the current one is captured
    // first and restored right after.
    const CGLCurrentBinding previous = CGLCurrentBinding::Capture();
    std::unique_ptr<CGLWinMemoryContext> context =
        CreateMemoryGLContext(kInitialSize, kInitialSize, 24, 8, 8, 32);
    // If creation fails, no context is set and every later RenderInto leaves the buffer untouched.
    if (context)
        SetGLContext(context.release());
    previous.Restore();
    if (m_owner)
        m_owner->MakeCurrent();
}

CRenderItemBufferView::~CRenderItemBufferView() = default;

void CRenderItemBufferView::SetModel(CZephyronModel* model)
{
    // Passing the model the view already has does nothing, so the instance path survives repeated
    // renders of the same model.
    if (model == GetModel())
        return;
    CZphView::SetModel(model);
    // The instance path is cleared on every model change, including a change to null, so no path
    // carries over from the previous model.
    GetInstancePath()->Clear();
    if (model)
        SetCamera(model->GetCamera(), 0.0);
}

void CRenderItemBufferView::SyncCamera()
{
    // Without an owner or an owner definition, the view keeps whatever camera it last had.
    const CViewDefinition* definition = m_owner ? m_owner->GetViewDefinition() : nullptr;
    if (!definition)
        return;
    *GetViewDefinition() = *definition;
    const CCamera& camera = definition->GetCamera();
    SetEyeAndDirection(camera.GetEye(), camera.GetDirection());
}

int CRenderItemBufferView::RenderInto(int width, int height, uint8_t* pixels)
{
    if (m_owner) {
        SetModel(m_owner->GetModel());
        SyncCamera();
    }
    // Views without a context of their own draw into whatever is current: that comes back.
    const CGLCurrentBinding previous = CGLCurrentBinding::Capture();
    IGLContext* context = GetGLContext();
    // A missing context, a null buffer, or a zero or negative size skips drawing and reading
    // entirely; the binding is still restored and 0 is still returned.
    if (context && pixels && width > 0 && height > 0) {
        context->MakeCurrent();
        SetViewportRect(0, 0, width, height);
        // The context is resized to the buffer on every call, so one render's size never limits
        // the next.
        context->SetSize(width, height);
        // The guard lasts to the end of this block, so the mode change and the frame drawn inside
        // it are covered by the undo suspension.
        CSuspendUndo unrecorded;
        SetDrawingMode(DrawingMode::kItemBuffer);
        glReadBuffer(GL_FRONT);
        glEnable(GL_DEPTH_TEST);
        DrawFrame(0, true);
        // glFinish blocks until the frame is fully drawn, so the read below sees finished pixels.
        glFinish();
        // The client pixel-store state is saved here and restored when this scope ends, so the
        // pack alignment set next does not leak to other readers. An alignment of 4 adds no row
        // padding to RGBA bytes: a width of 3 gives rows of exactly 12 bytes.
        const CGLStateScope pixelStore(0, 0, GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    // The restore happens after the pixel-store scope has closed and whether or not anything was
    // drawn.
    previous.Restore();
    if (m_owner)
        m_owner->MakeCurrent();
    return 0;
}
