/*
 * Records one scene's view state and gives it back: the camera, rendering options and style,
 * shadows, axes, section planes, hidden elements, layers, background photo, animation inclusion,
 * and transition and delay times. The bits of m_flags choose which of these the scene holds;
 * Update and UpdateFromView take them from a scene model, Activate pushes them back into it, and
 * ReadRecord loads them by class version. Options, shadows and axes are copies owned by the scene
 * and parented to it. The photo is shared and counted through AddUse and ReleaseUse. Element and
 * layer lists hold plain pointers, pruned by OnEntityErased and OnModelCleared.
 */
#include "settings/ViewPage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveRecords.h"
#include "database/ArchiveSchema.h"
#include "database/DrawingElement.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/Layer.h"
#include "database/PageOptions.h"
#include "database/SlideshowOptions.h"
#include "database/Validity.h"
#include "image/ImageRep.h"
#include "platform/mfc/Archive.h"
#include "settings/BackgroundImage.h"
#include "settings/EntityHooks.h"
#include "settings/RenderingOptions.h"
#include "settings/SceneModel.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewDefinition.h"
#include "settings/WatermarkList.h"
#include "settings/WatermarkManager.h"
#include "settings/ZphCS.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "support/NotificationCenter.h"

// The schema is versionable: ReadRecord takes the stored version from GetClassVersion and reads
// each field only from the version that added it.
IMPLEMENT_SERIAL(CViewPage, CZephyronPage, VERSIONABLE_SCHEMA | 11)

namespace {

// Times this close to 0 mean no transition; this close to -1, the default.
constexpr double kTimeTolerance = 0.001;

// Makes a deep copy through CreateCopy and passes null through; the cast relies on CreateCopy
// returning an object of the same type as the one copied.
template <class T>
T* CopyOf(const T* entity)
{
    return entity ? static_cast<T*>(entity->CreateCopy()) : nullptr;
}

// An owned settings object of the scene, made when missing, with the scene as its parent.
template <class T>
T& Ensure(COwnedPart<T>& part, CEntity* owner)
{
    if (!part) {
        part.Reset(new T);
        part->SetParent(owner);
    }
    return *part.Get();
}

// The code is passed by the address of a local, so it is valid only during the call; ActivateStyle
// posts 0 before it replaces the model's options and 1 after.
void PostPageActivation(int code)
{
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kPageActivationNotification, &code);
}

// Accepts finite times from -0.001 up, plus times within 0.001 of -1, which stands for the
// default. For example, 2.0, -0.0005 and -1.0005 pass, while -0.5 and NaN fail.
bool IsValidTime(double time)
{
    return std::isfinite(time) && (time >= -kTimeTolerance || std::fabs(time + 1.0) < kTimeTolerance);
}

}  // namespace

CViewPage::CViewPage() = default;

CViewPage::CViewPage(const CString& name, const CString& description, uint32_t flags)
    : CZephyronPage(name, description), m_flags(flags)
{}

// Owned parts are deep-copied, while style, layers, section planes and hidden elements are shared
// by pointer. The photo and the scene picture are not taken from other, and the copy starts
// without listening to the model.
CViewPage::CViewPage(const CViewPage& other)
    : CZephyronPage(other),
      m_flags(other.m_flags),
      m_camera(other.m_camera),
      m_hidden(other.m_hidden),
      m_style(other.m_style),
      m_layers(other.m_layers),
      m_sectionPlanes(other.m_sectionPlanes),
      m_includedInAnimation(other.m_includedInAnimation),
      m_tabLabel(other.m_tabLabel),
      m_transitionTime(other.m_transitionTime),
      m_delayTime(other.m_delayTime),
      m_photoFlag(other.m_photoFlag),
      m_listensToModel(false)
{
    m_options.Reset(CopyOf(other.m_options.Get()));
    m_shadows.Reset(CopyOf(other.m_shadows.Get()));
    m_axes.Reset(CopyOf(other.m_axes.Get()));
    // Without this, each copied part would still name the source scene as its parent.
    for (CEntity* part : {static_cast<CEntity*>(m_options.Get()), static_cast<CEntity*>(m_shadows.Get()),
                          static_cast<CEntity*>(m_axes.Get())}) {
        if (part)
            part->SetParent(this);
    }
}

