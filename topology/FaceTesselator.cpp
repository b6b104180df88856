/*
 * Triangulates a face's loops, and optionally its openings, with the GLU tessellator and hands the
 * triangles to one of three consumers. CFaceTesselator packs every loop's start vertices into one
 * flat buffer of records (position, then a normal when asked), checks that all coordinates are in
 * range, and feeds each loop of at least three points to GLU as a contour. Openings become
 * clockwise hole contours. Static callbacks cast GLU's polygon data back to the instance and
 * forward to its Begin, Vertex, EdgeFlag, End, Error and Combine members. CDisplayTesselator draws
 * with immediate-mode GL, CFaceToMesh fills a polygon mesh, and CFaceDwgOutput batches triangles
 * into meshes for an export visitor.
 */
#include "topology/FaceTesselator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "database/Material.h"
#include "database/Texture.h"
#include "geometry/Plane3d.h"
#include "geometry/Ray3d.h"
#include "geometry/Tolerance.h"
#include "geometry/UnitVector3d.h"
#include "platform/wgl/GluCallback.h"
#include "topology/AverageNormalCache.h"
#include "topology/EdgeUse.h"
#include "topology/EntityExportVisitor.h"
#include "topology/Face.h"
#include "topology/FaceOpenings.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"
#include "topology/Vertex.h"

using orbisk::geometry::CPoint3d;
using orbisk::geometry::CPolygonMesh;
using orbisk::geometry::CTransform2d;
using orbisk::geometry::CTransform3d;
using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

namespace {

// Fills one record: three doubles of position, then three of normal only when normals are on. The
// caller must supply RecordSize() slots, and every record in this file uses this layout so that
// offset 3 always holds a normal.
void WriteRecord(double* record, const CPoint3d& point, const CVector3d& normal, bool withNormals)
{
    record[0] = point.x;
    record[1] = point.y;
    record[2] = point.z;
    if (!withNormals)
        return;
    record[3] = normal.x;
    record[4] = normal.y;
    record[5] = normal.z;
}

// Twice the signed area of a closed polygon about a normal (Newell's sum).
double SignedAreaAbout(const std::vector<CPoint3d>& points, const CVector3d& normal)
{
    // Sums the cross products of consecutive points, wrapping from last to first. For the unit
    // square (0,0,0),(1,0,0),(1,1,0),(0,1,0) about (0,0,1) the sum is (0,0,2), giving 2. A
    // counterclockwise run is positive, a clockwise one negative.
    CVector3d sum(0.0, 0.0, 0.0);
    for (size_t i = 0; i < points.size(); ++i) {
        const CPoint3d& a = points[i];
        const CPoint3d& b = points[(i + 1) % points.size()];
        sum = sum + CVector3d(a.x, a.y, a.z).Cross(CVector3d(b.x, b.y, b.z));
    }
    return sum.Dot(normal);
}

}  // namespace

// CFaceTesselator ---------------------------------------------------------------------------------

CFaceTesselator::CFaceTesselator(CFace* face_) : face(face_) {}

CFaceTesselator::~CFaceTesselator()
{
    // Frees the combined and opening records that GLU was handed, so destruction must come after
    // the polygon has ended.
    Clear();
}

int CFaceTesselator::GetLoopVertexCount(int loop) const
{
    // Returns 0 before BuildVertexArrays has run and for an out-of-range loop. Otherwise it gives
    // the count of records actually written, not the loop's edge-use count.
    if (!counts || loop < 0 || loop >= loopCount)
        return 0;
    return counts[loop];
}

void CFaceTesselator::Clear()
{
    vertices.clear();
    // shrink_to_fit releases the storage itself, not just the contents.
    vertices.shrink_to_fit();
    heapCounts.clear();
    heapCounts.shrink_to_fit();
    counts = nullptr;
    loopCount = 0;
    combined.clear();
    openingVertices.clear();
    // With the face dropped, any later Tessellate returns at once.
    face = nullptr;
}

