/*
 * Implements the image entity: an instance whose definition holds a textured rectangle. Loading
 * rebuilds the transformation and releases any material read with it, and OnTransformChanged keeps
 * the frame's normal at unit length. Draw swaps in fixed rendering options through
 * CImageDisplaySettings, records whether the face is seen from its front and whether the image is
 * glued, and picks a polygon offset from those before drawing as an instance. Explode makes the
 * definition the image's own, then finds or creates a material carrying the picture. It maps
 * texture space onto the picture's pixels and finally explodes with the contents moved.
 */
#include "components/Image.h"

#include <cwctype>
#include <memory>

#include "components/ComponentController.h"
#include "database/CurrentModel.h"
#include "database/Dib.h"
#include "database/FaceStyle.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IPickHelper.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Texture.h"
#include "database/UndoManager.h"
#include "geometry/UnitVector3d.h"
#include "settings/RenderingOptions.h"
#include "support/NotificationCenter.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"

using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CRay3d;
using orbisk::geometry::CTransform2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

IMPLEMENT_SERIAL(CImage, CComponentInstance, VERSIONABLE_SCHEMA | 1)

namespace {

// The index at which the definition of an image normally keeps its face.
constexpr int kFaceIndex = 4;
// Pushed as a view feature whenever the image is not drawn flat, and popped after the draw.
constexpr uint32_t kTexturesFeature = 2;
// Towards the viewer, and away from it.
constexpr float kPulledOffset = -1.5f;
constexpr float kPushedOffset = 2.0f;

// The five display settings an image draws with, changed for the image and put back after it.
// The change is a passing one: nobody hears of it, since every listener of the options (the
// views, the section slices, the shadow lists) would otherwise rebuild on every frame that
// shows an image.
class CImageDisplaySettings {
public:
    // The five values are read at construction, so Restore puts back whatever was set before
    // Apply. A null options pointer makes every call do nothing.
    explicit CImageDisplaySettings(CRenderingOptions* options) : m_options(options)
    {
        if (!m_options)
            return;
        m_texturesShown = m_options->GetTexturesShown();
        m_colorByLayer = m_options->IsColorByLayer();
        m_renderingMode = m_options->GetRenderingMode();
        m_edgeDisplay = m_options->GetEdgeDisplay();
        m_profiles = m_options->GetProfiles();
    }
    CImageDisplaySettings(const CImageDisplaySettings&) = delete;
    CImageDisplaySettings& operator=(const CImageDisplaySettings&) = delete;

    void Apply(bool textures, bool edges)
    {
        if (!m_options)
            return;
        // Notifications are suspended for this scope, so none of the setters below reach
        // listeners.
        orbisk::utils::CNotificationSuspender silent;
        // Profiles off, no layer colouring and shaded faces apply whatever the user chose; only
        // textures and edges follow the arguments.
        m_options->SetProfiles(false);
        m_options->SetColorByLayer(false);
        m_options->SetRenderingMode(FaceStyle::kShaded);
        m_options->SetTexturesShown(textures);
        m_options->SetEdgeDisplay(edges ? 1 : 0);
    }

    void Restore()
    {
        if (!m_options)
            return;
        orbisk::utils::CNotificationSuspender silent;
        m_options->SetTexturesShown(m_texturesShown);
        m_options->SetColorByLayer(m_colorByLayer);
        m_options->SetRenderingMode(m_renderingMode);
        m_options->SetEdgeDisplay(m_edgeDisplay);
        m_options->SetProfiles(m_profiles);
    }

private:
    // The options are not owned and must outlive this object, which lives for one Draw.
    CRenderingOptions* m_options;
    bool m_texturesShown = false;
    bool m_colorByLayer = false;
    int32_t m_renderingMode = 0;
    int32_t m_edgeDisplay = 0;
    bool m_profiles = false;
};

}  // namespace

CImage::CImage()
{
    m_flags &= ~kCastsShadows;
}

CImage::CImage(const CImage& other) : CComponentInstance(other) {}

void CImage::Serialize(CArchive& ar)
{
    CComponentInstance::Serialize(ar);
    // Storing writes only the instance record; the steps below apply to loaded data.
    if (!ar.IsLoading())
        return;
    // Rebuilding normalises a stored transformation that carries scale along the normal.
    OnTransformChanged();
    // The member is cleared before the use is removed, so the image never points at a material it
    // has let go.
    if (CMaterial* material = std::exchange(m_material, nullptr))
        material->RemoveUse(true);
}

CEntity* CImage::CreateCopy() const
{
    return new CImage(*this);
}

int CImage::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CImage), map, [&] { return CComponentInstance::CheckValidity(level, map); },
        [] { return 0; });
}