CViewPage::~CViewPage()
{
    ReleaseContents();
}

// The exchange clears m_photo before ReleaseUse, so the scene no longer names the photo whatever
// that release does. The style is only forgotten, since the scene does not own it.
void CViewPage::ReleaseContents()
{
    m_options.Reset();
    m_shadows.Reset();
    m_axes.Reset();
    m_style = nullptr;
    if (CBackgroundImage* photo = std::exchange(m_photo, nullptr))
        photo->ReleaseUse();
    m_sceneImage.reset();
}

// The base part is handled in both directions, but the scene's own record is only read here;
// nothing of it is written on storing.
void CViewPage::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CZephyronPage::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
    });
}

// Fields are read in stored order: flags, camera (older layout before version 7), settings, hidden
// elements, layers (version 1 on), section planes, then the tail. A reference that resolves to
// null is skipped, but its record is still consumed, so the reading stays aligned.
void CViewPage::ReadRecord(CArchive& ar)
{
    const int32_t v = GetClassVersion(RUNTIME_CLASS(CViewPage));
    ar >> m_flags;
    if (m_flags & kStoresCamera)
        m_camera.ReadEmbedded(ar, v < 7);
    ReadSettings(ar, v);

    m_hidden.clear();
    if (m_flags & kStoresHiddenElements) {
        const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
        for (int32_t i = 0; i < count; ++i) {
            if (CDrawingElement* element = ReadUnownedReference<CDrawingElement>(ar))
                m_hidden.insert(element);
        }
    }
    m_layers.clear();
    if (v >= 1 && (m_flags & kStoresLayers)) {
        const int32_t count = ReadItemCount(ar, kMinObjectReferenceBytes);
        for (int32_t i = 0; i < count; ++i) {
            if (CLayer* layer = ReadUnownedReference<CLayer>(ar))
                m_layers.push_back(layer);
        }
    }
    ReadSectionPlanes(ar, v);
    ReadTail(ar, v);
}

// Each part is created on demand before its record is read. The style reference exists from
// version 10, and the shadow visibility flag from version 2.
void CViewPage::ReadSettings(CArchive& ar, int32_t v)
{
    if (m_flags & kStoresStyle) {
        Ensure(m_options, this).Serialize(ar);
        if (v >= 10)
            m_style = ReadUnownedReference<CZphStyle>(ar);
    }
    if (m_flags & kStoresShadows) {
        CShadowInfo& shadows = Ensure(m_shadows, this);
        shadows.Serialize(ar);
        if (v >= 2)
            shadows.SetShadowsShownSilently(ReadValue<bool>(ar));
    }
    if (m_flags & kStoresAxes) {
        Ensure(m_axes, this).Serialize(ar);
        // The axes flag is always read to keep the archive aligned. It is kept only when options
        // exist, which happens only if kStoresStyle was set.
        const bool axesShown = ReadValue<bool>(ar);
        if (m_options)
            m_options->SetAxesShown(axesShown);
    }
}

// Version 4 stored exactly one plane with no count, and later versions store a count. From version
// 5 on, a plane is kept only if it has a parent; a plane this read created is handed to
// KeepUntilAdopted.
void CViewPage::ReadSectionPlanes(CArchive& ar, int32_t v)
{
    m_sectionPlanes.clear();
    if (!(m_flags & kStoresSectionPlanes) || v < 4)
        return;
    // A section plane whose record fails leaves the archive at an unknown place: the exception
    // goes on and fails the scene. The section plane is a class of the entity floor above this
    // one: the reference is checked against its class by the name records give it.
    const CRuntimeClass* sectionPlaneClass = CRuntimeClass::FromName("CSectionPlane");
    const int32_t count = v == 4 ? 1 : ReadItemCount(ar, kMinObjectReferenceBytes);
    for (int32_t i = 0; i < count; ++i) {
        bool madeHere = false;
        auto* plane = static_cast<CDrawingElement*>(ReadObjectReference(ar, sectionPlaneClass, madeHere));
        if (madeHere)
            KeepUntilAdopted(plane);
        if (plane && (v == 4 || plane->GetParent()))
            m_sectionPlanes.push_back(plane);
    }
}

