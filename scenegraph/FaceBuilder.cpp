#include "scenegraph/FaceBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "database/ComponentBehavior.h"
#include "database/IComponent.h"
#include "database/RelationshipMap.h"
#include "geometry/BoundingBox3d.h"
#include "geometry/Plane3d.h"
#include "geometry/Point3d.h"
#include "geometry/Vector3d.h"
#include "scenegraph/Conversions.h"
#include "scenegraph/Tesselator.h"
#include "support/ParallelChunks.h"
#include "scenegraph/engine/GeometryAttr.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"
#include "topology/FaceTextureProjection.h"

using Gap::Core::igRef;
using Gap::zephyron::FaceGroup;
using Gap::zephyron::FaceList;
using Gap::zephyron::FaceProperty;
using orbisk::geometry::CBoundingBox3d;
using orbisk::geometry::CPoint3d;
using orbisk::geometry::CVector3d;

namespace zephyron::graphics {

struct FaceBuilder::Scratch {
    Tesselator tesselator;
    TessellatedFace tessellated;
    // A face's corners, each textured once, and its triangles as indices into them.
    std::vector<FaceVertex> corners;
    std::vector<uint32_t> triangles;
    // Finding the corners of a tessellation: its vertices in sorted order, and the corner of each.
    std::vector<uint32_t> order;
    std::vector<uint32_t> cornerOf;
};

namespace {

constexpr int kFaceBuildImageDefinition = 2;
constexpr double kFaceBuildFlat = 1e-6;
constexpr double kFaceBuildSlabsPerComponent = 35.0;
// Far beyond any sensible layout; only keeps the float-to-integer conversions defined.
constexpr double kFaceBuildMaxDivisions = double(1 << 24);

uint8_t FaceBuildFlagBit(const CFace& face, int bit)
{
    return static_cast<uint8_t>((face.GetFlags() >> bit) & 1u);
}

bool FaceBuildIsProjective(const CFaceTextureCoords* coords, bool front)
{
    const CFaceTextureMapping* side = coords ? coords->FindSide(front) : nullptr;
    return side && !side->IsEmpty() && side->mapping.IsProjective();
}

FaceProperty FaceBuildKey(const CFace& face)
{
    FaceProperty key;
    key.frontMaterial = face.GetMaterial();
    key.backMaterial = face.GetBackMaterial();
    const CFaceTextureCoords* coords = GetFaceTextureCoords(&face);
    key.frontProjective = FaceBuildIsProjective(coords, true) ? 1 : 0;
    key.backProjective = FaceBuildIsProjective(coords, false) ? 1 : 0;
    key.layer = face.UsesDefaultLayer() ? nullptr : face.GetLayer();
    key.hidden = FaceBuildFlagBit(face, 0);
    key.selected = FaceBuildFlagBit(face, 6);
    key.receivesShadows = FaceBuildFlagBit(face, 2);
    return key;
}

bool FaceBuildFacesCamera(const CComponent* component)
{
    auto* definition = As<CComponentDefinition>(component);
    return definition && definition->GetBehavior() && definition->GetBehavior()->IsAlwaysFacingCamera();
}

void FaceBuildSetTexture(float (&out)[3], const CFaceTextureProjection& projection, const CPoint3d& p)
{
    const CPoint3d uvw = projection.GetUVQ(p);
    out[0] = static_cast<float>(uvw.x);
    out[1] = static_cast<float>(uvw.y);
    out[2] = static_cast<float>(uvw.z);
}

FaceVertex FaceBuildVertex(const TessellatedVertex& in, const CFaceTextureProjection& front,
                           const CFaceTextureProjection& back, FaceTexturing texturing)
{
    FaceVertex out;
    std::copy_n(in.position, 3, out.position);
    std::copy_n(in.normal, 3, out.normal);
    const CPoint3d p(in.position[0], in.position[1], in.position[2]);
    if (texturing.front)
        FaceBuildSetTexture(out.frontTexture, front, p);
    else
        std::fill_n(out.frontTexture, 3, 0.0f);
    if (texturing.back)
        FaceBuildSetTexture(out.backTexture, back, p);
    else
        std::fill_n(out.backTexture, 3, 0.0f);
    return out;
}

// Room for more elements without giving up the vector's doubling: an exact reserve per face
// would copy the whole vector once per face.
template <class T>
void FaceBuildMakeRoom(std::vector<T>& values, size_t more)
{
    const size_t needed = values.size() + more;
    if (needed > values.capacity())
        values.reserve(std::max(needed, 2 * values.capacity()));
}

// The triangle vertices a face tessellates to: a polygon of n corners with h holes makes
// n + 2h - 2 triangles. Exact for the usual faces, so that a group's arrays are sized once.
size_t FaceBuildExpectedVertices(const CFace& face)
{
    const int corners = face.GetEdgeUseCount();
    const int triangles = corners + 2 * (face.GetLoopCount() - 1) - 2;
    return triangles > 0 ? 3 * static_cast<size_t>(triangles) : 0;
}

// The faces' corners and triangle vertices, as a group's arrays will hold them.
struct FaceBuildCounts {
    size_t corners = 0;
    size_t elements = 0;
};

FaceBuildCounts FaceBuildCount(const FaceList& faces, size_t begin, size_t end)
{
    FaceBuildCounts counts;
    for (size_t k = begin; k < end; ++k) {
        const CFace* face = faces.get(static_cast<int>(k));
        if (!face)
            continue;
        const size_t elements = FaceBuildExpectedVertices(*face);
        counts.elements += elements;
        counts.corners += elements ? static_cast<size_t>(face->GetEdgeUseCount()) : 0;
    }
    return counts;
}

// Corners kept once and triangles drawn by a 4-byte index each, or every triangle vertex written
// out: indices pay where faces have more triangle vertices than corners (a quad has 6 and 4), not
// for faces of one triangle each. floats: what one vertex holds on both sides together.
bool FaceBuildIndexingPays(const FaceBuildCounts& counts, size_t floats)
{
    return counts.corners * floats + counts.elements < counts.elements * floats;
}

size_t FaceBuildFloatsPerVertex(const FaceProperty& key, FaceTexturing texturing)
{
    return 4 + (texturing.front ? (key.frontProjective ? 4 : 2) : 0) +
           (texturing.back ? (key.backProjective ? 4 : 2) : 0);
}

// One side's vertex array, written in the engine's interleaved form (position, normal, texture
// coordinate) as the faces are tessellated, with its bound; the geometry attribute then takes
// the array as it is. No vertex is held in any other form on the way, and nothing is zeroed
// before it is written. A side that mirrors the front keeps only its texture coordinates, and
// sides drawn without a texture have none. Normals are packed in one float's bytes, precise to a
// fraction of a degree, which lighting does not show. Indexed, each face's
// corners are written once and its triangles as indices into the array; a mirror keeps no
// indices, as it draws by the front's.
struct FaceBuildSide {
    int side = FaceGroup::kFront;
    bool projective = false;
    bool textureOnly = false;
    bool textured = true;
    bool indexed = false;
    std::vector<float> data;
    std::vector<uint32_t> indices;
    float low[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max()};
    float high[3] = {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                     -std::numeric_limits<float>::max()};