void CImage::OnTransformChanged()
{
    const CTransform3d& transform = GetTransform();
    const double xScale = transform.GetXScale();
    const double yScale = transform.GetYScale();
    const CUnitVector3d x = transform.GetXAxis();
    const CUnitVector3d y = transform.GetYAxis();
    // The normal's sign keeps the frame's handedness. For x = (1,0,0) and y = (0,1,0), z is
    // (0,0,1), and when the transform is mirrored, y × x gives (0,0,-1), so the mirror is not
    // undone.
    const CUnitVector3d z(transform.IsMirrored() ? CVector3d(y).Cross(x) : CVector3d(x).Cross(y));
    const CPoint3d origin = transform.GetOrigin();
    // The three unit axes come first, then the origin, four values each. The scale applied after
    // puts the x and y sizes back while z stays at 1, so scales of 3, 2 and 5 become 3, 2 and 1.
    const double frame[16] = {x.x, x.y, x.z, 0, y.x,      y.y,      y.z,      0,
                              z.x, z.y, z.z, 0, origin.x, origin.y, origin.z, 1};
    // The transformation is set raw, then the base hook runs once on the rebuilt one.
    SetTransformRaw(CTransform3d(frame) * CTransform3d(xScale, yScale, 1.0));
    CComponentInstance::OnTransformChanged();
}

void CImage::Draw(IModelView* view)
{
    if (!view)
        return;
    CSuspendUndo noUndo;
    CImageDisplaySettings settings(RenderingOptionsOf(view));
    // Drawing into the item buffer turns textures and lighting off and pushes no feature.
    const bool flat = view->GetDrawingMode() == DrawingMode::kItemBuffer;
    const bool edges = !IsSelected() && IsPathSelected(view);
    settings.Apply(!flat, edges);
    if (flat) {
        view->SetLighting(false);
    } else {
        view->PushFeatures(kTexturesFeature);
        view->SetLighting(true);
    }

    const CFace* face = GetFace();
    // The face's facing test works in the image's own coordinates, so the transform is pushed
    // around the test alone.
    view->PushTransform(GetTransform(), true);
    m_facing = face && face->IsFrontFacing(view);
    view->PopTransform(true);
    m_glued = IsGlued();
    // The image counts as front-facing when glued and facing match, or when forced. Glued and seen
    // from the front gives the -1.5 pull; glued and seen from behind gives the 2.0 push.
    const float offset = IsFrontFacing() ? kPulledOffset : kPushedOffset;
    view->PushPolygonOffset(true, offset, offset);

    CComponentInstance::Draw(view);

    // The offset is popped first, then the options are put back, then the features are popped,
    // unwinding what was set up.
    view->PopPolygonOffset();
    settings.Restore();
    if (!flat)
        view->PopFeatures();
}

CFace* CImage::GetFace() const
{
    const CComponentDefinition* definition = GetDefinition();
    if (!definition)
        return nullptr;
    if (auto* face = As<CFace>(definition->GetAt(kFaceIndex)))
        return face;
    // The first face in list order wins when the fixed index holds no face.
    for (CDrawingElement* entity : definition->GetEntityList()) {
        if (auto* face = As<CFace>(entity))
            return face;
    }
    return nullptr;
}

double CImage::GetWidth() const
{
    const CFace* face = GetFace();
    const CMaterial* material = face ? face->GetMaterial() : nullptr;
    const CTexture* texture = material ? material->GetTexture() : nullptr;
    // The result is not multiplied by the instance's scale, unlike the texture that CreateMaterial
    // makes.
    return texture ? texture->GetXScale() : 0.0;
}

double CImage::GetHeight() const
{
    const CFace* face = GetFace();
    const CMaterial* material = face ? face->GetMaterial() : nullptr;
    const CTexture* texture = material ? material->GetTexture() : nullptr;
    return texture ? texture->GetYScale() : 0.0;
}

bool CImage::Pick(IPickHelper* picker, double& depth, double& distance)
{
    const CFace* face = GetFace();
    if (!picker || !face)
        return false;
    // The face's plane is moved by the instance transformation before it is intersected with the
    // picker's local ray.
    const CPlane3d plane = GetTransform().MultiplyPlane(face->GetPlane());
    const CRay3d ray = picker->GetLocalRay();
    CPoint3d hit;
    if (!ray.Intersect(plane, hit))
        return false;
    // Depth and distance are both the distance from the ray origin to the hit. When Intersect
    // finds no point, the pick misses.
    distance = depth = ray.origin.DistanceTo(hit);
    return true;
}

CMaterial* CImage::FindMaterial() const
{
    const CFace* face = GetFace();
    CMaterial* material = face ? face->GetMaterial() : nullptr;
    const CTexture* texture = material ? material->GetTexture() : nullptr;
    // The manager is the material's parent; a material with no manager parent yields null.
    auto* manager = material ? As<CMaterialManager>(material->GetParent()) : nullptr;
    const CDib* image = texture ? texture->GetImage() : nullptr;
    if (!manager || !image)
        return nullptr;
    std::unique_ptr<IEntityIterator> materials(manager->CreateIterator());
    CEntity* entity = nullptr;
    // Image pointers are compared, not pixels, so only materials sharing the same CDib match. The
    // face's own material can match itself.
    while (materials->Next(entity)) {
        auto* candidate = As<CMaterial>(entity);
        const CTexture* candidateTexture = candidate ? candidate->GetTexture() : nullptr;
        if (candidateTexture && candidateTexture->GetImage() == image)
            return candidate;
    }
    return nullptr;
}