// Works in two passes: first it counts the uses of each loop to size the buffer, then it writes
// the records.
void CFaceTesselator::BuildVertexArrays(bool withNormals_)
{
    withNormals = withNormals_;
    vertices.clear();
    heapCounts.clear();
    counts = nullptr;
    loopCount = face ? face->GetLoopCount() : 0;
    // Four or fewer loops use the fixed inline array and more use heap storage; counts points at
    // whichever is in use.
    if (loopCount > 4) {
        heapCounts.assign(static_cast<size_t>(loopCount), 0);
        counts = heapCounts.data();
    } else {
        std::fill(std::begin(inlineCounts), std::end(inlineCounts), 0);
        counts = inlineCounts;
    }

    size_t total = 0;
    for (int i = 0; i < loopCount; ++i) {
        const CLoop* loop = face->GetLoop(i);
        counts[i] = loop ? loop->GetEdgeUseCount() : 0;
        total += static_cast<size_t>(counts[i]);
    }
    // The buffer is zero-filled, so slots left unwritten by skipped uses stay zero at the tail of
    // the buffer.
    vertices.assign(total * static_cast<size_t>(RecordSize()), 0.0);

    // The buffer is sized by the counts, so each walk stops at its loop's count; a use without
    // a start vertex (a damaged ring) is skipped and its loop's count lowered to what was written.
    const CVector3d normal = face ? face->GetPlane().GetNormal() : CVector3d(0.0, 0.0, 1.0);
    // Smooth faces carry their averaged normals; flat ones answer their plane normal per use.
    const CAverageNormalCache* cache = withNormals && face ? face->GetNormalCache() : nullptr;
    // Records of all loops are packed back to back in loop order, so a loop's first record sits
    // after the sum of the earlier counts. Tessellate and GetVertexRecordNormal both rely on this.
    double* record = vertices.data();
    for (int i = 0; i < loopCount; ++i) {
        const CLoop* loop = face->GetLoop(i);
        int written = 0;
        CEdgeUse* use = loop ? loop->GetFirstEdgeUse() : nullptr;
        for (int step = 0; use && step < counts[i]; ++step, use = use->GetNext()) {
            const CVertex* vertex = use->GetStartVertex();
            if (!vertex)
                continue;
            // When normals are off, the plane normal is passed but WriteRecord ignores it.
            const CVector3d useNormal = withNormals ? face->GetVertexNormal(*use, cache) : normal;
            WriteRecord(record, vertex->GetPosition(), useNormal, withNormals);
            record += RecordSize();
            ++written;
        }
        counts[i] = written;
    }
}

CVector3d CFaceTesselator::GetVertexRecordNormal(int loop, int vertex) const
{
    // Returns a default vector when normals are off or either index is out of range.
    if (!withNormals || !counts || loop < 0 || loop >= loopCount || vertex < 0 || vertex >= counts[loop])
        return CVector3d();
    size_t first = 0;
    for (int i = 0; i < loop; ++i)
        first += static_cast<size_t>(counts[i]);
    // The stride of 6 holds because this point is reached only with normals on. For counts {4,3},
    // loop 1 vertex 2 gives record 6, starting at double 36.
    const double* record = vertices.data() + (first + static_cast<size_t>(vertex)) * 6;
    return CVector3d(record[3], record[4], record[5]);
}

bool IsTessellatable(double x, double y, double z)
{
    // A NaN coordinate fails too, since every comparison with NaN is false.
    return std::abs(x) <= kMaxTessellatedCoordinate && std::abs(y) <= kMaxTessellatedCoordinate &&
           std::abs(z) <= kMaxTessellatedCoordinate;
}

