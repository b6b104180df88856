// The model view as a host: what it holds and hands out. Its construction, the model it shows,
// the GL context with the scene and visual context made for it, the viewport, the camera
// committed to the model, the frame times it reports, what the GL context can do, the text font,
// and the display commands and preferences that reach the view. What a frame draws and how the
// view is moved live in the sources and parts that ZphView.h names.

#include "view/ZphView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "components/ZpFont.h"
#include "database/TextureSizeLimit.h"
#include "database/UndoManager.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "platform/wgl/GLStateScope.h"
#include "scenegraph/Scene.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringTable.h"
#include "view/CameraTransition.h"
#include "view/GLContext.h"
#include "view/ItemBuffer.h"
#include "view/RenderPipeline.h"
#include "view/ShadowVolumeCache.h"
#include "view/ViewProfile.h"
#include "view/ZphViewDelegate.h"

using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;

namespace {

// Shorter camera changes are not worth a transition.
constexpr double kInstantCameraSeconds = 0.1;

}  // namespace

CZphView::CZphView(const IClock& frameClock, const IClock& wallClock) : m_frame(this, frameClock)
{
    m_frame.detailControlEnabled = ReadViewProfileInt(L"LODPreferences", L"LODEnabled", 1) != 0;
    m_displayListsEnabled = ReadViewProfileInt(L"Preferences", L"UseDisplayLists", 1) != 0;
    m_camera = std::make_unique<ViewCamera>(*this, wallClock);
}

CZphView::~CZphView()
{
    ClearGeometryFilters();
    ReleaseAnimationAndScene();
    ReleaseTextFont();
    SetModel(nullptr);
    m_camera.reset();
    ReleaseGraphics();
    m_pipeline.reset();
}

// ----------------------------------------------------------------------------------------------
// Model, GL context and projection.

IModelContext* CZphView::GetModelContext()
{
    return m_model;
}

void CZphView::SetModel(CZephyronModel* model)
{
    if (model == m_model)
        return;
    // The scene mirrors one model; the next frame makes one for the new model.
    m_scene.reset();
    m_camera->GetDelegate().Detach();
    if (m_model)
        m_model->Release();
    m_model = model;
    if (m_shadowVolumes)
        m_shadowVolumes->MarkStale();
    if (m_model) {
        m_model->ReleaseGLResources();
        m_model->AddRef();
        m_frame.detail->Reset();
    }
    m_camera->GetDelegate().Attach();
}

void CZphView::SetGLContext(IGLContext* context)
{
    ReleaseGLContext();
    if (m_shadowVolumes)
        m_shadowVolumes->ForgetGL();
    m_glContext.reset(context);
    InitGLState();
}

void CZphView::ReleaseGLContext()
{
    // The context's own teardown must not stop the view from letting go of it.
    try {
        m_glContext.reset();
    } catch (...) {
        m_glContext.release();
    }
}

void CZphView::SetVisualContext(zephyron::graphics::CVisualContextHolder* holder)
{
    if (holder == m_visualContext.get())
        return;
    m_visualContext.reset(holder);
}

void CZphView::SetScene(zephyron::graphics::Scene* scene)
{
    if (scene != m_scene.get())
        m_scene.reset(scene);
}

void CZphView::ReleaseGraphics()
{
    m_scene.reset();
    m_visualContext.reset();
    ReleaseGLContext();
}

void CZphView::InitGLState()
{
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
}

void CZphView::MakeCurrent()
{
    if (m_glContext)
        m_glContext->MakeCurrent();
}

void CZphView::SwapBuffers()
{
    if (m_glContext)
        m_glContext->SwapBuffers();
}

void CZphView::GetViewportSize(int& width, int& height)
{
    int x = 0;
    int y = 0;
    m_viewDefinition.GetViewport(x, y, width, height);
}

void CZphView::SetViewportRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_viewDefinition.SetViewport(x, y, width, height);
}

void CZphView::SetViewportSize(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (m_visualContext && m_glContext && m_glContext->IsCurrent())
        m_visualContext->SetViewportSize(x, y, width, height);
    m_viewDefinition.SetViewport(x, y, width, height);
}

void CZphView::CommitCamera()
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    if (m_model)
        m_model->SetCamera(camera);
    SetEyeAndDirection(camera.GetEye(), camera.GetDirection());
}

void CZphView::SetCamera(const CCamera& camera, double seconds)
{
    if (seconds > kInstantCameraSeconds) {
        SetAnimation(new CCameraTransition(m_viewDefinition.GetCamera(), camera, seconds));
        // The frame arms the animation timer.
        Invalidate(false);
        return;
    }
    m_viewDefinition.SetCamera(camera);
    SetEyeAndDirection(m_viewDefinition.GetCamera().GetEye(), m_viewDefinition.GetCamera().GetDirection());
}

