/*
 * Keeps a face's texture placement as two reference-counted, read-only sides, reads and writes the
 * attribute's record by schema, and moves the sides when the face is transformed. Every edit
 * copies a side, changes the copy and passes it through FaceTextureKeep. That function returns a
 * null reference for a default side and a fresh node outside a file read. Inside a read, it
 * returns a node from the read's hash table, so equal sides of one file share a node. Moving a
 * side maps the old mapping plane's coordinates through the model transform into the moved plane's
 * coordinates.
 */
#include "topology/FaceTextureCoords.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "database/ArchiveSchema.h"
#include "database/ReadSession.h"
#include "database/Validity.h"
#include "geometry/Matrix4d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "platform/mfc/Archive.h"

// WriteRecord always writes the schema 4 layout; VERSIONABLE_SCHEMA lets records of schemas 0 to 3
// load, and ReadRecord branches on the stored number.
IMPLEMENT_SERIAL(CFaceTextureCoords, CAttribute, VERSIONABLE_SCHEMA | 4)

using orbisk::geometry::CMatrix4d;
using orbisk::geometry::CPlane3d;
using orbisk::geometry::CPoint2d;
using orbisk::geometry::CTransform2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;
using orbisk::geometry::kGeomToleranceSquared;

namespace {

// The smallest determinant of a mapping that is inverted.
constexpr double kSingularDeterminant = 1e-6;
// Bytes of one stored reference pair: four doubles.
constexpr uint64_t kPairBytes = 4 * sizeof(double);

// F(Q): a model point to (plane coordinates, signed distance, 1) of the plane Q.
CMatrix4d PlaneFrame(const CPlane3d& plane)
{
    CUnitVector3d xAxis;
    CUnitVector3d yAxis;
    // The x and y axes are computed from the normal alone, so planes with the same normal get the
    // same plane coordinates.
    CUnitVector3d(plane.GetNormal()).GetArbitraryAxes(xAxis, yAxis);
    const double rows[4][4] = {
        {xAxis.x, xAxis.y, xAxis.z, 0.0},
        {yAxis.x, yAxis.y, yAxis.z, 0.0},
        {plane.a, plane.b, plane.c, plane.d},
        {0.0, 0.0, 0.0, 1.0},
    };
    CMatrix4d frame;
    // CMatrix4d keeps elements column by column: row r, column c goes to m[4 * c + r]; for example
    // plane.d (row 2, column 3) lands in m[14].
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            frame.m[4 * c + r] = rows[r][c];
    }
    return frame;
}

CMatrix4d MatrixOf(const CTransform3d& transform)
{
    CMatrix4d matrix;
    transform.GetMatrix(matrix.m);
    return matrix;
}

bool IsFinite(const CTransform2d& transform)
{
    for (double value : transform.m) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool IsValidUnitVector(const CVector3d& v)
{
    // The squared length may differ from 1 by under 1e-6, so lengths of roughly 1 ± 5e-7 pass; NaN
    // components fail IsValid.
    return v.IsValid() && std::abs(v.LengthSquared() - 1.0) < 1e-6;
}

void ReadMapping(CArchive& ar, CTransform2d& mapping)
{
    // Nine doubles in storage order, the same order WriteRecord's writeMapping uses.
    for (double& value : mapping.m)
        ar >> value;
}

void ReadVector(CArchive& ar, CVector3d& v)
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    ar >> x >> y >> z;
    v = CVector3d(x, y, z);
}

// The count is checked against the bytes left before anything is reserved for it.
void ReadPairs(CArchive& ar, std::vector<CFaceTextureMapping::ReferencePair>& pairs)
{
    int32_t count = 0;
    ar >> count;
    // A negative count from a damaged file raises an exception before anything changes.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::genericException);
    // The product is taken in 64 bits, so even the largest int32 count cannot overflow; a count of
    // 1000 needs 32000 bytes left.
    ar.CheckBytesLeft(static_cast<uint64_t>(count) * kPairBytes);
    pairs.clear();
    pairs.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        CFaceTextureMapping::ReferencePair pair;
        ar >> pair.first.x >> pair.first.y >> pair.second.x >> pair.second.y;
        pairs.push_back(pair);
    }
}

void WritePairs(CArchive& ar, const std::vector<CFaceTextureMapping::ReferencePair>& pairs)
{
    // Written as int32 to match the read in ReadPairs.
    ar << static_cast<int32_t>(pairs.size());
    for (const auto& pair : pairs)
        ar << pair.first.x << pair.first.y << pair.second.x << pair.second.y;
}