    FaceBuildSide(int whichSide, const FaceProperty& key, bool withTexture, bool onlyTexture = false,
                  bool byIndex = false)
        : side(whichSide),
          projective((whichSide == FaceGroup::kBack ? key.backProjective : key.frontProjective) != 0),
          textureOnly(onlyTexture),
          textured(withTexture),
          indexed(byIndex)
    {}

    int TextureType() const
    {
        if (!textured)
            return Gap::Gfx::igVertexFormat::kNoTextureCoordinates;
        return projective ? Gap::Gfx::igVertexFormat::kTextureCoordinates4
                          : Gap::Gfx::igVertexFormat::kTextureCoordinates2;
    }
    int TextureComponents() const { return !textured ? 0 : projective ? 4 : 2; }
    Gap::Gfx::igVertexFormat Format() const
    {
        Gap::Gfx::igVertexFormat format;
        format.setNormals(true);
        format.setPackedNormals(true);
        if (textured)
            format.setTextureCoordinates(TextureType());
        return format;
    }
    size_t Stride() const { return (textureOnly ? 0 : 4) + TextureComponents(); }
    // A mirror without texture coordinates counts none.
    size_t Count() const { return Stride() ? data.size() / Stride() : 0; }
    // Room for the corners and the triangle vertices of faces still to come.
    void Reserve(size_t corners, size_t elements)
    {
        data.reserve(data.size() + (indexed ? corners : elements) * Stride());
        if (indexed && !textureOnly)
            indices.reserve(indices.size() + elements);
    }
    void MakeRoom(size_t corners, size_t elements)
    {
        FaceBuildMakeRoom(data, (indexed ? corners : elements) * Stride());
        if (indexed && !textureOnly)
            FaceBuildMakeRoom(indices, elements);
    }
    // One face: its corners and its triangles as indices into them.
    void AppendFace(const std::vector<FaceVertex>& corners, const std::vector<uint32_t>& triangles)
    {
        MakeRoom(corners.size(), triangles.size());
        if (!indexed) {
            for (uint32_t corner : triangles)
                Append(corners[corner]);
            return;
        }
        const auto first = static_cast<uint32_t>(Count());
        for (const FaceVertex& corner : corners)
            Append(corner);
        if (textureOnly)
            return;
        for (uint32_t corner : triangles)
            indices.push_back(first + corner);
    }