// Versions 6 to 10 stored a watermark flag that goes into the options. Times missing from older
// versions fall back to kDefaultTime.
void CViewPage::ReadTail(CArchive& ar, int32_t v)
{
    if (v >= 3)
        ar >> m_includedInAnimation;
    if (v >= 6 && v <= 10) {
        const bool watermarksShown = ReadValue<bool>(ar);
        if (m_options)
            m_options->SetDisplayWatermarks(watermarksShown);
    }
    m_transitionTime = v >= 8 ? ReadValue<double>(ar) : kDefaultTime;
    m_delayTime = v >= 9 ? ReadValue<double>(ar) : kDefaultTime;
    if (v >= 10) {
        // A new photo replaces the old one, releasing the old one's use. 2D pan and zoom is
        // switched on with the camera's current scale and offsets, and the camera takes the
        // photo's aspect.
        if (CBackgroundImage* photo = ReadUnownedReference<CBackgroundImage>(ar)) {
            if (CBackgroundImage* old = std::exchange(m_photo, photo))
                old->ReleaseUse();
            // A photo no one holds yet is the scene's: its last released use erases it.
            if (!photo->GetParent())
                photo->SetParent(this);
            photo->AddUse();
            m_camera.Set2DPanZoom(true, m_camera.Get2DScale(), m_camera.Get2DOffsetX(),
                                  m_camera.Get2DOffsetY());
            m_camera.SetImageAspect(photo->ComputeAspect());
        }
    }
    // Before version 12 neither the photo flag nor a picture was stored, and a scene with a photo
    // has its flag cleared.
    if (v < 12) {
        if (m_photo)
            m_photoFlag = false;
        return;
    }
    ar >> m_photoFlag;
    // The picture is dropped first, so it stays empty when the stored presence flag is false.
    m_sceneImage.reset();
    if (!ReadValue<bool>(ar))
        return;
    auto image = std::make_unique<orbisk::imageutils::ImageRep>();
    ReadImageRecord(ar, *image);
    // A picture that does not decode is dropped.
    if (image->IsValid())
        m_sceneImage = std::move(image);
}

// The change is marked first, then owned parts and the photo use are released before the base
// erase.
void CViewPage::Erase()
{
    MarkChanged();
    ReleaseContents();
    CEntity::Erase();
}

// Only the camera follows a model transform. Section planes, axes and the other parts are left as
// they are.
void CViewPage::Transform(const orbisk::geometry::CTransform3d& transform)
{
    if (m_flags & kStoresCamera)
        m_camera.Transform(transform);
}

CEntity* CViewPage::CreateCopy() const
{
    return new CViewPage(*this);
}

// A transition needs the global option, at least one of camera, style, shadows or section planes,
// and a time not within 0.001 of zero. The default -1 counts as a transition, while axes, hidden
// elements or layers alone never do.
bool CViewPage::HasTransition() const
{
    if (!CPageOptions::GetShowTransition())
        return false;
    const uint32_t moving = kStoresCamera | kStoresStyle | kStoresShadows | kStoresSectionPlanes;
    return (m_flags & moving) != 0 && std::fabs(m_transitionTime) >= kTimeTolerance;
}

// Scenes left out of the animation get parentheses, so "Scene 2" becomes "(Scene 2)". The result
// is kept in m_tabLabel so that a reference can be returned.
const CString& CViewPage::GetTabLabel()
{
    m_tabLabel = m_includedInAnimation ? GetName() : CString(L"(") + GetName() + L")";
    return m_tabLabel;
}