void CFaceTesselator::Tessellate(IModelView* view, bool includeOpenings, bool withNormals_)
{
    if (!face)
        return;
    BuildVertexArrays(withNormals_);
    // A damaged face is left out whole: without one of its loops it would cover its holes.
    const CVector3d faceNormal = face->GetPlane().GetNormal();
    if (!IsTessellatable(faceNormal.x, faceNormal.y, faceNormal.z))
        return;
    // A single record out of range drops the whole face before GLU is started. Zeroed tail slots
    // always pass this check.
    for (size_t i = 0; i < vertices.size(); i += static_cast<size_t>(RecordSize())) {
        if (!IsTessellatable(vertices[i], vertices[i + 1], vertices[i + 2]))
            return;
    }

    // GLU keeps the contours' vertex pointers until the polygon ends; the openings' records are
    // the tessellator's own, and their enumerator also outlives the polygon.
    std::unique_ptr<CEnumOpeningLoop> openings;
    GLUtesselator* tess = gluNewTess();
    if (!tess)
        return;
    const CVector3d normal = face->GetPlane().GetNormal();
    // Giving the normal makes GLU project onto the face plane and measure winding about this
    // direction. The hole orientation in AddOpeningContour depends on that.
    gluTessNormal(tess, normal.x, normal.y, normal.z);
    RegisterCallbacks(tess);
    // Areas with a winding number above zero are filled. A counterclockwise boundary counts +1 and
    // a clockwise contour inside it brings the count back to 0.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    // Passing this as polygon data is what lets the *_DATA callbacks find the instance.
    gluTessBeginPolygon(tess, this);

    double* record = vertices.data();
    for (int i = 0; i < loopCount; ++i) {
        // Fewer than three points bound nothing.
        if (counts[i] < 3) {
            // A skipped loop still advances the pointer, keeping the next loop aligned with its
            // records.
            record += static_cast<ptrdiff_t>(counts[i]) * RecordSize();
            continue;
        }
        gluTessBeginContour(tess);
        for (int v = 0; v < counts[i]; ++v, record += RecordSize())
            gluTessVertex(tess, record, record);
        gluTessEndContour(tess);
    }

    if (includeOpenings) {
        // The enumerator lives in a unique_ptr declared before the tessellator is created, so it
        // outlives gluTessEndPolygon. With no enumerator, no openings are added.
        openings.reset(face->NewOpeningEnumerator(view));
        IOpeningLoop* opening = nullptr;
        while (openings && openings->Next(opening)) {
            if (opening)
                AddOpeningContour(tess, *opening);
        }
    }

    // GLU does its triangulation and fires the callbacks during gluTessEndPolygon, so every record
    // must still be alive here.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

// Takes the opening's perimeter start vertices and moves them through its placement. The contour
// is dropped if it has fewer than three points or any coordinate is out of range.
void CFaceTesselator::AddOpeningContour(GLUtesselator* tess, const IOpeningLoop& opening)
{
    const CLoop* loop = opening.GetPerimeterLoop();
    if (!loop)
        return;
    const CTransform3d placement = opening.GetPlacement();
    std::vector<CPoint3d> points;
    for (CEdgeUse* use : loop->GetEdgeUses()) {
        if (const CVertex* vertex = use->GetStartVertex()) {
            CPoint3d point = vertex->GetPosition();
            placement.TransformPoint(point);
            points.push_back(point);
        }
    }
    if (points.size() < 3)
        return;
    for (const CPoint3d& point : points) {
        if (!IsTessellatable(point.x, point.y, point.z))
            return;
    }
    // An opening is a hole: it must run clockwise about the face normal to stay empty under
    // the positive winding rule, whichever way the cutting component's loop runs.
    const CVector3d normal = face->GetPlane().GetNormal();
    // A positive area means counterclockwise, so the points are reversed. An exactly zero area is
    // left in its order.
    if (SignedAreaAbout(points, normal) > 0.0)
        std::reverse(points.begin(), points.end());

    // The records are kept in a member so the pointers passed to gluTessVertex stay valid until
    // Clear. Openings always take the face plane normal.
    std::vector<double>& buffer =
        openingVertices.emplace_back(points.size() * static_cast<size_t>(RecordSize()));
    double* record = buffer.data();
    for (const CPoint3d& point : points) {
        WriteRecord(record, point, normal, withNormals);
        record += RecordSize();
    }
    gluTessBeginContour(tess);
    record = buffer.data();
    for (size_t v = 0; v < points.size(); ++v, record += RecordSize())
        gluTessVertex(tess, record, record);
    gluTessEndContour(tess);
}

// GLU calls this when contours cross or points merge. The new record copies the position, and with
// normals on it takes the weighted sum of up to four neighbour normals, scaled to unit length.
void CFaceTesselator::Combine(const double coords[3], void* neighbours[4], const float weights[4],
                              void** result)
{
    auto record = std::make_unique<double[]>(static_cast<size_t>(RecordSize()));
    record[0] = coords[0];
    record[1] = coords[1];
    record[2] = coords[2];
    if (withNormals) {
        CVector3d sum(0.0, 0.0, 0.0);
        // Stops at the first null neighbour. For weights 0.5, 0.5 and normals (0,0,1), (1,0,0),
        // the sum is (0.5,0,0.5), which becomes about (0.707,0,0.707).
        for (int i = 0; i < 4 && neighbours[i]; ++i) {
            const double* n = static_cast<const double*>(neighbours[i]) + 3;
            sum = sum + CVector3d(n[0], n[1], n[2]) * static_cast<double>(weights[i]);
        }
        const CVector3d unit = CUnitVector3d(sum);
        record[3] = unit.x;
        record[4] = unit.y;
        record[5] = unit.z;
    }
    *result = record.get();
    // The combined list owns the record. Moving the unique_ptr does not move the array, so the
    // pointer handed to GLU stays valid.
    combined.push_back(std::move(record));
}

void CFaceTesselator::RegisterCallbacks(GLUtesselator* tess)
{
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, AsGluCallback(&CallBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, AsGluCallback(&CallVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, AsGluCallback(&CallEnd));
    // Installing an edge-flag callback makes GLU emit only independent triangles, which the
    // three-vertex grouping in Vertex relies on.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, AsGluCallback(&CallEdgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, AsGluCallback(&CallError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, AsGluCallback(&CallCombine));
}

void CFaceTesselator::CallBegin(unsigned int type, void* tesselator)
{
    if (tesselator)
        static_cast<CFaceTesselator*>(tesselator)->Begin(type);
}

void CFaceTesselator::CallEdgeFlag(unsigned char flag, void* tesselator)
{
    if (tesselator)
        static_cast<CFaceTesselator*>(tesselator)->EdgeFlag(flag != 0);
}

// Sends the normal before the vertex so that it applies to that vertex.
void CFaceTesselator::CallVertex(void* record, void* tesselator)
{
    if (!tesselator)
        return;
    auto* self = static_cast<CFaceTesselator*>(tesselator);
    const auto* values = static_cast<const double*>(record);
    if (self->withNormals)
        self->Normal(values + 3);
    self->Vertex(values);
}

void CFaceTesselator::CallEnd(void* tesselator)
{
    if (tesselator)
        static_cast<CFaceTesselator*>(tesselator)->End();
}

void CFaceTesselator::CallError(unsigned int code, void* tesselator)
{
    if (tesselator)
        static_cast<CFaceTesselator*>(tesselator)->Error(code);
}

void CFaceTesselator::CallCombine(double coords[3], void* neighbours[4], float weights[4], void** result,
                                  void* tesselator)
{
    if (tesselator)
        static_cast<CFaceTesselator*>(tesselator)->Combine(coords, neighbours, weights, result);
}

// CDisplayTesselator ------------------------------------------------------------------------------

void CDisplayTesselator::RegisterCallbacks(GLUtesselator* tess)
{
    // The non-data begin and end callbacks receive only the primitive type, so glBegin and glEnd
    // can be passed directly. Error and combine still reach the instance.
    gluTessCallback(tess, GLU_TESS_BEGIN, AsGluCallback(&glBegin));
    gluTessCallback(tess, GLU_TESS_END, AsGluCallback(&glEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, AsGluCallback(&DrawVertex));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, AsGluCallback(&CallError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, AsGluCallback(&CallCombine));
    // Installed only so that GLU emits independent triangles, never fans or strips.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, AsGluCallback(&IgnoreEdgeFlag));
}

void CDisplayTesselator::DrawVertex(void* record, void* tesselator)
{
    const auto* values = static_cast<const double*>(record);
    if (tesselator && static_cast<CDisplayTesselator*>(tesselator)->withNormals)
        glNormal3dv(values + 3);
    // glNormal3dv comes first because GL attaches the current normal to the next vertex.
    glVertex3dv(values);
}

void CDisplayTesselator::IgnoreEdgeFlag(unsigned char, void*) {}

// CFaceToMesh -------------------------------------------------------------------------------------

CFaceToMesh::CFaceToMesh(CFace* face_, CPolygonMesh& mesh_) : CFaceTesselator(face_), mesh(mesh_)
{
    // With no face, nothing is reserved and no texture frames are computed.
    if (!face)
        return;
    const int uses = face->GetEdgeUseCount();
    // A single loop of n uses gives n-2 triangles, and each further loop adds two. A square with a
    // square hole, 8 uses and 2 loops, gives 8. Negative estimates are clamped to 0.
    const int triangles = uses + 2 * face->GetLoopCount() - 4;
    mesh.Reserve(static_cast<size_t>(std::max(uses, 0)), static_cast<size_t>(std::max(triangles, 0)));
    if (mesh.flags & CPolygonMesh::kFrontUVs)
        ComputeTextureFrame(true);
    if (mesh.flags & CPolygonMesh::kBackUVs)
        ComputeTextureFrame(false);
}

// The default frame lies on the face plane at its point. A projected side mapping with a non-zero
// direction replaces it with a frame at the origin along that direction. The inverse is stored so
// world points map into the frame, and a face without a texture keeps a default 2D transform.
void CFaceToMesh::ComputeTextureFrame(bool front)
{
    const CMaterial* material = front ? face->GetMaterial() : face->GetBackMaterial();
    const CTexture* texture = material ? material->GetTexture() : nullptr;
    const orbisk::geometry::CPlane3d& plane = face->GetPlane();
    CTransform3d frame(plane.GetPoint(), CUnitVector3d(plane.GetNormal()));
    const CFaceTextureCoords* coords = texture ? GetFaceTextureCoords(face) : nullptr;
    const CFaceTextureMapping* side = coords ? coords->FindSide(front) : nullptr;
    if (side) {
        const CUnitVector3d direction(side->projection);
        if ((side->flags & CFaceTextureMapping::kProjected) && direction.IsNonZero())
            frame = CTransform3d(CPoint3d(), direction);
    }
    CTransform2d uv;
    if (texture) {
        // A zero scale would divide by zero; it is read as no scaling.
        const double xScale = texture->GetXScale() != 0.0 ? texture->GetXScale() : 1.0;
        const double yScale = texture->GetYScale() != 0.0 ? texture->GetYScale() : 1.0;
        // For example, an x scale of 2 halves u.
        const CTransform2d scale(1.0 / xScale, 1.0 / yScale);
        CTransform2d mapping;
        if (side && (side->flags & CFaceTextureMapping::kMapped))
            mapping = side->inverseMapping;
        // The mapping first, then the scale.
        uv = mapping * scale;
        if (uv.IsAffine())
            uv.Normalize();
    }
    (front ? frontFrame : backFrame) = frame.Inverse();
    (front ? frontUV : backUV) = uv;
}

// Moves the point into the side's frame, keeps its local x and y with a third value of 1, and
// passes that through the side's 2D transform.
CPoint3d CFaceToMesh::TextureCoordinates(bool front, const CPoint3d& point) const
{
    CPoint3d local = point;
    (front ? frontFrame : backFrame).TransformPoint(local);
    CPoint3d uvq(local.x, local.y, 1.0);
    (front ? frontUV : backUV).TransformPoint(uvq);
    return uvq;
}

// GLU hands back positions, not uses: the averaged normal is found through the use of the face
// that starts at the point. Points GLU made at crossings have no use and take the face normal.
CVector3d CFaceToMesh::VertexNormal(const CPoint3d& point) const
{
    const CVector3d flat = face->GetPlane().GetNormal();
    const CAverageNormalCache* cache = face->GetNormalCache();
    if (!cache)
        return flat;
    for (int i = 0; i < face->GetLoopCount(); ++i) {
        const CLoop* loop = face->GetLoop(i);
        if (!loop)
            continue;
        CEdgeUse* use = loop->GetFirstEdgeUse();
        for (int step = 0; use && step < loop->GetEdgeUseCount(); ++step, use = use->GetNext()) {
            const CVertex* vertex = use->GetStartVertex();
            // Exact equality works because GLU hands back copies of the records' own coordinates.
            // The first matching use wins.
            if (!vertex || vertex->GetPosition() != point)
                continue;
            const CVector3d averaged = cache->GetUseNormal(*use);
            // A zero averaged normal falls back to the plane normal.
            return averaged.LengthSquared() > 0.0 ? averaged : flat;
        }
    }
    return flat;
}

void CFaceToMesh::Begin(unsigned int)
{
    position = 0;
}

void CFaceToMesh::EdgeFlag(bool boundary)
{
    edgeFlag = boundary;
}

void CFaceToMesh::Vertex(const double* record)
{
    const CPoint3d point(record[0], record[1], record[2]);
    const int before = static_cast<int>(mesh.points.size());
    const int index = mesh.AddPoint(point);
    // The sign carries GLU's edge flag: the index is negated when the edge starting here is not a
    // boundary.
    const int signedIndex = edgeFlag ? index : -index;
    indexes[position] = signedIndex;
    // A point counts as new only when its index exceeds the earlier point count. Only then are its
    // UVs and normal set, so a shared point keeps those of its first use.
    if (index > before) {
        if (mesh.flags & CPolygonMesh::kFrontUVs)
            mesh.SetFrontUV(signedIndex, TextureCoordinates(true, point));
        if (mesh.flags & CPolygonMesh::kBackUVs)
            mesh.SetBackUV(signedIndex, TextureCoordinates(false, point));
        if (mesh.flags & CPolygonMesh::kNormals)
            mesh.SetNormal(signedIndex, CUnitVector3d(VertexNormal(point)));
    }
    // Every third vertex closes a triangle, which is valid because GLU sends only independent
    // triangles here.
    if (++position < 3)
        return;
    mesh.AddPolygon(3, indexes);
    position = 0;
}

// CFaceDwgOutput ----------------------------------------------------------------------------------

CFaceDwgOutput::CFaceDwgOutput(IEntityExportVisitor* visitor_, CFace* face_)
    : CFaceTesselator(face_), visitor(visitor_)
{
    if (!face)
        return;
    // Colour and layer are fetched once and reused for every mesh sent.
    color = face->GetSolidColor(visitor);
    layer = face->GetLayer();
}

size_t CFaceDwgOutput::CellHash::operator()(const Cell& cell) const
{
    // Mixes the three coordinate hashes with a factor of 31 so that cells with swapped coordinates
    // tend to hash apart.
    const std::hash<double> hash;
    size_t h = hash(cell.x);
    h = h * 31 + hash(cell.y);
    return h * 31 + hash(cell.z);
}

namespace {

double CellOf(double coordinate)
{
    // Buckets a coordinate into cells one tolerance wide, and floor keeps negative values in the
    // lower cell. With tolerance t, 2.5t falls in cell 2 and -0.5t in cell -1.
    return std::floor(coordinate / orbisk::geometry::kGeomTolerance);
}

}  // namespace

void CFaceDwgOutput::Begin(unsigned int)
{
    // Each GLU primitive starts a fresh mesh.
    ClearMesh();
    position = 0;
}

void CFaceDwgOutput::EdgeFlag(bool boundary)
{
    edgeFlag = boundary;
}

void CFaceDwgOutput::Vertex(const double* record)
{
    corners[position] = CPoint3d(record[0], record[1], record[2]);
    cornerFlags[position] = edgeFlag;
    if (++position < 3)
        return;
    position = 0;
    // Degenerate triangles are dropped without touching the point list.
    if (IsSliver())
        return;
    // If this triangle's new points would pass the visitor's point limit, the current mesh is sent
    // first and the triangle starts the next one.
    if (static_cast<int>(points.size()) + CountNewCorners() > IEntityExportVisitor::kMaxMeshPoints)
        SendMesh();
    AddTriangle();
}

void CFaceDwgOutput::End()
{
    SendMesh();
}

bool CFaceDwgOutput::IsSliver() const
{
    using orbisk::geometry::kGeomTolerance;
    // The triangle is a sliver if its first two corners coincide or its third lies on their line
    // within tolerance.
    if (corners[1].IsEqual(corners[0], kGeomTolerance))
        return true;
    orbisk::geometry::CRay3d line;
    line.SetThrough(corners[0], corners[1]);
    return line.ProjectPoint(corners[2]).IsEqual(corners[2], kGeomTolerance);
}

int CFaceDwgOutput::CountNewCorners() const
{
    // As AddPoint will see them: a corner is new unless the list, or a new corner before it,
    // holds its equal.
    bool isNew[3] = {false, false, false};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // The corners are checked against the mesh list and against earlier new corners, so that
        // two equal corners of one triangle count once.
        bool seen = FindPoint(corners[i]) != 0;
        for (int j = 0; j < i && !seen; ++j)
            seen = isNew[j] && corners[j].IsEqual(corners[i], orbisk::geometry::kGeomTolerance);
        isNew[i] = !seen;
        count += isNew[i] ? 1 : 0;
    }
    return count;
}

int CFaceDwgOutput::FindPoint(const CPoint3d& point) const
{
    // A point within tolerance can sit in a neighbouring cell, so all 27 cells around it are
    // searched. The result is a 1-based index, or 0 when nothing matches.
    const double cx = CellOf(point.x), cy = CellOf(point.y), cz = CellOf(point.z);
    int found = 0;
    for (double dx = -1; dx <= 1; ++dx) {
        for (double dy = -1; dy <= 1; ++dy) {
            for (double dz = -1; dz <= 1; ++dz) {
                const auto cell = cells.find({cx + dx, cy + dy, cz + dz});
                if (cell == cells.end())
                    continue;
                // The first equal point in list order, as a search of the whole list finds.
                for (int index : cell->second) {
                    const CPoint3d& candidate = points[static_cast<size_t>(index) - 1];
                    if ((found == 0 || index < found) &&
                        candidate.IsEqual(point, orbisk::geometry::kGeomTolerance))
                        found = index;
                }
            }
        }
    }
    return found;
}

int CFaceDwgOutput::AddPoint(const CPoint3d& point)
{
    // Reuses the lowest equal point, otherwise appends one. Indices start at 1 so that a negated
    // index can carry an edge flag.
    if (const int found = FindPoint(point))
        return found;
    points.push_back(point);
    const int index = static_cast<int>(points.size());
    cells[{CellOf(point.x), CellOf(point.y), CellOf(point.z)}].push_back(index);
    return index;
}

void CFaceDwgOutput::AddTriangle()
{
    faceList.push_back(3);
    for (int i = 0; i < 3; ++i) {
        const int index = AddPoint(corners[i]);
        // faceList holds the corner count and then three signed indices per triangle, stored as
        // int16_t.
        faceList.push_back(static_cast<int16_t>(cornerFlags[i] ? index : -index));
    }
    ++triangleCount;
}

void CFaceDwgOutput::SendMesh()
{
    // An empty mesh is not sent, but the buffers are cleared either way.
    if (triangleCount > 0 && visitor)
        visitor->AddMesh(points, triangleCount, faceList, color, layer);
    ClearMesh();
}

void CFaceDwgOutput::ClearMesh()
{
    points.clear();
    faceList.clear();
    cells.clear();
    triangleCount = 0;
}

// CFace::Accept -----------------------------------------------------------------------------------

// The export sends every opening, not only those a view shows.
bool CFace::Accept(IEntityExportVisitor* visitor)
{
    // Returns true on every path. The face is tessellated with no view, with all openings included
    // and without normals.
    if (!visitor || !visitor->WantsFaces() || GetLoopCount() == 0)
        return true;
    CFaceDwgOutput output(visitor, this);
    output.Tessellate(nullptr, true, false);
    return true;
}