    // The other side's faces after these: its indices move past these vertices.
    void Join(FaceBuildSide&& other)
    {
        const auto first = static_cast<uint32_t>(Count());
        data.insert(data.end(), other.data.begin(), other.data.end());
        const size_t before = indices.size();
        indices.insert(indices.end(), other.indices.begin(), other.indices.end());
        for (size_t i = before; i < indices.size(); ++i)
            indices[i] += first;
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], other.low[i]);
            high[i] = std::max(high[i], other.high[i]);
        }
        other.data = {};
        other.indices = {};
    }

    // The back side has the normals negated and the back texture coordinates.
    void Append(const FaceVertex& vertex)
    {
        const bool back = side == FaceGroup::kBack;
        const float* texture = back ? vertex.backTexture : vertex.frontTexture;
        if (!textureOnly) {
            const float sign = back ? -1.0f : 1.0f;
            const float* p = vertex.position;
            const float n[3] = {sign * vertex.normal[0], sign * vertex.normal[1], sign * vertex.normal[2]};
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], p[i]);
                high[i] = std::max(high[i], p[i]);
            }
            data.insert(data.end(), {p[0], p[1], p[2], Gap::Attrs::igPackNormal(n)});
        }
        if (!textured)
            return;
        if (projective)
            data.insert(data.end(), {texture[0], texture[1], 0.0f, texture[2]});
        else
            data.insert(data.end(), {texture[0], texture[1]});
    }
};

// Both sides of the same triangles: the back shares the front's positions and normals.
struct FaceBuildSides {
    FaceBuildSide front;
    FaceBuildSide back;

    FaceBuildSides(const FaceProperty& key, FaceTexturing texturing, bool indexed)
        : front(FaceGroup::kFront, key, texturing.front, false, indexed),
          back(FaceGroup::kBack, key, texturing.back, true, indexed)
    {}
    void Reserve(const FaceBuildCounts& counts)
    {
        front.Reserve(counts.corners, counts.elements);
        back.Reserve(counts.corners, counts.elements);
    }
    void AppendFace(const std::vector<FaceVertex>& corners, const std::vector<uint32_t>& triangles)
    {
        front.AppendFace(corners, triangles);
        back.AppendFace(corners, triangles);
    }
    bool IsEmpty() const { return front.data.empty(); }
    // The other's faces after these.
    void Join(FaceBuildSides&& other)
    {
        front.Join(std::move(other.front));
        back.Join(std::move(other.back));
    }
};

// Faces a thread is worth starting for.
constexpr size_t kFaceBuildChunkFaces = 4096;

bool FaceBuildTakes(const CFace* face)
{
    return face && face->GetLoopCount() > 0;
}

// Whether the faces of the component may be tessellated on several threads at once. Tessellating
// a face reads only the face, its loops, uses and vertices, the component's averaged normals and
// the face's texture sides (which never change once made, and whose table locks its lookups),
// except for what an opening brings in: the components glued to a face, which may fill caches of
// their own as they are read. Those stay on one thread.
bool FaceBuildInParallel(CComponent* component)
{
    if (!component)
        return false;
    for (const CEntity* ancestor = component; const IComponent* owner = AsComponent(ancestor);
         ancestor = ancestor->GetParent()) {
        if (!owner->GetRelationshipMap().IsEmpty())
            return false;
    }
    // Made here, not by the first face that asks for it.
    component->GetAverageNormalCache();
    return true;
}

// A count of divisions of a length, at least 1.
int64_t FaceBuildDivisions(double count)
{
    if (!(count >= 1.0))
        return 1;
    return static_cast<int64_t>(std::min(count, kFaceBuildMaxDivisions));
}

// The model-wide cell size: an eighth of the model's largest extent, widened towards a quarter
// of its middle extent so that long thin models do not cut into needlessly many cells.
double FaceBuildCellSize(const CBoundingBox3d& model)
{
    double extents[3] = {model.x.GetLength(), model.y.GetLength(), model.z.GetLength()};
    std::sort(extents, extents + 3, [](double a, double b) { return a > b; });
    const double largest = extents[0];
    const double middle = extents[1];
    if (std::abs(largest) <= kFaceBuildFlat)
        return 1.0;
    if (std::abs(middle) <= kFaceBuildFlat)
        return largest / 8.0;
    return std::min(largest / 8.0, std::max(largest / 32.0, middle / 4.0));
}

// The slabs across one axis and the grid within each; every slab shares the grid. Cells are kept
// only once filled: a definition far larger than the model can have millions, nearly all empty.
struct FaceBuildDirection {
    CVector3d axis;
    CVector3d u;
    CVector3d v;
    double start = 0.0;
    double thickness = 0.0;
    int64_t slabCount = 1;
    CVector3d gridOrigin;
    int64_t cellsU = 1;
    int64_t cellsV = 1;
    double cellU = 0.0;
    double cellV = 0.0;
    std::vector<std::map<int64_t, FaceBuildSides>> slabs;
};

struct FaceBuildCorners {
    CVector3d at[8];

    explicit FaceBuildCorners(const CBoundingBox3d& box)
    {
        // An empty box has no corners; its faces all land in one cell at the origin.
        for (int i = 0; i < 8; ++i) {
            const CPoint3d p = box.IsEmpty() ? CPoint3d() : box.GetCorner(i);
            at[i] = CVector3d(p.x, p.y, p.z);
        }
    }

    // The first corner wins ties.
    int Lowest(const CVector3d& direction) const
    {
        int best = 0;
        for (int i = 1; i < 8; ++i) {
            if (at[i].Dot(direction) < at[best].Dot(direction))
                best = i;
        }
        return best;
    }
    int Highest(const CVector3d& direction) const
    {
        int best = 0;
        for (int i = 1; i < 8; ++i) {
            if (at[i].Dot(direction) > at[best].Dot(direction))
                best = i;
        }
        return best;
    }
};