CString CImage::MaterialNameFromFile(const CString& fileName)
{
    std::wstring name(fileName.GetString());
    const auto notSpace = [](wchar_t c) { return !std::iswspace(static_cast<wint_t>(c)); };
    // Leading, then trailing whitespace goes. " pics\roof.tile.png " trims to pics\roof.tile.png,
    // loses the folder to give roof.tile.png, then loses the last extension to give roof.tile.
    name.erase(name.begin(), std::find_if(name.begin(), name.end(), notSpace));
    name.erase(std::find_if(name.rbegin(), name.rend(), notSpace).base(), name.end());
    // Names stored in models come from Windows, but either separator may occur.
    const size_t folder = name.find_last_of(L"\\/");
    if (folder != std::wstring::npos)
        name.erase(0, folder + 1);
    const size_t extension = name.rfind(L'.');
    if (extension != std::wstring::npos)
        name.erase(extension);
    // A name such as ".png" ends up empty and becomes Image.
    return name.empty() ? CString(L"Image") : CString(name.c_str());
}

CMaterial* CImage::CreateMaterial() const
{
    const CFace* face = GetFace();
    const CMaterial* source = face ? face->GetMaterial() : nullptr;
    const CTexture* texture = source ? source->GetTexture() : nullptr;
    auto* manager = source ? As<CMaterialManager>(source->GetParent()) : nullptr;
    if (!texture || !manager)
        return nullptr;
    auto* material = new CMaterial;
    material->SetType(source->GetType());
    material->SetColor(source->GetColor());
    material->SetTransparency(source->GetTransparency());
    material->SetUseTransparency(source->UsesTransparency());
    material->SetColorizeType(source->GetColorizeType());
    CString name = MaterialNameFromFile(texture->GetFileName());
    // A name already in use is replaced by one the manager makes unique.
    if (manager->FindMaterialByName(name))
        name = manager->MakeUniqueMaterialName(name);
    material->SetName(name);
    auto* copy = new CTexture;
    // The picture's placed size is baked in. A 2 by 1 texture on an instance scaled 3 by 2 gives 6
    // by 2.
    copy->SetXScale(texture->GetXScale() * GetTransform().GetXScale());
    copy->SetYScale(texture->GetYScale() * GetTransform().GetYScale());
    copy->SetAverageColor(texture->GetAverageColor());
    copy->SetFileName(texture->GetFileName());
    // The image is shared with the source texture, so FindMaterial later recognises this material
    // by it.
    copy->SetImage(texture->GetImage());
    material->SetTexture(copy);
    manager->AddMaterial(material);
    return material;
}

void CImage::Explode(IModelView* view, CEntitySet* created)
{
    // The face moves out of the definition below: other images of the picture keep theirs.
    IModelContext* model = GetModel();
    // Without a model of its own, the image uses the current model.
    if (!model)
        model = GetCurrentModel();
    if (model)
        CComponentController::MakeInstanceUnique(*model, this);
    else if (!IsSoleInstance())
        return;
    // An existing material showing the same picture is reused before a new one is made.
    CMaterial* material = FindMaterial();
    if (!material)
        material = CreateMaterial();
    CFace* face = GetFace();
    if (!material || !face)
        return;
    // Both sides get the material, replacing whatever the face had.
    face->SetMaterial(material);
    face->SetBackMaterial(material);
    const CTexture* texture = material->GetTexture();
    const CDib* picture = texture ? texture->GetImage() : nullptr;
    const int pixelWidth = picture ? picture->GetWidth() : 0;
    const int pixelHeight = picture ? picture->GetHeight() : 0;
    // With no picture or no pixels, the explode stops here: the material is set, but there is no
    // pixel mapping and no explode.
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // Texture space runs over the picture's pixels: the face's plane coordinates, in model
    // units, are brought there by the inverse of the pixel size.
    CTransform3d pixelSize(texture->GetXScale() / pixelWidth, texture->GetYScale() / pixelHeight, 1.0);
    // Inverting turns model units per pixel into pixels per model unit. A texture 2 wide over 400
    // pixels is 0.005 per pixel, inverted to 200, so x = 2 maps to pixel 400.
    pixelSize.Invert();
    double matrix[16];
    pixelSize.GetMatrix(matrix);
    CTransform2d mapping;
    mapping.SetFromMatrix4(matrix);
    auto* coords = new CFaceTextureCoords;
    coords->SetFrontMapping(mapping);
    coords->SetBackMapping(mapping);
    coords->SetFrontProjection(CVector3d(0, 0, 1), true);
    coords->SetBackProjection(CVector3d(0, 0, 1), true);
    // The mapping is attached while the face is still in the definition; the explode below then
    // moves the face with it.
    face->AddAttributeDictionary(coords);
    // The definition is the image's own: its face moves into the parent.
    ExplodeInto(view, created, true, true);
}
