/*
 * Models a planar face bounded by loops: the plane's a, b, c, d coefficients, then a loop array
 * whose first entry is the outer loop and whose later entries are holes, plus a back material kept
 * in a side link. Reading takes each loop over for this face and counts a use on each material it
 * keeps; when reading fails, the cleanup lambda undoes both. Material use counts move only through
 * AddUse and RemoveUse; StoreBackMaterial only changes the link. Bounds come from the outer loop's
 * vertex points, and the cached box is widened to the nearest floats outside it.
 */
#include "topology/Face.h"

#include <cmath>
#include <limits>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/CurrentModel.h"
#include "database/EntitySet.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IObjectFactory.h"
#include "database/Material.h"
#include "database/VersionInfo.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"
#include "topology/TopologyReading.h"
#include "topology/Vertex.h"

namespace {

// The nearest floats at or below (above) the value, so that a box kept in floats still holds
// what it held.
float RoundedDown(double value)
{
    // The cast rounds to the nearest float, which may lie above the value; then it steps one float
    // down. For 0.1, the float 0.100000001… is above it, so the result is 0.099999994.
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) > value)
        rounded = std::nextafter(rounded, -std::numeric_limits<float>::infinity());
    return rounded;
}

float RoundedUp(double value)
{
    float rounded = static_cast<float>(value);
    if (static_cast<double>(rounded) < value)
        rounded = std::nextafter(rounded, std::numeric_limits<float>::infinity());
    return rounded;
}

}  // namespace

// Schema 3 is the one written; ReadMaterials still accepts the older schemas.
IMPLEMENT_SERIAL(CFace, CDrawingElement, VERSIONABLE_SCHEMA | 3)

using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace {

// The event a reversed face tells its referrers.
constexpr int kEventReversed = 7;

// Writers before 7.1 gave a transparent material to one side only, and drew it on both.
bool IsWrittenBefore71(const CVersionInfo& version)
{
    // For example, 6.9 and 7.0 give true; 7.1 and 8.0 give false.
    return version.major < 7 || (version.major == 7 && version.minor < 1);
}

bool IsTransparentMaterial(const CMaterial* material)
{
    return material && material->IsTransparent();
}

}  // namespace

CFace* FaceOfUse(const CEdgeUse* use)
{
    return use ? As<CFace>(use->GetFace()) : nullptr;
}

CFace::CFace() = default;

// The back material link is stored without adding a use to the material.
CFace::CFace(const CFace& other)
    : CDrawingElement(other), m_plane(other.m_plane), m_loops(other.m_loops)
{
    StoreBackMaterial(other.GetBackMaterial());
}

// A null loop leaves the face with no loops. Otherwise the plane is flipped if needed, so that the
// outer loop runs counter-clockwise about the normal.
CFace::CFace(const CPlane3d& plane, CLoop* loop) : m_plane(plane)
{
    if (!loop)
        return;
    m_loops.Append(loop);
    loop->SetFace(this);
    if (!loop->IsCounterClockwise(m_plane.GetNormal()))
        m_plane.Reverse();
}

// Unlike the constructor above, this one leaves the plane as given, whatever way the new loop
// runs.
CFace::CFace(int count, CEdge* const* edges, const CPlane3d& plane) : m_plane(plane)
{
    m_loops.Append(new CLoop(count, edges, this));
}

// Reading --------------------------------------------------------------------------------------

void CFace::Serialize(CArchive& ar)
{
    ReadDroppingOnFailure(ar, [&] {
        SerializeGuarded(
            ar,
            [&] {
                CDrawingElement::Serialize(ar);
                if (ar.IsLoading())
                    ReadRecord(ar);
                else
                    WriteRecord(ar);
            },
            // Loops read before this record keep no link to the face the archive deletes, and
            // the materials get back the uses this record counted.
            [&] {
                // Only loops whose face link points back here are detached; any others are left as
                // they are.
                for (int i = 0; i < m_loops.GetCount(); ++i) {
                    auto* loop = static_cast<CLoop*>(m_loops.GetAt(i));
                    if (loop && loop->GetFace() == this) {
                        loop->SetFace(nullptr);
                        KeepUntilAdopted(loop);
                    }
                }
                // Emptying the array means no loop can still be reached through this dropped face.
                m_loops.SetCapacity(0);
                ReleaseBackMaterial(false);
                if (CMaterial* material = std::exchange(m_material, nullptr))
                    material->RemoveUse(false);
            });
    });
}

