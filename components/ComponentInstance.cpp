/*
 * Places a component definition in its parent's coordinates. It reads and writes the instance
 * record and keeps the definition's instance list in step with the stored pointer. Every change of
 * the transformation goes through SetTransform or Transform, which tidy the matrix in
 * OnTransformChanged and then ask UpdateDependents to refresh the entities driving the instance.
 * Bounds, picks, camera turns and export all multiply through that one transformation, and each
 * returns empty, false or nothing when the definition is null. The validity check can re-list the
 * instance, move glued instances back onto their face and drop surplus relationships when asked to
 * fix.
 */
#include "components/ComponentInstance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/InstancePath.h"
#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/ComponentNotification.h"
#include "database/IComponent.h"
#include "database/Material.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "support/ArchiveOperators.h"
#include "topology/EntityExportVisitor.h"
#include "topology/Face.h"

using orbisk::geometry::CLine3d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

// Schema 4 is what Serialize writes; the versionable flag lets ReadRecord learn the stored schema
// and still read records of schemas 0 to 3.
IMPLEMENT_SERIAL(CComponentInstance, CDrawingElement, VERSIONABLE_SCHEMA | 4)

namespace {

// The axis frame (x, y, z, origin) as a transformation; the axes are taken as they are.
CTransform3d FrameTransform(const CVector3d& x, const CVector3d& y, const CVector3d& z,
                            const CPoint3d& origin)
{
    // The matrix is laid out axis by axis, each of x, y and z followed by a 0, then the origin
    // followed by a 1.
    const double matrix[16] = {x.x, x.y, x.z, 0, y.x,      y.y,      y.z,      0,
                               z.x, z.y, z.z, 0, origin.x, origin.y, origin.z, 1};
    return CTransform3d(matrix);
}

// True only when all sixteen entries are finite, so a single NaN or infinity anywhere fails the
// check.
bool IsFinite(const CTransform3d& transform)
{
    double matrix[16];
    transform.GetMatrix(matrix);
    return std::all_of(std::begin(matrix), std::end(matrix),
                       [](double value) { return std::isfinite(value); });
}

}  // namespace

CComponentInstance::CComponentInstance(const CComponentInstance& other)
    : CDrawingElement(other),
      IComponentInstance(),
      m_definition(other.m_definition),
      m_transform(other.m_transform),
      m_name(other.m_name)
{}

// An instance leaves its definition's list when it is erased. A snapshot in the history names
// a definition that the model may already have freed with its components, so the destructor
// does not reach it.
CComponentInstance::~CComponentInstance() = default;

void CComponentInstance::Serialize(CArchive& ar)
{
    // The second lambda runs when the first one fails, so an instance whose record broke off is
    // taken off the definition it may already have joined.
    SerializeGuarded(
        ar,
        [&] {
            CDrawingElement::Serialize(ar);
            if (ar.IsLoading()) {
                ReadRecord(ar);
                return;
            }
            // The order must match ReadRecord: definition reference, transformation, then the
            // name; the material fields of schemas 1 and 2 are never written.
            ar << static_cast<const CObject*>(m_definition) << m_transform;
            if (GetSaveFormat() >= 5000)
                ar << m_name;
        },
        [&] {
            // The definition must not keep listing an instance that goes with its record.
            if (CComponentDefinition* definition = std::exchange(m_definition, nullptr))
                definition->ForgetInstance(this);
        });
}

