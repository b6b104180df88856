/*
 * Collects and serves the openings that cutting component instances make in the face that drives
 * them. COpening resolves one relationship into its face (the driving entity), its instance (the
 * driven one) and that instance's definition. COpeningLoop adds a placement, a winding flag and
 * one perimeter loop, and turns them into placed vertices for area, containment and GLU
 * tessellation. CEnumOpeningLoopFace fills its loop list once, inside Create, by walking the
 * face's relationships and recursing into nested cutting instances; it then hands the loops out by
 * cursor or by index.
 */
#include "components/Opening.h"

#include <GL/glu.h>

#include <cmath>

#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/IPerimeterFinder.h"
#include "database/EntityTypes.h"
#include "database/Relationship.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygon2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CVector3d;

// ---------------------------------------------------------------------------------------------
// COpening

bool COpening::SetFromRelationship(CRelationship* relationship, IModelView* view)
{
    // The driving entity must be a face. Each check runs before m_relationship is set, so a failed
    // call keeps any relationship set earlier.
    if (!relationship || !As<CFace>(relationship->GetDriving()))
        return false;
    CComponentInstance* instance = As<CComponentInstance>(relationship->GetDriven());
    if (!instance || !instance->IsVisible(view) || !CutsOpenings(instance->GetDefinition()))
        return false;
    m_relationship = relationship;
    return true;
}

CTransform3d COpening::GetTransform() const
{
    // The identity comes back both without a relationship and when the driven entity is not a
    // component instance.
    const CComponentInstance* instance =
        m_relationship ? As<CComponentInstance>(m_relationship->GetDriven()) : nullptr;
    return instance ? instance->GetTransform() : CTransform3d();
}

CComponentDefinition* COpening::GetDefinition() const
{
    const CComponentInstance* instance =
        m_relationship ? As<CComponentInstance>(m_relationship->GetDriven()) : nullptr;
    return instance ? instance->GetDefinition() : nullptr;
}

CFace* COpening::GetFace() const
{
    return m_relationship ? As<CFace>(m_relationship->GetDriving()) : nullptr;
}