CVector3d FaceBuildUnit(const CVector3d& v)
{
    const double length = v.Length();
    return length > 0.0 ? v / length : v;
}

void FaceBuildSetUpSlabs(FaceBuildDirection& direction, const FaceBuildCorners& corners, double target)
{
    const double dmin = corners.at[corners.Lowest(direction.axis)].Dot(direction.axis);
    const double dmax = corners.at[corners.Highest(direction.axis)].Dot(direction.axis);
    double thickness = target;
    if (dmax > dmin + kFaceBuildFlat)
        thickness = std::min(thickness, (dmax - dmin) / 4.0);
    const double extent = std::abs(dmax - dmin);
    // A component with a zero diagonal has a target of 0 and would ask for 0 / 0 slabs.
    direction.slabCount = thickness > 0.0 ? FaceBuildDivisions(std::floor(extent / thickness + 0.5)) : 1;
    direction.start = dmin;
    direction.thickness = extent / static_cast<double>(direction.slabCount);
    direction.slabs.resize(static_cast<size_t>(direction.slabCount));
}

void FaceBuildSetUpGrid(FaceBuildDirection& direction, const FaceBuildCorners& corners, double cellSize)
{
    const CVector3d& lowU = corners.at[corners.Lowest(direction.u)];
    const CVector3d& lowV = corners.at[corners.Lowest(direction.v)];
    const CVector3d& highU = corners.at[corners.Highest(direction.u)];
    const CVector3d& highV = corners.at[corners.Highest(direction.v)];
    direction.gridOrigin =
        CVector3d(std::min(lowU.x, lowV.x), std::min(lowU.y, lowV.y), std::min(lowU.z, lowV.z));
    const CVector3d far(std::max(highU.x, highV.x), std::max(highU.y, highV.y), std::max(highU.z, highV.z));
    direction.u = FaceBuildUnit(direction.u);
    direction.v = FaceBuildUnit(direction.v - direction.v.Dot(direction.u) * direction.u);
    const CVector3d span = far - direction.gridOrigin;
    const double s = span.Dot(direction.u);
    const double r = span.Dot(direction.v);
    direction.cellsU = FaceBuildDivisions(std::ceil(std::abs(s) / cellSize));
    direction.cellsV = FaceBuildDivisions(std::ceil(std::abs(r) / cellSize));
    direction.cellU = s / static_cast<double>(direction.cellsU);
    direction.cellV = r / static_cast<double>(direction.cellsV);
}

// The first slab whose far side lies beyond the distance, else the last.
int64_t FaceBuildSlabIndex(const FaceBuildDirection& direction, double distance)
{
    const int64_t last = direction.slabCount - 1;
    if (last == 0)
        return 0;
    const double guess = std::floor((distance - direction.start) / direction.thickness);
    int64_t i = !(guess >= 0.0) ? 0 : guess >= static_cast<double>(last) ? last : static_cast<int64_t>(guess);
    auto before = [&](int64_t slab) {
        return distance < direction.start + static_cast<double>(slab + 1) * direction.thickness;
    };
    // The division only guesses; the comparisons decide, as rounding may put it one slab off.
    while (i > 0 && before(i - 1))
        --i;
    while (i < last && !before(i))
        ++i;
    return i;
}

// How many of the boundaries step, 2 step, ... (count - 1 of them) the coordinate has passed.
int64_t FaceBuildCellIndex(double coordinate, double step, int64_t count)
{
    if (count <= 1)
        return 0;
    const double guess = std::floor(coordinate / step);
    const int64_t last = count - 1;
    int64_t k = !(guess >= 0.0) ? 0 : guess >= static_cast<double>(last) ? last : static_cast<int64_t>(guess);
    auto passed = [&](int64_t boundary) {
        const double at = static_cast<double>(boundary) * step;
        return step > 0.0 ? coordinate >= at : coordinate <= at;
    };
    while (k > 0 && !passed(k))
        --k;
    while (k < last && passed(k + 1))
        ++k;
    return k;
}

struct FaceBuildClusters {
    FaceBuildDirection directions[3];

    // The key and the texture decide the cells' vertex formats.
    const FaceProperty& key;
    FaceTexturing texturing;
    bool indexed = false;

    FaceBuildClusters(const FaceProperty& groupKey, FaceTexturing withTexture, bool byIndex,
                      const CBoundingBox3d& componentBounds, const CBoundingBox3d& modelBounds)
        : key(groupKey), texturing(withTexture), indexed(byIndex)
    {
        const CVector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        directions[0].axis = x, directions[0].u = y, directions[0].v = z;
        directions[1].axis = y, directions[1].u = x, directions[1].v = z;
        directions[2].axis = z, directions[2].u = y, directions[2].v = x;
        const FaceBuildCorners corners(componentBounds);
        const double target = componentBounds.GetDiagonal() / kFaceBuildSlabsPerComponent;
        const double cellSize = FaceBuildCellSize(modelBounds);
        for (FaceBuildDirection& direction : directions) {
            FaceBuildSetUpSlabs(direction, corners, target);
            FaceBuildSetUpGrid(direction, corners, cellSize);
        }
    }