// Bit for bit: a side shared in place of another reads back exactly as the other would, signed
// zeros included.
bool FaceTextureSameValues(const CFaceTextureMapping& a, const CFaceTextureMapping& b)
{
    // Sides with reference pairs never compare equal, not even to themselves, so they are never
    // shared.
    return a.flags == b.flags && std::memcmp(a.mapping.m, b.mapping.m, sizeof(a.mapping.m)) == 0 &&
           std::memcmp(a.inverseMapping.m, b.inverseMapping.m, sizeof(a.inverseMapping.m)) == 0 &&
           std::memcmp(&a.projection.x, &b.projection.x, sizeof(double)) == 0 &&
           std::memcmp(&a.projection.y, &b.projection.y, sizeof(double)) == 0 &&
           std::memcmp(&a.projection.z, &b.projection.z, sizeof(double)) == 0 && a.referencePairs.empty() &&
           b.referencePairs.empty();
}

size_t FaceTextureSideHash(const CFaceTextureMapping& side)
{
    // Each double is folded in by its bit pattern, so 0.0 and -0.0 hash apart, in line with the
    // bitwise equality above. The inverse and the pairs are left out: the inverse follows from the
    // mapping, and sides with pairs are never looked up.
    uint64_t hash = 1469598103934665603ull ^ side.flags;
    auto mix = [&hash](double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
        hash ^= hash >> 29;
    };
    for (double value : side.mapping.m)
        mix(value);
    mix(side.projection.x);
    mix(side.projection.y);
    mix(side.projection.z);
    return static_cast<size_t>(hash);
}

// The sides one read of a file has made, so that equal ones are made once. The read holds a
// reference to each until it ends; past kFaceTextureSharedLimit distinct sides the new ones are
// kept alone, so that a file of all different placements does not grow a table as large as its
// faces.
class CFaceTextureSidesOfRead : public CReadSession::CPart {
public:
    CSharedTextureSide Share(const CFaceTextureMapping& side)
    {
        const size_t hash = FaceTextureSideHash(side);
        // Different sides can share a hash, so every entry under it is compared by value.
        const auto [first, last] = m_sides.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (FaceTextureSameValues(*it->second.Find(), side))
                return it->second;
        }
        CSharedTextureSide made(side);
        // Past the limit the side is returned unshared; for example, the 4097th distinct side and
        // every later copy of it each get their own node.
        if (m_sides.size() < kFaceTextureSharedLimit)
            m_sides.emplace(hash, made);
        return made;
    }

private:
    static constexpr size_t kFaceTextureSharedLimit = 4096;
    std::unordered_multimap<size_t, CSharedTextureSide> m_sides;
};

// The side as a face keeps it: none for a new side, one shared with its equals during a read.
CSharedTextureSide FaceTextureKeep(const CFaceTextureMapping& side)
{
    // A side equal bit for bit to a new one needs no node; one with a -0.0 component differs and
    // gets its own.
    if (FaceTextureSameValues(side, CFaceTextureMapping()))
        return {};
    CReadSession& read = CReadSession::Current();
    // Outside every read there is nothing to share with, and the process's own session would keep
    // the sides for good.
    if (!side.referencePairs.empty() || !read.GetEnclosing())
        return CSharedTextureSide(side);
    // Same values under the same hash give back the node already stored for this read.
    return read.GetPart<CFaceTextureSidesOfRead>().Share(side);
}

}  // namespace

// A shared side ----------------------------------------------------------------------------------

CSharedTextureSide::CSharedTextureSide(const CFaceTextureMapping& side) : m_node(new Node{{1}, side}) {}