// ----------------------------------------------------------------------------------------------
// Level of detail and frame times.

double CZphView::GetAverageFrameTime()
{
    return m_frame.GetAverageFrameTime();
}

bool CZphView::IsFrameSlow()
{
    if (GetFastFeedback() == 0 || !IsFullDetail() || m_frame.frameCount < 2)
        return false;
    return GetFrameTime() > m_frame.detail->GetTargetFrameTime();
}

void CZphView::ResetFrameTimes()
{
    m_frame.ResetFrameTimes();
}

// ----------------------------------------------------------------------------------------------
// GL context queries.

bool CZphView::IsHardwareAccelerated()
{
    return m_glContext && m_glContext->IsHardwareAccelerated();
}

float CZphView::GetContextScale()
{
    return m_glContext ? static_cast<float>(m_glContext->GetScale()) : 1.0f;
}

int CZphView::GetStencilBits()
{
    return m_glContext ? m_glContext->GetStencilBits() : -1;
}

bool CZphView::HasStencil()
{
    return m_glContext && m_glContext->GetStencilBits() > 0;
}

void CZphView::GetDPI(int out[2])
{
    out[0] = out[1] = 0;
    if (m_glContext)
        m_glContext->GetDPI(&out[0], &out[1]);
}

bool CZphView::ReadPixels(ImageRep& image)
{
    // The read writes four bytes a pixel, as only 32-bit images hold them.
    if (!m_glContext || !image.IsValid() || !image.GetPixels() || !image.IsRGBA())
        return false;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int padding = image.GetRowPadding();
    if (width <= 0 || height <= 0 || padding % 4 != 0)
        return false;
    MakeCurrent();
    const CGLStateScope readState(GL_PIXEL_MODE_BIT, 0, GL_CLIENT_PIXEL_STORE_BIT);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, padding ? width + padding / 4 : 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, image.GetPixels());
    if (glGetError() != GL_NO_ERROR)
        return false;
    return image.FlipVertical();
}

// ----------------------------------------------------------------------------------------------
// Interaction state and display commands.

CString& CZphView::SetMeasurementText(const wchar_t* text)
{
    m_measurement.Set(text);
    return m_measurement.GetText();
}

void CZphView::ReleaseAnimationAndScene()
{
    m_animationHost.ReleaseAnimation();
    m_itemBuffer.reset();
    m_scene.reset();
}

void CZphView::SetRenderMode(int mode)
{
    CRenderingOptions* options = GetRenderingOptions();
    if (!options || (mode == options->GetRenderingMode() && !m_batchDrawing))
        return;
    options->SetRenderingMode(mode);
    Invalidate(false);
}

void CZphView::SetDrawingModeFixed(bool fixed)
{
    m_frame.drawingModeFixed = fixed;
    if (!fixed)
        m_frame.drawingMode = DrawingMode::kNormal;
}

void CZphView::NextItemColor(CColor& out)
{
    if (m_frame.itemColorCounter == 0) {
        out = CColor();
        return;
    }
    out = CColor(static_cast<uint32_t>(m_frame.itemColorCounter++));
}

// ----------------------------------------------------------------------------------------------
// Text font and GL resources.

void CZphView::CreateTextFont()
{
    CString face = orbisk::utils::TranslateString("Tahoma");
    if (face.IsEmpty())
        face = L"Tahoma";
    CSuspendUndo unrecorded;
    if (m_textFont)
        return;
    m_textFont = new CZpFont();
    m_textFont->SetFont(face, false, false, 10, false, 1.0);
    m_textFont->ClearCacheHandle();
}

void CZphView::ReleaseTextFont()
{
    m_textCache.Clear();
    delete m_textFont;
    m_textFont = nullptr;
}

void CZphView::ResetOpenGL()
{
    // The stroke textures of the styles go with the rest of the model's names.
    if (m_model)
        m_model->ReleaseGLResources();
    if (m_textFont)
        m_textFont->ClearCacheHandle();
    m_textCache.Clear();
    CNotificationCenter::GetInstance().PostNotification(kResetOpenGLNotification,
                                                        static_cast<IZphView*>(this));
}

void CZphView::SaveFastFeedbackPreference()
{
    CString entry;
    entry.Format(L"UseFastFeedback%d", 8);
    WriteViewProfileInt(L"Preferences", entry, GetFastFeedback());
}

void CZphView::SaveMaxTextureSizePreference(int size)
{
    SetMaxTextureSizeOverride(size);
    WriteViewProfileInt(L"Textures", L"MaxGLSize", GetMaxTextureSizeOverride());
}
