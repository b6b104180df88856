/*
 * Implements the display state shared by every drawable entity: a 16-bit flags word, a counted
 * reference to a material, and a layer kept as an entity side link that is null for the default
 * layer. Serialize reads a record whose layout depends on its schema number and always writes the
 * newest layout; if a record fails, the material use it took is given back. Copies and swaps move
 * the persistent bits, the material and the layer without touching use counts, while SetMaterial,
 * ReplaceMaterial and Erase adjust them. Views ask for visibility, material and colour, which fall
 * back from the element's own layer or material to the view's and then the model's defaults.
 * Validity checks confirm that the material and layer belong to the model's managers, and clear
 * them when fixing is allowed.
 */
#include "database/DrawingElement.h"

#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/IComponent.h"
#include "database/IInstancePath.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "platform/mfc/Archive.h"
#include "support/ArchiveOperators.h"

// VERSIONABLE_SCHEMA lets records with older schema numbers load; ReadRecord branches on the
// number the record carries, and 9 is the layout WriteRecord produces.
IMPLEMENT_SERIAL(CDrawingElement, CEntity, VERSIONABLE_SCHEMA | 9)

using orbisk::utils::CColor;

namespace {

// Reading resets the selected bit and the derived classes' display bits up to bit 12, so a loaded
// element starts unselected with fresh display state.
constexpr uint32_t kClearedAfterReading = 0x1FC0;  // bits 6 to 12

// An element not yet placed in a model takes its defaults from the current model.
IModelContext* ModelOrCurrent(const CEntity& entity)
{
    IModelContext* model = entity.GetModel();
    return model ? model : GetCurrentModel();
}

CLayerManager* LayerManagerOf(const IModelContext* model)
{
    return model ? model->GetLayerManager() : nullptr;
}

}  // namespace

// The flags already hold their defaults from the member initializer. A layer is stored only when
// it is not the default one, so elements on the default layer keep no side link.
CDrawingElement::CDrawingElement()
{
    CLayerManager* manager = LayerManagerOf(GetCurrentModel());
    CLayer* current = manager ? manager->GetCurrentLayer() : nullptr;
    if (!CLayer::IsDefaultLayer(current))
        StoreOwnLayer(current);
}

// Run-time bits are masked off. The material is copied without AddUse, and the layer is stored
// explicitly because it lives in a side link rather than a member.
CDrawingElement::CDrawingElement(const CDrawingElement& other)
    : CEntity(other),
      m_flags(other.m_flags & kPersistentBits),
      m_material(other.m_material)
{
    StoreOwnLayer(other.GetOwnLayer());
}

void CDrawingElement::Serialize(CArchive& ar)
{
    SerializeGuarded(
        ar,
        [&] {
            // The base entity's record comes first in both directions, so the reader meets the
            // fields in the same order the writer put them down.
            CEntity::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        },
        // The material counted this element as a user.
        [&] {
            // The member is cleared before the use is given back, so the element no longer names a
            // material it has stopped counting as a user.
            if (CMaterial* material = std::exchange(m_material, nullptr))
                material->RemoveUse(false);
            StoreOwnLayer(nullptr);
        });
}

void CDrawingElement::ReadRecord(CArchive& ar)
{
    // This is the schema of the record being read. For example, with schema 5: the material
    // reference, then hidden; the shadow bits keep their constructor defaults; soft is not read
    // and smooth copies it; then the layer.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CDrawingElement), kEntityType);
    ReadMaterial(ar, schema);
    auto readBit = [&](uint32_t bit) {
        bool on = false;
        ar >> on;
        SetBit(m_flags, bit, on);
    };
    if (schema >= 1)
        readBit(kHidden);
    if (schema >= 6) {
        readBit(kCastsShadows);
        readBit(kSecondShadow);
    }
    if (schema >= 7)
        readBit(kSoft);
    // Records before schema 8 had no smooth bit of their own, so smooth follows soft.
    if (schema >= 8)
        readBit(kSmooth);
    else
        SetBit(m_flags, kSmooth, (m_flags & kSoft) != 0);
    if (schema >= 9)
        readBit(kSecondHighlight);
    // A schema 2 record ends with a material reference that is read only to keep the stream in
    // step. If reading it created the object, the object goes to the dropped-object pool to be
    // freed later. Schema 2 and 3 records carry no layer.
    if (schema == 2) {
        bool hasMaterial = false;
        ar >> hasMaterial;
        if (hasMaterial) {
            bool madeHere = false;
            CMaterial* dropped = ReadReference<CMaterial>(ar, madeHere);
            if (madeHere)
                KeepUnownedObject(dropped);
        }
    } else if (schema >= 4) {
        StoreOwnLayer(ReadUnownedReference<CLayer>(ar));
    }
    m_flags &= ~kClearedAfterReading;
}