int CViewPage::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CViewPage), map, [&] { return CZephyronPage::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

// A part of the wrong class returns 3 at once, and a part check above 1 returns that value at
// once. Otherwise the highest result is kept, so options giving 1 and shadows 0 leave 1. A bad
// camera returns 2 unless identifiers are ignored.
int CViewPage::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int result = 0;
    struct Part {
        CEntity* entity;
        const CRuntimeClass* runtimeClass;
        const char* message;
    };
    const Part parts[] = {
        {m_options.Get(), RUNTIME_CLASS(CRenderingOptions), "The rendering options for %s are not valid\n"},
        {m_shadows.Get(), RUNTIME_CLASS(CShadowInfo), "The shadow info for %s is not valid\n"},
        {m_axes.Get(), RUNTIME_CLASS(CZphCS), "The ZphCS info for %s is not valid\n"},
        {m_photo, RUNTIME_CLASS(CBackgroundImage), "The background image for %s is not valid\n"},
    };
    for (const Part& part : parts) {
        if (!part.entity)
            continue;
        if (!part.entity->IsKindOf(part.runtimeClass)) {
            AppendValidityMessage(part.message, DescribeEntity(this).GetString());
            return 3;
        }
        const int partResult = part.entity->CheckValidity(level, map);
        if (partResult > 1)
            return partResult;
        result = std::max(result, partResult);
    }
    if (level != kValidityCheckIgnoringIds && !m_camera.IsValid()) {
        AppendValidityMessage("The vamera for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    for (auto [time, message] : {std::pair{&m_transitionTime, "The transition time for %s is not valid"},
                                 std::pair{&m_delayTime, "The delay time for %s is not valid"}}) {
        if (level == kValidityCheckIgnoringIds || IsValidTime(*time))
            continue;
        AppendValidityMessage(message, DescribeEntity(this).GetString());
        // When fixing is allowed, a bad time is reset to the default and the scene is marked
        // changed; otherwise it only raises the result to 1.
        if (ShouldFix(level)) {
            MarkChanged();
            *time = kDefaultTime;
        } else {
            result = std::max(result, 1);
        }
    }
    return result;
}

// The cast assumes other is a CViewPage. Animation inclusion, the two times and the photo flag
// stay with each scene.
void CViewPage::SwapContents(CEntity& other)
{
    auto& that = static_cast<CViewPage&>(other);
    CZephyronPage::SwapContents(other);
    std::swap(m_flags, that.m_flags);
    CCamera::SwapCameras(m_camera, that.m_camera);
    m_options.Swap(that.m_options);
    std::swap(m_style, that.m_style);
    m_shadows.Swap(that.m_shadows);
    m_axes.Swap(that.m_axes);
    std::swap(m_sectionPlanes, that.m_sectionPlanes);
    std::swap(m_hidden, that.m_hidden);
    std::swap(m_layers, that.m_layers);
    std::swap(m_tabLabel, that.m_tabLabel);
    std::swap(m_photo, that.m_photo);
    std::swap(m_sceneImage, that.m_sceneImage);
    // After the swap, each owned part still names its former owner as parent, so both scenes
    // reparent their parts.
    for (CViewPage* page : {this, &that}) {
        for (CEntity* part :
             {static_cast<CEntity*>(page->m_options.Get()), static_cast<CEntity*>(page->m_shadows.Get()),
              static_cast<CEntity*>(page->m_axes.Get())}) {
            if (part)
                part->SetParent(page);
        }
    }
}

// Does nothing unless the page model is a scene model. The photo is set together with the camera,
// so a scene without a photo passes null. The base activation runs last.
void CViewPage::Activate(IModelView* view)
{
    auto* model = dynamic_cast<ISceneModel*>(GetPageModel());
    if (!model)
        return;
    if (m_flags & kStoresCamera) {
        model->SetCamera(GetActivationCamera(view));
        model->SetBackgroundImage(m_photo);
    }
    if (m_flags & kStoresStyle)
        ActivateStyle(*model);
    if ((m_flags & kStoresShadows) && m_shadows)
        model->SetShadowInfo(*m_shadows.Get());
    if (m_flags & kStoresAxes) {
        CZphCS* axes = model->GetDrawingAxes();
        if (m_axes && axes)
            axes->CopyFrame(*m_axes.Get());
    }
    if (m_flags & kStoresSectionPlanes)
        model->ActivateSectionPlanes(m_sectionPlanes);
    if (m_flags & kStoresHiddenElements)
        model->SetHiddenElements(m_hidden);
    if (m_flags & kStoresLayers)
        model->SetLayersDifferingFromDefault(m_layers);
    CZephyronPage::Activate(view);
}