void CComponentInstance::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CComponentInstance));
    bool madeHere = false;
    // madeHere is set when this read created the object rather than meeting an earlier reference
    // to it.
    CObject* object = ReadObjectReference(ar, CRuntimeClass::FromName("CComponentDefinition"), madeHere);
    auto* definition = dynamic_cast<CComponentDefinition*>(object);
    // A reference to an object of some other class fails the read; an object made by this read is
    // first handed over so that it is still held somewhere.
    if (object && !definition) {
        if (madeHere)
            KeepUnownedObject(object);
        AfxThrowArchiveException(CArchiveException::badClass);
    }
    // A definition met here first waits for the definition list that lists it.
    if (madeHere)
        KeepUntilAdopted(definition);
    // The old definition lets go first, so reading into an instance that is already listed does
    // not leave it on two lists; a null reference leaves it with no definition.
    if (m_definition)
        m_definition->ForgetInstance(this);
    m_definition = nullptr;
    if (definition)
        definition->AddInstance(this);
    ar >> m_transform;
    // Schemas 0 and 1 carry one extra integer that is read and thrown away.
    if (schema < 2) {
        int32_t unused = 0;
        ar >> unused;
    }
    // Schemas 1 and 2 carry a presence flag and then a material reference. A schema 2 record, for
    // example, has no discarded integer, may carry a material and has no name.
    if (schema == 1 || schema == 2) {
        int32_t present = 0;
        ar >> present;
        if (present) {
            if (CMaterial* material = ReadUnownedReference<CMaterial>(ar)) {
                // The old material loses its use only when a new one arrives; a null reference
                // keeps the current material.
                if (m_material)
                    m_material->RemoveUse(false);
                m_material = material;
                m_material->AddUse(false);
            }
        }
    }
    // Only schema 4 carries the name.
    if (schema > 3)
        ar >> m_name;
}

void CComponentInstance::Erase()
{
    // The definition's list is left before the base erase, while the definition is still reachable
    // through the pointer.
    if (m_definition)
        m_definition->RemoveInstance(this);
    CDrawingElement::Erase();
}

void CComponentInstance::Transform(const CTransform3d& transform)
{
    MarkChanged();
    // The given transformation acts after the stored one, so a translation by (1, 0, 0) moves the
    // instance by one unit along its parent's x axis.
    m_transform = transform * m_transform;
    OnTransformChanged();
    UpdateDependents();
}

CEntity* CComponentInstance::CreateCopy() const
{
    return new CComponentInstance(*this);
}

void CComponentInstance::SwapContents(CEntity& other)
{
    CDrawingElement::SwapContents(other);
    // With another kind of entity only the drawing-element parts trade places.
    auto* instance = As<CComponentInstance>(&other);
    if (!instance)
        return;
    std::swap(m_definition, instance->m_definition);
    std::swap(m_transform, instance->m_transform);
    std::swap(m_name, instance->m_name);
}

void CComponentInstance::SetDefinition(CComponentDefinition* definition)
{
    MarkChanged();
    // Only the pointer changes; the definition's list is left as it is.
    m_definition = definition;
}

bool CComponentInstance::IsSoleInstance() const
{
    // False without a definition; true only when the list holds exactly one instance.
    return m_definition && m_definition->GetInstanceCount() == 1;
}

void CComponentInstance::SetTransform(const CTransform3d& transform)
{
    MarkChanged();
    m_transform = transform;
    OnTransformChanged();
    UpdateDependents();
}

void CComponentInstance::SetName(const CString& name)
{
    // An unchanged name returns early and does not mark the instance changed.
    if (name == m_name)
        return;
    MarkChanged();
    m_name = name;
}

void CComponentInstance::OnTransformChanged()
{
    // Transformations flagged orthonormal are made exactly orthonormal again, so errors from
    // repeated products do not build up; the identity is left alone.
    if (m_transform.orthonormal && !m_transform.IsIdentity())
        m_transform.Orthonormalize();
}

void CComponentInstance::SetScales(const CVector3d& scales)
{
    const CVector3d old = m_transform.GetScales();
    // A zero scale cannot be divided out, so the request is ignored.
    if (old.x == 0.0 || old.y == 0.0 || old.z == 0.0)
        return;
    // Old scales are divided out and new ones applied. With old (2, 1, 1) and new (3, 1, 1), x is
    // multiplied by 0.5 and then 3, a net 1.5.
    const CTransform3d unscale(1.0 / old.x, 1.0 / old.y, 1.0 / old.z);
    const CTransform3d scale(scales.x, scales.y, scales.z);
    SetTransform(m_transform * unscale * scale);
}