void CSharedTextureSide::Release()
{
    // acq_rel lets the thread that drops the last reference see every write made through the
    // others before it deletes the node; AddRef can stay relaxed.
    if (m_node && m_node->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_node;
    // Cleared so that a later Release of this object does nothing.
    m_node = nullptr;
}

// One side --------------------------------------------------------------------------------------

std::unique_ptr<IFaceTextureMapping> CFaceTextureMapping::CopyWithoutPairs() const
{
    auto copy = std::make_unique<CFaceTextureMapping>(*this);
    copy->referencePairs.clear();
    return copy;
}

bool CFaceTextureMapping::IsEmpty() const
{
    // The mapping and the pairs are ignored: flags 0 and a zero projection count as empty.
    return flags == 0 && projection.x == 0.0 && projection.y == 0.0 && projection.z == 0.0;
}

bool CFaceTextureMapping::IsValid() const
{
    // Finiteness is required only of a mapped side, and a unit projection only of a projected one.
    if ((flags & kMapped) && (!IsFinite(mapping) || !IsFinite(inverseMapping)))
        return false;
    if ((flags & kProjected) && !IsValidUnitVector(projection))
        return false;
    // Written negated so that a NaN in m[8] also fails.
    if (!(std::abs(mapping.m[8]) >= kGeomToleranceSquared))
        return false;
    for (const auto& pair : referencePairs) {
        if (!pair.first.IsValid() || !pair.second.IsValid())
            return false;
    }
    return true;
}

CTransform2d CFaceTextureMapping::InverseOf(const CTransform2d& mapping)
{
    const double* m = mapping.m;
    // A 3×3 determinant by cofactors. A uniform scale of 0.001 with m[8] = 1 gives exactly 1e-6
    // and is inverted; a scale of 0.0009 gives 8.1e-7 and yields the identity, as does NaN.
    const double determinant = m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
                               m[6] * (m[1] * m[5] - m[4] * m[2]);
    if (!(std::abs(determinant) >= kSingularDeterminant))
        return CTransform2d();
    return mapping.Inverse();
}

void CFaceTextureMapping::SetMapping(const CTransform2d& value)
{
    mapping = value;
    // The inverse is recomputed on every set, so the two never disagree; kMapped is set even for
    // an identity mapping.
    inverseMapping = InverseOf(value);
    flags |= kMapped;
}

CPlane3d CFaceTextureMapping::GetMappingPlane(const CPlane3d& facePlane) const
{
    const bool hasProjection = projection.x != 0.0 || projection.y != 0.0 || projection.z != 0.0;
    // A projected side whose direction is all zero falls back to the face plane.
    if (!(flags & kProjected) || !hasProjection)
        return facePlane;
    return CPlane3d(facePlane.GetPoint(), CUnitVector3d(projection));
}

void CFaceTextureMapping::Transform(const CTransform3d& transform, const CPlane3d& plane)
{
    if (flags == 0)
        return;
    if (flags & kMapped) {
        const CPlane3d before = GetMappingPlane(plane);
        const CPlane3d after = transform.MultiplyPlane(before);
        CMatrix4d unframe;
        PlaneFrame(before).GetInverse(unframe);
        // Old plane coordinates (at distance 0) to the plane coordinates of the moved point.
        const CMatrix4d moved = PlaneFrame(after) * MatrixOf(transform) * unframe;
        CTransform2d newMapping;
        newMapping.SetFromMatrix4((moved * CMatrix4d(mapping)).m);
        SetMapping(newMapping);
        for (auto& pair : referencePairs) {
            // A reference point lies on the plane, at distance 0; a zero w leaves the point where
            // it was.
            double p[4] = {pair.second.x, pair.second.y, 0.0, 1.0};
            moved.Transform(p);
            if (p[3] != 0.0)
                pair.second = CPoint2d(p[0] / p[3], p[1] / p[3]);
        }
    }
    // Must stay after the mapped block, which needs the projection before the move to find the old
    // plane.
    if (flags & kProjected)
        projection = transform.MultiplyVector(projection);
}

// The attribute ---------------------------------------------------------------------------------

void CFaceTextureCoords::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CAttribute::Serialize(ar);
        // Formats before 4000 get only the attribute part of the record.
        if (ar.IsLoading())
            ReadRecord(ar);
        else if (IsSaveFormat4000OrLater())
            WriteRecord(ar);
    });
}

void CFaceTextureCoords::ReadRecord(CArchive& ar)
{
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CFaceTextureCoords));
    // Read aside, so that a record that fails leaves both sides as they were.
    CFaceTextureMapping front = GetFrontSide();
    CFaceTextureMapping back = GetBackSide();
    // Fields a record lacks keep the values the sides had before the read.
    ReadMapping(ar, front.mapping);
    if (schema >= 1)
        ReadVector(ar, front.projection);
    if (schema >= 2) {
        ReadMapping(ar, back.mapping);
        ReadVector(ar, back.projection);
    }
    if (schema >= 3) {
        ReadPairs(ar, front.referencePairs);
        ReadPairs(ar, back.referencePairs);
    }
    if (schema >= 4) {
        ar >> front.flags >> back.flags;
    } else {
        // Older records derive kMapped: for example, an identity front mapping clears it, while
        // kProjected keeps its prior value.
        for (CFaceTextureMapping* side : {&front, &back}) {
            if (side->mapping.IsIdentity())
                side->flags &= ~CFaceTextureMapping::kMapped;
            else
                side->flags |= CFaceTextureMapping::kMapped;
        }
    }
    // Inverses are not stored, so they are rebuilt from each mapping.
    for (CFaceTextureMapping* side : {&front, &back})
        side->inverseMapping = CFaceTextureMapping::InverseOf(side->mapping);
    // Assigned only after every field has been read, so an exception mid-record leaves both sides
    // unchanged.
    m_front = FaceTextureKeep(front);
    m_back = FaceTextureKeep(back);
}