// Schema 2 has no leading material. From schema 5 it is a reference, counted as a use without
// notifications. Every other schema stores a colour, which becomes the current manager's shared
// plain-colour material without a change notice.
void CDrawingElement::ReadMaterial(CArchive& ar, int32_t schema)
{
    if (schema == 2)
        return;
    if (schema >= 5) {
        m_material = ReadUnownedReference<CMaterial>(ar);
        if (m_material)
            m_material->AddUse(false);
        return;
    }
    CColor color;
    orbisk::utils::operator>>(ar, color);
    SetMaterialFromColor(color, false);
}

// Writes the material, the five bits, the optional second-highlight bit and the layer. These are
// the fields a schema 9 reader expects, in the same order.
void CDrawingElement::WriteRecord(CArchive& ar) const
{
    ar << static_cast<const CObject*>(m_material);
    for (uint32_t bit : {kHidden, kCastsShadows, kSecondShadow, kSoft, kSmooth})
        ar << ((m_flags & bit) != 0);
    const int format = GetSaveFormat();
    // The second-highlight bit is written only for save formats inside this range.
    if (format >= 5000 && format <= 8000)
        ar << ((m_flags & kSecondHighlight) != 0);
    ar << static_cast<const CObject*>(GetOwnLayer());
}

// No RemoveUse is made here: the pool calls this before freeing a dropped element, once the
// materials and layers it names may already be gone.
void CDrawingElement::ForgetSharedParts()
{
    m_material = nullptr;
    StoreOwnLayer(nullptr);
}

void CDrawingElement::Erase()
{
    if (m_material) {
        // A model erasing its contents as a whole says so once, not per use of a material.
        const IModelContext* model = GetCurrentModel();
        // Each use notifies unless the current model has suspended notifications. With no current
        // model, the removal always notifies.
        m_material->RemoveUse(!model || !model->AreNotificationsSuspended());
    }
    CEntity::Erase();
}

CEntity* CDrawingElement::CreateCopy() const
{
    return new CDrawingElement(*this);
}

// Use counts stay unchanged, because each material keeps the same number of users after the
// exchange.
void CDrawingElement::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    auto& element = static_cast<CDrawingElement&>(other);
    const uint32_t mine = m_flags & kPersistentBits;
    m_flags = (m_flags & ~kPersistentBits) | (element.m_flags & kPersistentBits);
    element.m_flags = (element.m_flags & ~kPersistentBits) | mine;
    std::swap(m_material, element.m_material);
    CLayer* const layer = GetOwnLayer();
    StoreOwnLayer(element.GetOwnLayer());
    element.StoreOwnLayer(layer);
    // Only this element's run-time bits are cleared; the other element keeps its own.
    m_flags &= ~kRunTimeBits;
}

int CDrawingElement::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CDrawingElement), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

// Type errors are recorded against the offending object with result 3 and end the check. Without a
// map, the membership checks are skipped. A result of 2 or more stops the check. Otherwise the
// material's nonzero result wins: material 1 with layer 0 gives 1, and material 0 with layer 1
// gives 1.
int CDrawingElement::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    CEntity* parent = GetParent();
    if (parent && !parent->IsKindOf(RUNTIME_CLASS(CEntity))) {
        AppendValidityMessage("The parent of %s is not a CEntity\n", name.GetString());
        return RecordValidity(parent, 3, map);
    }
    if (m_material && !IsEntityOfType(m_material, kEntityMaterial)) {
        AppendValidityMessage("The material for %s is not a CMaterial\n", name.GetString());
        return RecordValidity(m_material, 3, map);
    }
    if (CEntity* layer = GetSideLink(SideLink::kLayer); layer && !IsEntityOfType(layer, kEntityLayer)) {
        AppendValidityMessage("The layer for %s is not a CLayer\n", name.GetString());
        return RecordValidity(layer, 3, map);
    }
    if (!map)
        return 0;
    const int materialResult = CheckMaterialMembership(level, map);
    if (materialResult >= 2)
        return materialResult;
    const int layerResult = CheckLayerMembership(level, map);
    if (layerResult >= 2)
        return layerResult;
    return materialResult != 0 ? materialResult : layerResult;
}