bool COpening::IsInside(const CPolygon2d& polygon) const
{
    // A fresh enumerator for this relationship alone, built without a view; Create never returns
    // null, and the unique_ptr deletes it on every return.
    std::unique_ptr<CEnumOpeningLoopFace> loops(CEnumOpeningLoopFace::Create(m_relationship, nullptr));
    for (int i = 0; i < loops->GetCount(); ++i) {
        // One loop outside the polygon is enough to reject; an empty list falls through to true.
        if (!loops->GetLoop(i)->IsInside(polygon))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// COpeningLoop

COpeningLoop::COpeningLoop(CRelationship* relationship, const CTransform3d& placement, bool reversed,
                           const CLoop* loop)
    : COpening(relationship), m_placement(placement), m_reversed(reversed), m_loop(loop)
{}

COpeningLoop::COpeningLoop(const COpeningLoop& other)
    : COpening(other), IOpeningLoop(), m_placement(other.m_placement), m_reversed(other.m_reversed),
      m_loop(other.m_loop)
{}

int COpeningLoop::GetEdgeUseCount() const
{
    // Zero without a perimeter loop, which makes AddTessContour skip the loop.
    return m_loop ? m_loop->GetEdgeUseCount() : 0;
}

bool COpeningLoop::IsInside(const CPolygon2d& polygon) const
{
    const CFace* face = GetFace();
    // A loop without a perimeter or a face counts as outside, so COpening::IsInside also fails for
    // its relationship.
    if (!m_loop || !face)
        return false;
    CPolygon2d placed;
    m_loop->GetPolygon2d(face->GetPlane(), placed, &m_placement);
    return polygon.Contains(placed, false);
}

double COpeningLoop::GetArea(const CTransform3d* extra) const
{
    const CFace* face = GetFace();
    if (!m_loop || !face)
        return 0.0;
    // extra is applied after m_placement, in the same composition order CollectOpenings uses for
    // nested placements.
    const CTransform3d placed = extra ? *extra * m_placement : m_placement;
    // The sign is forced whatever the loop's winding: an area of 2.5 either way comes back as
    // -2.5.
    return -std::abs(m_loop->GetArea(face->GetPlane().GetNormal(), &placed));
}

int COpeningLoop::GetVertices(double* out, int capacity, bool withNormals) const
{
    if (!m_loop)
        return 0;
    const CFace* face = GetFace();
    // Without a face the normal written is +z.
    const CVector3d normal = face ? CVector3d(face->GetPlane().GetNormal()) : CVector3d(0, 0, 1);
    int written = 0;
    // The walk is bounded as the count is: a ring read from a file may close on itself elsewhere.
    for (const CEdgeUse* use : m_loop->GetEdgeUses()) {
        // capacity counts vertices, not doubles: the caller's buffer needs capacity * 3 doubles,
        // or capacity * 6 with normals.
        if (written >= capacity)
            break;
        const CVertex* vertex = use ? use->GetStartVertex() : nullptr;
        // A null use or vertex still writes a record, at the origin, so the records stay one per
        // edge use.
        const CPoint3d point = vertex ? m_placement.MultiplyPoint(vertex->GetPosition()) : CPoint3d();
        *out++ = point.x;
        *out++ = point.y;
        *out++ = point.z;
        if (withNormals) {
            *out++ = normal.x;
            *out++ = normal.y;
            *out++ = normal.z;
        }
        ++written;
    }
    return written;
}

void COpeningLoop::AddTessContour(GLUtesselator* tessellator, bool withNormals)
{
    const int n = GetEdgeUseCount();
    // Fewer than three uses enclose no area.
    if (n < 3 || !tessellator)
        return;
    // Doubles a record: three coordinates, and three normal components when asked.
    const size_t stride = withNormals ? 6 : 3;
    const size_t size = static_cast<size_t>(n) * stride;
    // Made once for the loop; a contour with normals after one without needs more room.
    if (!m_vertices || m_vertexSize < size) {
        m_vertices = std::make_unique<double[]>(size);
        m_vertexSize = size;
    }
    // The count written, not n, bounds the walk below, so reversed indexing only visits records
    // that were filled.
    const int count = GetVertices(m_vertices.get(), n, withNormals);
    gluTessBeginContour(tessellator);
    for (int k = 0; k < count; ++k) {
        // For count 4 the reversed order is 3, 2, 1, 0.
        const int at = m_reversed ? count - 1 - k : k;
        double* record = m_vertices.get() + static_cast<size_t>(at) * stride;
        // The same pointer serves as coordinates and as vertex data; GLU reads the first three
        // doubles of the record as its position.
        gluTessVertex(tessellator, record, record);
    }
    gluTessEndContour(tessellator);
}

// ---------------------------------------------------------------------------------------------
// CEnumOpeningLoopFace

CEnumOpeningLoopFace* CEnumOpeningLoopFace::Create(CFace* face, IModelView* view)
{
    // An enumerator comes back even for a null face, empty; the caller deletes it in every case.
    auto* loops = new CEnumOpeningLoopFace();
    loops->m_face = face;
    if (!face)
        return loops;
    const CVector3d normal(face->GetPlane().GetNormal());
    std::vector<CEntity*> relationships;
    const int count = face->GetRelationshipsAsDriver(relationships);
    // Room for two loops per relationship before the vector grows.
    if (count > 0)
        loops->m_loops.reserve(2 * static_cast<size_t>(count));
    for (CEntity* entity : relationships) {
        // The static cast relies on GetRelationshipsAsDriver listing relationships only.
        auto* relationship = static_cast<CRelationship*>(entity);
        // Each relationship starts from the identity placement at depth 0.
        loops->CollectOpenings(view, relationship, As<CComponentInstance>(relationship->GetDriven()),
                               CTransform3d(), normal, 0);
    }
    return loops;
}

CEnumOpeningLoopFace* CEnumOpeningLoopFace::Create(CRelationship* relationship, IModelView* view)
{
    auto* loops = new CEnumOpeningLoopFace();
    // A null relationship, or one not driven by a face, gives an empty enumerator; GetDriven is
    // read only after that check.
    loops->m_face = relationship ? As<CFace>(relationship->GetDriving()) : nullptr;
    if (!loops->m_face)
        return loops;
    const CVector3d normal(loops->m_face->GetPlane().GetNormal());
    loops->CollectOpenings(view, relationship, As<CComponentInstance>(relationship->GetDriven()),
                           CTransform3d(), normal, 0);
    return loops;
}

void CEnumOpeningLoopFace::CollectOpenings(IModelView* view, CRelationship* relationship,
                                           CComponentInstance* instance, const CTransform3d& outer,
                                           const CVector3d& faceNormal, int depth)
{
    // depth above kMaxNesting ends the recursion; an invisible instance adds nothing, nor do the
    // instances nested in it.
    if (!instance || depth > kMaxNesting || !instance->IsVisible(view))
        return;
    CComponentDefinition* definition = instance->GetDefinition();
    if (!CutsOpenings(definition))
        return;
    // The instance's own placement first, then the ones around it.
    const CTransform3d placement = outer * instance->GetTransform();
    // Without a perimeter finder, neither the faces nor the nested instances of this definition
    // are visited.
    const IPerimeterFinder* perimeter = definition->GetPerimeterFinder();
    if (!perimeter)
        return;
    // Taken from the combined placement, so a mirror anywhere along the nesting counts.
    const bool mirrored = placement.IsMirrored();
    for (int i = 0; i < perimeter->GetFaceCount(); ++i) {
        const CFace* face = perimeter->GetFace(i);
        if (!face)
            continue;
        CVector3d normal(face->GetPlane().GetNormal());
        placement.TransformVector(normal);
        // A loop facing along the face's normal runs the wrong way round for a hole; a mirror
        // turns every loop round once more.
        bool reversed = normal.Dot(faceNormal) > 0.0;
        if (mirrored)
            reversed = !reversed;
        // Nested loops keep the outer relationship, so every loop reports the relationship the
        // face drives.
        m_loops.emplace_back(relationship, placement, reversed, face->GetOuterLoop());
    }
    for (int i = 0; i < perimeter->GetInstanceCount(); ++i)
        CollectOpenings(view, relationship, perimeter->GetInstance(i), placement, faceNormal, depth + 1);
}

bool CEnumOpeningLoopFace::Next(IOpeningLoop*& loop)
{
    // Past the end, and for a negative cursor, the loop is null; Reset starts the walk again.
    if (m_cursor < 0 || m_cursor >= GetCount()) {
        loop = nullptr;
        return false;
    }
    // The pointer points into m_loops and stays valid while the enumerator lives.
    loop = &m_loops[static_cast<size_t>(m_cursor++)];
    return true;
}

int CEnumOpeningLoopFace::GetVertexCount() const
{
    int count = 0;
    // A loop without a perimeter adds zero.
    for (const COpeningLoop& loop : m_loops)
        count += loop.GetEdgeUseCount();
    return count;
}

IOpeningLoop* CEnumOpeningLoopFace::GetAt(int index) const
{
    return GetLoop(index);
}

COpeningLoop* CEnumOpeningLoopFace::GetLoop(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &m_loops[static_cast<size_t>(index)];
}