    // A face's corners and triangles; the centroid is that of its triangle vertices.
    void File(const std::vector<FaceVertex>& corners, const std::vector<uint32_t>& triangles, const CVector3d& normal)
    {
        if (triangles.empty())
            return;
        CVector3d centroid;
        for (uint32_t corner : triangles) {
            const FaceVertex& vertex = corners[corner];
            centroid += CVector3d(vertex.position[0], vertex.position[1], vertex.position[2]);
        }
        centroid /= static_cast<double>(triangles.size());

        int best = 0;
        for (int i = 1; i < 3; ++i) {
            if (std::abs(normal.Dot(directions[i].axis)) > std::abs(normal.Dot(directions[best].axis)))
                best = i;
        }
        FaceBuildDirection& direction = directions[best];
        const int64_t slab = FaceBuildSlabIndex(direction, centroid.Dot(direction.axis));
        const CVector3d local = centroid - direction.gridOrigin;
        const int64_t iu = FaceBuildCellIndex(local.Dot(direction.u), direction.cellU, direction.cellsU);
        const int64_t iv = FaceBuildCellIndex(local.Dot(direction.v), direction.cellV, direction.cellsV);
        FaceBuildSides& cell = direction.slabs[static_cast<size_t>(slab)]
                                   .try_emplace(iu + iv * direction.cellsU, key, texturing, indexed)
                                   .first->second;
        cell.AppendFace(corners, triangles);
    }
};

}  // namespace

FaceBuilder::FaceBuilder(CComponent* component) : m_component(component) {}

FaceBuilder::~FaceBuilder() = default;

FaceBuilder::Scratch& FaceBuilder::GetScratch()
{
    if (!m_scratch)
        m_scratch = std::make_unique<Scratch>();
    return *m_scratch;
}

void FaceBuilder::AddFace(CFace* face)
{
    if (FaceBuildTakes(face))
        Insert(FaceBuildKey(*face), face);
}

void FaceBuilder::AddFaces(const std::vector<CFace*>& faces)
{
    m_faceCount += static_cast<int>(AppendByKeys<CFace, FaceProperty, Gap::zephyron::CompareFaceProperty>(
        faces, kFaceBuildChunkFaces, FaceBuildTakes, FaceBuildKey, [this](const FaceProperty& key) {
            igRef<FaceList>& list = m_faces[key];
            if (!list)
                list = FaceList::_instantiate();
            return list.get();
        }));
}

void FaceBuilder::Insert(const FaceProperty& key, CFace* face)
{
    // Faces in a row mostly share their key: the last key's list is kept at hand.
    const Gap::zephyron::CompareFaceProperty less;
    if (!m_last || less(key, m_lastKey) || less(m_lastKey, key)) {
        igRef<FaceList>& list = m_faces[key];
        if (!list)
            list = FaceList::_instantiate();
        m_last = list.get();
        m_lastKey = key;
    }
    m_last->append(face);
    ++m_faceCount;
}

igRef<Gap::Sg::igNode> FaceBuilder::Build()
{
    auto* definition = As<CComponentDefinition>(m_component);
    if (definition && definition->GetKind() == kFaceBuildImageDefinition) {
        auto image = Gap::zephyron::ImageFace::_instantiateFromPool();
        if (!image || m_faces.empty())
            return image;
        const auto& [key, faces] = *m_faces.begin();
        // With more faces there is no one normal to pick the visible side by.
        if (faces->getCount() == 1) {
            const CVector3d normal = faces->get(0)->GetPlane().GetNormal();
            image->setFaceNormal(MakeVec3f(normal.x, normal.y, normal.z));
        }
        SetUpFaceNode(image.get(), key, faces.get());
        return image;
    }
    auto group = Gap::Sg::igGroup::_instantiate();
    for (const auto& [key, faces] : m_faces) {
        // The list is kept with the node: not the room its appending doubled to.
        faces->trim();
        auto node = FaceGroup::_instantiateFromPool();
        SetUpFaceNode(node.get(), key, faces.get());
        group->appendChild(node.get());
    }
    return group;
}

void FaceBuilder::SetUpFaceNode(FaceGroup* node, const FaceProperty& key, FaceList* faces) const
{
    node->setComponent(m_component);
    node->setProperty(key);
    node->setFaceList(faces);
    // Each run of faces into a box of its own; a bound is the same whichever order adds them.
    const auto count = static_cast<size_t>(faces->getCount());
    std::vector<CBoundingBox3d> boxes(static_cast<size_t>(orbisk::utils::ChunkCount(count, kFaceBuildChunkFaces)));
    orbisk::utils::ForEachChunk(count, kFaceBuildChunkFaces, [&](int chunk, size_t begin, size_t end) {
        CBoundingBox3d& part = boxes[static_cast<size_t>(chunk)];
        for (size_t k = begin; k < end; ++k)
            faces->get(static_cast<int>(k))->AddBounds(part);
    });
    CBoundingBox3d box;
    for (const CBoundingBox3d& part : boxes) {
        if (!part.IsEmpty()) {
            box.Add(part.GetMin());
            box.Add(part.GetMax());
        }
    }
    // A camera-facing definition turns about its z axis: its bound holds every turn.
    if (FaceBuildFacesCamera(m_component) && !box.IsEmpty()) {
        const double m =
            std::max({std::abs(box.x.min), std::abs(box.x.max), std::abs(box.y.min), std::abs(box.y.max)});
        box.Add(CPoint3d(-m, -m, box.z.min));
        box.Add(CPoint3d(m, m, box.z.max));
    }
    Gap::Math::igAABox bound;
    MakeAABox(box, bound);
    node->setBound(&bound);
}