// The check applies only when the element has a material and its model has a material manager.
// Result 1 means the problem was reported but not repaired. A repair marks the change and clears
// the reference.
int CDrawingElement::CheckMaterialMembership(int level, CCheckedObjectMap* map)
{
    IModelContext* model = GetModel();
    CMaterialManager* manager = m_material && model ? model->GetMaterialManager() : nullptr;
    if (!manager)
        return 0;
    const CString name = DescribeEntity(this);
    if (!IsEntityOfType(manager, kEntityMaterialManager)) {
        AppendValidityMessage("The model's material manager (accessed from %s) is not a CMaterialManager\n",
                              name.GetString());
        return RecordValidity(manager, 3, map);
    }
    if (manager->Contains(m_material))
        return 0;
    AppendValidityMessage("The material for %s not valid", name.GetString());
    if (!ShouldFix(level))
        return 1;
    MarkChanged();
    m_material = nullptr;
    return 0;
}

// This mirrors the material check for the own layer. Repairing it moves the element to the default
// layer.
int CDrawingElement::CheckLayerMembership(int level, CCheckedObjectMap* map)
{
    IModelContext* model = GetModel();
    CLayer* const layer = GetOwnLayer();
    CLayerManager* manager = layer && model ? model->GetLayerManager() : nullptr;
    if (!manager)
        return 0;
    const CString name = DescribeEntity(this);
    if (!IsEntityOfType(manager, kEntityLayerManager)) {
        AppendValidityMessage("The model's layer manager (accessed from %s) is not a CLayerManager\n",
                              name.GetString());
        return RecordValidity(manager, 3, map);
    }
    if (manager->Contains(layer))
        return 0;
    AppendValidityMessage("The layer for %s not valid", name.GetString());
    if (!ShouldFix(level))
        return 1;
    MarkChanged();
    StoreOwnLayer(nullptr);
    return 0;
}

// The base draws, picks and bounds nothing; derived classes supply these.
void CDrawingElement::ReleaseGLResources() {}

void CDrawingElement::Draw(IModelView*) {}

bool CDrawingElement::Pick(IPickHelper*, double& depth, double& distance)
{
    depth = 0.0;
    distance = 0.0;
    return false;
}

void CDrawingElement::DrawShadowVolume(IModelView*, CShadowVolumeBuilder*) {}

void CDrawingElement::AddBoundsTransformed(const orbisk::geometry::CTransform3d&, CBoundingBox3d&) const {}

void CDrawingElement::AddScreenBounds(CBoundingBox3d&, IModelView*) const {}

void CDrawingElement::AddBounds(CBoundingBox3d& box) const
{
    // Derived classes need only override AddBoundsTransformed; plain bounds pass the default
    // transform.
    AddBoundsTransformed(orbisk::geometry::CTransform3d(), box);
}

bool CDrawingElement::PassesCulling(IModelView*)
{
    return true;
}

CDrawingElement::CBoundingBox3d CDrawingElement::GetBounds() const
{
    CBoundingBox3d box;
    box.SetEmpty();
    AddBounds(box);
    return box;
}

// Elements hidden by editing are never visible. A selected element stays visible even when hidden
// or on a hidden layer.
bool CDrawingElement::IsVisible(IModelView* view)
{
    if (view && view->IsHiddenByEditing(this))
        return false;
    return IsSelected() || !IsHidden(view);
}

// The hidden bit counts unless the view's options show hidden geometry. In that case, and when the
// bit is clear, the layer decides.
bool CDrawingElement::IsHidden(IModelView* view)
{
    if (!(m_flags & kHidden))
        return IsOnHiddenLayer(view);
    const IRenderingOptions* options = ViewOptionsOf(view);
    if (options && options->IsHiddenGeometryShown())
        return IsOnHiddenLayer(view);
    return true;
}