void CViewPage::ActivateStyle(ISceneModel& model)
{
    // The style manager stops following the model's settings while they are replaced, so that
    // the copy does not mark the active style modified setting by setting.
    PostPageActivation(0);
    CRenderingOptions* options = model.GetModelOptions();
    if (options && m_options)
        options->Assign(*m_options.Get());
    PostPageActivation(1);
    // When the stored style is already the selected one, the manager's active style is applied to
    // the model instead of selecting the style again.
    if (CZphStyleManager* manager = model.GetStyleManager()) {
        if (m_style && m_style == manager->GetSelectedStyle())
            manager->ApplyStyle(manager->GetActiveStyle(), &model);
        else
            manager->SelectStyle(m_style, true);
    }
    ApplyWatermarks();
}

// A negative time takes the global default, so -1 becomes CPageOptions::GetTransitionTime()
// seconds.
IAnimation* CViewPage::CreateTransition(IModelView* view, CZephyronPage* previous)
{
    ISceneTransitionFactory* transitions = GetEntityHooks().sceneTransitions;
    if (!transitions || !HasTransition())
        return nullptr;
    const double seconds = m_transitionTime < 0.0 ? CPageOptions::GetTransitionTime() : m_transitionTime;
    return transitions->CreateSceneTransition(view, As<CViewPage>(previous), this, seconds);
}

// The camera is changed only with a photo, a view definition, an identity 2D pan and zoom, and a
// photo offset beyond 0.001 on some axis. The pan and zoom then come from the photo matched to the
// view's aspect.
CCamera CViewPage::GetActivationCamera(IModelView* view) const
{
    CCamera camera(m_camera);
    const CViewDefinition* definition = view ? std::as_const(*view).GetViewDefinition() : nullptr;
    if (!m_photo || !definition || !camera.Is2DPanZoomIdentity())
        return camera;
    const orbisk::geometry::CPoint3d& offset = m_photo->GetOffset();
    if (std::fabs(offset.x) <= kTimeTolerance && std::fabs(offset.y) <= kTimeTolerance &&
        std::fabs(offset.z) <= kTimeTolerance)
        return camera;
    const CBackgroundImage::PanZoom fit = m_photo->ComputeMatchedPanZoom(definition->GetAspect());
    camera.Set2DPanZoom(true, fit.scale, fit.offsetX, fit.offsetY);
    return camera;
}

// The model's own manager decides whether the active style or the stored one is applied. It falls
// back to the current manager when the page model is not a style model, and notifications are
// suspended while the style is applied.
void CViewPage::RefreshFromStyle()
{
    CZphStyleManager* manager = GetCurrentStyleManager();
    if (!manager || !m_style || !m_options || !(m_flags & kStoresStyle))
        return;
    auto* model = dynamic_cast<IStyleModel*>(GetPageModel());
    const CZphStyleManager* ownManager = model ? model->GetStyleManager() : manager;
    CZphStyle* style = ownManager && m_style == ownManager->GetSelectedStyle() && ownManager->GetActiveStyle()
                           ? ownManager->GetActiveStyle()
                           : m_style;
    orbisk::utils::CNotificationSuspender silence;
    manager->ApplyStyleToScene(style, *this, false, false);
}

// The output is always cleared first, so it stays empty without a style or a watermark list.
void CViewPage::GetStyleWatermarks(std::vector<CWatermark*>& watermarks) const
{
    watermarks.clear();
    if (!m_style)
        return;
    if (const CWatermarkList* list = m_style->GetStyle().GetWatermarkList())
        watermarks = list->GetEntries();
}

