#include "support/NotificationNames.h"
#include "view/ZphView.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "components/Component.h"
#include "components/ComponentInstance.h"
#include "components/ZpFont.h"
#include "database/CurrentModel.h"
#include "database/FaceStyle.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/TextureSizeLimit.h"
#include "database/UndoManager.h"
#include "geometry/GeomFilterSelectAll.h"
#include "geometry/GeomFilterVolume.h"
#include "image/ImageRep.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/MessageBox.h"
#include "platform/wgl/GLStateScope.h"
#include "scenegraph/Scene.h"
#include "scenegraph/VisualContextHolder.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowGeometryArrays.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewPage.h"
#include "settings/ZphCS.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"
#include "support/StringTable.h"
#include "topology/SectionPlane.h"
#include "view/AutopanAnimation.h"
#include "view/CameraTransition.h"
#include "view/Clipping.h"
#include "view/GLContext.h"
#include "view/IAnimation.h"
#include "view/IFrameTools.h"
#include "view/ItemBuffer.h"
#include "view/PageTransition.h"
#include "view/RenderPipeline.h"
#include "view/ShadowVolumeCache.h"
#include "view/Slideshow.h"
#include "view/ViewProfile.h"
#include "view/ViewSwitches.h"
#include "view/ZphTimerCallback.h"
#include "view/ZphViewDelegate.h"

using orbisk::geometry::CGeomFilterCrossingExpandedVolume;
using orbisk::geometry::CGeomFilterCrossingVolume;
using orbisk::geometry::CGeomFilterInsideVolume;
using orbisk::geometry::CGeomFilterSelectAll;
using orbisk::geometry::VolumePlanes;
using orbisk::utils::CColor;
using orbisk::utils::CNotificationCenter;

namespace {

ViewSwitches g_switches;

// Shorter camera changes are not worth a transition.
constexpr double kInstantCameraSeconds = 0.1;
// The pointer this close to a viewport border (pixels) pans the view that way.
constexpr int kAutopanBorder = 2;
// The animation timer waits at least this long.
constexpr double kMinAnimationTimerSeconds = 0.001;

}  // namespace

ViewSwitches& GetViewSwitches()
{
    return g_switches;
}

bool IsSceneGraphEnabled()
{
    return g_switches.sceneGraph;
}
void SetSceneGraphEnabled(bool on)
{
    g_switches.sceneGraph = on;
}
bool IsOffscreenSceneGraphEnabled()
{
    return g_switches.offscreenSceneGraph;
}
void SetOffscreenSceneGraphEnabled(bool on)
{
    g_switches.offscreenSceneGraph = on;
}
int GetFastFeedback()
{
    return g_switches.fastFeedback;
}
void SetFastFeedback(int value)
{
    g_switches.fastFeedback = value;
}
bool IsDeveloperModeEnabled()
{
    return g_switches.developerMode;
}
void SetDeveloperModeEnabled(bool on)
{
    g_switches.developerMode = on;
}

SceneGraphSuspender::SceneGraphSuspender(bool main, bool offscreen)
{
    if (main) {
        m_restoreMain = g_switches.sceneGraph;
        g_switches.sceneGraph = false;
    }
    if (offscreen) {
        m_restoreOffscreen = g_switches.offscreenSceneGraph;
        g_switches.offscreenSceneGraph = false;
    }
}

bool SceneGraphSuspender::Restore()
{
    if (m_restoreMain)
        g_switches.sceneGraph = true;
    if (m_restoreOffscreen)
        g_switches.offscreenSceneGraph = true;
    m_restoreMain = m_restoreOffscreen = false;
    return true;
}

orbisk::geometry::CVector3d AxisVector(int index)
{
    using orbisk::geometry::CVector3d;
    static const std::array<CVector3d, 7> table = {
        CVector3d(0, 0, -1), CVector3d(0, -1, 0), CVector3d(-1, 0, 0), CVector3d(0, 0, 0),
        CVector3d(1, 0, 0),  CVector3d(0, 1, 0),  CVector3d(0, 0, 1)};
    if (index < -3 || index > 3)
        return CVector3d(0, 0, 0);
    return table[static_cast<size_t>(index + 3)];
}

// Fires once; the view arms it again after its next frame.
class CZphView::CAnimationTimerCallback : public CZphTimerCallback {
public:
    explicit CAnimationTimerCallback(CZphView& view) : m_view(view) {}
    void OnTimer() override
    {
        m_view.StopAnimationTimer();
        m_view.AnimationStep();
    }

private:
    CZphView& m_view;
};