// Hands the face's corners and its triangles, as indices into the corners, to the sink
// (sink.AppendFace). A corner that several triangles share is one corner.
template <class Sink>
void FaceBuilder::Tessellate(CFace* face, Sink& sink, FaceTexturing texturing, Scratch& scratch)
{
    if (!face)
        return;
    TessellatedFace& tessellated = scratch.tessellated;
    tessellated.vertices.clear();
    tessellated.mode = 0;
    scratch.tesselator.TessellateInto(face, tessellated);
    const std::vector<TessellatedVertex>& in = tessellated.vertices;
    if (in.empty())
        return;

    // Without a texture the coordinates are never read: the projections, a lookup of the face's
    // placement each, are not made.
    CFaceTextureProjection front;
    CFaceTextureProjection back;
    if (texturing.front)
        face->GetTextureProjection(true, front);
    if (texturing.back)
        face->GetTextureProjection(false, back);

    std::vector<FaceVertex>& corners = scratch.corners;
    std::vector<uint32_t>& triangles = scratch.triangles;
    corners.clear();
    triangles.clear();
    if (tessellated.mode == TessellatedFace::kPolygon) {
        if (in.size() < 3)
            return;
        for (const TessellatedVertex& vertex : in)
            corners.push_back(FaceBuildVertex(vertex, front, back, texturing));
        for (uint32_t i = 2; i < corners.size(); ++i)
            triangles.insert(triangles.end(), {0, i - 1, i});
        sink.AppendFace(corners, triangles);
        return;
    }
    // A broken-off tessellation may end inside a triangle; the part would shift every later one.
    const auto count = static_cast<uint32_t>(in.size() - in.size() % 3);
    if (count == 0)
        return;
    // Equal vertices are one corner, numbered in the order the triangles first reach them.
    std::vector<uint32_t>& order = scratch.order;
    std::vector<uint32_t>& cornerOf = scratch.cornerOf;
    order.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    auto less = [&](uint32_t a, uint32_t b) {
        const int c = std::memcmp(&in[a], &in[b], sizeof(TessellatedVertex));
        return c != 0 ? c < 0 : a < b;
    };
    std::sort(order.begin(), order.end(), less);
    // cornerOf first names each vertex's first equal, then the corner of that first.
    cornerOf.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        const bool same = k > 0 && std::memcmp(&in[order[k]], &in[order[k - 1]], sizeof(TessellatedVertex)) == 0;
        cornerOf[order[k]] = same ? cornerOf[order[k - 1]] : order[k];
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (cornerOf[i] == i) {
            cornerOf[i] = static_cast<uint32_t>(corners.size());
            corners.push_back(FaceBuildVertex(in[i], front, back, texturing));
        } else {
            cornerOf[i] = cornerOf[cornerOf[i]];
        }
        triangles.push_back(cornerOf[i]);
    }
    sink.AppendFace(corners, triangles);
}