void CFaceTextureCoords::WriteRecord(CArchive& ar) const
{
    auto writeMapping = [&](const CTransform2d& mapping) {
        for (double value : mapping.m)
            ar << value;
    };
    auto writeVector = [&](const CVector3d& v) { ar << v.x << v.y << v.z; };
    const CFaceTextureMapping front = GetFrontSide();
    const CFaceTextureMapping back = GetBackSide();
    writeMapping(front.mapping);
    writeVector(front.projection);
    writeMapping(back.mapping);
    writeVector(back.projection);
    WritePairs(ar, front.referencePairs);
    WritePairs(ar, back.referencePairs);
    // Same field order as ReadRecord at schema 4.
    ar << front.flags << back.flags;
}

CEntity* CFaceTextureCoords::CreateCopy() const
{
    return new CFaceTextureCoords(*this);
}

CAttribute* CFaceTextureCoords::Clone() const
{
    auto* copy = new CFaceTextureCoords(*this);
    // The copy shares the original's nodes; only sides with pairs are replaced, by a pairless copy
    // that may itself be shared or null.
    for (CSharedTextureSide* side : {&copy->m_front, &copy->m_back}) {
        if (!side->Find() || side->Find()->referencePairs.empty())
            continue;
        CFaceTextureMapping withoutPairs = side->Get();
        withoutPairs.referencePairs.clear();
        *side = FaceTextureKeep(withoutPairs);
    }
    return copy;
}

void CFaceTextureCoords::SwapContents(CEntity& other)
{
    CAttribute::SwapContents(other);
    // For another kind of entity only the attribute part is swapped.
    if (auto* coords = As<CFaceTextureCoords>(&other)) {
        std::swap(m_front, coords->m_front);
        std::swap(m_back, coords->m_back);
    }
}

int CFaceTextureCoords::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CFaceTextureCoords), map, [&] { return CAttribute::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CFaceTextureCoords::CheckOwnValidity(int level)
{
    // At kValidityCheckIgnoringIds the sides are not checked at all.
    if (level == kValidityCheckIgnoringIds || (GetFrontSide().IsValid() && GetBackSide().IsValid()))
        return 0;
    AppendValidityMessage("The front or back texture coordinates for %s is not valid",
                          DescribeEntity(this).GetString());
    if (!ShouldFix(level))
        return 1;
    MarkChanged();
    for (CSharedTextureSide* side : {&m_front, &m_back}) {
        // An invalid side is reset to the new side; the other side is kept as it was.
        if (!side->Get().IsValid())
            *side = CSharedTextureSide();
    }
    return 0;
}

void CFaceTextureCoords::SetMapping(CSharedTextureSide& side, const CTransform2d& mapping)
{
    MarkChanged();
    CFaceTextureMapping changed = side.Get();
    changed.SetMapping(mapping);
    side = FaceTextureKeep(changed);
}

void CFaceTextureCoords::SetProjection(CSharedTextureSide& side, const CVector3d& direction, bool projected)
{
    const CFaceTextureMapping current = side.Get();
    const bool isProjected = (current.flags & CFaceTextureMapping::kProjected) != 0;
    // Nothing happens when the direction is within 0.001 per component and the flag is unchanged,
    // so MarkChanged is not called either.
    if (current.projection.IsEqual(direction, 0.001) && isProjected == projected)
        return;
    MarkChanged();
    CFaceTextureMapping changed = current;
    changed.projection = direction;
    if (projected)
        changed.flags |= CFaceTextureMapping::kProjected;
    else
        changed.flags &= ~CFaceTextureMapping::kProjected;
    side = FaceTextureKeep(changed);
}

void CFaceTextureCoords::SetSide(CSharedTextureSide& side, const CFaceTextureMapping& value)
{
    MarkChanged();
    side = FaceTextureKeep(value);
}

void CFaceTextureCoords::ClearPairs(CSharedTextureSide& side)
{
    // The change is marked even when no pairs were there to clear.
    MarkChanged();
    if (!side.Find() || side.Find()->referencePairs.empty())
        return;
    CFaceTextureMapping changed = side.Get();
    changed.referencePairs.clear();
    side = FaceTextureKeep(changed);
}

void CFaceTextureCoords::TransformWithFace(const CTransform3d& transform, const CPlane3d& plane)
{
    if (GetFrontSide().flags == 0 && GetBackSide().flags == 0)
        return;
    MarkChanged();
    for (CSharedTextureSide* side : {&m_front, &m_back}) {
        // New sides and sides with flags 0 are left unmoved.
        if (!side->Find() || side->Find()->flags == 0)
            continue;
        CFaceTextureMapping moved = side->Get();
        moved.Transform(transform, plane);
        *side = FaceTextureKeep(moved);
    }
}

CFaceTextureCoords* GetFaceTextureCoords(const CEntity* face)
{
    // As gives null when the attribute found is not of this class.
    return face ? As<CFaceTextureCoords>(face->FindAttribute(kEntityFaceTextureCoords)) : nullptr;
}