void CFace::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CFace), kEntityType);
    // The order is a, b, c, d, the same as WriteRecord writes them.
    double abcd[4];
    ar.ReadValues(abcd, 4);
    m_plane.Set(abcd[0], abcd[1], abcd[2], abcd[3]);
    ReadLoops(ar);
    ReadMaterials(ar, schema);
    // This must run after ReadMaterials, because it looks at both sides.
    if (IsWrittenBefore71(CurrentFileVersion()))
        ShareTransparentMaterial();
}

void CFace::ReadLoops(CArchive& ar)
{
    int32_t stored = 0;
    ar >> stored;
    // Casting to unsigned makes a negative count fail the limit check. For example, -1 becomes
    // 4294967295, which is above kMaxStoredLoops, so it throws.
    const uint32_t count = static_cast<uint32_t>(stored);
    if (count > kMaxStoredLoops)
        AfxThrowArchiveException(CArchiveException::genericException);
    // The loop array holds fewer loops than a record may name.
    CCompactPtrArray::CheckStoredCount(count);
    // Every loop reference takes at least its 16-bit tag.
    ar.CheckBytesLeft(uint64_t{count} * sizeof(uint16_t));
    // Clearing first drops any loops held before, so the capacity is for this record alone.
    m_loops.SetCapacity(0);
    m_loops.SetCapacity(static_cast<int>(count));
    const CVector3d normal = m_plane.GetNormal();
    for (uint32_t i = 0; i < count; ++i) {
        CObject* object = ar.ReadObject(nullptr);
        if (object && !object->IsKindOf(RUNTIME_CLASS(CLoop)))
            AfxThrowArchiveException(CArchiveException::badClass);
        auto* loop = static_cast<CLoop*>(object);
        // A loop can bound one face once: another face's loop, or one listed twice, would be
        // owned twice.
        if (loop && (loop->GetFace() || m_loops.Contains(loop)))
            AfxThrowArchiveException(CArchiveException::genericException);
        m_loops.Append(loop);
        // A missing loop stays in its slot for the validity check to report.
        if (!loop)
            continue;
        loop->SetFace(this);
        NoteTakenOver(loop);
        // The plane was read before the loops, so every loop is measured against the stored
        // normal.
        loop->UpdateConvexity(normal, false);
    }
}

void CFace::ReadMaterials(CArchive& ar, int32_t schema)
{
    // Adds a use when the material is not null and hands back the same pointer, so it can be
    // stored in one expression.
    auto takeUse = [](CMaterial* material) {
        if (material)
            material->AddUse(false);
        return material;
    };
    // Only schema 1 stores a flag and a front material; a replaced front material gives up its
    // use.
    if (schema == 1) {
        int32_t hasFront = 0;
        ar >> hasFront;
        if (hasFront) {
            CMaterial* front = ReadUnownedReference<CMaterial>(ar);
            if (CMaterial* old = std::exchange(m_material, takeUse(front)))
                old->RemoveUse(false);
        }
    }
    // Schema 3 stores its own back reference. Older schemas give the back side the front material,
    // counting a second use, so this has to follow the front read.
    if (schema >= 3)
        StoreBackMaterial(takeUse(ReadUnownedReference<CMaterial>(ar)));
    else
        StoreBackMaterial(takeUse(m_material));
}

void CFace::ShareTransparentMaterial()
{
    CMaterial* const back = GetBackMaterial();
    // One side's transparent material is given to the empty other side, with a use added. If both
    // sides are set, or neither material is transparent, nothing changes.
    if (!back && IsTransparentMaterial(m_material)) {
        StoreBackMaterial(m_material);
        m_material->AddUse(false);
    } else if (!m_material && IsTransparentMaterial(back)) {
        m_material = back;
        m_material->AddUse(false);
    }
}

void CFace::WriteRecord(CArchive& ar) const
{
    // The back reference is always written, the schema 3 layout; the schema 1 front flag is never
    // written.
    ar << m_plane.a << m_plane.b << m_plane.c << m_plane.d;
    ar << static_cast<int32_t>(m_loops.GetCount());
    for (int i = 0; i < m_loops.GetCount(); ++i)
        ar.WriteObject(m_loops.GetAt(i));
    ar.WriteObject(GetBackMaterial());
}

// Entity operations ----------------------------------------------------------------------------

void CFace::ForgetSharedParts()
{
    CDrawingElement::ForgetSharedParts();
    // The back link is dropped without RemoveUse, so the material's count stays as it is.
    StoreBackMaterial(nullptr);
}

void CFace::Erase()
{
    MarkChanged();
    // Erasing passes true to notify, while the reading cleanup passes false.
    ReleaseBackMaterial(true);
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        auto* loop = static_cast<CLoop*>(m_loops.GetAt(i));
        // Each slot is cleared before its loop is erased, so the array never holds an erased loop.
        m_loops.SetAt(i, nullptr);
        if (loop)
            loop->Erase();
    }
    m_loops.SetCapacity(0);
    CDrawingElement::Erase();
}