void CComponentInstance::Orthogonalize()
{
    const CVector3d scales = m_transform.GetScales();
    const bool mirrored = m_transform.IsMirrored();
    const CUnitVector3d x = m_transform.GetXAxis();
    const CUnitVector3d y = m_transform.GetYAxis();
    // z is rebuilt from x and y, taking y × x for mirrored frames so that handedness survives. For
    // x = (1, 0, 0) and y leaning towards x: z = (0, 0, 1) and newY = z × x = (0, 1, 0).
    const CUnitVector3d z(mirrored ? y.Cross(x) : x.Cross(y));
    const CUnitVector3d newY(mirrored ? x.Cross(z) : z.Cross(x));
    const CTransform3d frame = FrameTransform(x, newY, z, m_transform.GetOrigin());
    SetTransform(frame * CTransform3d(scales.x, scales.y, scales.z));
}

CTransform3d CComponentInstance::GetCameraFacingTransform(const CVector3d& direction,
                                                          const CTransform3d& enclosing) const
{
    const CUnitVector3d z = m_transform.GetZAxis();
    const CUnitVector3d d(direction);
    // When the viewing direction lies within about 0.8 degrees of z, turning about z cannot aim y,
    // so the stored transformation is returned.
    if (std::abs(d.Dot(z)) > 0.9999)
        return m_transform;
    CUnitVector3d y = m_transform.GetYAxis();
    enclosing.TransformUnitVector(y);
    double angle = CVector3d(z).AngleAbout(y, d);
    if (std::abs(angle) < orbisk::geometry::kGeomTolerance)
        return m_transform;
    // A mirrored enclosing frame reverses the sense of turning, so the angle changes sign.
    if (enclosing.IsMirrored())
        angle = -angle;
    const CTransform3d rotation(m_transform.GetOrigin(), z, angle);
    return rotation * m_transform;
}

bool CComponentInstance::IsFacingCamera() const
{
    const CComponentBehavior* behavior = m_definition ? m_definition->GetBehavior() : nullptr;
    return behavior && behavior->IsAlwaysFacingCamera();
}

CDrawingElement::CBoundingBox3d CComponentInstance::GetDefinitionBox(bool forCulling) const
{
    CBoundingBox3d box;
    box.SetEmpty();
    if (!m_definition)
        return box;
    box = m_definition->GetBounds();
    if (box.IsEmpty())
        return box;
    // For culling with section planes, each non-empty extent grows by a tenth of the diagonal: a 3
    // × 4 × 12 box grows by 1.3 per side.
    if (forCulling && m_definition->HasSectionPlanes()) {
        const double grow = box.GetDiagonal() / 10.0;
        for (auto* interval : {&box.x, &box.y, &box.z}) {
            if (!interval->IsEmpty())
                interval->Expand(grow);
        }
    }
    // A turning definition can sweep any angle about z, so x and y are widened to a square of the
    // farthest reach. With x in [-1, 3] and y in [-2, 2], r = √13 ≈ 3.61.
    if (IsFacingCamera()) {
        const double rx = std::max(std::abs(box.x.min), box.x.max);
        const double ry = std::max(std::abs(box.y.min), box.y.max);
        const double r = std::sqrt(rx * rx + ry * ry);
        box.Add(CPoint3d(-r, -r, box.z.min));
        box.Add(CPoint3d(r, r, box.z.max));
    }
    return box;
}

void CComponentInstance::AddBounds(CBoundingBox3d& box) const
{
    if (!m_definition)
        return;
    // The box has no culling growth and is carried into parent coordinates before it is merged.
    const CBoundingBox3d own = m_transform.MultiplyBox(GetDefinitionBox(false));
    if (!own.IsEmpty())
        box.AddBox(own);
}