// The layer is looked up in order: the own layer, then the view's layer, then the model's default
// layer. With no layer at all, the element is not hidden.
bool CDrawingElement::IsOnHiddenLayer(IModelView* view)
{
    CLayer* layer = GetOwnLayer();
    if (!layer && view)
        layer = view->GetLayer();
    if (!layer)
        layer = GetDefaultLayer();
    return layer && layer->IsHidden();
}

int CDrawingElement::PickInside(IPickHelper*)
{
    return 0;
}

bool CDrawingElement::PickRay(IPickHelper*, const orbisk::geometry::CRay3d&, orbisk::geometry::CPoint3d&,
                              orbisk::geometry::CVector3d&, void*)
{
    return false;
}

bool CDrawingElement::IsPathSelected(IModelView* view)
{
    return HasInstanceOnPathWith(view, kSelected);
}

bool CDrawingElement::HasFlaggedInstanceOnPath(IModelView* view)
{
    return HasInstanceOnPathWith(view, kSecondHighlight);
}

bool CDrawingElement::HasHiddenInstanceOnPath(IModelView* view)
{
    return HasInstanceOnPathWith(view, kHidden);
}

// Walks the active instance path from the last entry to the first. The result is true if any
// instance has the bit, and false for a null view or an empty path.
bool CDrawingElement::HasInstanceOnPathWith(IModelView* view, uint32_t bit)
{
    const IInstancePath* path = view ? view->GetInstancePath() : nullptr;
    if (!path)
        return false;
    for (int i = path->GetSize() - 1; i >= 0; --i) {
        const CDrawingElement* instance = path->GetInstance(i);
        if (instance && (instance->m_flags & bit))
            return true;
    }
    return false;
}

// Bit 4 is kSmooth.
void CDrawingElement::SetFlagBit4(bool on)
{
    SetPersistentBit(kSmooth, on);
}

void CDrawingElement::SetPersistentBit(uint32_t bit, bool on)
{
    // An unchanged bit produces no change notice.
    if (((m_flags & bit) != 0) == on)
        return;
    MarkChanged();
    SetBit(m_flags, bit, on);
}

bool CDrawingElement::AcceptsMaterial() const
{
    return true;
}

CMaterial* CDrawingElement::GetMaterial() const
{
    return m_material;
}

void CDrawingElement::SetMaterial(CMaterial* material)
{
    // Setting the same material again, or setting one on an element that accepts none, does
    // nothing and produces no notice.
    if (!AcceptsMaterial() || material == m_material)
        return;
    MarkChanged();
    ReplaceMaterial(material, true);
}

void CDrawingElement::ReplaceMaterial(CMaterial* material, bool notify)
{
    // The old material's use is released before the new one's is added.
    if (m_material)
        m_material->RemoveUse(notify);
    m_material = material;
    if (m_material)
        m_material->AddUse(notify);
}

CMaterial* CDrawingElement::GetMaterialForView(IModelView* view)
{
    const IRenderingOptions* options = ViewOptionsOf(view);
    if (options && options->IsColorByLayer()) {
        CLayer* layer = GetLayer();
        // With colour by layer, an element on the default layer takes the view's layer when the
        // view has one.
        if (CLayer::IsDefaultLayer(layer) && view->GetLayer())
            layer = view->GetLayer();
        return layer ? layer->GetMaterial() : nullptr;
    }
    if (m_material)
        return m_material;
    return view ? view->GetMaterial() : nullptr;
}

bool CDrawingElement::UsesDefaultLayer() const
{
    return GetOwnLayer() == nullptr;
}

CLayer* CDrawingElement::GetLayer() const
{
    CLayer* const layer = GetOwnLayer();
    return layer ? layer : GetDefaultLayer();
}

CLayer* CDrawingElement::GetOwnLayer() const
{
    return static_cast<CLayer*>(GetSideLink(SideLink::kLayer));
}

void CDrawingElement::StoreOwnLayer(CLayer* layer)
{
    SetSideLink(SideLink::kLayer, layer);
}

CLayer* CDrawingElement::GetDefaultLayer() const
{
    CLayerManager* manager = LayerManagerOf(ModelOrCurrent(*this));
    return manager ? manager->GetDefaultLayer() : nullptr;
}

