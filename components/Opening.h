#pragma once
// The openings that glued cutting components (windows, doors) make in the face they are glued
// to. Nothing is stored in the face: each use collects the openings from the relationships in
// which the face drives a component instance whose definition cuts openings, walks them and
// deletes them. An opening loop is one perimeter face of the cutting definition (its ground
// plane's outline, IPerimeterFinder), placed into the face's component; cutting instances
// nested in a cutting definition cut the face too, placed by both placements.
//
// Nothing here is owned but the loops' vertex buffers: the relationship, the face, the
// instances and the perimeter loops belong to the model and must outlive the enumerator.

#include <memory>
#include <vector>

#include "geometry/Polygon2d.h"
#include "geometry/Transform3d.h"
#include "geometry/Vector3d.h"
#include "topology/FaceOpenings.h"

class CComponentDefinition;
class CComponentInstance;
class CFace;
class CLoop;
class CRelationship;
class IModelView;
struct GLUtesselator;

class COpening {
public:
    COpening() = default;
    explicit COpening(CRelationship* relationship) : m_relationship(relationship) {}
    COpening(const COpening&) = default;
    COpening& operator=(const COpening&) = default;
    virtual ~COpening() = default;

    // Every opening loop of the relationship lies inside the polygon (in the coordinates of
    // the face's plane); true when there is none.
    virtual bool IsInside(const orbisk::geometry::CPolygon2d& polygon) const;

    // Takes the relationship when it glues a cutting instance, visible in the view (any view
    // when null), to a face; false, nothing changed, otherwise.
    bool SetFromRelationship(CRelationship* relationship, IModelView* view);
    CRelationship* GetRelationship() const { return m_relationship; }
    // The glued instance's own placement; the identity without one.
    orbisk::geometry::CTransform3d GetTransform() const;
    // The glued instance's definition, or null.
    CComponentDefinition* GetDefinition() const;

protected:
    // The face the relationship glues to, or null.
    CFace* GetFace() const;

private:
    CRelationship* m_relationship = nullptr;
};

class COpeningLoop : public COpening, public IOpeningLoop {
public:
    using CTransform3d = orbisk::geometry::CTransform3d;

    COpeningLoop() = default;
    COpeningLoop(CRelationship* relationship, const CTransform3d& placement, bool reversed, const CLoop* loop);
    // A copy gets no vertex buffer: a buffer belongs to one loop, whose tessellator may hold
    // pointers into it.
    COpeningLoop(const COpeningLoop& other);
    COpeningLoop(COpeningLoop&& other) noexcept = default;
    COpeningLoop& operator=(const COpeningLoop&) = delete;
    COpeningLoop& operator=(COpeningLoop&&) noexcept = default;
    ~COpeningLoop() override = default;

    // The placed perimeter, in the face's plane, lies inside the polygon (boundary points not
    // counting as inside).
    bool IsInside(const orbisk::geometry::CPolygon2d& polygon) const override;

    // IOpeningLoop.
    const CLoop* GetPerimeterLoop() const override { return m_loop; }
    CTransform3d GetPlacement() const override { return m_placement; }
    double GetArea(const CTransform3d* extra) const override;
    CRelationship* GetRelationship() const override { return COpening::GetRelationship(); }

    // The loop's vertices, in loop order, placed into the face's component: x, y, z, and with
    // normals the face's normal after each, 3 or 6 doubles a vertex; at most `capacity` of them.
    // Returns the vertices written.
    int GetVertices(double* out, int capacity, bool withNormals) const;
    // One contour of the placed loop, backwards when reversed; each vertex's record is both its
    // coordinates and its data. The records live in this loop's buffer, which GLU reads until
    // the polygon ends: the loop (and the enumerator holding it) must outlive
    // gluTessEndPolygon. Nothing for fewer than three uses.
    void AddTessContour(GLUtesselator* tessellator, bool withNormals);

    bool IsReversed() const { return m_reversed; }
    int GetEdgeUseCount() const;

private:
    CTransform3d m_placement;
    bool m_reversed = false;
    const CLoop* m_loop = nullptr;
    std::unique_ptr<double[]> m_vertices;
    // Doubles in m_vertices.
    size_t m_vertexSize = 0;
};

class CEnumOpeningLoopFace : public CEnumOpeningLoop {
public:
    // The openings cut into the face by every relationship it drives, as the view shows them
    // (all of them without a view); the caller deletes the enumerator.
    static CEnumOpeningLoopFace* Create(CFace* face, IModelView* view);
    // The openings of one relationship, when it is driven by a face.
    static CEnumOpeningLoopFace* Create(CRelationship* relationship, IModelView* view);

    void Reset() override { m_cursor = 0; }
    bool Next(IOpeningLoop*& loop) override;
    int GetCount() const override { return static_cast<int>(m_loops.size()); }
    // The edge uses of all perimeter loops.
    int GetVertexCount() const override;
    // Null outside the list.
    IOpeningLoop* GetAt(int index) const override;
    COpeningLoop* GetLoop(int index) const;
    CFace* GetFace() const { return m_face; }

private:
    CEnumOpeningLoopFace() = default;

    void CollectOpenings(IModelView* view, CRelationship* relationship, CComponentInstance* instance,
                         const orbisk::geometry::CTransform3d& outer, const orbisk::geometry::CVector3d& faceNormal,
                         int depth);

    CFace* m_face = nullptr;
    // Mutable for GetAt, which hands out loops that fill their own buffers.
    mutable std::vector<COpeningLoop> m_loops;
    int m_cursor = 0;
};