void CFace::ReleaseBackMaterial(bool notify)
{
    CMaterial* const material = GetBackMaterial();
    if (!material)
        return;
    StoreBackMaterial(nullptr);
    material->RemoveUse(notify);
}

bool CFace::CollectWithDependents(CEntitySet& set)
{
    if (!CDrawingElement::CollectWithDependents(set))
        return false;
    // Null slots are skipped, and a loop's own answer is ignored.
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        if (auto* loop = static_cast<CLoop*>(m_loops.GetAt(i)))
            loop->CollectWithDependents(set);
    }
    return true;
}

void CFace::Transform(const CTransform3d& transform)
{
    MarkChanged();
    // The texture coordinates are given the plane before it is transformed, so this step has to
    // come first.
    if (CFaceTextureCoords* coords = GetFaceTextureCoords(this))
        coords->TransformWithFace(transform, m_plane);
    transform.TransformPlane(m_plane);
    // A mirror flips handedness, so the loops are reversed to keep their winding about the
    // transformed normal as it was.
    if (transform.IsMirrored()) {
        for (int i = 0; i < m_loops.GetCount(); ++i) {
            if (auto* loop = static_cast<CLoop*>(m_loops.GetAt(i)))
                loop->Reverse();
        }
    }
}

CEntity* CFace::CreateCopy() const
{
    return new CFace(*this);
}

void CFace::SwapContents(CEntity& other)
{
    // An entity of another type is left untouched. The back links are swapped directly, so no use
    // counts change.
    CFace* face = As<CFace>(&other);
    if (!face)
        return;
    CDrawingElement::SwapContents(other);
    std::swap(m_plane, face->m_plane);
    m_loops.Swap(face->m_loops);
    CMaterial* const back = GetBackMaterial();
    StoreBackMaterial(face->GetBackMaterial());
    face->StoreBackMaterial(back);
}

void CFace::CopyDisplayProperties(CDrawingElement& other)
{
    CDrawingElement::CopyDisplayProperties(other);
    auto* face = As<CFace>(&other);
    // The check is needed because SetBackMaterial moves use counts, which would be wasted on the
    // same material.
    if (face && face->GetBackMaterial() != GetBackMaterial())
        SetBackMaterial(face->GetBackMaterial());
}

int CFace::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CFace), map, [&] { return CDrawingElement::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

int CFace::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    const CString name = DescribeEntity(this);
    // Results: 0 is sound, 1 is a problem left unfixed, 2 and 3 fail the face. A missing or
    // non-loop outer entry is reported before any loop is checked.
    auto* outer = m_loops.IsEmpty() ? nullptr : m_loops.GetAt(0);
    if (!outer) {
        AppendValidityMessage("The outer loop for %s is not valid\n", name.GetString());
        return 2;
    }
    if (!outer->IsKindOf(RUNTIME_CLASS(CLoop))) {
        AppendValidityMessage("The outer loop for %s is not valid\n", name.GetString());
        RecordValidity(outer, 3, map);
        return 3;
    }
    if (!static_cast<CLoop*>(outer)->IsOuter()) {
        AppendValidityMessage("The outer loop for %s is not valid\n", name.GetString());
        RecordValidity(outer, 2, map);
        return 2;
    }
    int result = 0;
    std::vector<CLoop*> doomed;
    const int count = m_loops.GetCount();
    for (int i = 0; i < count; ++i) {
        CObject* entry = m_loops.GetAt(i);
        if (!entry || !entry->IsKindOf(RUNTIME_CLASS(CLoop))) {
            AppendValidityMessage("Loop %d for %s is not a CLoop\n", i, name.GetString());
            if (entry)
                RecordValidity(entry, 3, map);
            return 3;
        }
        auto* loop = static_cast<CLoop*>(entry);
        // Without a map, loops are only type-checked; neither their validity nor their face link
        // is checked.
        if (!map)
            continue;
        if (loop->CheckValidity(level, map) != 0) {
            // An invalid outer loop fails the whole face. Invalid inner loops are gathered for
            // MendInnerLoops when fixing is allowed.
            if (i == 0) {
                AppendValidityMessage("Loop %d of %s is an invalid outer loop\n", i, name.GetString());
                return 2;
            }
            if (level != kValidityCheckIgnoringIds) {
                AppendValidityMessage("Loop %d of %s is an invalid inner loop", i, name.GetString());
                if (ShouldFix(level)) {
                    doomed.push_back(loop);
                } else {
                    result = 1;
                }
            }
        }
        if (level != kValidityCheckIgnoringIds && loop->GetFace() != this) {
            AppendValidityMessage("%s does not reference %s", DescribeEntity(loop).GetString(),
                                  name.GetString());
            if (ShouldFix(level)) {
                loop->SetFace(this);
            } else {
                result = 1;
            }
        }
    }
    // This level stops before mending, the material checks and the plane checks.
    if (level == kValidityCheckIgnoringIds)
        return result;
    result = MendInnerLoops(level, doomed, result);
    if (CMaterial* back = GetBackMaterial(); back && !back->IsKindOf(RUNTIME_CLASS(CMaterial))) {
        AppendValidityMessage("The back material for %s is not valid", name.GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            StoreBackMaterial(nullptr);
        } else {
            result = 1;
        }
    }
    if (CMaterial* back = GetBackMaterial(); back && map) {
        const int materialResult = back->CheckValidity(level, map);
        // A material result of 1 only marks the face; 2 or more is recorded and returned as the
        // face's result.
        if (materialResult == 1)
            result = 1;
        if (materialResult >= 2) {
            RecordValidity(back, materialResult, map);
            return materialResult;
        }
    }
    // A zero normal (a degenerate plane in the file) is as unusable as a non-finite one.
    if (!m_plane.IsValid() || m_plane.GetNormal().LengthSquared() == 0.0) {
        AppendValidityMessage("The plane for %s is not valid\n", name.GetString());
        return 2;
    }
    // Planarity comes last and receives the result gathered so far.
    return CheckPlanarity(level, result);
}