void CDrawingElement::SetLayer(CLayer* layer)
{
    // Passing the default layer is the same as passing null. A call that changes nothing marks no
    // change.
    CLayer* stored = CLayer::IsDefaultLayer(layer) ? nullptr : layer;
    if (stored == GetOwnLayer())
        return;
    MarkChanged();
    StoreOwnLayer(stored);
}

bool CDrawingElement::EraseFrom(CEntity* component)
{
    IComponent* container = AsComponent(component);
    return container && container->EraseEntity(this);
}

// Each setter marks a change only if its value differs. Smooth goes through the virtual
// SetFlagBit4 so that overrides apply. Bits 7 to 9 are copied raw, without a notice.
void CDrawingElement::CopyDisplayProperties(CDrawingElement& other)
{
    for (uint32_t bit : {kHidden, kCastsShadows, kSecondShadow, kSoft})
        SetPersistentBit(bit, (other.m_flags & bit) != 0);
    SetFlagBit4((other.m_flags & kSmooth) != 0);
    SetMaterial(other.GetMaterial());
    SetLayer(other.GetLayer());
    SetSecondFlag(other.GetSecondFlag());
    m_flags = (m_flags & ~kCopiedDisplayBits) | (other.m_flags & kCopiedDisplayBits);
    CopyAttributesFrom(other, false);
}

void CDrawingElement::Explode(IModelView*, CEntitySet*) {}

bool CDrawingElement::CanExplode() const
{
    return false;
}

bool CDrawingElement::Accept(IEntityExportVisitor*)
{
    return true;
}

void CDrawingElement::InvalidateDisplay()
{
    ReleaseGLResources();
}

void CDrawingElement::UpdateDependents() {}

void CDrawingElement::SetDrawColor(IModelView* view, CColor color)
{
    // A no-colour value, or a null view, leaves the view's current colour.
    if (view && !IsNoColor(color))
        view->SetColor(color);
}

void CDrawingElement::ApplyDrawColor(IModelView* view)
{
    SetDrawColor(view, GetColorForView(view));
}

CColor CDrawingElement::GetDefaultColor(const IRenderingOptions* options)
{
    return options ? options->GetEdgeColor() : CColor();
}

CColor CDrawingElement::GetColorForView(IModelView* view)
{
    const IRenderingOptions* options = ViewOptionsOf(view);
    CColor color;
    // Selection wins over any material. A second highlight on the element or on a path instance
    // picks the locked colour. With no options the colour stays empty and falls to
    // GetDefaultColor(nullptr), which is also empty.
    if (UsesHighlightColor() && (IsSelected() || IsPathSelected(view))) {
        if (options) {
            const bool second = (m_flags & kSecondHighlight) || HasFlaggedInstanceOnPath(view);
            color = second ? options->GetLockedColor() : options->GetSelectedColor();
        }
    } else if (const CMaterial* material = GetMaterialForView(view)) {
        color = material->GetDisplayColor();
    }
    if (IsNoColor(color))
        color = GetDefaultColor(options);
    return color;
}

CColor CDrawingElement::GetSolidColor(const IColorContext* context)
{
    // A plain-colour material gives its colour. Otherwise the context's override colour is used,
    // and with no context the result is no colour.
    if (m_material && m_material->IsPlainColor())
        return m_material->GetColor();
    if (context)
        return context->GetOverrideColor();
    return CColor();
}

bool CDrawingElement::UsesHighlightColor() const
{
    return true;
}

CColor CDrawingElement::GetMaterialColor() const
{
    if (!m_material)
        return CColor();
    return m_material->IsPlainColor() ? m_material->GetColor() : m_material->GetDisplayColor();
}

// The material manager comes from the current model, not the element's own model. The announce
// flag controls both the change notice and the use notifications; reading passes false.
void CDrawingElement::SetMaterialFromColor(CColor color, bool announce)
{
    if (IsNoColor(color) || !AcceptsMaterial())
        return;
    if (m_material && m_material->IsPlainColor() && m_material->GetColor() == color)
        return;
    IModelContext* model = GetCurrentModel();
    CMaterialManager* manager = model ? model->GetMaterialManager() : nullptr;
    if (!manager)
        return;
    if (announce)
        MarkChanged();
    ReplaceMaterial(manager->GetOrCreateColorMaterial(color), announce);
}