void CComponentInstance::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    // The caller's transformation is composed with this instance's before the definition adds its
    // contents.
    if (m_definition)
        m_definition->AddBoundsTransformed(transform * m_transform, box);
}

bool CComponentInstance::PickLine(const CLine3d& line, double scale, CPoint3d& point, CInstancePath& path,
                                  bool skipHidden)
{
    if (!m_definition || (skipHidden && IsHidden(nullptr)))
        return false;
    const CTransform3d inverse = m_transform.Inverse();
    CLine3d local = line;
    // stretch is the factor by which lengths grow in definition coordinates; a value that is not
    // positive ends the pick with no hit.
    const double stretch = inverse.TransformRay(local);
    if (stretch <= 0.0)
        return false;
    // Bounded ends are rescaled by the same factor: with a stretch of 2, a start at 3 becomes 6.
    if (local.HasStart())
        local.t0 = line.t0 * stretch;
    if (local.HasEnd())
        local.t1 = line.t1 * stretch;
    CInstancePath inner;
    CPoint3d localPoint;
    // The pick tolerance shrinks by the same stretch, so it covers the same extent in definition
    // coordinates.
    if (!m_definition->PickLine(local, scale / stretch, localPoint, inner, skipHidden))
        return false;
    point = m_transform.MultiplyPoint(localPoint);
    path.PushBack(this);
    path.Append(inner);
    return true;
}

bool CComponentInstance::IsGlued() const
{
    std::vector<CEntity*> relationships;
    // Any relationship in which the instance is driven counts as glue.
    return GetRelationshipsAsDriven(relationships) > 0;
}

bool CComponentInstance::GetGluePlane(CPlane3d& plane, CEntity*& driver) const
{
    std::vector<CEntity*> relationships;
    if (GetRelationshipsAsDriven(relationships) == 0) {
        plane = CPlane3d();
        driver = nullptr;
        return false;
    }
    // The plane passes through the instance origin with its z axis as the normal. Only the first
    // relationship names the driver, which is null when that entity is not a CRelationship.
    plane = CPlane3d(m_transform.GetOrigin(), m_transform.GetZAxis());
    const auto* relationship = As<CRelationship>(relationships.front());
    driver = relationship ? relationship->GetDriving() : nullptr;
    return true;
}

void CComponentInstance::UpdateDependents()
{
    std::vector<CEntity*> relationships;
    GetRelationshipsAsDriven(relationships);
    for (CEntity* entity : relationships) {
        const auto* relationship = As<CRelationship>(entity);
        CEntity* driving = relationship ? relationship->GetDriving() : nullptr;
        // Only drivers that are drawing elements have their display invalidated.
        if (driving && driving->IsDrawingElement())
            static_cast<CDrawingElement*>(driving)->InvalidateDisplay();
    }
}

CDrawingElement::CColor CComponentInstance::GetSolidColor(const IColorContext* context)
{
    // The instance's material colour wins unless it equals the default colour; then comes the
    // context's override, or the default colour when there is no context.
    const CColor own = GetMaterialColor();
    if (own != CColor())
        return own;
    return context ? context->GetOverrideColor() : CColor();
}

bool CComponentInstance::Accept(IEntityExportVisitor* visitor)
{
    // Without a definition there is nothing for the placement to name.
    if (!visitor || !m_definition)
        return true;
    return visitor->AddInstance(m_definition->GetName(), m_transform, GetSolidColor(visitor), GetLayer());
}

// ---------------------------------------------------------------------------------------------
// Validity.