// The manager's whole set is replaced, with an empty list when the scene has no style.
void CViewPage::ApplyWatermarks()
{
    auto* model = dynamic_cast<IStyleModel*>(GetPageModel());
    CWatermarkManager* manager = model ? model->GetWatermarkManager() : nullptr;
    if (!manager)
        return;
    std::vector<CWatermark*> watermarks;
    GetStyleWatermarks(watermarks);
    manager->ReplaceAll(watermarks);
}

// The mask is first limited to the kinds this scene stores. Camera and options come from the
// arguments when given, otherwise from the model. Shadows and axes keep their old values when the
// model has none, and the style becomes null without a manager.
void CViewPage::Update(ISceneModel* model, const CCamera* camera, const CRenderingOptions* options,
                       uint32_t mask, int layerMode)
{
    if (!model)
        return;
    mask &= m_flags;
    if (mask & kStoresCamera) {
        m_camera.Copy(camera ? *camera : model->GetCamera());
        CBackgroundImage* photo = model->GetBackgroundImage();
        // The new use comes first: the photo may be the one the scene holds already.
        if (photo)
            photo->AddUse();
        if (CBackgroundImage* old = std::exchange(m_photo, photo))
            old->ReleaseUse();
    }
    if (mask & kStoresStyle) {
        if (const CRenderingOptions* source = options ? options : model->GetModelOptions())
            Ensure(m_options, this).Assign(*source);
        const CZphStyleManager* manager = model->GetStyleManager();
        m_style = manager ? manager->GetSelectedStyle() : nullptr;
    }
    if (mask & kStoresShadows) {
        if (const CShadowInfo* shadows = model->GetShadowInfo())
            Ensure(m_shadows, this).Assign(*shadows);
    }
    if (mask & kStoresAxes) {
        if (const CZphCS* axes = model->GetDrawingAxes())
            Ensure(m_axes, this).CopyFrame(*axes);
    }
    if (mask & kStoresSectionPlanes)
        m_sectionPlanes = model->GetActiveSectionPlanes();
    if (mask & kStoresHiddenElements)
        m_hidden = model->GetHiddenElements();
    if (mask & kStoresLayers)
        m_layers = model->GetLayersDifferingFromDefault(layerMode);
}

// The camera comes from the view definition and the options from the view. Update returns at once
// when the view's context is not a scene model.
void CViewPage::UpdateFromView(IModelView* view, uint32_t mask, int layerMode)
{
    if (!view)
        return;
    const CViewDefinition* definition = std::as_const(*view).GetViewDefinition();
    const CCamera* camera = definition ? &definition->GetCamera() : nullptr;
    const CRenderingOptions* options = RenderingOptionsOf(view);
    Update(dynamic_cast<ISceneModel*>(view->GetModelContext()), camera, options, mask, layerMode);
}

// Erased elements leave both the hidden set and the section planes, and erased layers leave the
// layer list. The early return skips the type checks when no references are held.
void CViewPage::OnEntityErased(CEntity* entity)
{
    if (m_hidden.empty() && m_layers.empty() && m_sectionPlanes.empty())
        return;
    if (auto* element = As<CDrawingElement>(entity)) {
        m_hidden.erase(element);
        std::erase(m_sectionPlanes, element);
    }
    if (auto* layer = As<CLayer>(entity))
        std::erase(m_layers, layer);
}

// Only the reference lists are cleared; camera, options and the other parts stay.
void CViewPage::OnModelCleared(IModelContext*)
{
    m_hidden.clear();
    m_layers.clear();
    m_sectionPlanes.clear();
}

// Returns the previous factory, so a caller can restore it.
ISceneTransitionFactory* SetSceneTransitionFactory(ISceneTransitionFactory* factory)
{
    return std::exchange(GetEntityHooks().sceneTransitions, factory);
}

ISceneTransitionFactory* GetSceneTransitionFactory()
{
    return GetEntityHooks().sceneTransitions;
}

// A null scene or a negative delay takes the slideshow's slide time, while 0 is kept as an
// immediate advance.
double CViewPage::GetDelayTime(const CViewPage* scene)
{
    return scene && scene->m_delayTime >= 0.0 ? scene->m_delayTime : CSlideshowOptions::GetSlideTime();
}
