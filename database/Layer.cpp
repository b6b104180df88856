/*
 * Implements CLayer. Serialize reads and writes the name, the hidden flag, the material and the
 * behaviour word, choosing the layout by schema. Erase, CreateCopy and SwapContents give undo what
 * it works with. Each setter returns early on an unchanged value and otherwise calls MarkChanged
 * before it stores the new one. CheckValidity checks the name, the material and the behaviour
 * word, and can reset a bad behaviour word. PostLayerNotification is also used by the layer
 * manager, and posts "Layer Changed" with a code and a layer built on the stack.
 */
#include "database/Layer.h"

#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/EntityDisposal.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "platform/mfc/Archive.h"
#include "support/ArchiveOperators.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"

IMPLEMENT_SERIAL(CLayer, CEntity, VERSIONABLE_SCHEMA | 2)

using orbisk::utils::CColor;

namespace {

constexpr wchar_t kMaterialName[] = L"Layer";
constexpr wchar_t kMaterialNamePrefix[] = L"Layer_";

// Only the three words pass. Bit 0 on its own, or 0x10 and 0x20 together, fail here, so
// CheckOwnValidity reports them.
bool IsValidBehavior(uint32_t behavior)
{
    return behavior == 0 || behavior == CLayer::kVisibleInNewScene || behavior == CLayer::kHiddenInNewScene;
}

}  // namespace

void PostLayerNotification(int32_t code, CLayer* layer)
{
    CLayerNotificationInfo info{code, layer};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kLayerChangedNotification, &info);
}

// The material stays named "Layer" until SetName gives the layer a name other than the empty one
// it starts with.
CLayer::CLayer() : m_material(new CMaterial(kMaterialName, true))
{
    m_material->SetParent(this);
}

CLayer::CLayer(const CLayer& other)
    : CEntity(other),
      m_name(other.m_name),
      m_hidden(other.m_hidden),
      m_material(other.m_material),
      m_behavior(other.m_behavior)
{}

const CString& CLayer::GetDefaultLayerName()
{
    static const CString name(L"Layer0");
    return name;
}

bool CLayer::IsDefaultLayer(const CLayer* layer)
{
    // The comparison is case-sensitive, so "layer0" is not the default layer here, although the
    // manager's name lookups ignore case.
    return !layer || layer->m_name == GetDefaultLayerName();
}

CString CLayer::GetLayerName(const CLayer* layer)
{
    return IsDefaultLayer(layer) ? GetDefaultLayerName() : layer->m_name;
}

void CLayer::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        if (ar.IsLoading())
            ReadRecord(ar);
        else
            WriteRecord(ar);
    });
}

void CLayer::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CLayer));
    ar >> m_name >> m_hidden;
    // Schema 0 gives the colour to the layer's own material. The material reference that follows
    // is read only to move past it. If reading it created the object, the object goes to the
    // unowned pool, because later records may refer back to it.
    if (schema == 0) {
        CColor color;
        ar >> color;
        m_material->SetColor(color);
        bool madeHere = false;
        CMaterial* dropped = ReadReference<CMaterial>(ar, madeHere);
        if (madeHere)
            KeepUnownedObject(dropped);
    } else {
        m_material->Serialize(ar);
    }
    // Reset first, so that files below schema 2 load with 0 rather than with whatever the layer
    // held before.
    m_behavior = 0;
    if (schema >= 2)
        ar >> m_behavior;
}

void CLayer::WriteRecord(CArchive& ar)
{
    // Always the newest layout, in the order of ReadRecord's schema 2 branch.
    ar << m_name << m_hidden;
    m_material->Serialize(ar);
    ar << m_behavior;
}

void CLayer::Erase()
{
    MarkChanged();
    m_material.Erase();
    CEntity::Erase();
}

CEntity* CLayer::CreateCopy() const
{
    return new CLayer(*this);
}

void CLayer::SwapContents(CEntity& other)
{
    // Callers must pass a CLayer; the cast is not checked.
    auto& that = static_cast<CLayer&>(other);
    CEntity::SwapContents(other);
    std::swap(m_name, that.m_name);
    std::swap(m_hidden, that.m_hidden);
    std::swap(m_behavior, that.m_behavior);
    m_material.Swap(that.m_material);
    // Posted only after every field has been exchanged, so observers see the swapped contents.
    PostLayerNotification(CLayerNotificationInfo::kSwapped, this);
}

void CLayer::SetName(const CString& name)
{
    if (name == m_name)
        return;
    MarkChanged();
    m_name = name;
    // For example, "Walls" renames the material "Layer_Walls". An unchanged name returns above and
    // leaves the material's name alone.
    m_material->SetName(kMaterialNamePrefix + name);
}

void CLayer::SetHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    MarkChanged();
    m_hidden = hidden;
}

bool CLayer::IsVisible(bool forNewScene) const
{
    // For example, with m_hidden false and behaviour 0x20, a new scene gives hidden = true and the
    // result false. With 0x30, the 0x10 test runs last and shows the layer. Bit 0 then inverts
    // whichever result this gives.
    bool hidden = m_hidden;
    if (forNewScene) {
        if (m_behavior & kHiddenInNewScene)
            hidden = true;
        if (m_behavior & kVisibleInNewScene)
            hidden = false;
    }
    return (m_behavior & kInvertHidden) ? hidden : !hidden;
}

bool CLayer::MatchesSceneDefault(const CLayer* layer, int mode)
{
    // Behaviour bit 0 turns the visibility test into "is hidden", so the test answers true
    // exactly in the default state.
    return !layer || layer->IsVisible(mode != 0);
}

void CLayer::SetColor(CColor color)
{
    // A colour whose packed value is 0 is ignored and marks no change.
    if (color.GetPacked() == 0)
        return;
    MarkChanged();
    m_material->SetColor(color);
}

void CLayer::SetBehavior(uint32_t behavior)
{
    if (behavior == m_behavior)
        return;
    MarkChanged();
    m_behavior = behavior;
}

int CLayer::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CLayer), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CLayer::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    // A check that ignores ids skips the name; an empty name stops the check with 2 before the
    // material is examined.
    if (level != kValidityCheckIgnoringIds && m_name.IsEmpty()) {
        AppendValidityMessage("The name for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    // This holds the worst result below 2; results of 2 or more return at once.
    int remembered = 0;
    CMaterial* material = m_material.Get();
    if (!material || !material->IsKindOf(RUNTIME_CLASS(CMaterial))) {
        AppendValidityMessage("The material for %s is not valid\n", DescribeEntity(this).GetString());
        return RecordValidity(material, 3, map);
    }
    // The material's own check runs only when a map is given.
    if (map) {
        const int result = material->CheckValidity(level, map);
        if (result >= 2)
            return RecordValidity(material, result, map);
        remembered = result;
    }
    if (level != kValidityCheckIgnoringIds && !IsValidBehavior(m_behavior)) {
        AppendValidityMessage("The behavior for %s is not valid", DescribeEntity(this).GetString());
        // When fixing, the behaviour word goes back to 0 and the change is marked; otherwise the
        // result drops to 1.
        if (ShouldFix(level)) {
            MarkChanged();
            m_behavior = 0;
        } else {
            remembered = 1;
        }
    }
    return remembered;
}