CZphView::CZphView(const IClock& frameClock, const IClock& wallClock) : m_frame(this, frameClock)
{
    m_frame.detailControlEnabled = ReadViewProfileInt(L"LODPreferences", L"LODEnabled", 1) != 0;
    m_displayListsEnabled = ReadViewProfileInt(L"Preferences", L"UseDisplayLists", 1) != 0;
    m_delegate = std::make_unique<CZphViewDelegate>(this, wallClock);
}

CZphView::~CZphView()
{
    if (m_animationTimer)
        m_animationTimer->StopTimer();
    m_frame.detailTimer->Stop();
    ClearGeometryFilters();
    ReleaseAnimationAndScene();
    ReleaseTextFont();
    SetModel(nullptr);
    m_delegate.reset();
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
    m_delegate->Detach();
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
    m_delegate->Attach();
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

void CZphView::SetFrameDelay(double seconds)
{
    m_frameDelay = seconds;
    Invalidate(false);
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
// Camera history, animation and interaction state.

void CZphView::BeginCameraChange()
{
    m_delegate->BeginCameraChange();
}
void CZphView::EndCameraChange(int type)
{
    m_delegate->EndCameraChange(type);
}
void CZphView::CancelCameraChange()
{
    m_delegate->CancelCameraChange();
}
void CZphView::ResetCameraHistory()
{
    m_delegate->ResetCameraHistory();
}
bool CZphView::CanGoPrevious()
{
    return m_delegate->CanGoPrevious();
}
bool CZphView::CanGoNext()
{
    return m_delegate->CanGoNext();
}
void CZphView::PreviousView()
{
    m_delegate->PreviousView();
}
void CZphView::NextView()
{
    m_delegate->NextView();
}

bool CZphView::SetAutopanEnabled(bool enabled)
{
    const bool previous = m_autopanEnabled;
    m_autopanEnabled = enabled;
    return previous;
}

CString& CZphView::SetMeasurementText(const wchar_t* text)
{
    m_measurement.Set(text);
    return m_measurement.GetText();
}

IAnimation* CZphView::SetAnimation(IAnimation* animation)
{
    if (animation == m_animation)
        return animation;
    if (IAnimation* old = m_animation) {
        StopAnimationTimer();
        m_animation = nullptr;
        if (old == m_autopanAnimation)
            m_autopanAnimation = nullptr;
        PostAnimationNotification(CAnimationNotification::kStopped, old);
        old->Finish();
        old->Delete();
    }
    m_animation = animation;
    m_animationPaused = false;
    if (animation)
        PostAnimationNotification(CAnimationNotification::kStarted, animation);
    return nullptr;
}

void CZphView::PostAnimationNotification(int code, IAnimation* animation)
{
    CAnimationNotification payload{code, animation, this};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kAnimationNotification, &payload);
}

int CZphView::AnimationStep()
{
    IAnimation* animation = m_animation;
    if (!animation || m_animationPaused)
        return 0;
    PostAnimationNotification(CAnimationNotification::kStepping, animation);
    // An observer may have ended the animation meanwhile.
    if (m_animation != animation)
        return 0;
    if (animation->Step(this))
        return 1;
    if (m_animation == animation)
        SetAnimation(nullptr);
    return 0;
}

void CZphView::PauseAnimation(bool pause)
{
    if (pause)
        StopAnimationTimer();
    if (m_animation)
        m_animation->Pause(pause);
    m_animationPaused = pause;
    // The next frame arms the timer again.
    if (!pause && m_animation)
        Invalidate(false);
}

void CZphView::StartAnimationTimer()
{
    if (!m_animationTimer)
        m_animationTimer = std::make_unique<CAnimationTimerCallback>(*this);
    m_animationTimer->StopTimer();
    const double seconds = std::max(m_frameDelay, kMinAnimationTimerSeconds);
    m_animationTimer->StartTimer(std::max(1, static_cast<int>(std::lround(seconds * 1000.0))), false);
}

void CZphView::StopAnimationTimer()
{
    if (m_animationTimer)
        m_animationTimer->StopTimer();
    m_frameDelay = 0.0;
}

uint32_t CZphView::GetAnimationTimerId() const
{
    if (!m_animationTimer)
        return 0;
    // The callback keeps its last id after it stopped; only a registered one runs.
    const uint32_t id = m_animationTimer->GetTimerId();
    return CZphTimerCallback::FindTimerCallback(id) == m_animationTimer.get() ? id : 0;
}

// ----------------------------------------------------------------------------------------------
// Scene playback.

namespace {

CPageList* SceneListOf(CZephyronModel* model)
{
    return model ? model->GetPageList() : nullptr;
}

}  // namespace

void CZphView::GoToScene(CZephyronPage* scene)
{
    if (!scene)
        return;
    PostPageNotification(scene, kPageAboutToShow);
    {
        CSuspendUndo suspend;
        BeginCameraChange();
        SetAnimation(nullptr);
        auto* viewPage = As<CViewPage>(scene);
        if (viewPage)
            viewPage->RefreshFromStyle();
        IAnimation* transition = scene->CreateTransition(this, nullptr);
        scene->Activate(this);
        if (transition) {
            SetAnimation(transition);
            if (!transition->Step(this) && m_animation == transition)
                SetAnimation(nullptr);
        } else {
            if (viewPage)
                SetCamera(viewPage->GetActivationCamera(this), 0.0);
            else if (m_model)
                SetCamera(m_model->GetCamera(), 0.0);
            if (viewPage)
                PostPageFrameNotification(nullptr, scene, 1.0);
            Invalidate(false);
        }
        EndCameraChange(0);
    }
    PostPageNotification(scene, kPageShown);
    SelectPageInItsList(scene);
}

void CZphView::NextScene()
{
    CPageList* list = SceneListOf(m_model);
    const int count = list ? list->GetCount() : 0;
    if (count == 0)
        return;
    const int selected = list->IndexOf(list->GetSelectedPage());
    const int next = count == 1 || selected < 0 || selected + 1 >= count ? 0 : selected + 1;
    CZephyronPage* scene = list->GetPageAt(next);
    list->SetSelectedPage(scene);
    GoToScene(scene);
}

void CZphView::PreviousScene()
{
    CPageList* list = SceneListOf(m_model);
    const int count = list ? list->GetCount() : 0;
    if (count == 0)
        return;
    const int selected = list->IndexOf(list->GetSelectedPage());
    const int previous = count == 1 ? 0 : selected - 1 < 0 ? count - 1 : selected - 1;
    CZephyronPage* scene = list->GetPageAt(previous);
    list->SetSelectedPage(scene);
    GoToScene(scene);
}

bool CZphView::HasSeveralScenes()
{
    CPageList* list = SceneListOf(m_model);
    return list && list->GetCount() > 1;
}

CSlideshow* CZphView::PlayScenes(bool start)
{
    if (m_animation) {
        SetAnimation(nullptr);
        return nullptr;
    }
    CPageList* list = SceneListOf(m_model);
    int included = 0;
    for (int i = 0; list && i < list->GetCount() && included < 2; ++i) {
        const CZephyronPage* scene = list->GetPageAt(i);
        if (As<CViewPage>(scene) && scene->IsIncludedInAnimation())
            ++included;
    }
    if (included == 0) {
        AfxMessageBox(orbisk::utils::TranslateString(
            "To play an animation, you must have at least one scene that is included in the animation."));
        return nullptr;
    }
    if (!list->GetSelectedPage())
        list->SetSelectedPage(list->GetPageAt(0));
    auto* selected = As<CViewPage>(list->GetSelectedPage());
    if (!selected)
        return nullptr;
    auto* slideshow = new CSlideshow(selected, this);
    if (!start)
        return slideshow;
    SetAnimation(slideshow);
    if (slideshow->Step(this))
        return slideshow;
    // Ended at its first step: the view has released it.
    if (m_animation == slideshow)
        SetAnimation(nullptr);
    return nullptr;
}

void CZphView::StopAnimation()
{
    if (!IsAutopanRunning())
        return;
    SetAnimation(nullptr);
    m_autopanAnimation = nullptr;
}

bool CZphView::IsAutopanRunning() const
{
    return m_autopanAnimation && m_animation == m_autopanAnimation;
}

bool CZphView::CheckAutopan(int x, int y)
{
    if (!m_autopanEnabled) {
        StopAnimation();
        return false;
    }
    int left = 0, top = 0, width = 0, height = 0;
    m_viewDefinition.GetViewport(left, top, width, height);
    CVector3d direction;
    if (x < left + kAutopanBorder)
        direction.x = -1;
    else if (x > left + width - kAutopanBorder)
        direction.x = 1;
    if (y < top + kAutopanBorder)
        direction.y = 1;
    else if (y > top + height - kAutopanBorder)
        direction.y = -1;
    if (!direction.IsNonZero()) {
        StopAnimation();
        return false;
    }
    if (IsAutopanRunning())
        return true;
    auto* autopan = new CAutopanAnimation(this, direction);
    SetAnimation(autopan);
    m_autopanAnimation = autopan;
    autopan->Step(this);
    return true;
}

void CZphView::ReleaseAnimationAndScene()
{
    if (IAnimation* animation = m_animation) {
        m_animation = nullptr;
        animation->Finish();
        animation->Delete();
    }
    m_autopanAnimation = nullptr;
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