namespace {

// Every triangle vertex written out, three a triangle.
struct FaceBuildVectorSink {
    std::vector<FaceVertex>& vertices;
    void AppendFace(const std::vector<FaceVertex>& corners, const std::vector<uint32_t>& triangles)
    {
        FaceBuildMakeRoom(vertices, triangles.size());
        for (uint32_t corner : triangles)
            vertices.push_back(corners[corner]);
    }
};

struct FaceBuildClusterSink {
    FaceBuildClusters& clusters;
    CVector3d normal;
    void AppendFace(const std::vector<FaceVertex>& corners, const std::vector<uint32_t>& triangles)
    {
        clusters.File(corners, triangles, normal);
    }
};

igRef<Gap::Sg::igGeometry> FaceBuildNewGeometry(FaceGroup& group)
{
    auto geometry = Gap::Sg::igGeometry::_instantiate();
    if (UseDisplayList(group.getComponent()))
        geometry->setFlag(Gap::Sg::igNode::kDisplayListFlag);
    return geometry;
}

// Doubling may have left room that no vertex will take.
template <class T>
void FaceBuildTrim(std::vector<T>& data)
{
    if (data.capacity() - data.size() > data.size() / 8)
        data.shrink_to_fit();
}

// The side's arrays as a geometry, the arrays handed over as they are.
igRef<Gap::Sg::igGeometry> FaceBuildGeometry(FaceBuildSide&& side, FaceGroup& group)
{
    auto geometry = FaceBuildNewGeometry(group);
    Gap::Math::igAABox bound;
    const size_t n = side.Count();
    const size_t elements = side.indexed ? side.indices.size() : n;
    if (n >= 1 && elements <= static_cast<size_t>(std::numeric_limits<int>::max())) {
        FaceBuildTrim(side.data);
        bound.set(Gap::Math::igVec3f(side.low[0], side.low[1], side.low[2]),
                  Gap::Math::igVec3f(side.high[0], side.high[1], side.high[2]));
        auto attr = Gap::Attrs::igGeometryAttr::_instantiate();
        attr->adopt(side.Format(), std::move(side.data), &bound);
        // Face geometry never changes once made (a change of the faces makes it anew): drawn from
        // a GL buffer that holds it alone. A display list holds it already.
        const bool buffered = !geometry->testFlag(Gap::Sg::igNode::kDisplayListFlag);
        attr->setStatic(buffered);
        if (side.indexed) {
            FaceBuildTrim(side.indices);
            auto indices = Gap::Gfx::igIndexArray::_instantiate();
            indices->adopt(std::move(side.indices));
            indices->setStatic(buffered);
            attr->setIndexArray(indices.get());
        }
        attr->setPrimitives(Gap::Attrs::kPrimitiveTriangles, static_cast<int>(elements / 3));
        geometry->addAttr(attr.get());
    }
    // After the attribute, whose arrival clears the bound.
    geometry->setBound(&bound);
    return geometry;
}

// The back side over the front geometry's vertices, with its own texture coordinates.
igRef<Gap::Sg::igGeometry> FaceBuildMirrorGeometry(FaceBuildSide&& back, Gap::Sg::igGeometry& front,
                                                   FaceGroup& group)
{
    auto geometry = FaceBuildNewGeometry(group);
    Gap::Math::igAABox bound;
    auto* source = front.getAttrCount() == 1
                       ? Gap::Core::igDynamicCast<Gap::Attrs::igGeometryAttr>(front.getAttr(0))
                       : nullptr;
    if (source) {
        FaceBuildTrim(back.data);
        auto attr = Gap::Attrs::igGeometryAttr::_instantiate();
        if (attr->mirror(source, back.TextureType(), std::move(back.data))) {
            attr->setStatic(source->isStatic());
            attr->setPrimitives(Gap::Attrs::kPrimitiveTriangles, source->getPrimitiveCount());
            geometry->addAttr(attr.get());
            if (const Gap::Math::igAABox* frontBound = front.getBound())
                bound = *frontBound;
        }
    }
    geometry->setBound(&bound);
    return geometry;
}

}  // namespace

void FaceBuilder::TessellateFace(CFace* face, std::vector<FaceVertex>& vertices, bool textured)
{
    FaceBuildVectorSink sink{vertices};
    Tessellate(face, sink, FaceTexturing{textured, textured}, GetScratch());
}

bool FaceBuilder::HasTextureCoordinates(const Gap::Sg::igNode* geometry)
{
    // Nothing drawn (no geometry, no cells, a side without triangles) lacks nothing.
    if (const auto* leaf = Gap::Core::igDynamicCast<Gap::Sg::igGeometry>(geometry)) {
        const auto* attr = leaf->getAttrCount() == 1
                               ? Gap::Core::igDynamicCast<Gap::Attrs::igGeometryAttr>(leaf->getAttr(0))
                               : nullptr;
        return !attr || attr->getVertexFormat().hasTextureCoordinates();
    }
    // Clusters: every cell is made alike, so the first tells.
    const auto* cells = Gap::Core::igDynamicCast<Gap::Sg::igGroup>(geometry);
    return !cells || cells->getChildCount() == 0 || HasTextureCoordinates(cells->getChild(0));
}

igRef<Gap::Sg::igGeometry> FaceBuilder::MakeSideGeometry(const std::vector<FaceVertex>& vertices, int side,
                                                         FaceGroup* group)
{
    if (!group)
        return {};
    FaceBuildSide arrays(side, group->getProperty(), true);
    arrays.Reserve(vertices.size(), vertices.size());
    for (const FaceVertex& vertex : vertices)
        arrays.Append(vertex);
    return FaceBuildGeometry(std::move(arrays), *group);
}