// Loops ----------------------------------------------------------------------------------------

CLoop* CFace::GetLoop(int index) const
{
    // Both an out-of-range index and a slot that is not a CLoop give null.
    if (index < 0 || index >= m_loops.GetCount())
        return nullptr;
    return dynamic_cast<CLoop*>(m_loops.GetAt(index));
}

bool CFace::HasLoop(const CLoop* loop) const
{
    return loop && m_loops.Contains(loop);
}

bool CFace::AddLoop(CLoop* loop)
{
    if (!loop || m_loops.IsFull())
        return false;
    MarkChanged();
    // A loop of another face stays there; this face takes a copy.
    auto* other = loop->GetFace() && loop->GetFace() != this ? As<CFace>(loop->GetFace()) : nullptr;
    if (other) {
        loop = new CLoop(*loop);
        // The other face is turned to match this face's normal, within tolerance, before the copy
        // is oriented.
        if (!other->GetPlane().GetNormal().IsEqual(m_plane.GetNormal(), orbisk::geometry::kGeomTolerance))
            other->Reverse();
    }
    loop->SetFace(this);
    // Holes run clockwise about the normal.
    if (loop->IsCounterClockwise(m_plane.GetNormal()))
        loop->Reverse();
    // The loop is marked inner even if it was the outer loop of its old face.
    loop->SetOuter(false);
    m_loops.Append(loop);
    if (other) {
        // The other face takes this face's display properties, because the CopyDisplayProperties
        // call copies into its receiver.
        other->CopyDisplayProperties(*this);
        TransferOpenings(other);
    }
    return true;
}

void CFace::RemoveLoop(CLoop* loop, bool erase)
{
    MarkChanged();
    // The face is marked changed even when the loop was not in it.
    if (!m_loops.Remove(loop) || !loop)
        return;
    if (erase)
        loop->Erase();
    else
        loop->SetFace(nullptr);
}

int CFace::GetEdgeUseCount() const
{
    int count = 0;
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        if (const CLoop* loop = GetLoop(i))
            count += loop->GetEdgeUseCount();
    }
    return count;
}

CPoint3d CFace::GetFirstPoint() const
{
    const CLoop* outer = GetOuterLoop();
    const CEdgeUse* use = outer ? outer->GetFirstEdgeUse() : nullptr;
    const CVertex* vertex = use ? use->GetStartVertex() : nullptr;
    // Without an outer loop, a first use or a start vertex, a default point is returned.
    return vertex ? vertex->GetPosition() : CPoint3d();
}

CEnumLoop* CFace::NewLoopEnumerator() const
{
    return new CEnumLoopArray(m_loops);
}

CEnumEdgeUse* CFace::NewEdgeUseEnumerator() const
{
    return new CEnumEdgeUseFace(m_loops);
}

CEnumEdge* CFace::NewEdgeEnumerator() const
{
    return new CEnumEdgeFace(m_loops);
}

CEnumVertex* CFace::NewVertexEnumerator() const
{
    return new CEnumVertexFace(m_loops);
}