int CComponentInstance::CheckValidity(int level, CCheckedObjectMap* map)
{
    // The base class is checked and then the instance's own fields, with the map recording what
    // has been checked.
    return CheckAsClass(
        RUNTIME_CLASS(CComponentInstance), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CComponentInstance::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    // A missing definition, or one of the wrong class, returns 3 at once and is recorded in the
    // map; no further checks run.
    if (!m_definition || !m_definition->IsKindOf(RUNTIME_CLASS(CComponentDefinition))) {
        AppendValidityMessage("The definition for %s is not valid\n", DescribeEntity(this).GetString());
        RecordValidity(m_definition, 3, map);
        return 3;
    }
    if (level == kValidityCheckIgnoringIds)
        return 0;
    int result = 0;
    // When the definition does not list the instance, a fix clears the pointer and lets
    // AddInstance list it and set it again; without a fix the result becomes 1.
    if (!m_definition->HasInstance(this)) {
        AppendValidityMessage("The entity %s was not found in %s", DescribeEntity(this).GetString(),
                              DescribeEntity(m_definition).GetString());
        if (ShouldFix(level)) {
            CComponentDefinition* definition = m_definition;
            MarkChanged();
            m_definition = nullptr;
            definition->AddInstance(this);
        } else {
            result = 1;
        }
    }
    // A transformation that is not finite returns 2 at once, so the glue and relationship checks
    // are skipped.
    if (!IsFinite(m_transform)) {
        AppendValidityMessage("The transformation for %s is not valid\n", DescribeEntity(this).GetString());
        return 2;
    }
    result = CheckGlue(level, result);
    std::vector<CEntity*> relationships;
    GetRelationshipsAsDriven(relationships);
    // The first relationship is kept as the glue and every later one is surplus. A fix erases it
    // only if its holder's map actually removed it.
    for (size_t i = 1; i < relationships.size(); ++i) {
        CEntity* relationship = relationships[i];
        AppendValidityMessage("Detected redundant %s on %s", DescribeEntity(relationship).GetString(),
                              DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            IComponent* holder =
                AsComponent(relationship->GetParent() ? relationship->GetParent()->GetParent() : nullptr);
            if (holder && holder->GetRelationshipMap().Remove(relationship))
                relationship->Erase();
        } else {
            result = 1;
        }
    }
    return result;
}

int CComponentInstance::CheckGlue(int level, int result)
{
    CPlane3d gluePlane;
    CEntity* driver = nullptr;
    if (!GetGluePlane(gluePlane, driver))
        return result;
    // Only glue to a face is checked; other drivers leave the result as it is.
    const CFace* face = As<CFace>(driver);
    if (!face)
        return result;
    const CPlane3d& facePlane = face->GetPlane();
    const CPoint3d origin = m_transform.GetOrigin();
    if (CUnitVector3d(gluePlane.GetNormal()).IsParallelTo(CUnitVector3d(facePlane.GetNormal())) &&
        origin.IsOnPlane(facePlane))
        return result;
    AppendValidityMessage("Glued %s not on or parallel to glue plane.", DescribeEntity(this).GetString());
    if (!ShouldFix(level)) {
        // Without a fix a misplaced glue raises the result to at least 1.
        return std::max(result, 1);
    }
    const CVector3d scales = m_transform.GetScales();
    // The face normal is flipped to the side of the current z, so the instance does not turn
    // upside down.
    CUnitVector3d z(facePlane.GetNormal());
    if (z.Dot(m_transform.GetZAxis()) < 0.0)
        z = -z;
    const CVector3d oldX = m_transform.GetXAxis();
    CVector3d y = CVector3d(z).Cross(oldX);
    CVector3d x;
    // A zero cross product means the old x lies along the normal, so x is built from the old y
    // instead.
    if (y.Length() == 0.0) {
        x = CVector3d(m_transform.GetYAxis()).Cross(z);
        y = CVector3d(z).Cross(x);
    } else {
        x = y.Cross(z);
    }
    const CTransform3d frame =
        FrameTransform(CUnitVector3d(x), CUnitVector3d(y), z, facePlane.ProjectPoint(origin));
    SetTransform(frame * CTransform3d(scales.x, scales.y, scales.z));
    return result;
}