void FaceBuilder::BuildBulkGeometry(FaceGroup* group, FaceTexturing texturing, bool withBack)
{
    if (!group || !group->getFaceList())
        return;
    const FaceList& faces = *group->getFaceList();
    const auto count = static_cast<size_t>(faces.getCount());
    // Consecutive runs of faces are tessellated side by side, each into arrays of its own that
    // are then joined in order: the same arrays as one pass makes.
    const size_t minimum = FaceBuildInParallel(m_component) ? kFaceBuildChunkFaces : count + 1;
    const int chunks = orbisk::utils::ChunkCount(count, minimum);
    std::vector<FaceBuildCounts> chunkCounts(static_cast<size_t>(chunks));
    orbisk::utils::ForEachChunk(count, minimum, [&](int chunk, size_t begin, size_t end) {
        chunkCounts[static_cast<size_t>(chunk)] = FaceBuildCount(faces, begin, end);
    });
    FaceBuildCounts counts;
    for (const FaceBuildCounts& part : chunkCounts) {
        counts.corners += part.corners;
        counts.elements += part.elements;
    }
    const bool indexed =
        FaceBuildIndexingPays(counts, FaceBuildFloatsPerVertex(group->getProperty(), texturing));
    std::vector<FaceBuildSides> parts;
    parts.reserve(static_cast<size_t>(chunks));
    for (int chunk = 0; chunk < chunks; ++chunk)
        parts.emplace_back(group->getProperty(), texturing, indexed);
    // The first run's arrays become the geometry's: they are sized once for all faces. Every
    // run's arrays are sized here, on this thread, so that the memory they leave when joined
    // comes back to this thread's heap rather than staying with a helper thread's.
    parts[0].Reserve(counts);
    std::vector<std::unique_ptr<Scratch>> scratches(static_cast<size_t>(chunks));
    for (size_t i = 1; i < parts.size(); ++i) {
        parts[i].Reserve(chunkCounts[i]);
        scratches[i] = std::make_unique<Scratch>();
    }
    orbisk::utils::ForEachChunk(count, minimum, [&](int chunk, size_t begin, size_t end) {
        const auto i = static_cast<size_t>(chunk);
        Scratch& scratch = i == 0 ? GetScratch() : *scratches[i];
        // Tessellation only reads the face; the list keeps faces const because nodes never change them.
        for (size_t k = begin; k < end; ++k)
            Tessellate(const_cast<CFace*>(faces.get(static_cast<int>(k))), parts[i], texturing, scratch);
    });
    FaceBuildSides& sides = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        sides.Join(std::move(parts[i]));
    }
    const igRef<Gap::Sg::igGeometry> front = FaceBuildGeometry(std::move(sides.front), *group);
    group->setBulkGeometry(FaceGroup::kFront, front.get());
    group->setBulkGeometry(
        FaceGroup::kBack,
        withBack ? FaceBuildMirrorGeometry(std::move(sides.back), *front, *group).get() : nullptr);
}

void FaceBuilder::BuildClusteredGeometry(FaceGroup* group, const CBoundingBox3d& componentBounds,
                                         const CBoundingBox3d& modelBounds, FaceTexturing texturing,
                                         bool withBack)
{
    if (!group || !group->getFaceList())
        return;
    const FaceList& faces = *group->getFaceList();
    const bool indexed = FaceBuildIndexingPays(FaceBuildCount(faces, 0, static_cast<size_t>(faces.getCount())),
                                               FaceBuildFloatsPerVertex(group->getProperty(), texturing));
    FaceBuildClusters clusters(group->getProperty(), texturing, indexed, componentBounds, modelBounds);
    for (const CFace* face : faces) {
        if (!face)
            continue;
        const CVector3d normal = face->GetPlane().GetNormal();
        // Filed by the normal as the engine sees it.
        FaceBuildClusterSink sink{clusters, CVector3d(static_cast<float>(normal.x), static_cast<float>(normal.y),
                                                      static_cast<float>(normal.z))};
        Tessellate(const_cast<CFace*>(face), sink, texturing, GetScratch());
    }

    auto front = Gap::Sg::igGroup::_instantiate();
    auto back = Gap::Sg::igGroup::_instantiate();
    for (FaceBuildDirection& direction : clusters.directions) {
        for (auto& cells : direction.slabs) {
            for (auto& [index, cell] : cells) {
                if (cell.IsEmpty())
                    continue;
                // The cell's arrays become the geometry's: a large model never holds them twice.
                const igRef<Gap::Sg::igGeometry> cellFront = FaceBuildGeometry(std::move(cell.front), *group);
                front->appendChild(cellFront.get());
                if (withBack)
                    back->appendChild(
                        FaceBuildMirrorGeometry(std::move(cell.back), *cellFront, *group).get());
            }
        }
    }
    group->setClusteredGeometry(FaceGroup::kFront, front.get());
    group->setClusteredGeometry(FaceGroup::kBack, withBack ? back.get() : nullptr);
}

void FaceBuilder::BuildBackMirror(FaceGroup* group, bool clustered)
{
    if (!group)
        return;
    auto mirror = [group](Gap::Sg::igGeometry& front) {
        return FaceBuildMirrorGeometry(FaceBuildSide(FaceGroup::kBack, group->getProperty(), false, true),
                                       front, *group);
    };
    if (!clustered) {
        if (Gap::Sg::igGeometry* front = group->getBulkGeometry(FaceGroup::kFront))
            group->setBulkGeometry(FaceGroup::kBack, mirror(*front).get());
        return;
    }
    const Gap::Sg::igGroup* cells = group->getClusteredGeometry(FaceGroup::kFront);
    if (!cells)
        return;
    auto back = Gap::Sg::igGroup::_instantiate();
    for (int i = 0; i < cells->getChildCount(); ++i) {
        if (auto* front = Gap::Core::igDynamicCast<Gap::Sg::igGeometry>(cells->getChild(i)))
            back->appendChild(mirror(*front).get());
    }
    group->setClusteredGeometry(FaceGroup::kBack, back.get());
}

}  // namespace zephyron::graphics