CEnumOpeningLoop* CFace::NewOpeningEnumerator(IModelView* view) const
{
    // Falls back to the current model when the face has none; gives null when there is no factory.
    IModelContext* model = GetModel();
    if (!model)
        model = GetCurrentModel();
    IObjectFactory* factory = model ? model->GetObjectFactory() : nullptr;
    return factory ? factory->CreateOpeningEnumerator(const_cast<CFace*>(this), view) : nullptr;
}

// Plane and materials --------------------------------------------------------------------------

void CFace::SetPlane(const CPlane3d& plane)
{
    MarkChanged();
    m_plane = plane;
}

void CFace::ReversePlane()
{
    MarkChanged();
    m_plane.Reverse();
}

// Unlike ReversePlane, this also toggles the second flag, reverses every loop and notifies
// referrers with event 7.
void CFace::Reverse()
{
    MarkChanged();
    m_plane.Reverse();
    SetSecondFlag(!GetSecondFlag());
    for (int i = 0; i < m_loops.GetCount(); ++i) {
        if (CLoop* loop = GetLoop(i))
            loop->Reverse();
    }
    NotifyReferencers(kEventReversed, this);
}

CMaterial* CFace::GetBackMaterial() const
{
    return static_cast<CMaterial*>(GetSideLink(SideLink::kBackMaterial));
}

void CFace::StoreBackMaterial(CMaterial* material)
{
    SetSideLink(SideLink::kBackMaterial, material);
}

void CFace::SetBackMaterial(CMaterial* material)
{
    if (material == GetBackMaterial())
        return;
    MarkChanged();
    ReleaseBackMaterial(true);
    StoreBackMaterial(material);
    if (material)
        material->AddUse(true);
}

int CFace::GetDominantAxis() const
{
    // Returns 1 for x, 2 for y and 0 for z; ties go to x, then to y. For example, (0.6, 0.6, 0.5)
    // gives 1, and (0, 0.7, 0.7) gives 2.
    const double x = std::abs(m_plane.a);
    const double y = std::abs(m_plane.b);
    const double z = std::abs(m_plane.c);
    if (x >= y && x >= z)
        return 1;
    if (y >= z)
        return 2;
    return 0;
}

// Bounds ---------------------------------------------------------------------------------------

bool CAccumulateExtents::Visit(const CPoint3d& point)
{
    // With a view, points that ModelToScreen rejects are left out; without one, a given transform
    // is applied to each point.
    if (m_view) {
        CPoint3d window;
        if (m_view->ModelToScreen(point, window))
            m_box.Add(window);
    } else {
        m_box.Add(m_transform ? m_transform->MultiplyPoint(point) : point);
    }
    return true;
}

CBoundingBox3d CFace::GetCachedBounds() const
{
    CBoundingBox3d box;
    box.SetEmpty();
    // Only the outer loop's vertex points are counted, so a face without an outer loop keeps an
    // empty box.
    AddBounds(box);
    if (box.IsEmpty())
        return box;
    // Minimums round down and maximums round up, so the float box still holds the double one.
    box.x.min = RoundedDown(box.x.min);
    box.y.min = RoundedDown(box.y.min);
    box.z.min = RoundedDown(box.z.min);
    box.x.max = RoundedUp(box.x.max);
    box.y.max = RoundedUp(box.y.max);
    box.z.max = RoundedUp(box.z.max);
    return box;
}

void CFace::AddBoundsTransformed(const CTransform3d& transform, CBoundingBox3d& box) const
{
    if (const CLoop* outer = GetOuterLoop()) {
        CAccumulateExtents visitor(box, nullptr, &transform);
        outer->ForEachVertexPoint(visitor);
    }
}

void CFace::AddScreenBounds(CBoundingBox3d& box, IModelView* view) const
{
    if (const CLoop* outer = GetOuterLoop()) {
        CAccumulateExtents visitor(box, view, nullptr);
        outer->ForEachVertexPoint(visitor);
    }
}

void CFace::AddBounds(CBoundingBox3d& box) const
{
    if (const CLoop* outer = GetOuterLoop()) {
        CAccumulateExtents visitor(box, nullptr, nullptr);
        outer->ForEachVertexPoint(visitor);
    }
}

bool CFace::PassesCulling(IModelView* view)
{
    const orbisk::geometry::IGeomFilter* filter = view ? view->GetGeometryFilter() : nullptr;
    if (!filter)
        return true;
    // Without a filter every face passes; the fully-inside answer is ignored.
    bool fullyInside = false;
    return filter->TestBox(GetBounds(), fullyInside);
}
